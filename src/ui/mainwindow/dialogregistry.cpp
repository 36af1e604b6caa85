/*
 * Fills the process-wide DialogSeams table with lambdas that open the window layer's dialogs. Each
 * lambda looks up the main window when it is called, through owner(), so a seam used before the
 * window exists or after it is gone opens a parentless dialog. Message results, buttons and icons
 * cross the seam as plain ints. The static_asserts keep the seam's enum values equal to
 * QMessageBox's, so the casts in the message seam keep their meaning.
 */
#include "ui/mainwindow/dialogregistry.h"

#include "app/dialogseams.h"
#include "portal/records.h"
#include "ui/dialogs/inputdialog.h"
#include "ui/dialogs/messagebox2.h"
#include "ui/dialogs/sourcedialog.h"
#include "ui/dialogs/tipdialog.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/settings/settingdialog.h"
#include "utils/lmutil.h"
#include "ui/widgets/mainwindowref.h"

#include <QFileDialog>

// If either enum is renumbered, the build stops here instead of the message seam returning the
// wrong button.
static_assert(MessageButton::Ok == QMessageBox::Ok && MessageButton::Cancel == QMessageBox::Cancel
              && MessageButton::Yes == QMessageBox::Yes && MessageButton::No == QMessageBox::No
              && MessageButton::Retry == QMessageBox::Retry);
static_assert(int(MessageIcon::Critical) == QMessageBox::Critical && int(MessageIcon::Warning) == QMessageBox::Warning
              && int(MessageIcon::Question) == QMessageBox::Question
              && int(MessageIcon::Information) == QMessageBox::Information);

namespace {
// This is null until MainWindow's constructor sets mainWindowInstance, and null again after its
// destructor clears it.
QWidget *owner()
{
    return mainWindowInstance.data();
}
} // namespace

void registerDialogSeams()
{
    DialogSeams &seams = dialogSeams();
    seams.chooseFiles = [](const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileNames(owner(), caption, folder, filter);
    };
    seams.chooseFile = [](const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(owner(), caption, folder, filter);
    };
    seams.chooseFolder = [](const QString &caption, const QString &folder) {
        return QFileDialog::getExistingDirectory(owner(), caption, folder);
    };
    seams.chooseItem = [](const QString &title, const QString &label, const QStringList &items, QSize size) {
        InputDialog dialog(title, owner());
        dialog.setItems(label, items);
        // An invalid size, such as a default QSize() of -1×-1, keeps the dialog's own size.
        if (size.isValid())
            dialog.setFixedSize(size);
        // A cancelled chooser gives -1. Otherwise the result is the selected row index.
        return dialog.exec() == QDialog::Accepted ? dialog.currentRow() : -1;
    };
    seams.message = [](const QString &title, const QString &text, MessageIcon icon, int buttons, int defaultButton) {
        // The ints are cast straight to QMessageBox types. This works only because of the asserts
        // above. The pressed button comes back as an int.
        return int(MessageBox2::showMessage(owner(), title, text, QMessageBox::Icon(int(icon)),
                                            QMessageBox::StandardButtons(buttons),
                                            QMessageBox::StandardButton(defaultButton)));
    };
    seams.getText = [](const QString &title, const QString &label, const QString &initialText) {
        return InputDialog::getText(owner(), title, label, initialText);
    };
    seams.tip = [](const QString &title, const QString &message) {
        return TipDialog::showTip(owner(), title, message);
    };
    seams.openSettings = [] {
        SettingDialog dialog(owner());
        dialog.exec();
    };
    seams.openEmulatorSettings = [] {
        SettingDialog dialog(owner());
        // The button's slot is called before exec, as if it had been pressed, so the dialog opens
        // in the state that the button sets.
        dialog.on_btnEmu_clicked();
        dialog.exec();
    };
    seams.confirmSource = [](const dadezo::DownloadUrl &urls, const db::Game &game) {
        SourceDialog dialog(urls, game, owner());
        return dialog.exec() == QDialog::Accepted;
    };
    // The seam's signed id is converted to the unsigned type that showGameInfo takes. MainWindow
    // passes only ids above 999999.
    seams.showGameInfo = [](std::int64_t gameId) { LmUtil::showGameInfo(static_cast<std::uint64_t>(gameId), owner()); };
    seams.offerUpdate = [](const dadezo::UpdateInfo &info) {
        UpdateDialog dialog(info, owner());
        // The result is true only when the update dialog is accepted.
        return dialog.exec() == QDialog::Accepted;
    };
}
