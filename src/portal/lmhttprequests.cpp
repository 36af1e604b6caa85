// The portal requests: parameters, cache keys, road (direct or blocking) and how each answer is read.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "corekit/randomutil.h"
#include "portal/blockingcall.h"
#include "portal/lmhttp.h"
#include "portal/portalsettings.h"
#include "portal/jsonread.h"
#include "portal/portalurls.h"
#include "portal/responsecache.h"
#include "utils/buildinfo.h"

using json = nlohmann::json;
using lmportal::Params;

namespace {

// Shared path of every catalogue and user request on the client API.
const char *const kClientPath = "/clientapi/";

// A record request on the blocking road.
template <class Record>
int loopPost(Record &record, const std::string &baseUrl, const char *path, Params params, const MsgHolder &msg,
             std::string cacheKey = {}, CacheRead cacheRead = CacheRead::Use)
{
    // The job both posts and reads the record through postAndParse. params and the key are moved
    // into the capture so the job owns its copies.
    return lmportal::loopCall(record, msg,
                              [baseUrl, path, params = std::move(params), cacheKey = std::move(cacheKey),
                               cacheRead](Record &answer, const MsgHolder &jobMsg) {
                                  return LMHttp::postAndParse(answer, baseUrl, path, params, jobMsg, cacheKey,
                                                              cacheRead);
                              });
}

// A JSON request on the blocking road; the caller reads the answer.
int loopPostJson(json &answer, const std::string &baseUrl, const char *path, Params params, const MsgHolder &msg,
                 std::string cacheKey = {})
{
    // There is no CacheRead here, so these requests always consult the cache.
    return lmportal::loopCall(answer, msg,
                              [baseUrl, path, params = std::move(params),
                               cacheKey = std::move(cacheKey)](json &out, const MsgHolder &jobMsg) {
                                  return LMHttp::post(out, baseUrl, path, params, jobMsg, cacheKey);
                              });
}

// Reads what the caller needs from an answer of result 1; a failure is a JSON failure (900), and
// the cached copy of such an answer is dropped.
template <class Read>
int readOnSuccess(int result, const json &answer, const MsgHolder &msg, const std::string &cacheKey, Read read)
{
    // Any other result is returned untouched, and read is not run.
    if (result != 1)
        return result;
    try {
        read();
    } catch (const std::exception &e) {
        // Removed so the next call fetches again instead of failing on the same cached body.
        ResponseCache::removeCache(cacheKey);
        // result is 1 here, so it becomes 900 unless the holder already has text.
        LMHttp::printException(e.what(), result, msg, answer);
    }
    return result;
}

Params catalogueParams(const char *action)
{
    // The base parameters of each catalogue request; callers add their own keys to this set.
    return {{"action", action}, {"clientparams", LMHttp::clientParams()}, {"model", "appstore"}, {"source", "pc"}};
}

} // namespace

std::string LMHttp::clientParams()
{
    // Language 2 selects "en"; any other value, 0 included, selects "zh".
    return std::string(appVersion) + (lmportal::settingsLang() == 2 ? "| |en| | |pc1.0" : "| |zh| | |pc1.0");
}

int LMHttp::featured(dadezo::FeaturedPage &page, MsgHolder msg)
{
    // The key includes clientParams, so a change of language or version does not reuse an older
    // answer.
    return postAndParse(page, portalUrls().clientApi, kClientPath, catalogueParams("pc_index"), msg,
                        "featured" + clientParams());
}

int LMHttp::classifyItemData(dadezo::GameList &list, MsgHolder msg)
{
    Params params = catalogueParams("gamelist");
    // One game, the newest, from page 0.
    params.insert({{"orderby", "new"}, {"page", "0"}, {"pagesize", "1"}});
    return postAndParse(list, portalUrls().clientApi, kClientPath, params, msg, "classifyItemData" + clientParams());
}

int LMHttp::classify(dadezo::GameList &list, int page, int pageSize, const std::string &categoryId,
                     const std::string &emulatorId, int orderBy, const std::string &language,
                     const std::string &keyword, MsgHolder msg)
{
    Params params = catalogueParams("gamelist");
    params.insert({{"page", std::to_string(page)}, {"pagesize", std::to_string(pageSize)}});
    // 0 gives "recommend", 1 gives "new", and any other value (2, -1) gives "hot".
    params.insert({"orderby", orderBy == 0 ? "recommend" : orderBy == 1 ? "new" : "hot"});
    if (!keyword.empty())
        params.insert({"keyword", keyword});
    // Exactly "0" means "any"; every other text, also an empty one, is sent.
    if (categoryId != "0")
        params.insert({"categoryid", categoryId});
    if (emulatorId != "0")
        params.insert({"emulatorid", emulatorId});
    if (language != "0")
        params.insert({"language", language});
    // Every argument is part of the key, so each page and filter has its own entry. Page 2, size
    // 20, category "5", emulator "0", orderBy 1, language "0" and no keyword give
    // "classify-2-20-5-0-1-0--1.1.3| |zh| | |pc1.0".
    const std::string key = fmt::format("classify-{}-{}-{}-{}-{}-{}-{}-{}", page, pageSize, categoryId, emulatorId,
                                        orderBy, language, keyword, clientParams());
    return loopPost(list, portalUrls().clientApi, kClientPath, std::move(params), msg, key);
}

int LMHttp::registerUser(dadezo::UserInfo &user, MsgHolder msg)
{
    // A new random 8-character password on each call. No cache key is given.
    Params params{{"action", "register"},
                  {"is_app", "9"},
                  {"model", "user"},
                  {"password", corekit::randomString(8)},
                  {"source", "pc"}};
    return loopPost(user, portalUrls().clientApi, kClientPath, std::move(params), msg);
}

int LMHttp::checkUpdate(dadezo::UpdateInfo &info, MsgHolder msg)
{
    // The update API receives only the version.
    return loopPost(info, portalUrls().updateApi, "/pc_version.php", Params{{"v", appVersion}}, msg);
}

int LMHttp::getDownloadUrl(std::uint64_t gameId, dadezo::DownloadUrl &url, MsgHolder msg, CacheRead cacheRead)
{
    const std::string id = std::to_string(gameId);
    Params params{{"action", "downfile"},
                  {"clientparams", clientParams()},
                  {"gameid", id},
                  {"model", "user"},
                  {"source", "pc"},
                  {"ticket", lmportal::settingsTicket()},
                  {"uid", lmportal::settingsUid()}};
    // The key has the game id and clientParams but not the ticket or uid. cacheRead lets the
    // download engine force a fresh list.
    return loopPost(url, portalUrls().clientApi, kClientPath, std::move(params), msg,
                    "getDownloadUrl" + id + clientParams(), cacheRead);
}

int LMHttp::getGameInfo(dadezo::Game &game, std::int64_t gameId, MsgHolder msg)
{
    const std::string id = std::to_string(gameId);
    Params params = catalogueParams("gameinfo");
    params.insert({"gameid", id});
    json answer;
    const std::string key = "getGameInfo-" + id + clientParams();
    int result = loopPostJson(answer, portalUrls().clientApi, kClientPath, std::move(params), msg, key);
    // The record is read into a temporary, so game is left unchanged when "gameinfo" is missing or
    // unreadable.
    return readOnSuccess(result, answer, msg, key, [&] {
        dadezo::Game read;
        from_json(answer.at("gameinfo"), read);
        game = std::move(read);
    });
}

// A null holder: the failure texts reach only the log.
bool LMHttp::getGameNames(const std::string &keyword, QStringList &names)
{
    Params params = catalogueParams("searchforkey");
    params.insert({"keyword", keyword});
    json answer;
    const std::string key = "getGameNames-" + clientParams() + "-" + keyword;
    const MsgHolder none;
    int result = loopPostJson(answer, portalUrls().clientApi, kClientPath, std::move(params), none, key);
    QStringList found;
    result = readOnSuccess(result, answer, none, key, [&] {
        // Every element must be a string; one non-string element fails the whole list.
        for (const auto &name : answer.at("data"))
            found << QString::fromStdString(name.get<std::string>());
    });
    // readOnSuccess already turned a failed read into 900, so any failure returns false here and
    // names is not touched.
    if (result != 1)
        return false;
    names << found;
    return true;
}

int LMHttp::carousel(dadezo::BannerList &banners, MsgHolder msg)
{
    // Unlike the other three GET keys, this one includes clientParams.
    return getAndParse(banners, "/index/index/getAdList/", msg, "carousel" + clientParams());
}

int LMHttp::getModules(dadezo::ModuleList &modules, MsgHolder msg)
{
    return getAndParse(modules, "/index/index/modules/", msg, "getModules");
}

int LMHttp::getEmulators(EmulatorCatalogue &catalogue, MsgHolder msg)
{
    json answer;
    // Runs on the calling thread; there is no blocking road here.
    int result = get(answer, "/index/index/emulators/", msg, "getEmulators");
    return readOnSuccess(result, answer, msg, "getEmulators", [&] {
        const json &data = answer.at("data");
        if (!data.is_object())
            throw json::type_error::create(302, std::string("type must be object, but is ") + data.type_name(),
                                           &data);
        EmulatorCatalogue read;
        // Each group must be an array of emulators (readValue refuses anything else); read[group]
        // creates the entry.
        for (const auto &[group, list] : data.items())
            dadezo::jsonread::readValue(list, read[group]);
        // Reached only after every group was read, so the old catalogue survives any failure.
        catalogue = std::move(read);
    });
}

int LMHttp::contactUs(dadezo::ContactInfo &contact, MsgHolder msg)
{
    // A fixed cache key, shared by every language.
    return getAndParse(contact, "/api/index/contactus/", msg, "contactUs");
}
