#pragma once
// LoadingWidget2: a translucent overlay with a spinner and a text ("加载中" unless given another)
// that a caller lays over any widget while it waits for something, usually a blocking portal call
// that runs a nested event loop. It covers the parent's area as it was when the overlay was made
// (it does not follow later size changes) and takes the mouse input over it.
//
// Ownership: the caller's Holder. The overlay is a child of the widget it covers, so the holder
// deletes it only while it still exists: resetting the holder or leaving its scope removes the
// overlay, and a covered widget destroyed first takes its overlay with it. GUI thread only.

#include <QFrame>
#include <QPointer>
#include <QString>

class QLabel;

class LoadingWidget2 : public QFrame
{
    Q_OBJECT
public:
    explicit LoadingWidget2(QWidget *parent);
    void setText(const QString &text);
    QString text() const;

    // Holds an overlay: deletes it when reset or destroyed, unless its parent took it first.
    struct Holder {
        QPointer<LoadingWidget2> overlay;
        Holder() = default;
        Holder(const Holder &) = delete;
        Holder &operator=(const Holder &) = delete;
        ~Holder() { reset(); }
        void reset() { delete overlay.data(); }
        LoadingWidget2 *get() const { return overlay.data(); }
    };

    // Lays a new overlay over parent, with text when not empty, shows it and hands it to holder
    // (replacing the one it held).
    static void showOver(Holder &holder, QWidget *parent, const QString &text = {});

private:
    QLabel *m_label;
};
