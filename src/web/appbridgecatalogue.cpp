// Catalogue and game information slots. Their bodies come with the catalogue handlers (they use
// runWorker and answer with featuredLoaded, classifyFiltersLoaded, classifyLoaded,
// gameInfoLoaded, contactUsLoaded, feedbackResult or failed); until then each is deliberately
// empty and the page's request gets no answer.
#include "web/appbridge.h"

void AppBridge::loadFeatured() {}
void AppBridge::showGameInfo(int) {}
void AppBridge::loadContactUs() {}
void AppBridge::submitFeedback(QString, QString) {}
void AppBridge::loadClassifyFilters() {}
void AppBridge::classifySearch(int, int, QString, QString, int, QString, QString) {}
void AppBridge::loadGameInfo(int) {}
