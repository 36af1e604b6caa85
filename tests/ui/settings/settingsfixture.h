#pragma once
// Shared set-up of the card and dialog tests: the emulator tests' data folder, database and demo
// emulator install, plus a settings file, a download manager without scheduler (tasks stay where
// the test puts them), the theme, and the program's message box and folder chooser answered by the
// test (every question is recorded).

#include "app/dialogseams.h"
#include "download/downloadmgr.h"
#include "emufixture.h"
#include "urlrecorder.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class SettingsFixture : public EmuFixture
{
protected:
    void SetUp() override
    {
        EmuFixture::SetUp();
        delete appConfig;
        appConfig = new AppConfig(configFilePath);
        LmUtil::setThemeFolderForTesting(LM_BINARY_DIR "/bin/theme");
        LmUtil::applyTheme();
        mgr = std::make_unique<DownloadMgr>();
        dialogSeams().message = [this](const QString &, const QString &text, MessageIcon, int, int) {
            questions << text;
            return answer;
        };
        QDesktopServices::setUrlHandler("file", &opened, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        dialogSeams() = DialogSeams{};
        QCoreApplication::processEvents();
    }

    // A report of the manager, delivered the way the program delivers it.
    void report(int32_t itemType, int32_t typeId, int32_t status, int64_t taskId, int64_t done = 0,
                int64_t total = 0)
    {
        DownloadInfo info;
        info.id = taskId;
        info.itemType = itemType;
        info.typeId = typeId;
        info.status = status;
        info.downloadSize = done;
        info.totalSize = total;
        emit mgr->taskStatusChanged(info);
        QCoreApplication::processEvents();
    }

    std::vector<DownloadInfo> tasks()
    {
        std::vector<DownloadInfo> all;
        mgr->getTasks(all);
        return all;
    }

    std::unique_ptr<DownloadMgr> mgr;
    int answer = MessageButton::Ok; // what the message box answers
    QStringList questions;          // the texts it was asked
    UrlRecorder opened;
};
