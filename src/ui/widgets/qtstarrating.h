#pragma once
// A row of count stars, 12 pixels each, 16 apart (the theme's ":/icon/ic_star.svg"). The owner
// sets count and repaints; -1 or 0 draws nothing.

#include <QWidget>

class QtStarRating : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kStarPicture = ":/icon/ic_star.svg";

    explicit QtStarRating(QWidget *parent = nullptr);

    int count = -1;

    QRect starRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
