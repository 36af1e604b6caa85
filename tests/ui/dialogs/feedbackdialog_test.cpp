// The feedback dialog: its fields and pictures, and the feedback road over a local portal.
#include "dialogtest.h"
#include "download/ziputil.h"
#include "portal/lmhttp.h"
#include "portaltest.h"
#include "ui/dialogs/feedbackdialog.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui_feedbackdialog.h"
#include "utils/apppaths.h"
#include "utils/spdlogutil.h"
#include "zipbuilder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using lmtest::readFile;
using lmtest::writeFile;

namespace {

std::string uploaded(const std::string &path)
{
    return nlohmann::json{{"code", 1}, {"msg", "上传成功"}, {"data", {{"fullurl", "http://files/" + path}, {"url", path}}}}.dump();
}

// Points the data folders at a fresh temp directory and stubs the dialog's file chooser. Each test
// decides what is chosen through the chosen member, and can count how often the chooser opened.
class Feedback : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        root = lmtest::makeTempDir("fb");
        setDataFolderPaths((root / "data").string());
        fs::create_directories(tmpFolderPath);
        pictures = root / "pictures";
        fs::create_directories(pictures);
        // The stub checks the caption and filter the dialog passes, then returns whatever the test
        // last stored in chosen. Counting calls lets a test prove the chooser never opened.
        FeedbackDialog::chooseFiles = [this](const QString &caption, const QString &, const QString &filter) {
            ++chooserCalls;
            EXPECT_EQ(caption, "选择图片");
            EXPECT_EQ(filter, "图片文件 (*.png *.bmp *.jpg)");
            return chosen;
        };
    }
    void TearDown() override
    {
        // Clearing the hook here stops the stub, which captures this fixture, from being called
        // after the fixture is gone.
        FeedbackDialog::chooseFiles = {};
        PortalTest::TearDown();
    }
    // Saves a real 8x8 red PNG in the pictures folder and returns its path. When bytes is
    // positive, the file is resized to exactly that many bytes, which gives an exact size for the
    // size-limit check. Calling it again with the same name rewrites the same file and returns the
    // same path, which the duplicate check relies on.
    QString picture(const std::string &name, qint64 bytes = 0)
    {
        const fs::path file = pictures / name;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(QString::fromStdString(file.string()), "PNG");
        if (bytes > 0)
            fs::resize_file(file, static_cast<std::uintmax_t>(bytes));
        return QString::fromStdString(file.string());
    }
    // The log file of the program, with a request that carried the ticket logged through the
    // portal client.
    void logWithTicket()
    {
        ASSERT_TRUE(logInit((root / "data/logs/lumora.log").string()));
        // Lowered to debug so that lines logged at debug level also reach the log file.
        spdlog::set_level(spdlog::level::debug);
        appConfig->update([](AppSettings &s) {
            s.Uid = "u1";
            s.Ticket = "SECRET-TICKET-123";
        });
        // The portal refuses the call with status 0; only the request being logged matters here,
        // not its result.
        portal.answer("POST", "/clientapi/", lmtest::reply(200, R"({"status":0,"msg":"no"})"));
        dadezo::DownloadUrl url;
        LMHttp::getDownloadUrl(1000001, url);
        // A marker logged after the request; the send test looks for it in the bundled log.
        SPDLOG_INFO("after the request");
        // Flushed so that the marker is on disk before the dialog reads the log.
        spdlog::default_logger()->flush();
    }
    // The files of the archive uploaded first, by name.
    std::map<std::string, std::string> bundleFiles()
    {
        // Only the first upload is opened as the archive; with no upload, or a first upload
        // without parts, the result is an empty map.
        const auto uploads = portal.requests("POST", "/index/index/upload");
        if (uploads.empty() || uploads[0].parts.empty())
            return {};
        const fs::path zip = root / "bundle.zip";
        writeFile(zip, uploads[0].parts[0].content);
        const fs::path out = root / "bundle";
        EXPECT_TRUE(ZipUtil::extract(QString::fromStdString(zip.string()), QString::fromStdString(out.string())));
        std::map<std::string, std::string> files;
        // directory_iterator is not recursive, so only top-level entries of the extracted archive
        // are read, keyed by bare file name.
        for (const auto &entry : fs::directory_iterator(out))
            files[entry.path().filename().string()] = readFile(entry.path());
        return files;
    }

    fs::path root;
    fs::path pictures;
    // What the stub returns on its next call; tests reassign it before each press on the add tile.
    QStringList chosen;
    int chooserCalls = 0;
};

} // namespace

// 250 copies of one character are cut to 200, and the counter shows "n/200" in characters. "abc"
// therefore reads 3/200.
TEST_F(Feedback, DescriptionIsCutAt200AndCounted)
{
    FeedbackDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "意见反馈");
    EXPECT_EQ(dialog.characterCounter()->text(), "0/200");
    dialog.form()->edtDesc->setPlainText(QString(250, QChar(u'字')));
    EXPECT_EQ(dialog.form()->edtDesc->toPlainText(), QString(200, QChar(u'字')));
    EXPECT_EQ(dialog.characterCounter()->text(), "200/200");
    dialog.form()->edtDesc->setPlainText("abc");
    EXPECT_EQ(dialog.characterCounter()->text(), "3/200");
}

TEST_F(Feedback, NumberFieldsTakeDigitsOnly)
{
    FeedbackDialog dialog;
    dialog.show();
    QTest::keyClicks(dialog.form()->edtQQ, "12a34");
    EXPECT_EQ(dialog.form()->edtQQ->text(), "1234"); // letters are refused; 4 digits stay as typed
    // keyClicks sends one key at a time, so the field's input rules see each key; of these 15
    // digits only the first 11 remain.
    QTest::keyClicks(dialog.form()->edtPhone, "138001380001234");
    EXPECT_EQ(dialog.form()->edtPhone->text(), "13800138000");
}

TEST_F(Feedback, PicturesFillTheFreeTilesInOrder)
{
    FeedbackDialog dialog;
    dialog.show();
    // Five chosen, the first too large: only the first three places count, so 2 and 3 are added.
    chosen = {picture("big.png", FeedbackDialog::kMaxPictureBytes + 1), picture("b.png"), picture("c.png"),
              picture("d.png"), picture("e.png")};
    // Five are chosen but only three places exist: the oversized first file is dropped, then b and
    // c are taken, and d and e fall outside the first three.
    QTest::mousePress(dialog.addTile(), Qt::LeftButton);
    EXPECT_EQ(dialog.pictures(), (QStringList{chosen[1], chosen[2]}));
    EXPECT_EQ(dialog.pictureCounter()->text(), "2/3");
    // Only the filled tiles are visible; the third stays hidden while two pictures are held.
    EXPECT_TRUE(dialog.tile(0)->isVisible() && dialog.tile(1)->isVisible() && !dialog.tile(2)->isVisible());

    // The same file again is added once.
    chosen = {picture("b.png"), picture("b.png")};
    QTest::mousePress(dialog.addTile(), Qt::LeftButton);
    // b is already held, and the two copies in this choice collapse as well, so the count stays at
    // 2.
    EXPECT_EQ(dialog.pictures().size(), 2);

    chosen = {picture("f.png")};
    QTest::mousePress(dialog.addTile(), Qt::LeftButton);
    EXPECT_EQ(dialog.pictureCounter()->text(), "3/3");

    // Full: the chooser does not open.
    const int calls = chooserCalls;
    QTest::mousePress(dialog.addTile(), Qt::LeftButton);
    // An unchanged call count shows that a full dialog does not open the chooser.
    EXPECT_EQ(chooserCalls, calls);

    // The middle one removed, a new one takes the middle tile.
    QTest::mouseClick(dialog.tile(1)->findChild<QToolButton *>(), Qt::LeftButton);
    EXPECT_FALSE(dialog.tile(1)->isVisible());
    EXPECT_EQ(dialog.pictureCounter()->text(), "2/3");
    chosen = {picture("g.png")};
    QTest::mousePress(dialog.addTile(), Qt::LeftButton);
    // After tile 1 is cleared, g fills that freed middle place rather than going to the end,
    // giving b, g, f.
    EXPECT_EQ(dialog.pictures(), (QStringList{picture("b.png"), picture("g.png"), picture("f.png")}));
    EXPECT_EQ(dialog.pictureCounter()->text(), "3/3");
}

// OK with an empty description shows one toast of type 2 asking for a description. No request
// reaches the portal, the dialog stays open, and no loading widget is left behind.
TEST_F(Feedback, AnEmptyDescriptionSendsNothing)
{
    lmtest::ToastRecorder toasts;
    FeedbackDialog dialog;
    dialog.show();
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts[0], std::make_pair(2, QString("请输入描述内容")));
    EXPECT_TRUE(portal.requests().empty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChildren<LoadingWidget2 *>().isEmpty());
}

TEST_F(Feedback, SentWithTheBundleAndPicturesThenTheBundleIsDeleted)
{
    logWithTicket();
    writeFile(dumpFilePath, "dump bytes");
    // Each upload's URL is the sent file name plus a running count, so the archive, sent first as
    // lumora.zip, comes back as lumora.zip1, which the attach field is checked against.
    portal.handle("POST", "/index/index/upload", [n = 0](const httplib::Request &req, httplib::Response &res) mutable {
        res.set_content(uploaded(req.files.find("file")->second.filename + std::to_string(++n)), "application/json");
    });
    portal.answer("POST", "/index/index/feedback/", lmtest::reply(200, R"({"code":1,"msg":"感谢您的反馈"})"));
    lmtest::ToastRecorder toasts;
    FeedbackDialog dialog;
    dialog.show();
    chosen = {picture("a.png"), picture("b.png")};
    QTest::mousePress(dialog.addTile(), Qt::LeftButton);
    dialog.form()->edtDesc->setPlainText("   "); // blanks are a description
    QTest::keyClicks(dialog.form()->edtQQ, "1234");
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);

    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts[0], std::make_pair(1, QString("反馈成功")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The bundle: the log's tail with the request line but never the ticket, and the dump.
    const auto files = bundleFiles();
    ASSERT_EQ(files.count("lumora.log"), 1u);
    EXPECT_NE(files.at("lumora.log").find("after the request"), std::string::npos);
    // The word "ticket" is still in the bundled log while its value is not, so the value is masked
    // and the key kept.
    EXPECT_NE(files.at("lumora.log").find("ticket"), std::string::npos);
    EXPECT_EQ(files.at("lumora.log").find("SECRET-TICKET-123"), std::string::npos);
    EXPECT_EQ(files.count("Lumora.dmp"), 1u);
    // Archive first, then the pictures in tile order, then the feedback that refers to them.
    const auto uploads = portal.requests("POST", "/index/index/upload");
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[1].parts[0].filename, "a.png");
    EXPECT_EQ(uploads[2].parts[0].filename, "b.png");
    const auto sent = portal.requests("POST", "/index/index/feedback/");
    ASSERT_EQ(sent.size(), 1u);
    // A multimap, because img_url[] repeats once per uploaded picture.
    std::multimap<std::string, std::string> fields;
    for (const auto &part : sent[0].parts)
        fields.emplace(part.name, part.content);
    EXPECT_EQ(fields.find("desc")->second, "   ");
    EXPECT_EQ(fields.find("qq")->second, "1234");
    // The phone field was left empty, so no mobile part is sent at all.
    EXPECT_EQ(fields.count("mobile"), 0u);
    EXPECT_EQ(fields.find("attach")->second, "http://files/lumora.zip1");
    EXPECT_EQ(fields.count("img_url[]"), 2u);
    // Accepted: the bundle is gone.
    EXPECT_FALSE(fs::exists(fs::path(tmpFolderPath) / "lumora.log"));
    EXPECT_FALSE(fs::exists(fs::path(tmpFolderPath) / "lumora.zip"));
    EXPECT_FALSE(fs::exists(dumpFilePath));
}

TEST_F(Feedback, ARefusedPictureStopsBeforeTheFeedbackAndKeepsTheBundle)
{
    logWithTicket();
    writeFile(dumpFilePath, "dump bytes");
    // Scripted replies in order: the archive, then a, then b refused with code 0.
    portal.script("POST", "/index/index/upload",
                  {lmtest::reply(200, uploaded("bundle")), lmtest::reply(200, uploaded("a")),
                   lmtest::reply(200, R"({"code":0,"msg":"图片格式不支持"})")});
    lmtest::ToastRecorder toasts;
    FeedbackDialog dialog;
    dialog.show();
    chosen = {picture("a.png"), picture("b.png")};
    QTest::mousePress(dialog.addTile(), Qt::LeftButton);
    dialog.form()->edtDesc->setPlainText("crash on start");
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts[0], std::make_pair(2, QString("图片格式不支持")));
    // The third upload is the refused picture; the sequence stops there, and the feedback call is
    // never made.
    EXPECT_EQ(portal.hits("POST", "/index/index/upload"), 3);
    EXPECT_EQ(portal.hits("POST", "/index/index/feedback/"), 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.findChildren<LoadingWidget2 *>().isEmpty());
    EXPECT_TRUE(fs::exists(dumpFilePath));
    EXPECT_TRUE(fs::exists(fs::path(tmpFolderPath) / "lumora.zip"));
    // The bundle and the log copy in it are the user's alone, as the log is.
    for (const char *file : {"lumora.zip", "lumora.log"})
        EXPECT_EQ(fs::status(fs::path(tmpFolderPath) / file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << file;
}

// The feedback call itself is refused. The toast, of type 3, wraps the server's msg in 反馈失败(...);
// the dialog, its text, the dump, the log copy and the zip all remain.
TEST_F(Feedback, AFailedSendKeepsTheBundleAndTheDialog)
{
    logWithTicket();
    writeFile(dumpFilePath, "dump bytes");
    portal.answer("POST", "/index/index/upload", lmtest::reply(200, uploaded("bundle")));
    portal.answer("POST", "/index/index/feedback/", lmtest::reply(200, R"({"code":0,"msg":"请稍后再试"})"));
    lmtest::ToastRecorder toasts;
    FeedbackDialog dialog;
    dialog.show();
    dialog.form()->edtDesc->setPlainText("crash on start");
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts[0], std::make_pair(3, QString("反馈失败(请稍后再试)")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.form()->edtDesc->toPlainText(), "crash on start");
    EXPECT_TRUE(fs::exists(dumpFilePath));
    EXPECT_TRUE(fs::exists(fs::path(tmpFolderPath) / "lumora.log"));
    EXPECT_TRUE(fs::exists(fs::path(tmpFolderPath) / "lumora.zip"));
}

TEST_F(Feedback, WithoutALogTheFeedbackGoesWithoutAttachment)
{
    // With the file sink reset there is no log to bundle, so nothing is uploaded and the feedback
    // carries no attach part.
    logFileSink.reset();
    portal.answer("POST", "/index/index/feedback/", lmtest::reply(200, R"({"code":1,"msg":"ok"})"));
    lmtest::ToastRecorder toasts;
    FeedbackDialog dialog;
    dialog.show();
    dialog.form()->edtDesc->setPlainText("no log");
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
    EXPECT_EQ(portal.hits("POST", "/index/index/upload"), 0);
    const auto sent = portal.requests("POST", "/index/index/feedback/");
    ASSERT_EQ(sent.size(), 1u);
    for (const auto &part : sent[0].parts)
        EXPECT_NE(part.name, "attach");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
