/*
 * Paints a game card's cover in layers: a clip path rounds the corners, then a background
 * stretched to the label, then the cover from a cached shaped copy, then tag chips along the
 * bottom. tagRects gives the chip geometry to both the painting and callers.
 */
#include "ui/widgets/qtfclabel.h"

#include "utils/apputil2.h"
#include "utils/lmutil.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QtFcLabel::QtFcLabel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

QFont QtFcLabel::tagFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

QList<QRect> QtFcLabel::tagRects() const
{
    const QFontMetrics fm(tagFont());
    QList<QRect> out;
    // Each chip is 8 pixels wider than its trimmed text and 2 pixels from the next, with its
    // bottom 4 pixels above the label's. Text 24 wide in a font 16 high gives (2, height-24, 32,
    // 20), and the next chip starts at x 36.
    int x = 2;
    for (const QString &tag : tags) {
        const int textWidth = fm.horizontalAdvance(tag.trimmed());
        const int h = fm.height() + 4;
        out.append(QRect(x, height() - 4 - h, textWidth + 8, h));
        x += textWidth + 10;
    }
    return out;
}

void QtFcLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    QPainterPath clip;
    // Winding fill unites the rounded rect with the square bottom half, so only the top corners
    // stay round.
    clip.setFillRule(Qt::WindingFill);
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    if (!allCorners)
        clip.addRect(QRectF(0, height() / 2.0, width(), height() / 2.0));
    p.setClipPath(clip);

    if (!background.isNull())
        p.drawPixmap(rect(), background);

    if (!cover.isNull()) {
        if (!coverSize.isValid()) {
            // Built only when empty, so later paints reuse it until the owner clears it.
            if (cachedCover.isNull())
                cachedCover = LmUtil::cropPixmap(size(), cover);
            p.drawPixmap(rect(), cachedCover);
        } else {
            if (cachedCover.isNull())
                cachedCover = AppUtil2::roundedPixmap(cover, coverSize, 8);
            QRect target(QPoint(0, 0), coverSize);
            target.moveCenter(rect().center());
            p.drawPixmap(target, cachedCover);
        }
    }

    if (tags.isEmpty())
        return;
    p.setFont(tagFont());
    const QList<QRect> chips = tagRects();
    for (int i = 0; i < chips.size(); ++i) {
        const QRect &chip = chips[i];
        QLinearGradient gradient(chip.topLeft(), chip.bottomRight());
        gradient.setColorAt(0, QColor("#1C84E0"));
        gradient.setColorAt(1, QColor("#1CA4FF"));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(chip, 4, 4);
        p.setPen(Qt::white);
        p.drawText(chip, Qt::AlignCenter, tags[i].trimmed());
    }
}
