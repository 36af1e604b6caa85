/*
 * A small frameless popup shows a round avatar and "UID" plus the configured user id, with a
 * column of buttons that each open a modal dialog, a message box or a web page over the window
 * saved at construction. showPopup refreshes the name and takes the focus. An event filter on the
 * name label copies its full text on a press. Escape and the loss of focus only hide the panel, so
 * the owner calls showPopup each time it is reopened.
 */
#include "ui/dialogs/userinfowidget.h"

#include "app/dialogseams.h"
#include "app/weburl.h"
#include "portal/lmhttp.h"
#include "portal/portalurls.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/contactusdialog.h"
#include "ui/dialogs/feedbackdialog.h"
#include "ui/dialogs/qrdialog.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui/widgets/plaintext.h"
#include "ui_userinfowidget.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>

UserInfoWidget::UserInfoWidget(QWidget *parent) : QFrame(parent), ui(new Ui::UserInfoWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // The Dialog flag makes the frame its own top-level window, so the owner places it in screen
    // coordinates (MainWindow uses mapToGlobal).
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Taken once here: every dialog below uses this window as its parent, not the popup, which
    // hides as soon as it loses the focus.
    m_topWindow = parent ? parent->window() : nullptr;
    setMouseTracking(true);
    initIcons();
    showPlainText(this); // the user id comes from the settings file
    ui->lblUsername->installEventFilter(this);
}

UserInfoWidget::~UserInfoWidget()
{
    delete ui;
}

QWidget *UserInfoWidget::topWindow() const
{
    return m_topWindow;
}

void UserInfoWidget::initIcons()
{
    const QSize avatar = ui->lblAvatar->size();
    // A radius of half the height rounds a square label into a circle; for example, a 48×48 label
    // gets a radius of 24.
    ui->lblAvatar->setPixmap(
        AppUtil2::roundedPixmap(QPixmap(QStringLiteral(":/icon/lumora_new.png")), avatar, avatar.height() / 2));
    ui->btnAbout->setIcon(QIcon(QStringLiteral(":/icon/ic_about.svg")));
    ui->btnAboutQT->setIcon(QIcon(QStringLiteral(":/icon/ic_about_qt.svg")));
    ui->btnBuyHandShank->setIcon(QIcon(QStringLiteral(":/icon/ic_gamepad.svg")));
    ui->btnFeedback->setIcon(QIcon(QStringLiteral(":/icon/ic_feedback.svg")));
    ui->btnHelp->setIcon(QIcon(QStringLiteral(":/icon/ic_help.svg")));
    ui->btnContactUs->setIcon(QIcon(QStringLiteral(":/icon/ic_help.svg")));
    ui->btnSetting->setIcon(QIcon(QStringLiteral(":/icon/ic_setting2.svg")));
}

QString UserInfoWidget::userName()
{
    // Without a config object the name is just "UID".
    const std::string uid = appConfig ? appConfig->snapshot().Uid : std::string();
    return QStringLiteral("UID") + QString::fromStdString(uid);
}

void UserInfoWidget::showPopup()
{
    // The name is read again on every show, so a changed Uid appears the next time the popup
    // opens.
    showFittedText(ui->lblUsername, userName());
    show();
    raise();
    activateWindow();
    // The popup needs the focus so that focusOutEvent fires when the user clicks elsewhere, and
    // the popup hides.
    setFocus();
}

void UserInfoWidget::on_btnSetting_clicked()
{
    AppDialogs::openSettings();
}

void UserInfoWidget::on_btnBuyHandShank_clicked()
{
    QrDialog dialog(topWindow());
    dialog.exec();
}

void UserInfoWidget::on_btnFeedback_clicked()
{
    FeedbackDialog dialog(topWindow());
    dialog.exec();
}

void UserInfoWidget::on_btnContactUs_clicked()
{
    LoadingWidget2::Holder overlay;
    // The overlay is put up only when a top window exists. The contactUs request below is made on
    // this thread before any dialog opens.
    if (topWindow())
        LoadingWidget2::showOver(overlay, topWindow());
    dadezo::ContactInfo record;
    const auto message = std::make_shared<std::string>();
    // Only a result of 1 opens the dialog. Any other result shows the text that the call wrote
    // into the shared message.
    if (LMHttp::contactUs(record, message) == 1) {
        ContactUsDialog dialog(record, topWindow());
        dialog.exec();
    } else {
        AppUtil2::error(QString::fromStdString(*message));
    }
}

void UserInfoWidget::on_btnAboutQT_clicked()
{
    QMessageBox::aboutQt(topWindow(), QString());
}

void UserInfoWidget::on_btnAbout_clicked()
{
    AboutDialog dialog(topWindow());
    dialog.exec();
}

void UserInfoWidget::on_btnHelp_clicked()
{
    openWebUrl(QString::fromStdString(helpFaqUrl()));
}

bool UserInfoWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses on the name label copy it. The event still goes on to QFrame, so it is not
    // swallowed here.
    if (watched == ui->lblUsername && event->type() == QEvent::MouseButtonPress) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(fullText(ui->lblUsername));
        AppUtil2::info(tr("复制用户名成功"));
    }
    return QFrame::eventFilter(watched, event);
}

void UserInfoWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape hides the popup, and the key is still passed to the base class.
    if (event->key() == Qt::Key_Escape)
        hide();
    QFrame::keyPressEvent(event);
}

void UserInfoWidget::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    hide();
}

void UserInfoWidget::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Puts the designer's texts back in the new language.
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
