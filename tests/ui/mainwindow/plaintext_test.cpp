// One hostile record in every native dialog, card and row: markup in portal text (or in the
// settings file) shows as written, never as rich text that draws a local picture, restyles the
// widget or makes it as big as an image it names; a name of 400 or 5,000 characters without a
// blank is cut with "…" (the whole text in the tool tip) or wrapped inside its place, and no
// dialog grows because of it. The update dialog's release notes are rich text on purpose, drawn
// without loading anything (tests/ui/dialogs/updatenotes_test.cpp).
#include "app/dialogseams.h"
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
#include "eventwait.h"
#include "modal.h"
#include "pngbytes.h"
#include "portal/portalurls.h"
#include "portal/records.h"
#include "tempenv.h"
#include "ui/dialogs/contactusdialog.h"
#include "ui/dialogs/gameinfodialog.h"
#include "ui/dialogs/sourcedialog.h"
#include "ui/dialogs/userinfowidget.h"
#include "ui/mainwindow/dialogregistry.h"
#include "ui/pages/downloadwidget.h"
#include "ui/pages/gamecards.h"
#include "ui/settings/emuitemwidget.h"
#include "ui/settings/moduleitemwidget.h"
#include "ui/widgets/plaintext.h"
#include "ui/widgets/qprogressbutton.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

// What a person reads of a text a widget shows in the given format: rich text loses its markup.
QString readable(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A text with its blanks and line breaks left out: a wrapped text against the text it shows.
QString squeezed(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// What a person reads of a tool tip (plainToolTip escapes the text inside a paragraph).
QString tipText(const QString &tip)
{
    return readable(tip, Qt::AutoText);
}

// The texts of a widget and everything in it that carry the record: how many show it as written
// (also when cut short to fit), those that lost its markup or show it escaped, and the largest
// size a label or the widget asks for. And how the widget holds its texts: its size as shown, and
// each text cut through its letters or with no whole text behind its "…".
struct Seen {
    int literal = 0;
    QStringList rendered;
    QSize largest;
    QSize size;
    QStringList cut;
};

// A shown text that does not fit its place, or ends in "…" without the whole text in the tool tip.
void checkFit(const QWidget *widget, const QString &text, int room, int height, Seen &seen)
{
    const QFontMetrics metrics(widget->font());
    const QString name = widget->objectName();
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest > room + 1)
        seen.cut << QStringLiteral("%1 %2 px wide in %3").arg(name).arg(widest).arg(room);
    const int lines = metrics.boundingRect(QRect(0, 0, std::max(room, 1), 1 << 20), 0, text).height();
    if (text.contains(QLatin1Char('\n')) && lines > height + 1)
        seen.cut << QStringLiteral("%1 %2 px high in %3").arg(name).arg(lines).arg(height);
    if (!text.endsWith(QChar(0x2026)))
        return;
    const QString whole = squeezed(tipText(widget->toolTip()));
    const QString start = squeezed(text.chopped(1));
    if (!whole.startsWith(start) || whole.size() <= start.size())
        seen.cut << QStringLiteral("%1 cut without its whole text in the tip").arg(name);
}

// marker: the start of the record, which a text carrying it shows.
Seen look(QWidget *root, const QString &marker)
{
    for (int i = 0; i < 10; ++i) // layouts placed, fitted texts fitted again
        QCoreApplication::processEvents();
    Seen seen;
    seen.size = root->size();
    const auto note = [&seen, &marker](const QString &text, const QString &readText) {
        if (readText.contains(marker))
            ++seen.literal;
        else if (text.contains(marker) || readText.contains("&lt;"))
            seen.rendered << readText;
    };
    const auto grow = [&seen](QSize size) { seen.largest = seen.largest.expandedTo(size); };
    grow(root->sizeHint());
    note(root->windowTitle(), root->windowTitle());
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        note(widget->toolTip(), readable(widget->toolTip(), Qt::AutoText));
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            note(label->text(), readable(label->text(), label->textFormat()));
            grow(label->sizeHint());
            if (label->isVisible() && label->textFormat() == Qt::PlainText) {
                const QRect room = label->contentsRect();
                if (!label->wordWrap())
                    checkFit(label, label->text(), room.width(), room.height(), seen);
                else if (const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                                                              Qt::TextWordWrap, label->text());
                         need.width() > room.width() + 1 || need.height() > room.height() + 1)
                    seen.cut << QStringLiteral("%1 wraps to %2 x %3 px in %4 x %5")
                                    .arg(label->objectName())
                                    .arg(need.width())
                                    .arg(need.height())
                                    .arg(room.width())
                                    .arg(room.height());
            }
        } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
            note(edit->toPlainText(), edit->toPlainText());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            note(button->text(), button->text());
            // A progress button paints each of its state texts over its whole width.
            if (auto *progress = qobject_cast<QProgressButton *>(button); progress && progress->isVisible())
                for (const QString &text : progress->paintedTexts())
                    checkFit(progress, text, progress->width() - 2, progress->height(), seen);
            if (auto *push = qobject_cast<QPushButton *>(button); push && push->isVisible() && push->isFlat())
                checkFit(button, button->text(), button->contentsRect().width(), button->height(), seen);
        }
    }
    return seen;
}

// An emulator or component card as the settings dialog lists it.
constexpr QSize kSettingsCard(580, 100);

template <typename Card>
Seen cardSeen(const db::Game &game, const QString &marker)
{
    Card card;
    card.setDbGame(game);
    card.resize(card.sizeHint().expandedTo(QSize(360, 0))); // as wide as a page gives the narrowest
    card.show();
    QCoreApplication::processEvents();
    return look(&card, marker);
}

class HostileText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = lmtest::makeTempDir("hostile");
        setDataFolderPaths((root / "data").string());
        for (const std::string *dir : {&dataFolderPath, &tmpFolderPath, &cacheFolderPath})
            fs::create_directories(*dir);
        DbUtil::setDbPath((root / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        setPortalUrls({"http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9", ""});
        config = std::make_unique<AppConfig>(configFilePath);
        appConfig = config.get();
        appConfig->RomPath = (root / "Games").string();
        LmUtil::initGlide();
        mgr = std::make_unique<DownloadMgr>();
        hub = std::make_unique<SignalMgr>();
        registerDialogSeams();

        // A picture on this machine that rich text would draw, as large as an image can ask.
        const fs::path picture = root / "local.png";
        std::ofstream(picture, std::ios::binary) << lmtest::pngBytes(16, 16, Qt::red);
        hostile = "<h1>Hostile</h1><img src=\"" + picture.string()
                  + "\" width=\"60000\" height=\"60000\"><table border=\"9\"><tr><td>cell</td></tr></table>";
    }
    void TearDown() override
    {
        dialogSeams() = DialogSeams{};
        hub.reset();
        mgr.reset();
        appConfig = nullptr;
    }

    db::Game game(const std::string &text) const
    {
        db::Game g;
        g.id = 1000001;
        g.type = 2; // imported: its card has every file action
        g.installed = true;
        g.emu_type = 125;
        g.name = text;
        g.size = text;
        g.icon = ":/icon/lumora.png";
        return g;
    }

    static db::Emulator emulator(const std::string &text, bool installed)
    {
        db::Emulator row;
        row.id = 7;
        row.emu_type = 125;
        row.name = row.version = row.desc = text;
        row.installed = installed; // installed: its tool buttons show; else its download button
        return row;
    }

    // The widget shown, as a person would see it, and looked at.
    static Seen shown(QWidget &widget, const QString &marker)
    {
        widget.show();
        QCoreApplication::processEvents();
        return look(&widget, marker);
    }

    // The message box that the action opens, looked at and closed.
    static Seen confirmation(const std::function<void()> &action, const QString &marker)
    {
        Seen seen;
        lmtest::onNextModal([&seen, marker](QDialog *dialog) { seen = look(dialog, marker); });
        action();
        return seen;
    }

    struct Case {
        const char *name;
        int places;       // texts that carry the record (labels, tips, fields)
        bool dialog;      // a window of its own, not a card or row
        bool sizedToText; // a message box: as large as its text, within the screen
        std::function<Seen()> open;
    };

    // Every dialog, card and row that shows the record h, as the program fills it; m is the start
    // of the record that a text carrying it shows.
    std::vector<Case> cases(const std::string &h, const QString &m)
    {
        return {
            {"download source dialog", 3, true, false,
             [this, h, m] {
                 dadezo::DownloadUrl urls;
                 urls.source_data.share_name = h;
                 urls.source_data.address = h;
                 SourceDialog dialog(urls, game(h));
                 return shown(dialog, m);
             }},
            {"game information", 7, true, false,
             [h, m] {
                 dadezo::Game g;
                 g.gameid = "1000001";
                 g.gamename = h;
                 g.orgname = h;
                 g.size = h;
                 g.emulatorshortname = h;
                 g.categoryshortname = h;
                 g.language = h;
                 g.description = h;
                 g.icon = "/i.png";
                 GameInfoDialog dialog(g);
                 return shown(dialog, m);
             }},
            {"screenshot viewer title", 1, true, false,
             [h, m] {
                 PictureDialog viewer(QString::fromStdString(h), {}, 0);
                 return shown(viewer, m);
             }},
            {"contact", 3, true, false,
             [h, m] {
                 ContactUsDialog dialog(dadezo::ContactInfo{h, h, h, "https://lumora.example/" + h});
                 return shown(dialog, m);
             }},
            {"catalogue card", 2, false, false, [this, h, m] { return cardSeen<GameItem>(game(h), m); }},
            {"small catalogue card", 2, false, false, [this, h, m] { return cardSeen<GameItem2>(game(h), m); }},
            {"library card", 2, false, false, [this, h, m] { return cardSeen<MyGameItem>(game(h), m); }},
            {"small library card", 2, false, false, [this, h, m] { return cardSeen<MyGameItem2>(game(h), m); }},
            {"new-games card", 2, false, false, [this, h, m] { return cardSeen<NewItem>(game(h), m); }},
            {"ranking card", 2, false, false, [this, h, m] { return cardSeen<RankItem>(game(h), m); }},
            {"week card", 2, false, false, [this, h, m] { return cardSeen<WeekItem>(game(h), m); }},
            {"game delete confirmation", 1, true, true,
             [this, h, m] {
                 MyGameItem card;
                 card.setDbGame(game(h));
                 return confirmation([&] { card.on_btnRemove_clicked(); }, m);
             }},
            {"download row", 2, false, false,
             [h, m] {
                 DownloadWidget row;
                 DownloadInfo info;
                 info.id = 1;
                 info.title = info.name = h;
                 info.status = FAILED;
                 info.itemType = ITEM_GAME;
                 info.statusText = h;
                 row.updateInfo(info);
                 return shown(row, m);
             }},
            {"emulator card", 3, false, false,
             [h, m] {
                 EmuItemWidget card(emulator(h, true));
                 card.setFixedSize(kSettingsCard);
                 return shown(card, m);
             }},
            {"emulator card to download", 3, false, false,
             [h, m] {
                 EmuItemWidget card(emulator(h, false));
                 card.setFixedSize(kSettingsCard);
                 return shown(card, m);
             }},
            {"emulator delete confirmation", 1, true, true,
             [h, m] {
                 EmuItemWidget card(emulator(h, true));
                 return confirmation([&] { card.findChild<QToolButton *>("tbRemove")->click(); }, m);
             }},
            {"component card", 2, false, false,
             [h, m] {
                 dadezo::ModuleInfo module;
                 module.id = 3;
                 module.name = module.desc = h;
                 ModuleItemWidget card(module);
                 card.setFixedSize(kSettingsCard);
                 return shown(card, m);
             }},
            {"user popup", 1, true, false,
             [h, m] {
                 appConfig->Uid = h;
                 QWidget host;
                 UserInfoWidget popup(&host);
                 popup.showPopup();
                 QCoreApplication::processEvents();
                 return look(&popup, m);
             }},
        };
    }

    fs::path root;
    std::string hostile;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<DownloadMgr> mgr;
    std::unique_ptr<SignalMgr> hub;
};

// The tool tip Qt shows now (its label, named so by Qt), or null.
QLabel *visibleToolTip()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
            return qobject_cast<QLabel *>(top);
    return nullptr;
}

// The tool tip shown for the widget, or null: shown now when it is not, as hovering the widget
// would show it.
QLabel *shownToolTip(QWidget *widget)
{
    if (QLabel *tip = visibleToolTip(); tip && tip->text() == widget->toolTip())
        return tip;
    QToolTip::showText(widget->mapToGlobal(QPoint(4, 4)), widget->toolTip(), widget);
    return nullptr;
}

// A text's tool tip shows within the screen, its lines broken at blanks or inside a long word,
// line breaks and spaces as written; a text longer than the tip holds ends in "…".
TEST(PlainToolTip, ShowsWithinTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        QString text;
        bool whole;
    } cases[] = {
        {"one word of 400 characters", QStringLiteral("CrystalTaleOfTheLongRoadHome").repeated(15).left(400), true},
        {"5,000 characters", QStringLiteral("水晶传说之漫漫归途CrystalTale").repeated(250).left(5000), false},
        {"a sharer text with blanks", QStringLiteral("Lumora sharer of the week and of the month ").repeated(8), true},
        {"lines and spaces as written", QStringLiteral("first  line\n  second <b>line</b>"), true},
    };
    QWidget window;
    window.resize(240, 40);
    auto *label = new QLabel(&window);
    label->setGeometry(0, 0, 240, 40);
    window.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        showFittedText(label, c.text);
        QLabel *tip = nullptr;
        LM_TRY_TRUE((tip = shownToolTip(label)) != nullptr);
        EXPECT_TRUE(screen.contains(tip->geometry())) << tip->width() << " x " << tip->height() << " px";
        const QString read = tipText(tip->text());
        if (c.whole && c.text.contains(QLatin1Char('\n'))) {
            EXPECT_EQ(read, c.text);
        } else if (c.whole) {
            EXPECT_EQ(squeezed(read), squeezed(c.text));
            EXPECT_GT(read.count(QLatin1Char('\n')), 0);
        } else {
            EXPECT_TRUE(read.endsWith(QChar(0x2026)));
            EXPECT_TRUE(squeezed(c.text).startsWith(squeezed(read.chopped(1))));
        }
    }
    QToolTip::hideText();
}

// A tool tip that another part sets as plain text (the web engine sets its view's to the title
// under the mouse, as the page wrote it) shows when asked for as written, within the screen, the
// text that goes on cut with "…"; an empty one shows nothing.
TEST(PlainToolTip, ATipSetAsPlainTextShowsAsWrittenWithinTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        QString text;
        bool whole;
    } cases[] = {
        {"a button's tip", QStringLiteral("Close"), true},
        {"markup", QStringLiteral("<b>x</b>"), true},
        {"a picture and an entity", QStringLiteral("<img src=\"/usr/share/pixmaps/x.png\"> &amp; &lt;"),
         true},
        {"lines and spaces", QStringLiteral("first  line\n  second"), true},
        {"5,000 characters", QStringLiteral("水晶传说之漫漫归途CrystalTale").repeated(250).left(5000), false},
        {"empty", QString(), true},
    };
    QWidget widget;
    widget.resize(200, 40);
    widget.show();
    showToolTipAsPlainText(&widget);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QToolTip::hideText();
        LM_TRY_TRUE(visibleToolTip() == nullptr);
        widget.setToolTip(c.text);
        const QPoint at = widget.mapToGlobal(QPoint(4, 4));
        QHelpEvent asked(QEvent::ToolTip, QPoint(4, 4), at);
        QApplication::sendEvent(&widget, &asked);
        QLabel *tip = visibleToolTip();
        if (c.text.isEmpty()) {
            EXPECT_EQ(tip, nullptr);
            EXPECT_FALSE(asked.isAccepted());
            continue;
        }
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(screen.contains(tip->geometry())) << tip->width() << " x " << tip->height() << " px";
        const QString read = tipText(tip->text());
        if (c.whole) {
            EXPECT_EQ(read.toStdString(), c.text.toStdString());
        } else {
            EXPECT_TRUE(read.endsWith(QChar(0x2026)));
            EXPECT_TRUE(squeezed(c.text).startsWith(squeezed(read.chopped(1))));
            EXPECT_GT(read.count(QLatin1Char('\n')), 0);
        }
    }
    QToolTip::hideText();
}

TEST_F(HostileText, EveryDialogCardAndRowShowsPortalMarkupAsWritten)
{
    for (const Case &c : cases(hostile, "<h")) {
        SCOPED_TRACE(c.name);
        const Seen seen = c.open();
        EXPECT_GE(seen.literal, c.places);
        EXPECT_TRUE(seen.rendered.isEmpty()) << seen.rendered.join(" | ").toStdString();
        EXPECT_LT(seen.largest.width(), 10000);
        EXPECT_LT(seen.largest.height(), 10000);
    }
}

TEST_F(HostileText, ALongNameIsCutToItsPlaceAndNoDialogGrows)
{
    const QString latin = QStringLiteral("CrystalTaleOfTheLongRoadHome").repeated(15).left(400);
    const QString mixed = QStringLiteral("水晶传说之漫漫归途CrystalTale").repeated(250).left(5000);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const std::vector<Case> ordinary = cases("Crystal Tale", "Crystal");
    for (const QString &name : {latin, mixed}) {
        const std::vector<Case> named = cases(name.toStdString(), name.left(2));
        for (std::size_t i = 0; i < named.size(); ++i) {
            const Case &c = named[i];
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(name.size()) + " characters");
            const Seen seen = c.open();
            EXPECT_GE(seen.literal, c.places);
            EXPECT_TRUE(seen.cut.isEmpty()) << seen.cut.join(" | ").toStdString();
            if (!c.dialog)
                continue; // a card or row has the size its page gives it
            const QSize bound = c.sizedToText ? screen : ordinary[i].open().size;
            EXPECT_LE(seen.size.width(), bound.width());
            EXPECT_LE(seen.size.height(), bound.height());
        }
    }
}

} // namespace
