// The game-information service, declared with the program's other services in utils/lmutil.h and
// defined here, beside the dialog it opens.

#include "portal/lmhttp.h"
#include "ui/dialogs/gameinfodialog.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui/widgets/mainwindowref.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"

#include <spdlog/spdlog.h>

void LmUtil::showGameInfo(std::uint64_t gameId, QWidget *parent)
{
    if (!parent)
        parent = mainWindowInstance.data();
    LoadingWidget2::Holder overlay;
    if (parent)
        LoadingWidget2::showOver(overlay, parent);
    dadezo::Game game;
    const auto msg = std::make_shared<std::string>();
    const int result = LMHttp::getGameInfo(game, static_cast<std::int64_t>(gameId), msg);
    if (result != 1) {
        SPDLOG_ERROR("get game info fail. errorString {}, gameId {}", *msg, gameId);
        AppUtil2::error(QString::fromStdString(*msg));
        return;
    }
    overlay.reset();
    GameInfoDialog dialog(game, parent);
    dialog.exec();
}
