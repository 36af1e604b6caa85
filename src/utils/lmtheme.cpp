// LmUtil: the theme resource file and the translators.
#include "utils/lmutil.h"

#include "utils/appconfig.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPalette>
#include <QResource>
#include <QTranslator>
#include <spdlog/spdlog.h>

namespace {

// Touched only by their functions on the GUI thread.
QString registeredThemePath;
QString themeFolderOverride;

// The translation files inside the theme resource, by id (language, language + 10).
QString translationFile(int id)
{
    switch (id) {
    case 1: return QStringLiteral(":/i18n/lm_zh_CN.qm");
    case 2: return QStringLiteral(":/i18n/lm_en.qm");
    case 11: return QStringLiteral(":/i18n/lm2_zh_CN.qm");
    case 12: return QStringLiteral(":/i18n/lm2_en.qm");
    default: return {};
    }
}

// The program-wide translators, made on first use and kept for the whole run: the program's two
// files, then Qt's own texts (its file dialogs, standard buttons, text fields).
QTranslator &translator(int index)
{
    static QTranslator translators[3];
    return translators[index];
}

// Qt's own translation of a language (the system's qtbase_*.qm), "" for a language without one.
QString qtTranslationName(int lang)
{
    switch (lang) {
    case 1: return QStringLiteral("qtbase_zh_CN");
    case 2: return QStringLiteral("qtbase_en");
    case 3: return QStringLiteral("qtbase_zh_TW");
    default: return {};
    }
}


// The application's style sheet (a property of the widget application object).
void setStyleSheet(const QString &text)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty("styleSheet", text);
}

} // namespace

QString LmUtil::themeFolder()
{
    if (!themeFolderOverride.isEmpty())
        return themeFolderOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/theme/");
}

void LmUtil::setThemeFolderForTesting(const QString &folder)
{
    themeFolderOverride = folder.endsWith('/') || folder.isEmpty() ? folder : folder + '/';
}

bool LmUtil::applyTheme()
{
    int theme = appConfig ? appConfig->Theme : 1;
    if (theme == 0)
        theme = LmUtil::systemLooksDark() ? 2 : 1;
    const QString path = themeFolder() + (theme == 2 ? "lm_dark.rcc" : "lm_night.rcc");
    if (path == registeredThemePath)
        return true;
    if (!registeredThemePath.isEmpty()) {
        QResource::unregisterResource(registeredThemePath);
        registeredThemePath.clear();
    }
    if (!QResource::registerResource(path)) {
        SPDLOG_ERROR("fail to register resource. {}", path.toStdString());
        return false;
    }
    registeredThemePath = path;
    SPDLOG_INFO("register resource success. {}", path.toStdString());
    // Cleared first so the sheet is read again although its address stays the same.
    setStyleSheet(QString());
    setStyleSheet(QStringLiteral("file:///:/style.css"));
    return true;
}

int LmUtil::languageOfLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::Chinese)
        return 1;
    return locale.name().startsWith(QLatin1String("zh"), Qt::CaseInsensitive) ? 1 : 2;
}

bool LmUtil::loadTranslator(int langId)
{
    if (!appConfig)
        return false;
    if (langId != 0) {
        appConfig->Lang = langId;
    } else {
        const QLocale system = QLocale::system();
        appConfig->Lang = languageOfLocale(system);
        SPDLOG_INFO("auto language from system {}. resolved {}", system.name().toStdString(),
                    appConfig->Lang == 1 ? "zh_CN" : "en");
    }
    const int lang = appConfig->Lang;
    // Qt's own texts first: the program's files, installed after it, are asked before it.
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString qtName = qtTranslationName(lang);
    if (!qtName.isEmpty() && translator(2).load(qtName, qtFolder))
        QCoreApplication::installTranslator(&translator(2));
    else if (!qtName.isEmpty())
        SPDLOG_WARN("Qt's own texts stay in English: no {}.qm in {}", qtName.toStdString(), qtFolder.toStdString());
    else
        QCoreApplication::removeTranslator(&translator(2));
    const bool loaded = translator(0).load(translationFile(lang));
    if (loaded) {
        QCoreApplication::installTranslator(&translator(0));
        SPDLOG_INFO("load translator success. {}", translator(0).filePath().toStdString());
    } else {
        SPDLOG_ERROR("load translator fail. lang={}", lang);
    }
    if (translator(1).load(translationFile(lang + 10)))
        QCoreApplication::installTranslator(&translator(1));
    return loaded;
}

// Qt 6.4 cannot ask the system for its colour scheme; a dark window colour stands for it.
bool LmUtil::systemLooksDark()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}
