#pragma once
// The program's message box: a standard QMessageBox (icon, text, buttons) shown inside a
// frameless BaseDialog, so it has the program's title bar and opens centred on its parent. The
// buttons carry fixed Chinese texts, or English ones when the Lang setting is 2. Its text breaks
// inside a long word and never makes the box taller than half the screen (the rest is cut with
// "…", the whole text in the tool tip): a confirmation may name a game of any length.
//
// showMessage runs it modally (a nested event loop) and answers the pressed button; closing it
// from the title bar answers NoButton. GUI thread only.

#include "ui/dialogs/basedialog.h"

#include <QMessageBox>

namespace Ui {
class MessageBox;
}

class MessageBox2 : public BaseDialog
{
    Q_OBJECT
public:
    explicit MessageBox2(QWidget *parent = nullptr);
    ~MessageBox2() override;

    static QMessageBox::StandardButton showMessage(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // The fixed text of a standard button (Chinese when chinese is set); empty for the buttons
    // that keep the toolkit's own text (SaveAll, Open, YesToAll, NoToAll, Help, ...).
    static QString buttonText(bool chinese, QMessageBox::StandardButton button);

    // The steps of showMessage before the modal run: title, title bar and the embedded box with
    // its buttons (every button of buttons and defaultButton). Returns the embedded box.
    QMessageBox *setUp(const QString &title, const QString &text, QMessageBox::Icon icon,
                       QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton);
    // The answer after the modal run that returned execResult.
    QMessageBox::StandardButton result(int execResult) const;

    void retranslateUi() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The widest the text is laid out, as the toolkit's own message box does.
    static constexpr int kTextWidth = 500;
    void fitToScreen(const QString &text);

    Ui::MessageBox *ui;
    QMessageBox *m_box = nullptr;
    bool m_firstShow = true;
};
