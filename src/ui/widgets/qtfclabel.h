#pragma once
// The cover of a game card: a background stretched under the cover, the cover (cropped to the
// label or rounded at a fixed size) and blue tag chips at the bottom left. Only the top corners
// are rounded unless allCorners is set. The owner sets the fields and repaints; after replacing
// the cover it clears cachedCover, which the first paint fills with the shaped copy.

#include <QPixmap>
#include <QStringList>
#include <QWidget>

class QtFcLabel : public QWidget
{
    Q_OBJECT
public:
    explicit QtFcLabel(QWidget *parent = nullptr);

    QStringList tags;
    QSize coverSize{-1, -1}; // either part negative: the cover fills the label
    bool allCorners = false;
    QPixmap cover;
    QPixmap cachedCover;
    QPixmap background;

    // The chip of each tag, left to right, for the label's current size.
    QList<QRect> tagRects() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont tagFont() const;
};
