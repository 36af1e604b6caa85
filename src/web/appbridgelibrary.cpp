// Library slots. Their bodies come with the library handlers (myGamesLoaded through runWorker,
// the launch road, imports through the dialog seams, signalMgr->gameRemoved per removed game);
// until then each is deliberately empty.
#include "web/appbridge.h"

void AppBridge::loadMyGames() {}
void AppBridge::launchGame(int) {}
void AppBridge::importGames() {}
void AppBridge::removeMyGame(int) {}
void AppBridge::removeMyGames(QVariantList) {}
void AppBridge::renameMyGame(int, QString) {}
void AppBridge::openGameFolder(int) {}
