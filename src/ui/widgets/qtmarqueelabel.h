#pragma once
// A label that scrolls its plain text from right to left when the text is wider than the label.
// startRoll() starts it (it stays still for rich text, a pixmap or a text that fits); a resize
// checks again. GUI thread only.

#include <QLabel>
#include <QString>

class QtMarqueeLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QtMarqueeLabel(QWidget *parent = nullptr);
    ~QtMarqueeLabel() override;

    int timerId = -1;
    int textWidth = 0;
    int speed = 30;    // ms per pixel, taken at the next start
    int offset = 0;    // pixels scrolled
    QString gap;
    int gapWidth = 0;
    bool rolling = false;

public slots:
    void setSpeed(int value);
    void startRoll();
    void stopRoll();

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void checkRoll();
    void stopTimer();
};
