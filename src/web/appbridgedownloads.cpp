// Download slots. Their bodies come with the download handlers (downloadsLoaded, the manager's
// pause, resume and removal, downloadSourceReady through runWorker, downloadStarted, failed);
// until then each is deliberately empty. downloadsChanged is relayed already (appbridge.cpp).
#include "web/appbridge.h"

void AppBridge::loadDownloads() {}
void AppBridge::pauseDownload(int) {}
void AppBridge::resumeDownload(int) {}
void AppBridge::removeDownload(int) {}
void AppBridge::pauseAllDownloads() {}
void AppBridge::resumeAllDownloads() {}
void AppBridge::requestDownload(int) {}
void AppBridge::confirmDownload() {}
void AppBridge::cancelDownload() {}
