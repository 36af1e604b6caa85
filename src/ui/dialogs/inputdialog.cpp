/*
 * Asks for one line of text or for one row of a list. The input widget is made lazily by setText
 * or setItems and placed in the form's layout with stretch 1. Until that widget exists, the
 * accessors answer an empty text or -1.
 */
#include "ui/dialogs/inputdialog.h"

#include "ui_inputdialog.h"

#include <QLineEdit>
#include <QListWidget>

InputDialog::InputDialog(const QString &title, QWidget *parent) : BaseDialog(parent), ui(new Ui::InputDialog)
{
    ui->setupUi(this);
    setWindowTitle(title.isEmpty() ? tr("提示") : title);
    initTitleBar(ui->wigTitleBar);
}

InputDialog::~InputDialog()
{
    delete ui;
}

QString InputDialog::getText(QWidget *parent, const QString &title, const QString &label, const QString &initialText)
{
    // Made on the stack and run modally. An accepted run with an empty line and a cancelled run
    // both answer an empty string.
    InputDialog dialog(title, parent);
    dialog.setText(label, initialText);
    if (dialog.exec() == QDialog::Accepted)
        return dialog.text();
    return {};
}

void InputDialog::setText(const QString &label, const QString &initialText)
{
    ui->lblTip->setText(label);
    // Only the first call makes the line edit; later calls reuse it.
    if (!m_lineEdit) {
        m_lineEdit = new QLineEdit(this);
        ui->layout->addWidget(m_lineEdit, 1);
    }
    m_lineEdit->setText(initialText);
    m_lineEdit->setFocus();
    m_lineEdit->selectAll();
    m_lineEdit->setEchoMode(QLineEdit::Normal);
}

QString InputDialog::text() const
{
    return m_lineEdit ? m_lineEdit->text() : QString();
}

void InputDialog::setItems(const QString &label, const QStringList &items)
{
    ui->lblTip->setText(label);
    if (m_listWidget) {
        m_listWidget->clear();
    } else {
        m_listWidget = new QListWidget(this);
        ui->layout->addWidget(m_listWidget, 1);
    }
    m_listWidget->addItems(items);
    m_listWidget->setCurrentRow(0);
}

int InputDialog::currentRow() const
{
    return m_listWidget ? m_listWidget->currentRow() : -1;
}

void InputDialog::showEvent(QShowEvent *event)
{
    if (m_firstShow) {
        m_firstShow = false;
        adjustSize();
    }
    BaseDialog::showEvent(event);
}
