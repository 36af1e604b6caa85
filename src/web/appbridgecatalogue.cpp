// Catalogue and game information slots: the featured page with its carousel, the classify
// filters and search, one game's record, the contact data and the feedback form. Each asks the
// portal on a worker (runWorker) and answers on the GUI thread while the bridge exists; a portal
// failure answers failed with the portal client's message (contact data: "{}", feedback:
// feedbackResult false).
#include "web/appbridge.h"

#include "app/dialogseams.h"
#include "portal/lmhttp.h"
#include "web/bridgejson.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

MsgHolder newMessage()
{
    return std::make_shared<std::string>();
}

AppBridge::Answer failedWith(const MsgHolder &msg)
{
    return [text = QString::fromStdString(*msg)](AppBridge &bridge) { emit bridge.failed(text); };
}

// The leading decimal integer of the portal's count text, as std::stoi reads it; 0 when the text
// does not start with a number or the number leaves the 32-bit range.
int countOf(const std::optional<std::string> &count)
{
    try {
        return std::stoi(count.value_or("0"));
    } catch (const std::logic_error &) { // invalid_argument, out_of_range
        return 0;
    }
}

} // namespace

void AppBridge::loadFeatured()
{
    runWorker([]() -> Answer {
        const MsgHolder msg = newMessage();
        dadezo::FeaturedPage page;
        if (LMHttp::featured(page, msg) != 1)
            return failedWith(msg);
        dadezo::BannerList banners;
        if (LMHttp::carousel(banners, msg) != 1)
            return failedWith(msg);
        return [featured = BridgeJson::text(BridgeJson::featured(page)),
                carousel = BridgeJson::text(BridgeJson::carousel(banners))](AppBridge &bridge) {
            emit bridge.featuredLoaded(featured, carousel);
        };
    });
}

void AppBridge::showGameInfo(int gameId)
{
    AppDialogs::showGameInfo(gameId);
}

void AppBridge::loadContactUs()
{
    runWorker([]() -> Answer {
        dadezo::ContactInfo contact;
        const QString json = LMHttp::contactUs(contact, newMessage()) == 1
                                 ? BridgeJson::text(BridgeJson::contact(contact))
                                 : QStringLiteral("{}");
        return [json](AppBridge &bridge) { emit bridge.contactUsLoaded(json); };
    });
}

void AppBridge::submitFeedback(QString desc, QString contact)
{
    runWorker([desc = desc.toStdString(), contact = contact.toStdString()]() -> Answer {
        const MsgHolder msg = newMessage();
        // The contact travels as the form item "qq"; the client leaves empty items out.
        const bool ok = LMHttp::feedback(desc, {}, std::string(), contact, std::string(), msg) == 1;
        const QString message = ok ? localizedText("反馈已提交，感谢您的支持！", "Feedback submitted. Thank you!")
                                   : QString::fromStdString(*msg);
        return [ok, message](AppBridge &bridge) { emit bridge.feedbackResult(ok, message); };
    });
}

void AppBridge::loadClassifyFilters()
{
    runWorker([]() -> Answer {
        const MsgHolder msg = newMessage();
        dadezo::GameList list;
        if (LMHttp::classifyItemData(list, msg) != 1)
            return failedWith(msg);
        // The platform list is the library's own, not the portal's emulator group; its first
        // entry follows the language setting of this moment.
        return [categories = BridgeJson::text(BridgeJson::filterOptions(list.categorygroup)),
                languages = BridgeJson::text(BridgeJson::filterOptions(list.languagegroup)),
                emulators = BridgeJson::text(BridgeJson::platformFilters(localizedText("全部", "All")))](
                   AppBridge &bridge) { emit bridge.classifyFiltersLoaded(categories, languages, emulators); };
    });
}

void AppBridge::classifySearch(int page, int pageSize, QString categoryId, QString emulatorId, int orderBy,
                               QString language, QString keyword)
{
    pageSize = std::clamp(pageSize, 8, 80);
    runWorker([page, pageSize, categoryId = categoryId.toStdString(), emulatorId = emulatorId.toStdString(), orderBy,
               language = language.toStdString(), keyword = keyword.toStdString()]() -> Answer {
        const MsgHolder msg = newMessage();
        dadezo::GameList list;
        if (LMHttp::classify(list, page, pageSize, categoryId, emulatorId, orderBy, language, keyword, msg) != 1)
            return failedWith(msg);
        return [games = BridgeJson::text(BridgeJson::games(list.gamelist)), total = countOf(list.count)](
                   AppBridge &bridge) { emit bridge.classifyLoaded(games, total); };
    });
}

void AppBridge::loadGameInfo(int gameId)
{
    runWorker([gameId]() -> Answer {
        const MsgHolder msg = newMessage();
        dadezo::Game game;
        if (LMHttp::getGameInfo(game, gameId, msg) != 1)
            return failedWith(msg);
        return [json = BridgeJson::text(BridgeJson::game(game))](AppBridge &bridge) {
            emit bridge.gameInfoLoaded(json);
        };
    });
}
