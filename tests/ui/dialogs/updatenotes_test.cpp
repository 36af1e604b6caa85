// The update dialog's release notes: plain notes as written, rich notes drawn from their own text
// only. Hostile notes name pictures and style sheets on this machine, in the program's resources,
// inline and on a listener of this machine; none of them is read or drawn, and no link opens.
#include "pngbytes.h"
#include "tempenv.h"
#include "ui/dialogs/updatedialog.h"
#include "ui_updatedialog.h"
#include "urlrecorder.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Builds an UpdateInfo in which only the notes vary, so every dialog in these tests differs from
// the others in its notes alone.
dadezo::UpdateInfo withNotes(const QString &notes)
{
    return {notes.toStdString(), "http://127.0.0.1:9/setup.exe", std::nullopt, "1.2.0"};
}

// The notes as the dialog draws them.
QImage drawn(const QString &notes)
{
    // The dialog is sized, shown and given one event pass before the grab, so layout and any
    // resource loading have had their chance. Grabbing only the viewport of edtContent compares
    // the notes area and nothing else of the dialog.
    UpdateDialog dialog(withNotes(notes));
    dialog.resize(450, 700);
    dialog.show();
    QCoreApplication::processEvents();
    return dialog.form()->edtContent->viewport()->grab().toImage();
}

TEST(UpdateNotes, RichNotesAreDrawnAndPlainNotesShowAsWritten)
{
    // Each case pairs notes with the plain text the edit must hold. The rich case loses its tags
    // and keeps one line per block, while both plain cases, one of them with less-than signs that
    // could pass for tags, come back character for character.
    const struct {
        const char *name;
        QString notes;
        QString shown;
    } cases[] = {
        {"rich", "<h3>1.2.0</h3><ul><li>Faster <b>downloads</b></li><li>New gamepad page</li></ul>",
         "1.2.0\nFaster downloads\nNew gamepad page"},
        {"plain with less-than signs", "Ping < 50 ms, 2 > 1\n<3 the new pad", "Ping < 50 ms, 2 > 1\n<3 the new pad"},
        {"plain lines", "1.2.0\n- Faster downloads\n- New gamepad page", "1.2.0\n- Faster downloads\n- New gamepad page"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateDialog dialog(withNotes(c.notes));
        // The dialog is never shown here, so this checks how the notes were put into the document,
        // not how they look.
        EXPECT_EQ(dialog.form()->edtContent->toPlainText(), c.shown);
    }
}

// Each test gets a fresh temp folder holding a magenta picture and style sheet, a local TCP
// listener, and a working directory moved into that folder; TearDown restores the directory.
class HostileNotes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = lmtest::makeTempDir("notes");
        // A picture of a colour nothing else has, and a style sheet that paints everything in it.
        std::ofstream(folder / "pink.png", std::ios::binary) << lmtest::pngBytes(32, 32, Qt::magenta);
        std::ofstream(folder / "pink.css") << "* { background-color: #ff00ff; color: #ff00ff; }\n";
        // Listening on LocalHost without a port picks a free one. notes() reads it back through
        // serverPort(), and the test later checks that no connection came in.
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        ASSERT_TRUE(QFile::exists(":/icon/lumora.png")); // the program's own picture is there to be drawn
        // The previous working directory is kept so TearDown can put it back; otherwise later
        // tests in the same process would resolve relative names inside the temp folder.
        savedFolder = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(folder.string())); // where relative names would be read
    }
    void TearDown() override { QDir::setCurrent(savedFolder); }

    // Every way a rich text can name something outside itself; place() gives each address.
    QString notes(const std::function<QString(const QString &)> &place) const
    {
        const QString dir = QString::fromStdString(folder.string());
        const QString web = QStringLiteral("http://127.0.0.1:%1").arg(listener.serverPort());
        // The data URL carries an 8x8 magenta PNG as base64, so even inline content that needs no
        // file or network would leave magenta pixels if it were drawn.
        const QString dataPicture =
            "data:image/png;base64," + QByteArray::fromStdString(lmtest::pngBytes(8, 8, Qt::magenta)).toBase64();
        // Every address goes through place once at each use, so a recording place sees all of
        // them: absolute paths, file URLs, relative names, qrc and colon resource paths, the data
        // URL, the listener and a system file. They sit in link, @import, CSS url(), body and
        // table backgrounds and img sources.
        return "<html><head><link rel=\"stylesheet\" href=\"" + place(dir + "/pink.css") + "\">"
               + "<link rel=\"stylesheet\" href=\"" + place(web + "/pink.css") + "\">"
               + "<style>@import url(\"" + place("file://" + dir + "/pink.css") + "\");"
               + " h3 { background-image: url(" + place("pink.png") + ") }</style></head>"
               + "<body background=\"" + place("pink.png") + "\"><h3>1.2.0</h3>"
               + "<p><img src=\"" + place("file://" + dir + "/pink.png") + "\" width=\"64\" height=\"64\">"
               + "<img src=\"" + place(dir + "/pink.png") + "\"><img src=\"" + place("pink.png") + "\">"
               + "<img src=\"" + place("qrc:/icon/lumora.png") + "\"><img src=\"" + place(":/icon/lumora.png") + "\">"
               + "<img src=\"" + place(dataPicture) + "\"><img src=\"" + place(web + "/pink.png") + "\">"
               + "<img src=\"" + place("file:///etc/passwd") + "\"></p>"
               + "<table background=\"" + place(dir + "/pink.png") + "\"><tr><td>cell</td></tr></table>"
               + "<p style=\"background-image: url('" + place("file://" + dir + "/pink.png") + "')\">Faster</p>"
               + "</body></html>";
    }

    fs::path folder;
    QString savedFolder;
    QTcpServer listener;
};

TEST_F(HostileNotes, LoadNothingFromOutside)
{
    QStringList named;
    // The recording place returns each address unchanged and appends it, so named ends up listing
    // every address in the hostile notes.
    const QString hostile = notes([&named](const QString &address) {
        named << address;
        return address;
    });
    // The same notes with every address pointing nowhere: what is drawn must not differ.
    const QString inert = notes([](const QString &) { return QStringLiteral("nowhere:x"); });
    const QImage seen = drawn(hostile);
    // Pixel-equal images show that no address of any kind changed layout or paint, since the inert
    // copy draws the same text and structure.
    EXPECT_TRUE(seen == drawn(inert)) << "a named picture or style sheet changed what is drawn";
    // Counting exact magenta pixels catches a picture or sheet drawn in both versions alike, which
    // the comparison above would miss.
    int pink = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            pink += seen.pixelColor(x, y) == QColor(Qt::magenta);
    EXPECT_EQ(pink, 0);

    // A second dialog is checked through its document. A non-null resource() for any named
    // address, as image or as style sheet, means the document holds that content.
    UpdateDialog dialog(withNotes(hostile));
    dialog.show();
    QCoreApplication::processEvents();
    QTextDocument *document = dialog.form()->edtContent->document();
    EXPECT_TRUE(document->toPlainText().contains("1.2.0")) << "the notes are drawn as rich text";
    QStringList loaded;
    for (const QString &address : named)
        if (!document->resource(QTextDocument::ImageResource, QUrl(address)).isNull()
            || !document->resource(QTextDocument::StyleSheetResource, QUrl(address)).isNull())
            loaded << address;
    EXPECT_TRUE(loaded.isEmpty()) << loaded.join(", ").toStdString();
    // A zero timeout only looks for a connection already pending from the earlier event passes.
    EXPECT_FALSE(listener.waitForNewConnection(0)) << "the notes reached the network";
}

TEST(UpdateNotes, LinksInTheNotesOpenNothing)
{
    UrlRecorder opened;
    // While these handlers are set, QDesktopServices::openUrl for the three schemes calls the
    // recorder's open slot and opens nothing. They are unset before the checks.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &opened, "open");
    UpdateDialog dialog(withNotes("<p><a href=\"https://lumora.example/notes\">notes</a> and "
                                  "<a href=\"file:///etc/passwd\">a file</a></p>"));
    dialog.show();
    QCoreApplication::processEvents();
    QTextEdit *edit = dialog.form()->edtContent;
    int links = 0;
    // Only the fragments of the first block are walked, where both anchors sit. The cursor goes
    // one character into each anchor, so the click point lies inside the link text rather than on
    // its edge.
    for (QTextBlock::iterator it = edit->document()->begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.charFormat().isAnchor())
            continue;
        QTextCursor cursor(edit->document());
        cursor.setPosition(fragment.position() + 1);
        const QPoint at = edit->cursorRect(cursor).center();
        // Asserting that the point hits the anchor means an empty recorder shows the click did
        // nothing, not that it missed.
        ASSERT_EQ(edit->anchorAt(at), fragment.charFormat().anchorHref()); // the click is on the link
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at);
        ++links;
    }
    QCoreApplication::processEvents();
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(links, 2);
    EXPECT_TRUE(opened.urls.isEmpty()) << opened.urls.first().toString().toStdString();
}

} // namespace
