/*
 * Runs the catalogue page. initData fetches the filter groups on a pool thread into m_data under
 * m_dataMutex and emits httpSuccessful, whose slot refills the four combos on the GUI thread. A
 * filter change, the pagination bar, the search button, a chosen suggestion or a show-mode change
 * all call search. search stores the keyword in the shared history, waits for the portal and
 * rebuilds the cards through addItems, but only while it is still the newest search. Typing
 * restarts a single-shot timer whose timeout loads name suggestions into the completer's model,
 * and the event filter swaps in the search history when Backspace is pressed in an empty box.
 */
#include "ui/pages/classifywidget.h"

#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "portal/lmhttp.h"
#include "ui/pages/gamecards.h"
#include "ui/pages/showmodebuttons.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui/widgets/qtfclabel.h"
#include "ui/widgets/qtpagination.h"
#include "ui_classifywidget.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"

#include <QAction>
#include <QCompleter>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QPointer>
#include <QStringListModel>
#include <QTimer>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

// The only language groups initData keeps, matched by their exact name.
const std::string kKeptLanguages[] = {"简体中文", "繁体中文", "日文", "英文"};

// The portal's language names, shown through the translator in the context "LM" by the language
// filter and by a game's language line ("中文|英文"); listed here so that they have their entries.
[[maybe_unused]] const char *const kLanguageNames[] = {
    QT_TRANSLATE_NOOP("LM", "简体中文"), QT_TRANSLATE_NOOP("LM", "繁体中文"), QT_TRANSLATE_NOOP("LM", "日文"),
    QT_TRANSLATE_NOOP("LM", "英文"),     QT_TRANSLATE_NOOP("LM", "中文"),
};

// Empty without settings; otherwise in the stored order, which search keeps newest first.
QStringList searchHistory()
{
    QStringList list;
    if (appConfig)
        for (const std::string &entry : appConfig->SearchHistories)
            list.append(QString::fromStdString(entry));
    return list;
}

} // namespace

ClassifyWidget::ClassifyWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::ClassifyWidget), m_model(new QStringListModel(this)),
      m_completer(new QCompleter(m_model, this)), m_timer(new QTimer(this))
{
    ui->setupUi(this);
    // Single shot, so only the last keystroke's delay leads to a suggestion request.
    m_timer->setSingleShot(true);
    init();
    initSignal();
}

ClassifyWidget::~ClassifyWidget()
{
    delete ui;
}

void ClassifyWidget::init()
{
    m_completer->setMaxVisibleItems(10);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Contains matching ignoring case: "ario" offers "Super Mario".
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    ui->edtKeyword->setCompleter(m_completer);
    ui->edtKeyword->setPlaceholderText(tr("请输入关键字（按Backspace弹出搜索历史）"));
    ui->edtKeyword->addAction(QIcon(QStringLiteral(":/icon/ic_search_dark.svg")), QLineEdit::LeadingPosition);
    // The hint stays whole in every language: its text, the search icon, the clear button and
    // the padding, and never narrower than the form's 320 pixels.
    ui->edtKeyword->ensurePolished();
    // Measured after polishing so that the styled font is used; 80 pixels cover the icon, clear
    // button and padding, e.g. a 300-pixel hint gives a minimum of 380 unless the form's is
    // larger.
    const int hint = ui->edtKeyword->fontMetrics().horizontalAdvance(ui->edtKeyword->placeholderText());
    ui->edtKeyword->setMinimumWidth(std::max(ui->edtKeyword->minimumWidth(), hint + 80));
    // The filter sees FocusOut and Backspace before the box does.
    ui->edtKeyword->installEventFilter(this);
    // Enter goes through on_btnSearch_clicked, which also resets the bar to page 1.
    connect(ui->edtKeyword, &QLineEdit::returnPressed, ui->btnSearch, &QPushButton::click);

    ui->frmClassify->setContentsMargins(23, 0, 23, 0);
    ui->lstClassfy->setContentsMargins(23, 0, 23, 0);

    ShowModeButtons::init(ui->tbSmallShow, ui->tbBigShow);
}

void ClassifyWidget::initSignal()
{
    SPDLOG_INFO("ClassifyWidget::initSignal");
    // A page equal to the last searched one is ignored; setting m_currentPage to -1 forces the
    // next page to search.
    connect(ui->pagination, &QtPagination::currentChanged, this, [this](int page) {
        if (page == m_currentPage)
            return;
        m_currentPage = page;
        search(page);
    });
    // Any filter change searches page 1.
    for (QComboBox *combo : {ui->cbCategory, ui->cbLanguage, ui->cbOrder, ui->cbEmulator})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { search(1); });
    // initData emits from a pool thread while this page lives on the GUI thread, so the automatic
    // connection queues the slot onto the GUI thread.
    connect(this, &ClassifyWidget::httpSuccessful, this, &ClassifyWidget::onHttpSuccessful);
    connect(m_timer, &QTimer::timeout, this, &ClassifyWidget::onTimeout);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &ClassifyWidget::onCompleterActivated);
    if (signalMgr)
        connect(signalMgr, &SignalMgr::showModeChanged, this, &ClassifyWidget::onShowModeChanged);
}

int ClassifyWidget::initData(const std::shared_ptr<std::string> &msg)
{
    dadezo::GameList answer;
    // 1 means success; any other result is returned as it is and m_data stays untouched.
    const int result = LMHttp::classifyItemData(answer, msg);
    if (result != 1) {
        SPDLOG_WARN("classifyItemData failed. {}", result);
        return result;
    }
    SPDLOG_INFO("classifyItemData ok. group.size：{}， emu.size: {}", answer.categorygroup.size(),
                answer.emulatorgroup.size());
    // Drops every language group whose name is not one of the four kept ones.
    std::erase_if(answer.languagegroup, [](const dadezo::GroupItem &item) {
        return std::find(std::begin(kKeptLanguages), std::end(kKeptLanguages), item.name) == std::end(kKeptLanguages);
    });
    {
        // The lock is held only for the move, not for the request.
        std::lock_guard lock(m_dataMutex);
        m_data = std::move(answer);
    }
    emit httpSuccessful();
    return 1;
}

void ClassifyWidget::onHttpSuccessful()
{
    std::vector<dadezo::GroupItem> categories;
    std::vector<dadezo::GroupItem> languages;
    {
        std::lock_guard lock(m_dataMutex);
        // Copied under the lock, so the combos are filled without holding it.
        categories = m_data.categorygroup;
        languages = m_data.languagegroup;
    }
    SPDLOG_INFO("ClassifyWidget::onHttpSuccessful. {}, {}", categories.size(), languages.size());
    const QList<QComboBox *> combos{ui->cbCategory, ui->cbLanguage, ui->cbOrder, ui->cbEmulator};
    for (QComboBox *combo : combos) {
        // Blocked so that clearing, adding and resetting the index do not start a search each;
        // unblocking at the end starts none either.
        combo->blockSignals(true);
        combo->clear();
    }
    const dadezo::GroupItem all{"", "0", tr("全部").toStdString()};
    // The same translated "all" entry goes in front of both portal lists.
    categories.insert(categories.begin(), all);
    languages.insert(languages.begin(), all);
    // The order choices are fixed here, not taken from the portal.
    const std::vector<dadezo::GroupItem> orders{
        {"", "0", tr("推荐").toStdString()}, {"", "1", tr("最新").toStdString()}, {"", "2", tr("最热").toStdString()}};
    const auto fill = [](QComboBox *combo, const std::vector<dadezo::GroupItem> &choices) {
        for (const dadezo::GroupItem &choice : choices)
            combo->addItem(QCoreApplication::translate("LM", choice.name.c_str()), QString::fromStdString(choice.id));
    };
    fill(ui->cbCategory, categories);
    fill(ui->cbLanguage, languages);
    fill(ui->cbOrder, orders);
    // The platform combo stores numbers: 0 for all, otherwise emuType, which search reads back as
    // text, e.g. 3 becomes "3"; platforms with emuType 0 are left out.
    ui->cbEmulator->addItem(tr("全部"), 0);
    for (const PlatformFolder &platform : GameUtil::platformFolderTable())
        if (platform.emuType != 0)
            ui->cbEmulator->addItem(QString::fromUtf8(platform.name), qlonglong(platform.emuType));
    for (QComboBox *combo : combos)
        combo->setCurrentIndex(0);
    // The box is not blocked, so clearing it also stops the suggestion timer through textChanged.
    ui->edtKeyword->clear();
    for (QComboBox *combo : combos)
        combo->blockSignals(false);
}

void ClassifyWidget::search(int page)
{
    SPDLOG_INFO("search page: {}", page);
    const std::string category = ui->cbCategory->currentData().toString().toStdString();
    const std::string emulator = ui->cbEmulator->currentData().toString().toStdString();
    const std::string language = ui->cbLanguage->currentData().toString().toStdString();
    const QString keyword = ui->edtKeyword->text().trimmed();
    // A keyword containing '|' ends the search before anything is stored or sent, and the list
    // stays as it was.
    if (keyword.contains(QLatin1Char('|')))
        return;
    if (!keyword.isEmpty() && appConfig) {
        // Through update, as settings are shared with other threads (it also saves the file).
        appConfig->update([entry = keyword.toStdString()](AppSettings &s) {
            std::erase(s.SearchHistories, entry);
            s.SearchHistories.insert(s.SearchHistories.begin(), entry);
            if (s.SearchHistories.size() > 5)
                s.SearchHistories.pop_back();
        });
    }
    const int order = ui->cbOrder->currentData().toInt();

    // Numbered before the wait, so a search started during it raises m_searchSeq and this answer
    // is dropped.
    const quint64 seq = ++m_searchSeq;
    const QPointer<ClassifyWidget> self(this);
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, window());
    dadezo::GameList answer;
    auto msg = std::make_shared<std::string>();
    // Blocks until the portal answers; msg receives the error text shown on failure.
    const int result =
        LMHttp::classify(answer, page, kPageSize, category, emulator, order, language, keyword.toStdString(), msg);
    if (!self || seq != m_searchSeq)
        return; // the page is gone, or a newer search started during the wait: its answer counts
    if (result == 1) {
        bool ok = false;
        // A missing or unparsable count gives 0 pages; the value is clamped into int, so
        // "5000000000" becomes INT_MAX and a negative count 0.
        const long long total = answer.count ? QString::fromStdString(*answer.count).toLongLong(&ok, 10) : 0;
        ui->pagination->pageSize = kPageSize;
        ui->pagination->total = ok ? int(std::clamp<long long>(total, 0, INT_MAX)) : 0;
        ui->pagination->updateButtons();
        addItems(answer);
    } else {
        AppUtil2::error(QString::fromStdString(*msg));
    }
}

void ClassifyWidget::addItems(const dadezo::GameList &answer)
{
    // Drops the previous page's rows before the new cards are added.
    ui->lstClassfy->clear();
    const bool big = ShowModeButtons::bigCards();
    for (const dadezo::Game &game : answer.gamelist) {
        auto *row = new QListWidgetItem;
        AbstractItem *card = nullptr;
        // Big cards use a 70×70 cover, and the cached picture is cleared after the size change.
        if (big) {
            auto *item = new GameItem(this);
            item->coverLabel()->coverSize = QSize(70, 70);
            item->coverLabel()->cachedCover = QPixmap();
            card = item;
        } else {
            card = new GameItem2(this);
        }
        // Tags are added before setDbGame; a size of "12" shows as "12M".
        card->addTag(QString::fromStdString(game.emulatorshortname));
        card->addTag(QString::fromStdString(game.size) + QLatin1Char('M'));
        db::Game row_;
        DbUtil::toDbGame(game, row_);
        card->setDbGame(row_);
        // The row takes the card's own size, so each card fills exactly its row.
        row->setSizeHint(card->size());
        ui->lstClassfy->addItem(row);
        ui->lstClassfy->setItemWidget(row, card);
    }
}

void ClassifyWidget::focusKeyword()
{
    ui->edtKeyword->setFocus();
}

void ClassifyWidget::on_edtKeyword_textChanged(const QString &text)
{
    // Every keystroke restarts the 400 ms wait; an empty box cancels it.
    if (text.isEmpty())
        m_timer->stop();
    else
        m_timer->start(400);
}

void ClassifyWidget::onTimeout()
{
    const QString text = ui->edtKeyword->text();
    if (text.isEmpty())
        return;
    QStringList names;
    const QPointer<ClassifyWidget> self(this);
    // Blocking request; the page may be deleted during it, hence the check before the completer is
    // touched.
    if (!LMHttp::getGameNames(text.toStdString(), names) || !self)
        return;
    // Set back to filtered popups, since the history view switches to unfiltered ones.
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_model->setStringList(names);
    m_completer->complete();
}

bool ClassifyWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtKeyword) {
        if (event->type() == QEvent::FocusOut) {
            // Leaving the box cancels a pending suggestion request.
            m_timer->stop();
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace
                   && ui->edtKeyword->text().isEmpty()) {
            m_model->setStringList(searchHistory());
            m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
            m_completer->complete();
            // Consumed, so the key does not reach the box, which is empty anyway.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClassifyWidget::onCompleterActivated(const QString &)
{
    // The timer is stopped and the suggestions are emptied, so no new suggestion request follows
    // the chosen text before the search.
    m_timer->stop();
    m_model->setStringList({});
    search(1);
}

void ClassifyWidget::on_btnSearch_clicked()
{
    // A fresh search forgets the last page, so the bar's next change always searches.
    m_currentPage = -1;
    ui->pagination->currentPage = 1;
    ui->pagination->updateButtons();
    search(1);
}

void ClassifyWidget::on_btnReset_clicked()
{
    // Each combo that actually changes emits and searches page 1, so a reset can start up to four
    // searches; combos already at 0 start none.
    for (QComboBox *combo : {ui->cbOrder, ui->cbLanguage, ui->cbEmulator, ui->cbCategory})
        combo->setCurrentIndex(0);
    ui->edtKeyword->clear();
}

void ClassifyWidget::on_bgShow_buttonClicked(QAbstractButton *btn)
{
    ShowModeButtons::announce(btn, ui->tbSmallShow, ui->tbBigShow);
}

void ClassifyWidget::onShowModeChanged(int mode)
{
    ShowModeButtons::apply(mode, ui->tbSmallShow, ui->tbBigShow);
    // Searches the same page again so its cards are rebuilt in the new size.
    m_currentPage = -1;
    search(ui->pagination->currentPage);
}
