// demo-emulator: a stand-in for an external emulator.
//
// On start it writes a record of how it was started to a JSON file: the file named by
// LM_DEMO_EMU_RECORD, else "<its own file name>.record.json" next to itself. The record holds
// "program", "args" (every argument after the program), "cwd", and "configs": for each file
// listed in "<its own file name>.configs" next to itself (one path a line, relative to its own
// folder unless absolute) whether it exists and its content.
//
// Then, in this order, as the environment asks:
//   LM_DEMO_EMU_WRITE_CONFIGS=text  appends the text and a line end to every listed file that
//                                   exists (a user changing settings inside the emulator);
//   LM_DEMO_EMU_HOLD=path           keeps running until that path exists;
//   LM_DEMO_EMU_CRASH=1             dies of a segmentation fault;
//   LM_DEMO_EMU_EXIT_CODE=n         exit code (default 0).
// With a display (and QT_QPA_PLATFORM not "offscreen" or "minimal") it shows a small window
// naming the ROM (its last argument) and exits when the window is closed.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <cstdlib>

namespace {

QString env(const char *name) { return QString::fromLocal8Bit(qgetenv(name)); }

QStringList listedConfigs(const QFileInfo &self)
{
    QFile list(self.absoluteFilePath() + ".configs");
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(list.readAll()).split('\n')) {
        const QString path = line.trimmed();
        if (!path.isEmpty())
            out << (QDir::isAbsolutePath(path) ? path : self.absoluteDir().filePath(path));
    }
    return out;
}

bool writeRecord(const QFileInfo &self, const QStringList &args, const QStringList &configs)
{
    QJsonArray cfgs;
    for (const QString &path : configs) {
        QFile f(path);
        const bool exists = f.open(QIODevice::ReadOnly);
        cfgs.append(QJsonObject{{"path", path},
                                {"exists", exists},
                                {"content", exists ? QString::fromUtf8(f.readAll()) : QString()}});
    }
    const QJsonObject record{{"program", self.absoluteFilePath()},
                             {"args", QJsonArray::fromStringList(args)},
                             {"cwd", QDir::currentPath()},
                             {"configs", cfgs}};
    QString target = env("LM_DEMO_EMU_RECORD");
    if (target.isEmpty())
        target = self.absoluteFilePath() + ".record.json";
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(record).toJson());
    return out.commit();
}

void appendToConfigs(const QStringList &configs, const QString &text)
{
    for (const QString &path : configs) {
        QFile f(path);
        if (f.exists() && f.open(QIODevice::Append))
            f.write(text.toUtf8() + "\n");
    }
}

bool displayAvailable()
{
    const QString platform = env("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal")
        return false;
    return !env("DISPLAY").isEmpty() || !env("WAYLAND_DISPLAY").isEmpty();
}

int showWindow(int argc, char **argv, const QStringList &args)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Demo emulator");
    auto *layout = new QVBoxLayout(&window);
    const QString rom = args.isEmpty() ? QString() : args.last();
    layout->addWidget(new QLabel(rom.isEmpty() ? QString("No ROM") : "ROM: " + QFileInfo(rom).fileName()));
    auto *full = new QLabel(args.join(' '));
    full->setWordWrap(true);
    layout->addWidget(full);
    window.resize(420, 120);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    const QFileInfo self(QFile::symLinkTarget("/proc/self/exe"));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QStringList configs = listedConfigs(self);
    if (!writeRecord(self, args, configs))
        return 101;

    if (const QString text = env("LM_DEMO_EMU_WRITE_CONFIGS"); !text.isEmpty())
        appendToConfigs(configs, text);
    if (const QString hold = env("LM_DEMO_EMU_HOLD"); !hold.isEmpty()) {
        while (!QFileInfo::exists(hold))
            QThread::msleep(20);
    }
    if (env("LM_DEMO_EMU_CRASH") == "1") {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    const int code = env("LM_DEMO_EMU_EXIT_CODE").toInt();
    if (displayAvailable())
        showWindow(argc, argv, args);
    return code;
}
