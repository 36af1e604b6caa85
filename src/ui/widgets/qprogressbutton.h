#pragma once
// A push button that paints the state of a download in place of the style's button: get,
// downloading with its percentage, paused, extracting, launch, retry and ready. Its look comes only
// from its own painting (the push button's own text is never painted); colours and texts are
// public fields that owners may change after construction, before the next repaint. GUI thread.

#include <QColor>
#include <QPushButton>
#include <QString>

class QProgressButton : public QPushButton
{
    Q_OBJECT
public:
    enum State {
        None = 0,        // nothing is painted
        Get = 1,         // base colour, get text
        Downloading = 2, // progress background, "37%"
        Paused = 3,      // progress background, "继续"
        Extracting = 4,  // blue gradient, extracting text
        Launch = 5,      // blue gradient, launch text
        Retry = 6,       // progress background, retry text in the error colour
        Ready = 7,       // base colour, ready text (queued for download)
    };
    Q_ENUM(State)

    explicit QProgressButton(QWidget *parent = nullptr);

    QColor progressStartColor{0x1C, 0x84, 0xE0}; // left end of the blue gradient
    QColor progressEndColor{0x1C, 0xA4, 0xFF};   // right end of the blue gradient
    QColor baseColor{0x01, 0xC2, 0x7F};          // states 1 and 7; the part not yet downloaded
    QColor textColor{0xFF, 0xFF, 0xFF};          // states 2 to 5
    QColor errorColor{0xF0, 0x50, 0x53};         // state 6
    QColor lightTextColor{0xFF, 0xFF, 0xFF};     // states 1 and 7
    float radius = 4.0f;
    int progress = 0; // percent shown in state 2; may exceed 100
    QString getText;
    QString launchText;
    QString extractingText;
    QString retryText;
    QString readyText;

    // Every text the button may paint: the state texts, "继续" and a full percentage.
    QStringList paintedTexts() const;
    // At least as wide as the widest painted text with a margin at each side, so no state cuts
    // its text (owners set the texts before the first layout).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    State state() const { return state_; }
    // A different state is stored, announced and repainted (the repaint is queued, so several
    // changes in one event paint once); the current state again does nothing.
    void setState(State state);
    // The value without its fraction, negative values as 0; repaints, announces nothing.
    void setProgress(float value);

signals:
    void stateChanged(QProgressButton::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void queueRepaint();

    State state_ = None;
};
