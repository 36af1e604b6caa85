#pragma once
// The window buttons of a title bar: minimise, maximise/restore and close. They act on the
// top-level window that holds the widget. The maximise button follows that window's state (icon
// and tool tip) whenever any window of the program changes state, and the close button shows its
// hover icon while the pointer is over it (enabled only). GUI thread only.

#include <QWidget>

class QToolButton;
namespace Ui {
class TitleBarCtrlWidget;
}

class TitleBarCtrlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBarCtrlWidget(QWidget *parent = nullptr);
    ~TitleBarCtrlWidget() override;

    QToolButton *minButton() const;
    QToolButton *maxButton() const;
    QToolButton *closeButton() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_btnClose_clicked();
    void on_btnMax_clicked();
    void on_btnMin_clicked();

private:
    void updateMaxButton();

    Ui::TitleBarCtrlWidget *ui;
};
