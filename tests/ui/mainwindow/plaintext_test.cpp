// One hostile record in every native dialog, card and row: markup in portal text (or in the
// settings file) shows as written, never as rich text that draws a local picture, restyles the
// widget or makes it as big as an image it names. The update dialog's release notes are rich text
// on purpose, drawn without loading anything (tests/ui/dialogs/updatenotes_test.cpp).
#include "app/dialogseams.h"
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "download/downloadmgr.h"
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
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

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

// The texts of a widget and everything in it that carry the record: how many show its markup as
// written (also when cut short to fit), those that lost it or show it escaped, and the largest
// size a label or the widget asks for.
struct Seen {
    int literal = 0;
    QStringList rendered;
    QSize largest;
};

Seen look(QWidget *root)
{
    Seen seen;
    const auto note = [&seen](const QString &text, const QString &readText) {
        if (readText.contains("<h"))
            ++seen.literal;
        else if (text.contains("<h") || readText.contains("&lt;"))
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
        } else if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
            note(edit->toPlainText(), edit->toPlainText());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            note(button->text(), button->text());
        }
    }
    return seen;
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

    db::Game game() const
    {
        db::Game g;
        g.id = 1000001;
        g.type = 2; // imported: its card has every file action
        g.installed = true;
        g.emu_type = 125;
        g.name = hostile;
        g.size = hostile;
        g.icon = ":/icon/lumora.png";
        return g;
    }

    db::Emulator emulator() const
    {
        db::Emulator row;
        row.id = 7;
        row.emu_type = 125;
        row.name = row.version = row.desc = hostile;
        row.installed = true; // its tool buttons show
        return row;
    }

    // The widget shown, as a person would see it, and looked at.
    static Seen shown(QWidget &widget)
    {
        widget.show();
        QCoreApplication::processEvents();
        return look(&widget);
    }

    // The message box that the action opens, looked at and closed.
    static Seen confirmation(const std::function<void()> &action)
    {
        Seen seen;
        lmtest::onNextModal([&seen](QDialog *dialog) { seen = look(dialog); });
        action();
        return seen;
    }

    fs::path root;
    std::string hostile;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<DownloadMgr> mgr;
    std::unique_ptr<SignalMgr> hub;
};

template <typename Card>
Seen cardSeen(const db::Game &game)
{
    Card card;
    card.setDbGame(game);
    card.resize(card.sizeHint().expandedTo(QSize(360, 0))); // as wide as a page gives the narrowest
    card.show();
    QCoreApplication::processEvents();
    return look(&card);
}

TEST_F(HostileText, EveryDialogCardAndRowShowsPortalMarkupAsWritten)
{
    const std::string h = hostile;
    const struct {
        const char *name;
        int places; // texts that carry the record (labels, tips, fields)
        std::function<Seen()> open;
    } cases[] = {
        {"download source dialog", 3,
         [&] {
             dadezo::DownloadUrl urls;
             urls.source_data.share_name = h;
             urls.source_data.address = h;
             SourceDialog dialog(urls, game());
             return shown(dialog);
         }},
        {"game information", 7,
         [&] {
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
             return shown(dialog);
         }},
        {"screenshot viewer title", 1,
         [&] {
             PictureDialog viewer(QString::fromStdString(h), {}, 0);
             return shown(viewer);
         }},
        {"contact", 3,
         [&] {
             ContactUsDialog dialog(dadezo::ContactInfo{h, h, h, "https://lumora.example"});
             return shown(dialog);
         }},
        {"catalogue card", 2, [&] { return cardSeen<GameItem>(game()); }},
        {"small catalogue card", 2, [&] { return cardSeen<GameItem2>(game()); }},
        {"library card", 2, [&] { return cardSeen<MyGameItem>(game()); }},
        {"small library card", 2, [&] { return cardSeen<MyGameItem2>(game()); }},
        {"new-games card", 2, [&] { return cardSeen<NewItem>(game()); }},
        {"ranking card", 2, [&] { return cardSeen<RankItem>(game()); }},
        {"week card", 2, [&] { return cardSeen<WeekItem>(game()); }},
        {"game delete confirmation", 1,
         [&] {
             MyGameItem card;
             card.setDbGame(game());
             return confirmation([&] { card.on_btnRemove_clicked(); });
         }},
        {"download row", 2,
         [&] {
             DownloadWidget row;
             DownloadInfo info;
             info.id = 1;
             info.title = info.name = h;
             info.status = FAILED;
             info.itemType = ITEM_GAME;
             info.statusText = h;
             row.updateInfo(info);
             return shown(row);
         }},
        {"emulator card", 3,
         [&] {
             EmuItemWidget card(emulator());
             return shown(card);
         }},
        {"emulator delete confirmation", 1,
         [&] {
             EmuItemWidget card(emulator());
             return confirmation([&] { card.findChild<QToolButton *>("tbRemove")->click(); });
         }},
        {"component card", 2,
         [&] {
             dadezo::ModuleInfo module;
             module.id = 3;
             module.name = module.desc = h;
             ModuleItemWidget card(module);
             return shown(card);
         }},
        {"user popup", 1,
         [&] {
             appConfig->Uid = h;
             QWidget host;
             UserInfoWidget popup(&host);
             popup.showPopup();
             QCoreApplication::processEvents();
             return look(&popup);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Seen seen = c.open();
        EXPECT_GE(seen.literal, c.places);
        EXPECT_TRUE(seen.rendered.isEmpty()) << seen.rendered.join(" | ").toStdString();
        EXPECT_LT(seen.largest.width(), 10000);
        EXPECT_LT(seen.largest.height(), 10000);
    }
}

} // namespace
