#include "textfit.h"

#include "ui/widgets/qprogressbutton.h"
#include "ui/widgets/qttoast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kSlack = 1; // rounding of text widths

// "Window/page/widget": object names from the window down, a class name where there is none.
QString pathOf(const QWidget *widget, const QWidget *window)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == widget || !w->objectName().isEmpty() || w == window)
            parts.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        if (w == window)
            break;
    }
    return parts.join(QLatin1Char('/'));
}

// A button's text as painted: "&&" is an ampersand, a single "&" marks the shortcut.
QString shownText(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A text as the report quotes it: a long one is cut, its length given.
QString quoted(const QString &text)
{
    constexpr int kShown = 60;
    if (text.size() <= kShown)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return QStringLiteral("\"%1…\" (%2 characters)").arg(text.left(kShown)).arg(text.size());
}

// The pieces of a text that a wrapping label cannot break, blanks after them left out.
QStringList unbreakablePieces(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QString piece = text.mid(start, end - start).trimmed();
        if (!piece.isEmpty())
            pieces << piece;
        start = end;
    }
    return pieces;
}

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The room a label leaves for its text.
int labelRoom(const QLabel *label)
{
    int room = label->contentsRect().width() - 2 * label->margin();
    if (label->indent() > 0)
        room -= label->indent();
    return room;
}

void checkLabel(const QLabel *label, const QWidget *window, QStringList &cut)
{
    const QString text = label->text();
    if (text.isEmpty() || label->inherits("QtMarqueeLabel")) // the marquee scrolls long texts
        return;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QString plain = text;
    if (rich) {
        QTextDocument document;
        document.setHtml(text);
        plain = document.toPlainText();
    }
    const QFontMetrics metrics(label->font());
    const int room = labelRoom(label);
    if (!label->wordWrap()) {
        const int need = widestLine(metrics, plain);
        if (need > room + kSlack) {
            cut << QStringLiteral("%1: %2 needs %3 px, has %4").arg(pathOf(label, window), quoted(plain)).arg(need).arg(room);
            return;
        }
        // Lines of its own: all of them must fit its height.
        if (plain.contains(QLatin1Char('\n'))) {
            const int height = metrics.boundingRect(QRect(0, 0, room, 1 << 20), 0, plain).height();
            if (height > label->contentsRect().height() + kSlack)
                cut << QStringLiteral("%1: %2 needs %3 px of height, has %4")
                           .arg(pathOf(label, window), quoted(plain))
                           .arg(height)
                           .arg(label->contentsRect().height());
        }
        return;
    }
    // A wrapping label: no piece between two places where a line may break (a blank, either side
    // of a Chinese character) may be wider than the label, and the lines must fit its height.
    for (const QString &word : unbreakablePieces(plain)) {
        const int need = metrics.horizontalAdvance(word);
        if (need > room + kSlack) {
            cut << QStringLiteral("%1: the word %2 of %3 needs %4 px, has %5")
                       .arg(pathOf(label, window), quoted(word), quoted(plain))
                       .arg(need)
                       .arg(room);
            return;
        }
    }
    const int height = label->heightForWidth(label->width());
    if (height > label->height() + kSlack)
        cut << QStringLiteral("%1: %2 needs %3 px of height, has %4")
                   .arg(pathOf(label, window), quoted(plain))
                   .arg(height)
                   .arg(label->height());
}

// The width of a button's text and icon as the style lays them out. The style sheets set the
// checked button of the settings dialog's navigation ("wigLeft") in bold; the widget's font does
// not say so, so such a button is measured in bold.
int contentNeed(const QAbstractButton *button, const QString &text)
{
    QFont font = button->font();
    const QWidget *parent = button->parentWidget();
    if (button->isChecked() && parent && parent->objectName() == QLatin1String("wigLeft"))
        font.setBold(true);
    const QFontMetrics metrics(font);
    int need = metrics.horizontalAdvance(text);
    if (!button->icon().isNull())
        need += button->iconSize().width() + 4;
    return need;
}

void checkButton(const QAbstractButton *button, const QWidget *window, QStringList &cut)
{
    if (const auto *progress = qobject_cast<const QProgressButton *>(button)) {
        // It paints its state texts centred over its whole width, in place of the button's text.
        const QFontMetrics metrics(progress->font());
        for (const QString &text : progress->paintedTexts()) {
            const int need = metrics.horizontalAdvance(text);
            if (!text.isEmpty() && need > progress->width() - 2 + kSlack)
                cut << QStringLiteral("%1: %2 needs %3 px, has %4")
                           .arg(pathOf(button, window), quoted(text))
                           .arg(need)
                           .arg(progress->width() - 2);
        }
        return;
    }
    const QString text = shownText(button->text());
    if (text.isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element;
    if (qobject_cast<const QCheckBox *>(button)) {
        element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton *>(button)) {
        element = QStyle::SE_RadioButtonContents;
    } else if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        element = QStyle::SE_PushButtonContents;
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
    } else if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return;
        // The tool button's own measure: its size hint holds the text and the style's margins.
        const int need = tool->sizeHint().width();
        if (need > tool->width() + kSlack)
            cut << QStringLiteral("%1: %2 needs %3 px, has %4").arg(pathOf(button, window), quoted(text)).arg(need).arg(tool->width());
        return;
    } else {
        return;
    }
    const int room = button->style()->subElementRect(element, &option, button).width();
    const int need = contentNeed(button, text);
    if (need > room + kSlack)
        cut << QStringLiteral("%1: %2 needs %3 px, has %4").arg(pathOf(button, window), quoted(text)).arg(need).arg(room);
}

void checkCombo(const QComboBox *combo, const QWidget *window, QStringList &cut)
{
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.currentText = text;
    const int room =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    const int need = QFontMetrics(combo->font()).horizontalAdvance(text);
    if (need > room + kSlack)
        cut << QStringLiteral("%1: %2 needs %3 px, has %4").arg(pathOf(combo, window), quoted(text)).arg(need).arg(room);
}

// A toast is clipped by the widget it shows over: it must lie within its width and height.
void checkToast(const QtToast *toast, const QWidget *window, QStringList &cut)
{
    const QWidget *parent = toast->parentWidget();
    if (!parent)
        return;
    if (toast->x() < 0 || toast->x() + toast->width() > parent->width() || toast->height() > parent->height())
        cut << QStringLiteral("%1: a toast of %2 x %3 px at x %4 over %5 x %6 px, cut by it")
                   .arg(pathOf(toast, window))
                   .arg(toast->width())
                   .arg(toast->height())
                   .arg(toast->x())
                   .arg(parent->width())
                   .arg(parent->height());
}

} // namespace

QStringList cutTexts(QWidget *window)
{
    QStringList cut;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        if (const auto *label = qobject_cast<QLabel *>(widget))
            checkLabel(label, window, cut);
        else if (const auto *button = qobject_cast<QAbstractButton *>(widget))
            checkButton(button, window, cut);
        else if (const auto *combo = qobject_cast<QComboBox *>(widget))
            checkCombo(combo, window, cut);
        else if (const auto *toast = dynamic_cast<const QtToast *>(widget))
            checkToast(toast, window, cut);
    }
    return cut;
}

QStringList outgrown(QWidget *window, int designedWidth, QSize ordinary)
{
    QStringList lines;
    const QSize size = window->size();
    const auto sizeText = [](QSize s) { return QStringLiteral("%1 x %2 px").arg(s.width()).arg(s.height()); };
    if (const QScreen *screen = window->screen()) {
        const QSize room = screen->availableGeometry().size();
        if (size.width() > room.width() || size.height() > room.height())
            lines << QStringLiteral("%1, larger than the screen's %2").arg(sizeText(size), sizeText(room));
    }
    if (designedWidth > 0 && size.width() > designedWidth)
        lines << QStringLiteral("%1 px wide, wider than its designed %2 px").arg(size.width()).arg(designedWidth);
    if (ordinary.isValid() && (size.width() > ordinary.width() || size.height() > ordinary.height()))
        lines << QStringLiteral("%1, larger than its %2 with ordinary texts").arg(sizeText(size), sizeText(ordinary));
    return lines;
}
