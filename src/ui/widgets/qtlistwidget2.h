#pragma once
// A list widget whose mouse wheel scrolls sideways (the horizontal card rows).

#include <QListWidget>

class QtListWidget2 : public QListWidget
{
    Q_OBJECT
public:
    explicit QtListWidget2(QWidget *parent = nullptr);

    bool horizontalWheel = true; // false: the list's usual wheel handling

protected:
    void wheelEvent(QWheelEvent *event) override;
};
