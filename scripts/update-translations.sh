#!/usr/bin/env bash
# Brings the program's translation files up to date with the sources.
#
#   bash scripts/update-translations.sh          update resources/theme/i18n/lm_*.ts
#   bash scripts/update-translations.sh --check  change nothing; list every unfinished entry
#
# lupdate reads every translatable text of src/ (tr() of a Q_OBJECT class,
# QCoreApplication::translate("Context", "text"), QT_TRANSLATE_NOOP("Context", "text") for a text
# that reaches the translator later, and the forms' .ui files) into lm_zh_CN.ts and lm_en.ts. New
# texts arrive marked unfinished; texts no longer in the sources stay, marked vanished, with
# their translations. The sources are written in Chinese, so the Chinese file's unfinished
# entries are filled with their source text here. The English ones are written by hand: replace
# each <translation type="unfinished"></translation> of lm_en.ts by <translation>English</translation>.
#
# --check does the same on copies and fails, naming each context and text, while an English entry
# is unfinished (ctest runs it). The lm2_*.ts files hold the toolkit's own texts and are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."

LUPDATE=${LUPDATE:-}
if [ -z "$LUPDATE" ]; then
  for candidate in /usr/lib/qt6/bin/lupdate "$(command -v lupdate6 || true)" "$(command -v lupdate || true)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && LUPDATE=$candidate && break
  done
fi
[ -n "$LUPDATE" ] || { echo "update-translations: lupdate not found (bash scripts/setup.sh installs it)" >&2; exit 2; }

check=0
[ "${1:-}" = "--check" ] && check=1

i18n=resources/theme/i18n
work=$i18n
if [ $check = 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$i18n/lm_zh_CN.ts" "$i18n/lm_en.ts" "$work/"
fi

"$LUPDATE" -silent -locations none -no-ui-lines -source-language zh_CN src \
  -ts "$work/lm_zh_CN.ts" "$work/lm_en.ts"

# Chinese: an unfinished entry takes its source text (a text may span several lines), also where
# lupdate guessed a translation from a like text of another context.
awk '
  /<source>/ { inSource = 1; text = "" }
  inSource {
    line = $0
    sub(/.*<source>/, "", line)
    if (line ~ /<\/source>/) { sub(/<\/source>.*/, "", line); inSource = 0; text = text line }
    else text = text line "\n"
  }
  /<translation type="unfinished">.*<\/translation>/ {
    # "&" in a replacement stands for the matched text: an escaped character ("&gt;") keeps its own.
    replacement = text
    gsub(/&/, "\\\\&", replacement)
    sub(/<translation type="unfinished">.*<\/translation>/, "<translation>" replacement "</translation>")
  }
  { print }
' "$work/lm_zh_CN.ts" > "$work/lm_zh_CN.ts.new"
mv "$work/lm_zh_CN.ts.new" "$work/lm_zh_CN.ts"

# Every entry of the English file that is unfinished (a new text) or vanished (a text lupdate no
# longer finds: gone from the sources, or passed through a helper without QT_TRANSLATE_NOOP, and
# then shown untranslated) as "context: text".
entries() {
  awk -v kind="$1" '
    /<name>/ { context = $0; sub(/.*<name>/, "", context); sub(/<\/name>.*/, "", context) }
    /<source>/ { inSource = 1; text = "" }
    inSource {
      line = $0
      sub(/.*<source>/, "", line)
      if (line ~ /<\/source>/) { sub(/<\/source>.*/, "", line); inSource = 0 }
      text = text (text == "" ? "" : "\\n") line
    }
    $0 ~ "<translation type=\"" kind "\"" { print "  " context ": " text }
  ' "$work/lm_en.ts"
}
unfinished=$(entries unfinished)
vanished=$(entries vanished)

status=0
if [ -n "$unfinished" ]; then
  echo "Texts without their English entry in $i18n/lm_en.ts (write each one's English):"
  echo "$unfinished"
  status=1
fi
if [ -n "$vanished" ]; then
  echo "Entries of $i18n/lm_en.ts that lupdate no longer finds in src/ (mark the text where it is"
  echo "used with QT_TRANSLATE_NOOP(\"Context\", \"text\"), or delete the entry from both files):"
  echo "$vanished"
  status=1
fi
if [ $check = 1 ]; then
  [ $status = 0 ] || echo "Run bash scripts/update-translations.sh, then finish the entries above."
  exit $status
fi
exit 0
