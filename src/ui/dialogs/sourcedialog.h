#pragma once
// The download source dialog: asks the user to confirm the download of one game and tells where
// it comes from: the game's icon, name and size, who shared it and who provided the search result
// (from the portal's download addresses), with a link to the disclaimer. "下载" accepts, "取消"
// or closing rejects. Made on the caller's stack and run modally; GUI thread only.

#include "ui/dialogs/basedialog.h"

namespace Ui {
class SourceDialog;
}
namespace dadezo {
struct DownloadUrl;
}
namespace db {
struct Game;
}

class SourceDialog : public BaseDialog
{
    Q_OBJECT
public:
    // Neither record is kept: the labels are filled here, the icon arrives later from the
    // picture cache (never when its fetch fails, nor after the dialog is gone).
    SourceDialog(const dadezo::DownloadUrl &urls, const db::Game &game, QWidget *parent = nullptr);
    ~SourceDialog() override;

    void retranslateUi() override;

    // The sharer's and the provider's lines as shown: the portal may send a bare name or the
    // whole phrase, so its own "来自", "的分享" and "来源" are taken out first.
    static QString sharerText(const std::string &shareName);
    static QString providerText(const std::string &address);

private slots:
    // Opens the disclaimer page in the system's browser (the English one when Lang is 2).
    void on_btnStatement_clicked();

private:
    Ui::SourceDialog *ui;
};
