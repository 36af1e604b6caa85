#pragma once
// The user popup: a small frameless panel under the main window's avatar button with the user's
// avatar and name (a press on the name copies it) and buttons that open the settings dialog (the
// dialog seam), the gamepad shop's QR dialog, the feedback dialog, the contact dialog (after the
// contact record was fetched under a busy overlay), Qt's about box, the about dialog and the help
// site's FAQ. Every dialog is modal over the popup's top-level window. Escape or losing the focus
// hides the popup. One lives as long as the main window. GUI thread only.

#include <QFrame>

namespace Ui {
class UserInfoWidget;
}

class UserInfoWidget : public QFrame
{
    Q_OBJECT
public:
    explicit UserInfoWidget(QWidget *parent = nullptr);
    ~UserInfoWidget() override;

    // The show step (after the owner placed the popup): the user's name, then show and focus.
    void showPopup();
    // "UID" and the anonymous user's id, as the popup shows it.
    static QString userName();

    Q_INVOKABLE bool eventFilter(QObject *watched, QEvent *event) override;
    Ui::UserInfoWidget *form() const { return ui; }

public slots:
    void on_btnSetting_clicked();

private slots:
    void on_btnFeedback_clicked();
    void on_btnAbout_clicked();
    void on_btnContactUs_clicked();
    void on_btnAboutQT_clicked();
    void on_btnBuyHandShank_clicked();
    void on_btnHelp_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void initIcons();
    QWidget *topWindow() const;

    Ui::UserInfoWidget *ui;
    QWidget *m_topWindow = nullptr;
};
