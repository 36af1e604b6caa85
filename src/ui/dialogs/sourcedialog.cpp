#include "ui/dialogs/sourcedialog.h"

#include "ui_sourcedialog.h"

#include "corekit/stringutil.h"
#include "db/rows.h"
#include "portal/portalurls.h"
#include "portal/records.h"
#include "ui/widgets/downloaditemmgr.h"
#include "ui/widgets/plaintext.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace {

// The gap between "下载即代表同意" and its link: a blank where the language writes blanks
// between words (English), none in Chinese.
void spaceTheLink(Ui::SourceDialog *ui)
{
    const bool english = appConfig && appConfig->Lang == 2;
    ui->horizontalLayout_2->setSpacing(english ? ui->lbl2->fontMetrics().horizontalAdvance(QLatin1Char(' ')) : 0);
}

} // namespace

SourceDialog::SourceDialog(const dadezo::DownloadUrl &urls, const db::Game &game, QWidget *parent)
    : BaseDialog(parent), ui(new Ui::SourceDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("搜索结果"));
    spaceTheLink(ui);

    const std::string picture = portalUrls().imageHost + game.icon;
    try {
        DownloadItemMgr::load(picture)->into([label = QPointer<QLabel>(ui->lblIco)](const QString &path) {
            if (!label)
                return;
            const QPixmap cut = LmUtil::cropPixmap(label->size(), QPixmap(path));
            label->setPixmap(AppUtil2::roundedPixmap(cut, label->size(), 8));
        });
    } catch (const std::logic_error &e) {
        SPDLOG_WARN("source dialog icon not loaded: {}", e.what());
    }

    // Portal texts of any length: each in one line cut to its place, so the dialog keeps its size.
    showFittedText(ui->lblSharer, sharerText(urls.source_data.share_name));
    showFittedText(ui->lblSize, tr("大小：%1M").arg(QString::fromStdString(game.size)));
    showFittedText(ui->lblName, QString::fromStdString(game.name));
    showFittedText(ui->lblSharerUrl, providerText(urls.source_data.address));
    initTitleBar(ui->wigTitleBar);
}

SourceDialog::~SourceDialog()
{
    delete ui;
}

void SourceDialog::retranslateUi()
{
    // The form's own texts only (title, "下载即代表同意", "《免责声明》", "下载", "取消"; the icon
    // label's empty text): what the constructor filled in stays.
    ui->retranslateUi(this);
    spaceTheLink(ui);
}

QString SourceDialog::sharerText(const std::string &shareName)
{
    const std::string name = corekit::replaceAll(corekit::replaceAll(shareName, "来自", ""), "的分享", "");
    return tr("来自%1的分享").arg(QString::fromStdString(name));
}

QString SourceDialog::providerText(const std::string &address)
{
    const std::string text = corekit::replaceAll(address, "来源", "");
    return tr("本次搜索结果由%1提供").arg(QString::fromStdString(text));
}

void SourceDialog::on_btnStatement_clicked()
{
    const bool english = appConfig && appConfig->Lang == 2;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(disclaimerUrl(english))));
}
