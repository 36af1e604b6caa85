/*
 * Turns vertical wheel motion over the list into horizontal scrolling by resending a transposed
 * copy of each wheel event to the horizontal scroll bar.
 */
#include "ui/widgets/qtlistwidget2.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QScrollBar>
#include <QWheelEvent>

QtListWidget2::QtListWidget2(QWidget *parent) : QListWidget(parent) {}

void QtListWidget2::wheelEvent(QWheelEvent *event)
{
    if (!horizontalWheel) {
        QListWidget::wheelEvent(event);
        return;
    }
    // Transposing swaps x and y, so an angle delta of (0, -120) becomes (-120, 0).
    QWheelEvent sideways(event->position(), event->globalPosition(), event->pixelDelta().transposed(),
                         event->angleDelta().transposed(), event->buttons(), event->modifiers(),
                         event->phase(), event->inverted(), event->source(),
                         QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
    event->setAccepted(sideways.isAccepted());
}
