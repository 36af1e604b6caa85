// Theme resource files and translators, loaded from the files the build makes for the program.
#include "logcapture.h"
#include "tempenv.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QPalette>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Fixture that gives each test a fresh configuration file in its own temp folder and points theme
// lookup at the theme folder the build writes, so applyTheme registers real resource files. The
// global appConfig points into settings only for the test's life; TearDown clears it before the
// unique_ptr frees the object.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<AppConfig>((lmtest::makeTempDir("cfg") / "lumora.cfg").string());
        appConfig = settings.get();
        // The same LM_BINARY_DIR prefix is spelled out in the log lines the tests expect, so the
        // folder and those strings must change together.
        LmUtil::setThemeFolderForTesting(LM_BINARY_DIR "/bin/theme");
    }
    void TearDown() override { appConfig = nullptr; }

    // Reads through the ":/" resource path, so the result is the stylesheet of whichever theme
    // resource is registered at the moment of the call.
    static QString readStyle()
    {
        QFile f(":/style.css");
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // Only the Window role changes, and it is never restored, so the last colour set here stays in
    // effect for later tests in the process.
    static void setWindowColour(const QColor &colour)
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, colour);
        QApplication::setPalette(palette);
    }

    std::unique_ptr<AppConfig> settings;
    LogCapture log;
};

TEST_F(ThemeTest, ThemeSettingChoosesTheFile)
{
    // Theme 1 and an unknown value such as 5 give lm_night.rcc whatever the window colour, 2 gives
    // lm_dark.rcc, and 0 picks by the window colour: #202020 gives lm_dark.rcc and #f0f0f0 gives
    // lm_night.rcc.
    const struct {
        int theme;
        QColor window; // the system's window colour, for theme 0
        const char *file;
    } cases[] = {
        {1, Qt::white, "lm_night.rcc"}, {2, Qt::white, "lm_dark.rcc"},  {5, Qt::black, "lm_night.rcc"},
        {0, QColor("#202020"), "lm_dark.rcc"}, {0, QColor("#f0f0f0"), "lm_night.rcc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.theme);
        setWindowColour(c.window);
        appConfig->Theme = c.theme;
        ASSERT_TRUE(LmUtil::applyTheme());
        // The last log line carries the full path of the registered file, so this checks both that
        // a registration happened and which file it took.
        EXPECT_EQ(log.lines().back(), "info register resource success. " LM_BINARY_DIR "/bin/theme/" + std::string(c.file));
        // Only the dark file's stylesheet holds this colour, so the two files are told apart by
        // content as well as by the log.
        EXPECT_EQ(readStyle().contains("#14121b"), std::string(c.file) == "lm_dark.rcc");
        // The application stylesheet is set to a file URL into the resource, not to the stylesheet
        // text.
        EXPECT_EQ(qApp->styleSheet(), "file:///:/style.css");
        // Every theme file carries the translations.
        EXPECT_TRUE(QFile::exists(":/i18n/lm_en.qm"));
        EXPECT_TRUE(QFile::exists(":/images/logo.svg"));
        // From theme 2 the loop switches to 1, and from any other value to 2, so each case ends
        // with a different Theme value than its own.
        appConfig->Theme = c.theme == 2 ? 1 : 2; // switch away so the next case registers again
        ASSERT_TRUE(LmUtil::applyTheme());
    }
}

TEST_F(ThemeTest, SameThemeTwiceRegistersOnce)
{
    appConfig->Theme = 1; // whatever an earlier test of this process left registered
    ASSERT_TRUE(LmUtil::applyTheme());
    appConfig->Theme = 2;
    EXPECT_TRUE(LmUtil::applyTheme());
    EXPECT_TRUE(LmUtil::applyTheme());
    // Two calls with the same theme add one success line for lm_dark.rcc. Setting theme 1 first
    // makes the switch to 2 a real change, whatever an earlier test left registered.
    EXPECT_EQ(log.matching("register resource success. " LM_BINARY_DIR "/bin/theme/lm_dark.rcc").size(), 1u);
}

TEST_F(ThemeTest, MissingFileRegistersNothing)
{
    appConfig->Theme = 1;
    ASSERT_TRUE(LmUtil::applyTheme());
    // The folder is swapped only after theme 1 is registered, so the switch to theme 2 looks for
    // lm_dark.rcc in an empty folder.
    LmUtil::setThemeFolderForTesting(QString::fromStdString((lmtest::makeTempDir("empty")).string()));
    appConfig->Theme = 2;
    EXPECT_FALSE(LmUtil::applyTheme());
    EXPECT_EQ(log.matching("error fail to register resource. ").size(), 1u);
    // After the failure no style resource is present, so the night file registered before is not
    // left in place.
    EXPECT_FALSE(QFile::exists(":/style.css"));
}

TEST_F(ThemeTest, TranslatorsOfEachLanguage)
{
    // Translators are read from ":/i18n/" inside the theme resource, so a theme must be applied
    // first.
    ASSERT_TRUE(LmUtil::applyTheme());
    // Loading also stores the language in appConfig->Lang: 2 installs the English file, 1 the
    // Chinese one, 3 has none.
    EXPECT_TRUE(LmUtil::loadTranslator(2));
    EXPECT_EQ(appConfig->Lang, 2);
    EXPECT_EQ(QCoreApplication::translate("LmUtil", "已是最新版本"), "You are using the latest version");
    EXPECT_EQ(log.matching("info load translator success. :/i18n/lm_en.qm").size(), 1u);

    EXPECT_TRUE(LmUtil::loadTranslator(1));
    // Language 1 supplies Chinese texts for Qt's own contexts, while the program's Chinese source
    // text comes back unchanged.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消"); // the second file
    // The English translator loaded before no longer applies once another language is loaded.
    EXPECT_EQ(QCoreApplication::translate("LmUtil", "已是最新版本"), "已是最新版本");

    // Traditional Chinese has no file: the texts stay as written.
    EXPECT_TRUE(LmUtil::loadTranslator(2));
    // Language 3 returns false and logs lang=3, yet it is still saved to Lang.
    EXPECT_FALSE(LmUtil::loadTranslator(3));
    EXPECT_EQ(appConfig->Lang, 3);
    EXPECT_EQ(log.lines().back(), "error load translator fail. lang=3");
    EXPECT_EQ(QCoreApplication::translate("LmUtil", "已是最新版本"), "已是最新版本");
}

// Qt's own texts (its folder chooser's "Look in:") come in the chosen language from the system's
// translations of Qt, beside the program's own.
TEST_F(ThemeTest, QtsOwnTextsFollowTheLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Both Chinese Qt files must exist, or the test is skipped rather than failed.
    if (!QFile::exists(folder + "/qtbase_zh_CN.qm") || !QFile::exists(folder + "/qtbase_zh_TW.qm"))
        GTEST_SKIP() << "Qt's translations are not installed in " << folder.toStdString()
                     << " (bash scripts/setup.sh installs qt6-translations-l10n)";
    ASSERT_TRUE(LmUtil::applyTheme());
    const struct {
        int lang;
        const char *lookIn;
    } cases[] = {{1, "查找范围："}, {2, "Look in:"}, {3, "尋找於："}, {1, "查找范围："}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        LmUtil::loadTranslator(c.lang);
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(c.lookIn));
    }
    // The program's own choice for a Qt text wins over Qt's ("撤消").
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), "撤销(&U)");
    EXPECT_TRUE(log.matching("Qt's own texts stay in English").empty());
}

TEST_F(ThemeTest, LanguageFromTheSystem)
{
    const struct {
        const char *locale;
        int lang;
    } cases[] = {{"zh_CN", 1}, {"zh_TW", 1}, {"zh_HK", 1}, {"en_GB", 2}, {"en_US", 2}, {"de_DE", 2}, {"C", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(LmUtil::languageOfLocale(QLocale(c.locale)), c.lang) << c.locale;

    ASSERT_TRUE(LmUtil::applyTheme());
    // Language 0 means follow the system: the value resolved from QLocale::system(), not 0, is
    // stored in Lang.
    LmUtil::loadTranslator(0);
    const int expected = LmUtil::languageOfLocale(QLocale::system());
    EXPECT_EQ(appConfig->Lang, expected);
    // The log line names the system locale and the resolved file, zh_CN for 1 and en otherwise.
    EXPECT_EQ(log.matching("info auto language from system ").front(),
              "info auto language from system " + QLocale::system().name().toStdString() + ". resolved " +
                  (expected == 1 ? "zh_CN" : "en"));
}

} // namespace
