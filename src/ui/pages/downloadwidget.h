#pragma once
// One row of the download list: a task's icon, name, sizes, elapsed time, speed or status text,
// progress bar and the pause/resume/retry, run and remove buttons. It shows the last report it
// was given (updateInfo) and turns its buttons into download-manager calls. A row of a game or
// emulator that leaves the library shows "已删除" and stores that status. GUI thread only.

#include "download/downloadtypes.h"

#include <QWidget>

#include <functional>

namespace Ui {
class DownloadWidget;
}
namespace db {
struct Game;
}

class DownloadWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadWidget(QWidget *parent = nullptr);
    ~DownloadWidget() override;

    // The launch road for a finished game's "运行" (set by the window layer once the roads exist).
    static std::function<void(const db::Game &game)> launchGame;
    // The current Unix time in seconds (tests set their own).
    static std::function<qint64()> now;

    // Shows the report and keeps a copy of it.
    void updateInfo(const DownloadInfo &info);
    const DownloadInfo &info() const { return m_info; }
    bool isChecked() const;
    void setChecked(bool checked);
    Ui::DownloadWidget *form() const { return ui; }

    // Resumes the task of a report: a game's task once the game folder can be used (otherwise the
    // folder is asked for: GameFolder::readyOrAsk) and it has its addresses (a task restored at
    // start has none: they are asked of the portal first; a failure is a toast and the task stays
    // as it is). resumeAsked leaves the folder to the caller. Both wait in nested event loops
    // (the settings dialog, the portal request), during which the list may be rebuilt: they work
    // on their copy of the report and never on a row.
    static void resumeTask(DownloadInfo info);
    static void resumeAsked(DownloadInfo info);

public slots:
    // Resumes this row's task (resumeTask); the row may be deleted before this returns.
    void resume();
    void on_btnPause_clicked();
    void on_btnRemove_clicked();
    void on_btnRun_clicked();
    void onGameRemoved(quint64 id);
    void onEmulatorRemoved(quint64 id);

protected:
    void changeEvent(QEvent *event) override;

private:
    void markRemoved();

    Ui::DownloadWidget *ui;
    DownloadInfo m_info;
};
