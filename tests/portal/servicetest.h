#pragma once
// Set-up of the tests of the services built on the portal client: the local portal and settings
// of PortalTest, plus a library database, the GUI-thread runner and the toasts shown.

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "db/dbutil.h"
#include "logcapture.h"
#include "portaltest.h"
#include "utils/apputil2.h"
#include "utils/handler.h"

class ServiceTest : public PortalTest {
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        DbUtil::setDbPath((lmtest::makeTempDir("db") / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        handler = std::make_unique<Handler>();
        handlerInstance = handler.get();
        AppUtil2::setToastPresenter(
            [this](int type, QObject *, const QString &text, int) { toasts.emplace_back(type, text); });
    }
    void TearDown() override
    {
        AppUtil2::setToastPresenter({});
        handlerInstance = nullptr;
        PortalTest::TearDown();
    }

    std::unique_ptr<Handler> handler;
    std::vector<std::pair<int, QString>> toasts; // type, text
    LogCapture log;
};
