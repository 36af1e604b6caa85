#include "ui/widgets/qtstarrating.h"

#include <QPainter>
#include <QSvgRenderer>

QtStarRating::QtStarRating(QWidget *parent) : QWidget(parent) {}

QSize QtStarRating::sizeHint() const
{
    return QSize(80, 16);
}

QRect QtStarRating::starRect(int index) const
{
    return QRect(16 * index, height() / 2 - 6, 12, 12);
}

void QtStarRating::paintEvent(QPaintEvent *)
{
    if (count <= 0)
        return;
    // Read at each paint: the theme resource holding the picture can be replaced at run time.
    QSvgRenderer star(QString::fromLatin1(kStarPicture));
    if (!star.isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < count; ++i)
        star.render(&p, QRectF(starRect(i)));
}
