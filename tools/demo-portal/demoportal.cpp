/*
 * Answers the portal's client requests from a DemoContent held in memory. The constructor
 * registers every route on the HTTP server and, when one is given, the HTTPS server, and serves
 * each catalogue file at its path and again under "/mirror". Most catalogue requests arrive as one
 * POST to "/clientapi/", whose "action" field picks a branch in clientApi; the other requests have
 * their own routes in registerApi. gameJson builds the game record that every listing shares.
 * servePicturesOn sets pictureHost_, which must happen before serving, and the atomic counters
 * give ids and upload paths while server threads answer at the same time.
 */
#include "demoportal.h"

#include <algorithm>
#include <cctype>
#include <random>

#include <nlohmann/json.hpp>

#include "corekit/stringutil.h"

using json = nlohmann::json;

namespace demo {

namespace {

// Casting to unsigned char keeps bytes above 127, such as those of UTF-8 names, from reaching
// tolower as negative values. This makes keyword matching case-insensitive for ASCII letters only.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Returns an empty string both when the key is absent and when its value is empty. Callers treat
// empty as "no filter" or "not found".
std::string param(const httplib::Params &form, const std::string &key)
{
    const auto it = form.find(key);
    return it == form.end() ? std::string() : it->second;
}

// Prints kilobytes with one decimal, so 2560 bytes gives "2.5 KB".
std::string sizeText(size_t bytes)
{
    return corekit::formatFixed(static_cast<double>(bytes) / 1024.0, 1) + " KB";
}

// The modulus matches the 36 letters and digits, so the array's terminating zero at index 36 is
// never picked.
std::string randomToken(size_t length)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string token;
    for (size_t i = 0; i < length; ++i)
        token += alphabet[device() % 36];
    return token;
}

// The language name comes from a linear search of the id, name pairs. It is left empty when no id
// matches. Picture fields are bare paths, except where the front page prefixes them.
json gameJson(const DemoGame &g, const std::vector<std::pair<std::string, std::string>> &languages)
{
    const std::string id = std::to_string(g.id);
    std::string language;
    for (const auto &[lid, name] : languages)
        if (lid == g.languageId)
            language = name;
    // Some numbers are derived from hot. Hot 2 gives downloads "1274" (1000 + 2 × 137), and hot 4
    // gives rating "4.5" (3 + 4 % 3, then ".5"). needsize is a JSON number of three times the
    // archive size, while filesize is a string.
    json j = {{"allscreens", {"/images/cover/" + id + ".png"}},
              {"categoryid", g.categoryId},
              {"categoryshortname", g.categoryName},
              {"description", g.description},
              {"downloads", std::to_string(1000 + g.hot * 137)},
              {"emulatorid", std::to_string(g.platform)},
              {"emulatorshortname", g.platformName},
              {"filename", g.archiveName},
              {"filesize", std::to_string(g.archive.size())},
              {"gameid", id},
              {"gamename", g.name},
              {"icon", "/images/icon/" + id + ".png"},
              {"language", language},
              {"needsize", static_cast<std::int64_t>(g.archive.size() * 3)},
              {"orgname", g.name},
              {"rating", std::to_string(3 + g.hot % 3) + ".5"},
              {"size", sizeText(g.archive.size())},
              {"topicon", "/images/cover/" + id + ".png"},
              {"updatedtime", "2026-12-01 10:00:00"},
              {"version", "1.0"}};
    // Only PC games carry playurl. Other games have no key at all, not an empty one.
    if (!g.playurl.empty())
        j["playurl"] = g.playurl;
    return j;
}

} // namespace

DemoPortal::DemoPortal(lmtest::PortalFixture &http, lmtest::PortalFixture *https, DemoContent content,
                       std::string publicBase)
    : http_(http), content_(std::move(content)), base_(std::move(publicBase))
{
    // Both servers get the same API, but only the HTTP server serves the files and uploads.
    registerApi(http);
    if (https)
        registerApi(*https);
    // Each file is served twice. downfile's "fileurl" names the "/mirror" copy and "filelist"
    // names the plain path.
    for (const auto &[path, file] : content_.files) {
        http.serveFile(path, file.bytes);
        http.serveFile("/mirror" + path, file.bytes);
    }
}

// Only "/images/" paths go to the second host. pictureHost_ is written without a lock, so this
// must run before any server answers.
void DemoPortal::servePicturesOn(lmtest::PortalFixture &contentHost)
{
    for (const auto &[path, file] : content_.files)
        if (path.starts_with("/images/"))
            contentHost.serveFile(path, file.bytes);
    pictureHost_ = contentHost.baseUrl();
}

void DemoPortal::registerApi(lmtest::PortalFixture &server)
{
    auto json200 = [](httplib::Response &res, const json &j) {
        res.status = 200;
        res.set_content(j.dump(), "application/json; charset=utf-8");
    };
    // The body is parsed as URL-encoded form text. The reply is 200 even for an unknown action;
    // failure shows only as "status" 0 in the JSON.
    server.handle("POST", "/clientapi/", [this](const httplib::Request &req, httplib::Response &res) {
        httplib::Params form;
        httplib::detail::parse_query_text(req.body, form);
        res.status = 200;
        res.set_content(clientApi(form), "application/json; charset=utf-8");
    });
    server.handle("GET", "/index/index/getAdList/", [this, json200](const httplib::Request &, httplib::Response &res) {
        json data = json::array();
        // Indexes games[7] and games[0], so the catalogue needs at least eight games. The third
        // banner is absolute only when pictureHost_ is set; otherwise it reads
        // "/images/banner/3.png" with nothing before it.
        data.push_back({{"game_id", content_.games[7].id}, {"img_url", "/images/banner/1.png"}, {"turn_type", 1}});
        data.push_back({{"game_id", content_.games[0].id}, {"img_url", "/images/banner/2.png"}, {"turn_type", 1}});
        data.push_back({{"img_url", pictureHost_ + "/images/banner/3.png"}, {"turn_type", 2}, {"turn_url", base_ + "/"}});
        json200(res, {{"code", 1}, {"data", data}});
    });
    server.handle("GET", "/index/index/modules/", [this, json200](const httplib::Request &, httplib::Response &res) {
        json200(res, {{"code", 1},
                      {"data",
                       {{{"desc", "演示运行库"},
                         {"exe_name", "demo-runtime-setup.ps1"},
                         {"id", 1},
                         {"name", "Demo Runtime"},
                         {"params", {"/quiet", "/norestart"}},
                         {"reg_name", "Demo Runtime"},
                         {"status", 1},
                         {"url", base_ + kInstallerPath}}}}});
    });
    server.handle("GET", "/index/index/emulators/", [this, json200](const httplib::Request &, httplib::Response &res) {
        // Groups emulators by platform number written as a string. push_back on a missing key
        // turns it into an array, so each platform maps to a list.
        json groups = json::object();
        for (const auto &e : content_.emulators) {
            json record = {{"configtype", 0},
                           {"description", e.name + " (demo)"},
                           {"downloadurl", base_ + "/files/emulators/" + e.name + ".zip"},
                           {"emulatorid", e.id},
                           {"emulatortype", e.platform},
                           {"execute", {e.executable}},
                           {"executeparam", ""},
                           {"keyconfig", json::array()},
                           {"name", e.name},
                           {"setconfig", json::array()},
                           {"system", "64"},
                           {"updatetime", "2026-12-01 10:00:00"},
                           {"version", "1.0.0"}};
            // The "dependencies" key is present only for emulators that need components.
            if (!e.dependencies.empty())
                record["dependencies"] = e.dependencies;
            groups[std::to_string(e.platform)].push_back(record);
        }
        json200(res, {{"code", 1}, {"data", groups}});
    });
    server.handle("GET", "/api/index/contactus/", [json200](const httplib::Request &, httplib::Response &res) {
        json200(res, {{"code", 1},
                      {"email", "support@lumora.example"},
                      {"qq", "10000"},
                      {"qq_group", "20000"},
                      {"website", "https://lumora.example"}});
    });
    server.handle("POST", "/pc_version.php", [this, json200](const httplib::Request &, httplib::Response &res) {
        json200(res, {{"description", "当前已是最新版本。"},
                      {"downloadurl", base_ + "/files/update/Lumora-setup.exe"},
                      {"pubdate", "2026-12-01"},
                      {"version", "1.1.3"}});
    });
    // A request without a "file" part gets code 0. Otherwise the content is kept for the run and
    // served at once.
    server.handle("POST", "/index/index/upload", [this, json200](const httplib::Request &req, httplib::Response &res) {
        const auto it = req.files.find("file");
        if (it == req.files.end()) {
            json200(res, {{"code", 0}, {"msg", "没有文件"}});
            return;
        }
        // The counter prefix keeps two uploads of the same file name apart: the first is
        // "/uploads/1-name", the next "/uploads/2-name". The file is always served through http_,
        // even when it was uploaded over HTTPS.
        const std::string path = "/uploads/" + std::to_string(nextUpload_++) + "-" + it->second.filename;
        http_.serveFile(path, it->second.content);
        json200(res, {{"code", 1},
                      {"msg", "上传成功"},
                      {"data", {{"fullurl", base_ + path}, {"url", path}}},
                      {"time", "2026-12-14 08:00:00"}});
    });
    server.handle("POST", "/index/index/feedback/", [json200](const httplib::Request &req, httplib::Response &res) {
        // The description must arrive as a non-empty multipart part named "desc"; a plain form
        // field does not count. Nothing is stored.
        const bool described = req.files.count("desc") && !req.files.find("desc")->second.content.empty();
        json200(res, described ? json{{"code", 1}, {"msg", "感谢您的反馈"}} : json{{"code", 0}, {"msg", "请填写问题描述"}});
    });
}

std::string DemoPortal::clientApi(const httplib::Params &form)
{
    const std::string action = param(form, "action");
    const auto &languages = content_.languages;
    // Matches by comparing the decimal text of each id with "gameid", so a missing or non-numeric
    // id yields nullptr.
    auto findGame = [&]() -> const DemoGame * {
        const std::string id = param(form, "gameid");
        for (const auto &g : content_.games)
            if (std::to_string(g.id) == id)
                return &g;
        return nullptr;
    };
    // The front page holds eight filtered lists over the whole catalogue, in catalogue order.
    if (action == "pc_index") {
        json page;
        auto list = [&](auto pick) {
            json out = json::array();
            for (const auto &g : content_.games)
                if (pick(g)) {
                    out.push_back(gameJson(g, languages));
                    // When pictureHost_ is set, games with an even id get an absolute icon. For id
                    // 4, "/images/icon/4.png" becomes pictureHost_ + "/images/icon/4.png".
                    if (!pictureHost_.empty() && g.id % 2 == 0)
                        out.back()["icon"] = pictureHost_ + out.back()["icon"].get<std::string>();
                }
            return out;
        };
        page["game_list_hot"] = list([](const DemoGame &g) { return g.hot < 6; });
        page["game_list_new"] = list([](const DemoGame &g) { return g.id % 2 == 0; });
        page["game_list_recommend"] = list([](const DemoGame &g) { return g.id % 3 != 0; });
        page["game_list_totalhot"] = list([](const DemoGame &) { return true; });
        page["game_list_action"] = list([](const DemoGame &g) { return g.categoryId == "1"; });
        page["game_list_shoot"] = list([](const DemoGame &g) { return g.categoryId == "2"; });
        page["game_list_racing"] = list([](const DemoGame &g) { return g.categoryId == "3"; });
        page["game_list_fight"] = list([](const DemoGame &g) { return g.categoryId == "6"; });
        page["game_top"] = gameJson(content_.games[7], languages);
        page["ads_index_left"] = json::array();
        page["ads_index_gamedetail"] = json::array();
        page["special_list"] = {{{"banner", "/images/banner/2.png"},
                                 {"commentcount", 3},
                                 {"count", "4"},
                                 {"desc", "掌机上的小品佳作"},
                                 {"id", "1"},
                                 {"name", "掌机精选"}}};
        return page.dump();
    }
    // Every non-empty filter must match. The keyword is a case-insensitive substring of the name.
    if (action == "gamelist") {
        const std::string category = param(form, "categoryid"), emulator = param(form, "emulatorid"),
                          language = param(form, "language"), keyword = lower(param(form, "keyword")),
                          order = param(form, "orderby");
        std::vector<const DemoGame *> found;
        for (const auto &g : content_.games)
            if ((category.empty() || category == g.categoryId) &&
                (emulator.empty() || emulator == std::to_string(g.platform)) &&
                (language.empty() || language == g.languageId) &&
                (keyword.empty() || lower(g.name).find(keyword) != std::string::npos))
                found.push_back(&g);
        // "new" sorts by id descending, "hot" by hot ascending, and anything else by id ascending.
        // The stable sort keeps catalogue order among games with equal hot.
        std::stable_sort(found.begin(), found.end(), [&](const DemoGame *a, const DemoGame *b) {
            return order == "new" ? a->id > b->id : order == "hot" ? a->hot < b->hot : a->id < b->id;
        });
        // atoi gives 0 for a missing or non-numeric value, and the clamp turns that, or a negative
        // value, into 1.
        const int pageSize = std::max(1, std::atoi(param(form, "pagesize").c_str()));
        const int pageNo = std::max(1, std::atoi(param(form, "page").c_str()));
        json games = json::array();
        // With pagesize 5 and page 3, the loop starts at index 10. Twelve found games then yield
        // indexes 10 and 11. A page past the end yields an empty list, while "count" still gives
        // the full match total.
        for (size_t i = static_cast<size_t>((pageNo - 1) * pageSize);
             i < found.size() && games.size() < static_cast<size_t>(pageSize); ++i)
            games.push_back(gameJson(*found[i], languages));
        // Counts run over the whole catalogue, not over the filtered games, so group counts do not
        // change with the request's filters.
        auto group = [&](const std::vector<std::pair<std::string, std::string>> &items, auto matches) {
            json out = json::array();
            for (const auto &[id, name] : items) {
                const auto n = std::count_if(content_.games.begin(), content_.games.end(),
                                             [&](const DemoGame &g) { return matches(g, id); });
                out.push_back({{"count", std::to_string(n)}, {"id", id}, {"name", name}});
            }
            return out;
        };
        std::vector<std::pair<std::string, std::string>> platforms;
        for (const auto &g : content_.games)
            platforms.emplace_back(std::to_string(g.platform), g.platformName);
        return json{{"categorygroup",
                     group(content_.categories, [](const DemoGame &g, const std::string &id) { return g.categoryId == id; })},
                    {"count", std::to_string(found.size())},
                    {"emulatorgroup", group(platforms, [](const DemoGame &g, const std::string &id) {
                         return std::to_string(g.platform) == id;
                     })},
                    {"gamelist", games},
                    {"languagegroup",
                     group(languages, [](const DemoGame &g, const std::string &id) { return g.languageId == id; })},
                    {"msg", "ok"},
                    {"status", 1}}
            .dump();
    }
    if (action == "gameinfo") {
        const DemoGame *g = findGame();
        return g ? json{{"status", 1}, {"gameinfo", gameJson(*g, languages)}}.dump()
                 : json{{"status", 0}, {"msg", "游戏不存在"}}.dump();
    }
    if (action == "downfile") {
        const DemoGame *g = findGame();
        if (!g)
            return json{{"status", 0}, {"msg", "游戏不存在"}}.dump();
        // Both addresses lead to the same bytes, one by the plain path and one under "/mirror".
        // "filemd5" is the catalogue's stored digest.
        const std::string path = "/files/games/" + g->archiveName;
        return json{{"filelist", {base_ + path}},
                    {"filelist2", json::array()},
                    {"filemd5", g->archiveMd5},
                    {"fileurl", base_ + "/mirror" + path},
                    {"fileurl2", ""},
                    {"msg", "ok"},
                    {"source_data", {{"address", base_}, {"share_name", "Lumora 演示门户"}}},
                    {"status", 1},
                    {"volume", "0"}}
            .dump();
    }
    if (action == "searchforkey") {
        const std::string keyword = lower(param(form, "keyword"));
        json names = json::array();
        for (const auto &g : content_.games)
            if (!keyword.empty() && lower(g.name).find(keyword) != std::string::npos)
                names.push_back(g.name);
        return json{{"status", 1}, {"data", names}}.dump();
    }
    if (action == "register") {
        // Each registration takes the next id, starting at 1000. The ticket is random and is not
        // kept, so no later request is checked against it.
        const int uid = nextUid_++;
        return json{{"_run_time", 0.01},
                    {"msg", "注册成功"},
                    {"prohibited", false},
                    {"status", 1},
                    {"ticket", randomToken(32)},
                    {"uid", std::to_string(uid)},
                    {"username", "游客" + std::to_string(uid)}}
            .dump();
    }
    // Any other or missing action ends here.
    return json{{"status", 0}, {"msg", "unknown action"}}.dump();
}

} // namespace demo
