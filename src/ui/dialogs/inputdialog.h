#pragma once
// A small frameless dialog that asks for one line of text (getText) or for one choice out of a
// list (setItems, exec, currentRow). One mode per dialog. GUI thread only.

#include "ui/dialogs/basedialog.h"

#include <QStringList>

class QLineEdit;
class QListWidget;
namespace Ui {
class InputDialog;
}

class InputDialog : public BaseDialog
{
    Q_OBJECT
public:
    // An empty title shows "提示".
    explicit InputDialog(const QString &title, QWidget *parent = nullptr);
    ~InputDialog() override;

    // Runs the text mode modally: the line edit holds initialText, fully selected. The text as
    // typed when "确定" was pressed; an empty text when the dialog was cancelled or closed.
    static QString getText(QWidget *parent, const QString &title, const QString &label, const QString &initialText);

    // Text mode on this dialog: label, line edit with the text, focused and fully selected.
    void setText(const QString &label, const QString &initialText);
    QString text() const;

    // List mode: label, the items in order, row 0 current.
    void setItems(const QString &label, const QStringList &items);
    // The chosen row after an accepted run; -1 without a list.
    int currentRow() const;

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QListWidget *listWidget() const { return m_listWidget; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::InputDialog *ui;
    QListWidget *m_listWidget = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    bool m_firstShow = true;
};
