#pragma once
// A tool button with a round count badge (the downloads button, the gamepad-test button). The
// owner sets count and repaints; 0 or less shows no badge. GUI thread only.

#include <QColor>
#include <QToolButton>

class QtToolButtonRedDot : public QToolButton
{
    Q_OBJECT
public:
    explicit QtToolButtonRedDot(QWidget *parent = nullptr);

    int count = 0;
    QSize badgeSize{-1, -1}; // either part negative: both 3/7 of the button's height
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignTop;
    int margin = 2;          // from the edges the badge is aligned to
    QColor badgeColor = Qt::red;
    QColor numberColor = Qt::white;

    // Where the badge goes for the current size and fields.
    QRect badgeRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
