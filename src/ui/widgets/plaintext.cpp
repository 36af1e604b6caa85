#include "ui/widgets/plaintext.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr const char *kFullText = "lmFullText";
constexpr const char *kWrapped = "lmWrapped";
constexpr const char *kOwnMinimum = "lmOwnMinimumWidth";
constexpr int kLeastCharacters = 8; // the width a long text asks for, in average characters
constexpr int kToolTipCharacters = 80; // the widest line of a tool tip, in average characters

QString shownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return {};
}

void setShownText(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(text);
}

// The room the widget leaves for its text: a label's contents, a push button's as its style
// lays it out.
QSize room(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->isFlat())
            option.features |= QStyleOptionButton::Flat;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
    }
    QSize size = widget->contentsRect().size();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        size -= QSize(2 * label->margin() + std::max(label->indent(), 0), 2 * label->margin());
    return size;
}

void fit(QWidget *widget)
{
    const QString full = widget->property(kFullText).toString();
    const QFontMetrics metrics = widget->fontMetrics();
    // A short text asks for its whole width, a long one for a few characters' worth.
    const int least = std::min(metrics.horizontalAdvance(full), kLeastCharacters * metrics.averageCharWidth());
    widget->setMinimumWidth(std::max(widget->property(kOwnMinimum).toInt(), least));

    const QSize space = room(widget);
    if (!widget->isVisible() || space.width() <= 0) {
        setShownText(widget, full); // not laid out yet
        return;
    }
    if (widget->property(kWrapped).toBool()) {
        setShownText(widget, wrappedText(full, widget->font(), space));
        return;
    }
    QString line = full;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    setShownText(widget, metrics.elidedText(line, Qt::ElideRight, space.width()));
}

// Fits its widget again when the widget gets a new size or font, or is shown. A cut text asks its
// layout only for the width it shows; so when the widget's parent gets a new size, the whole text
// is put back for the layout to see and fitted once the layout has placed it (a spacer beside it
// would otherwise keep the room the text could now have).
class Refit : public QObject
{
public:
    explicit Refit(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        widget->installEventFilter(this);
        if (QWidget *parent = widget->parentWidget())
            parent->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_widget) {
            if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange)
                fit(m_widget);
        } else if (type == QEvent::Resize) {
            const QString full = m_widget->property(kFullText).toString();
            if (m_widget->isVisible() && shownText(m_widget) != full) {
                setShownText(m_widget, full);
                m_placing = true;
            }
        } else if (type == QEvent::LayoutRequest && m_placing) {
            // The parent's layout has just placed its widgets.
            m_placing = false;
            fit(m_widget);
        }
        return false;
    }

private:
    QWidget *m_widget;
    bool m_placing = false;
};

// Shows its widget's tool tip, plain text as another part set it, through plainToolTip when the
// tip is asked for (the widget's own handling would guess rich text and keep one line).
class PlainToolTip : public QObject
{
public:
    explicit PlainToolTip(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != QEvent::ToolTip)
            return false;
        const QString text = m_widget->toolTip();
        if (text.isEmpty())
            return false; // no tip, as the widget's own handling
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), plainToolTip(text), m_widget, QRect(),
                           m_widget->toolTipDuration());
        event->accept();
        return true;
    }

private:
    QWidget *m_widget;
};

void showFitted(QWidget *widget, const QString &text, bool wrapped)
{
    if (!widget)
        return;
    widget->ensurePolished(); // the style sheet's font is the one measured
    if (!widget->property(kFullText).isValid()) {
        widget->setProperty(kOwnMinimum, widget->minimumWidth());
        new Refit(widget);
    }
    widget->setProperty(kWrapped, wrapped);
    widget->setProperty(kFullText, text);
    widget->setToolTip(plainToolTip(text));
    fit(widget);
}

} // namespace

void showPlainText(QWidget *root)
{
    if (!root)
        return;
    if (auto *label = qobject_cast<QLabel *>(root))
        label->setTextFormat(Qt::PlainText);
    for (QLabel *label : root->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    // A tool tip of rich text breaks its lines only at blanks, and not at all where the text
    // keeps its spaces: the lines are broken here, in the tool tip's font, inside a long word too.
    QString lines = text;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QFont font = QToolTip::font();
        const QSize area = screen->availableGeometry().size();
        const int width = std::min(area.width() / 2, kToolTipCharacters * QFontMetrics(font).averageCharWidth());
        lines = wrappedText(text, font, QSize(std::max(width, 1), area.height() / 2));
    }
    return QStringLiteral("<p style='white-space:pre'>") + lines.toHtmlEscaped() + QStringLiteral("</p>");
}

void showToolTipAsPlainText(QWidget *widget)
{
    if (widget)
        new PlainToolTip(widget);
}

void showFittedText(QLabel *label, const QString &text)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    showFitted(label, text, false);
}

void showFittedText(QAbstractButton *button, const QString &text)
{
    showFitted(button, text, false);
}

void showWrappedText(QLabel *label, const QString &text)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false); // the lines are broken here, where a long word breaks too
    // Its height is what its layout gives it, not what its lines ask for.
    label->setMinimumHeight(label->fontMetrics().height());
    showFitted(label, text, true);
}

QString fullText(const QWidget *widget)
{
    if (!widget)
        return {};
    const QVariant full = widget->property(kFullText);
    return full.isValid() ? full.toString() : shownText(widget);
}

QString wrappedText(const QString &text, const QFont &font, QSize room)
{
    // Laid out as a label draws it: each line as high as its glyphs (a Chinese fallback font is
    // taller than the label's own), the font's leading above each.
    const QFontMetricsF metrics(font);
    const qreal leading = std::max<qreal>(0, metrics.leading());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    qreal height = 0;
    qsizetype lastStart = 0; // where the last line kept begins in the text
    bool goesOn = false;
    qsizetype paragraphStart = 0;
    const auto fits = [&](qreal lineHeight) {
        // The first line always shows, cut if it must be.
        if (!lines.isEmpty() && height + leading + lineHeight > room.height())
            return false;
        height += leading + lineHeight;
        return true;
    };
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            if (!fits(metrics.height())) {
                goesOn = true;
                break;
            }
            lastStart = paragraphStart;
            lines << QString();
            paragraphStart += 1;
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room.width());
            if (!fits(line.height())) {
                goesOn = true;
                break;
            }
            QString shown = paragraph.mid(line.textStart(), line.textLength());
            while (!shown.isEmpty() && shown.back().isSpace())
                shown.chop(1);
            lastStart = paragraphStart + line.textStart();
            lines << shown;
        }
        layout.endLayout();
        if (goesOn)
            break;
        paragraphStart += paragraph.size() + 1;
    }
    if (goesOn && !lines.isEmpty()) {
        // The last line kept and all that follows, in one line cut with "…".
        QString rest = text.mid(lastStart);
        rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines.last() = QFontMetrics(font).elidedText(rest, Qt::ElideRight, room.width());
    }
    return lines.join(QLatin1Char('\n'));
}
