/*
 * Runs the settings dialog. The navigation buttons switch the stacked pages; the routine page is
 * filled from one settings snapshot in initView and written back by saveIni on close and each time
 * the user moves to a page other than the routine one. The emulator and component lists are built
 * once, 100 ms after construction or when their page first shows, whichever comes first, each row
 * a fixed-size card widget. The download manager's status reports arrive queued and are matched to
 * a card by its button's taskId: a finished emulator task reloads that card's row, a finished
 * component task emits that card's installFinished.
 */
#include "ui/settings/settingdialog.h"

#include "app/dialogseams.h"
#include "app/sessionstart.h"
#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "download/moduleutil.h"
#include "ui/settings/emuitemwidget.h"
#include "ui/settings/moduleitemwidget.h"
#include "ui/widgets/progressbutton.h"
#include "ui_settingdialog.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"
#include "web/appbridge.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

// Every card of a list, in list order.
template <class Card> QList<Card *> cardsOf(QListWidget *list)
{
    // Rows whose widget is not a Card, or that have no widget, are skipped.
    QList<Card *> cards;
    for (int i = 0; i < list->count(); ++i)
        if (auto *card = qobject_cast<Card *>(list->itemWidget(list->item(i))))
            cards << card;
    return cards;
}

template <class Card> void addCard(QListWidget *list, Card *card)
{
    // Each card is 100 pixels high on a 580 by 100 row; the list takes the card as the row's item
    // widget.
    card->setFixedHeight(100);
    auto *item = new QListWidgetItem(list);
    item->setSizeHint(QSize(580, 100));
    list->setItemWidget(item, card);
}

} // namespace

SettingDialog::SettingDialog(QWidget *parent) : BaseDialog(parent), ui(new Ui::SettingDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("设置"));
    initTitleBar(ui->wigTitleBar);
    initView();
    // Before any card's button connects: a finished task is matched while its button is bound.
    if (DownloadMgr *mgr = DownloadMgr::instance())
        connect(mgr, &DownloadMgr::taskStatusChanged, this, &SettingDialog::onTaskStatusChanged,
                Qt::QueuedConnection);
    // Deferred so the dialog can show first; the flags let a later page switch reuse the lists.
    QTimer::singleShot(100, this, [this] {
        initEmuViewIfNeed();
        initModuleViewIfNeed();
    });
    // Opened because the stored game folder cannot be used (start-up asks here): say why once the
    // dialog shows.
    const std::string romPath = appConfig ? appConfig->snapshot().RomPath : std::string();
    // The check looks at the stored path; the message comes after the constructor returns, on the
    // next turn of the event loop.
    if (const GameFolder::Verdict verdict = GameFolder::inspect(romPath); verdict != GameFolder::Verdict::Usable)
        QTimer::singleShot(0, this, [this, verdict] { showFolderProblem(verdict); });
}

SettingDialog::~SettingDialog()
{
    delete ui;
}

void SettingDialog::retranslateUi()
{
    ui->retranslateUi(this);
    setWindowTitle(tr("设置"));
    // The columns are measured again because the translated texts change their widths.
    alignColumns();
}

void SettingDialog::alignColumns()
{
    // The navigation column: wide enough for each button's text in the bold of its checked look.
    int navigation = 150;
    for (QAbstractButton *button : ui->bgNav->buttons()) {
        button->ensurePolished();
        QFont bold = button->font();
        bold.setBold(true);
        const int extra = QFontMetrics(bold).horizontalAdvance(button->text()) -
                          button->fontMetrics().horizontalAdvance(button->text());
        // Example: a size hint of 120 with 8 more pixels in bold gives 128, below the floor, so
        // the column stays 150.
        navigation = std::max(navigation, button->sizeHint().width() + extra);
    }
    // The dialog grows with the column, so the pages keep their width (the cards are 580 wide).
    const int grown = navigation - ui->wigLeft->minimumWidth();
    ui->wigLeft->setMinimumWidth(navigation);
    resize(width() + grown, height());

    // Found by name because the form does not declare it; a null entry is skipped in the loops
    // below.
    auto *followSystem = ui->pageRoutine->findChild<QWidget *>(QStringLiteral("rbLangAuto"));
    // Two columns of choices: each member gets the width of the widest one, at least 130, so the
    // rows line up.
    const QList<QList<QWidget *>> columns = {
        {ui->chkStartup, ui->rbTray, ui->rbAuto, followSystem, ui->rbUpdateStartup, ui->rbThemeAuto},
        {ui->rbGamepad, ui->rbCN, ui->rbThemeLight}};
    for (const QList<QWidget *> &column : columns) {
        int width = 130;
        for (QWidget *choice : column) {
            if (!choice)
                continue;
            choice->ensurePolished(); // the style sheet's font and indicator
            width = std::max(width, choice->sizeHint().width());
        }
        for (QWidget *choice : column)
            if (choice)
                choice->setMinimumWidth(width);
    }
}

void SettingDialog::initView()
{
    ui->btnRoutine->setIcon(QIcon(QStringLiteral(":/icon/ic_setting2.svg")));
    ui->btnEmu->setIcon(QIcon(QStringLiteral(":/icon/ic_gamepad.svg")));
    ui->btnModule->setIcon(QIcon(QStringLiteral(":/icon/ic_module.svg")));
    ui->btnLicense->setIcon(QIcon(QStringLiteral(":/icon/ic_license.svg")));

    // Without settings the defaults of AppSettings fill the page.
    const AppSettings settings = appConfig ? appConfig->snapshot() : AppSettings{};
    ui->chkStartup->setChecked(settings.Startup);
    ui->rbTray->setChecked(settings.IsTray);
    ui->rbExitApp->setChecked(!settings.IsTray);
    ui->rbAuto->setChecked(settings.ControlMode == 0);
    ui->rbGamepad->setChecked(settings.ControlMode == 1);
    ui->rbKeyboard->setChecked(settings.ControlMode == 2);
    ui->edtPath->setText(QString::fromStdString(settings.RomPath));
    ui->rbUpdateStartup->setChecked(settings.CheckUpdate);
    ui->rbUpdateManual->setChecked(!settings.CheckUpdate);

    // Language ids are the NextLang values, with 0 for follow system; a stored value without a
    // button checks follow system.
    ui->bgLanguage->setId(ui->rbCN, 1);
    ui->bgLanguage->setId(ui->rbEN, 2);
    ui->bgLanguage->setId(ui->rbTW, 3);
    auto *followSystem = new QRadioButton(tr("跟随系统"), ui->pageRoutine);
    followSystem->setObjectName(QStringLiteral("rbLangAuto"));
    // The same column as the rows below: at least 130 pixels, wider where its text needs it.
    followSystem->setMinimumWidth(130);
    followSystem->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->layLanguage->insertWidget(0, followSystem);
    ui->bgLanguage->addButton(followSystem, 0);
    QAbstractButton *language = ui->bgLanguage->button(settings.NextLang);
    (language ? language : followSystem)->setChecked(true);

    ui->bgTheme->setId(ui->rbThemeAuto, 0);
    ui->bgTheme->setId(ui->rbThemeLight, 1);
    ui->bgTheme->setId(ui->rbThemeDark, 2);
    // A theme value without a button leaves every theme button unchecked, and saveIni then keeps
    // that value.
    if (QAbstractButton *theme = ui->bgTheme->button(settings.Theme))
        theme->setChecked(true);

    // rbTW keeps its id while hidden, so a stored NextLang of 3 still checks it.
    ui->rbTW->hide();
    alignColumns();

    ui->edtLicense->document()->setDocumentMargin(16);
    QFile license(QStringLiteral(":/files/license.md"));
    // A license file that cannot be opened leaves the page empty.
    if (license.open(QIODevice::ReadOnly | QIODevice::Text))
        ui->edtLicense->setPlainText(QString::fromUtf8(license.readAll()));

    // The click selects the routine page through on_btnRoutine_clicked.
    ui->btnRoutine->click();
}

void SettingDialog::done(int result)
{
    // Saved first, so every close, including the done(0) of the language switch, stores the page.
    saveIni();
    BaseDialog::done(result);
}

void SettingDialog::saveIni()
{
    if (!appConfig)
        return;
    const std::string romPath = corekit::toBackslashes(ui->edtPath->text().toStdString());
    // The folder must be absolute, not a folder that holds the user's or the program's files,
    // exist or be made, and take the per-platform folders; only then is it stored.
    const GameFolder::Verdict verdict = GameFolder::prepare(romPath);
    const bool folderWritable = verdict == GameFolder::Verdict::Usable;
    // No checked language (-1) keeps the stored NextLang, as with the theme below.
    const int nextLang = ui->bgLanguage->checkedId();
    const int theme = ui->bgTheme->checkedId(); // -1 when the stored value has no button: kept
    appConfig->update([&](AppSettings &s) {
        s.Startup = ui->chkStartup->isChecked();
        s.IsTray = ui->rbTray->isChecked();
        s.ControlMode = ui->rbAuto->isChecked() ? 0 : ui->rbGamepad->isChecked() ? 1 : 2;
        // A refused folder keeps the stored RomPath; the other settings are written either way.
        if (folderWritable)
            s.RomPath = romPath;
        s.CheckUpdate = ui->rbUpdateStartup->isChecked();
        if (nextLang >= 0)
            s.NextLang = nextLang;
        if (theme >= 0)
            s.Theme = theme;
    });

    // Read back after the update so the edit can show the path actually kept.
    const AppSettings saved = appConfig->snapshot();
    if (!folderWritable) {
        if (verdict == GameFolder::Verdict::NotWritable)
            SPDLOG_ERROR("create local game dirs fail. {}", romPath);
        else if (verdict == GameFolder::Verdict::Protected)
            SPDLOG_ERROR("game folder {} refused: {}", romPath, GameFolder::name(verdict));
        else
            SPDLOG_ERROR("mkdir {} fail", romPath);
        // The edit goes back to the kept path; only the not-writable case puts the focus on it,
        // and the start-up setting is then not applied.
        ui->edtPath->setText(QString::fromStdString(saved.RomPath));
        showFolderProblem(verdict);
        if (verdict == GameFolder::Verdict::NotWritable)
            ui->edtPath->setFocus();
        return;
    }
    // Applied only after a folder that passed, with the Startup value just stored.
    SessionStart::apply(saved.Startup);
}

void SettingDialog::showFolderProblem(GameFolder::Verdict verdict)
{
    AppUtil2::error(GameFolder::problemText(verdict), this);
}

void SettingDialog::on_btnRoutine_clicked()
{
    ui->btnRoutine->setChecked(true);
    ui->stack->setCurrentWidget(ui->pageRoutine);
}

void SettingDialog::on_btnEmu_clicked()
{
    // Every navigation except to the routine page saves first, so a refused folder is reported
    // before the page changes.
    saveIni();
    ui->btnEmu->setChecked(true);
    ui->stack->setCurrentWidget(ui->pageEmu);
}

void SettingDialog::on_btnModule_clicked()
{
    saveIni();
    ui->btnModule->setChecked(true);
    ui->stack->setCurrentWidget(ui->pageModule);
}

void SettingDialog::on_btnLicense_clicked()
{
    saveIni();
    ui->btnLicense->setChecked(true);
    ui->stack->setCurrentWidget(ui->pageLicense);
}

void SettingDialog::on_stack_currentChanged(int index)
{
    // Builds a list the first time its page shows, if the timer has not built it yet.
    if (index == ui->stack->indexOf(ui->pageEmu))
        initEmuViewIfNeed();
    else if (index == ui->stack->indexOf(ui->pageModule))
        initModuleViewIfNeed();
}

void SettingDialog::on_btnPathChange_clicked()
{
    // The chosen folder only goes into the edit; saveIni checks it again and stores it.
    const QString chosen = AppDialogs::chooseFolder(QString(), QString());
    if (chosen.isEmpty())
        return;
    const QString path = QString::fromStdString(corekit::toBackslashes(chosen.toStdString()));
    // A path with a space is refused here, before the protected check.
    if (path.contains(QLatin1Char(' '))) {
        AppUtil2::error(QStringLiteral("路径中不能有空格"));
        return;
    }
    if (GameFolder::isProtected(path.toStdString())) {
        SPDLOG_WARN("game folder {} refused: protected", path.toStdString());
        showFolderProblem(GameFolder::Verdict::Protected);
        return;
    }
    ui->edtPath->setText(path);
}

void SettingDialog::on_btnPathOpen_clicked()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(ui->edtPath->text()));
}

void SettingDialog::on_btnUpdate_clicked()
{
    LmUtil::needUpdate(true, this);
}

void SettingDialog::on_bgLanguage_idClicked(int id)
{
    // A click on the language already stored does nothing; without settings nothing happens
    // either.
    if (!appConfig || id == appConfig->snapshot().NextLang)
        return;
    if (AppDialogs::message(tr("提示"), tr("更改语言需重新打开软件后才生效，是否立即重新打开？"), MessageIcon::Warning,
                            MessageButton::Ok | MessageButton::Cancel) != MessageButton::Ok)
        return; // the new choice stays checked and is stored when the dialog closes
    // done saves the settings, NextLang included, before the application quits with the restart
    // code.
    done(0);
    QCoreApplication::exit(LmUtil::kRestartCode);
}

void SettingDialog::on_bgTheme_idClicked(int id)
{
    if (!appConfig || id == appConfig->snapshot().Theme)
        return;
    // Unlike the other choices the theme is stored and applied at once, and the web side hears the
    // theme in effect.
    appConfig->update([id](AppSettings &s) { s.Theme = id; });
    LmUtil::applyTheme();
    if (appBridge)
        emit appBridge->themeChanged(AppBridge::effectiveTheme());
}

void SettingDialog::initEmuViewIfNeed()
{
    if (emuViewInited)
        return;
    // Set before the read, so a failed read is not tried again while the dialog is open; the list
    // then stays empty.
    emuViewInited = true;
    SPDLOG_INFO("init emu");
    std::vector<db::Emulator> rows;
    if (!DbUtil::getAll(rows)) {
        SPDLOG_WARN("get all emulator fail");
        return;
    }
    for (db::Emulator &row : rows) {
        std::vector<dadezo::ModuleInfo> missing;
        // When getMissingModules returns false the row keeps its installed state; otherwise the
        // missing names are logged and the card shows not installed.
        if (!ModuleUtil::getMissingModules(row.emu_type, missing))
            continue;
        std::string names;
        // Example: missing components A and B are logged as A,B.
        for (const dadezo::ModuleInfo &m : missing)
            names += (names.empty() ? "" : ",") + m.name;
        SPDLOG_INFO("[{}] missing component。[{}]", row.name, names);
        row.installed = false; // this list only: the card offers the download
    }
    ui->lstEmu->clear();
    for (const db::Emulator &row : rows)
        addCard(ui->lstEmu, new EmuItemWidget(row));
}

void SettingDialog::initModuleViewIfNeed()
{
    if (moduleViewInited)
        return;
    moduleViewInited = true;
    SPDLOG_INFO("init module");
    ui->lstModule->clear();
    for (const dadezo::ModuleInfo &entry : moduleList) {
        // The card's copy gets the status; the program-wide list is only read here (workers read
        // it at the same time).
        dadezo::ModuleInfo copy = entry;
        // 1 when installed, 0 otherwise; the card's setStatus reads it in its constructor.
        copy.status = ModuleUtil::isModuleInstalled(entry) ? 1 : 0;
        addCard(ui->lstModule, new ModuleItemWidget(copy));
    }
}

void SettingDialog::onTaskStatusChanged(DownloadInfo info)
{
    // Reports without a task id are ignored.
    if (info.id == 0)
        return;
    for (EmuItemWidget *card : cardsOf<EmuItemWidget>(ui->lstEmu)) {
        // Only the first card bound to the task is handled; statuses other than FINISHED change
        // nothing here.
        if (card->downloadButton()->taskId != info.id)
            continue;
        if (info.status == FINISHED) {
            DbUtil::getById(card->emulator.id, card->emulator);
            card->refreshStatus();
        }
        return;
    }
    for (ModuleItemWidget *card : cardsOf<ModuleItemWidget>(ui->lstModule)) {
        if (card->installButton()->taskId != info.id)
            continue;
        // The card's own connection turns this into setStatus(1).
        if (info.status == FINISHED)
            emit card->installFinished();
        return;
    }
}
