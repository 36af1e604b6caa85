/*
 * Draws the download state on the button itself and never calls the push button's own painting.
 * setState and setProgress only store a value and queue a repaint. paintEvent clips to a rounded
 * rectangle, picks a background and a text for the current state, and draws them. sizeHint
 * measures every text that paintedTexts lists, so that no state's text is cut. minimumSizeHint
 * reuses that width.
 */
#include "ui/widgets/qprogressbutton.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <algorithm>
#include <climits>

QProgressButton::QProgressButton(QWidget *parent)
    : QPushButton(parent), getText(tr("获取")), launchText(tr("启动")), extractingText(tr("解压中")),
      retryText(tr("重试")), readyText(tr("就绪"))
{
    setAttribute(Qt::WA_StyledBackground, false);
}

QStringList QProgressButton::paintedTexts() const
{
    // The Paused text is built by tr at each paint, so it is listed here as well. "100%" stands in
    // for the widest usual percentage.
    return {getText, launchText, extractingText, retryText, readyText, tr("继续"), QStringLiteral("100%")};
}

QSize QProgressButton::sizeHint() const
{
    constexpr int kTextMargin = 8; // each side
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &text : paintedTexts())
        widest = std::max(widest, metrics.horizontalAdvance(text));
    QSize size = QPushButton::sizeHint();
    // The width is never below what the push button itself asks for.
    size.setWidth(std::max(size.width(), widest + 2 * kTextMargin));
    return size;
}

QSize QProgressButton::minimumSizeHint() const
{
    QSize size = QPushButton::minimumSizeHint();
    // The minimum width equals the hint's width, so a layout cannot squeeze the button below its
    // widest text. The height still comes from QPushButton.
    size.setWidth(sizeHint().width());
    return size;
}

void QProgressButton::setState(State state)
{
    // Returning early means repeated calls with the same state emit no extra stateChanged.
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state);
    queueRepaint();
}

void QProgressButton::setProgress(float value)
{
    // Clamped before the conversion: a float beyond int's range has no int value.
    progress = !(value > 0) ? 0 : value >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(value);
    queueRepaint();
}

void QProgressButton::queueRepaint()
{
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void QProgressButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect area = rect();
    QPainterPath clip;
    // Every fill below is cut to the rounded corners of this path.
    clip.addRoundedRect(area, radius, radius);
    painter.setClipPath(clip);

    QStyleOptionButton option;
    initStyleOption(&option);
    // The opacity applies to all painting that follows, so a pressed button shows at 0.7 and a
    // hovered one at 0.6.
    if (option.state & QStyle::State_Sunken)
        painter.setOpacity(0.7);
    else if (option.state & QStyle::State_MouseOver)
        painter.setOpacity(0.6);

    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, progressStartColor);
    gradient.setColorAt(1, progressEndColor);
    const auto progressBackground = [&] {
        painter.fillRect(area, gradient);
        // For example, with width 120 and progress 37, x = 44 and the base colour covers 44 to
        // 120. The long long holds progress INT_MAX times the width. Progress of 100 or more
        // leaves the whole gradient showing.
        const long long x = static_cast<long long>(progress) * width() / 100;
        if (x < width())
            painter.fillRect(QRect(static_cast<int>(x), 0, width() - static_cast<int>(x), height()), baseColor);
    };
    const auto text = [&](const QString &value, const QColor &colour) {
        if (value.isEmpty())
            return;
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(area, Qt::AlignCenter, value);
    };

    switch (state_) {
    case None:
        break;
    case Get:
        painter.fillRect(area, baseColor);
        text(getText, lightTextColor);
        break;
    case Downloading:
        progressBackground();
        // The percentage is the stored integer, so it can read more than 100%.
        text(QStringLiteral("%1%").arg(progress), textColor);
        break;
    case Paused:
        progressBackground();
        text(tr("继续"), textColor);
        break;
    case Extracting:
        painter.fillRect(area, gradient);
        text(extractingText, textColor);
        break;
    case Launch:
        painter.fillRect(area, gradient);
        text(launchText, textColor);
        break;
    case Retry:
        progressBackground();
        text(retryText, errorColor);
        break;
    case Ready:
        painter.fillRect(area, baseColor);
        text(readyText, lightTextColor);
        break;
    }
}
