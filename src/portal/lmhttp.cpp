// The request pipeline: cache lookup, request id, transfer through a fresh client, and the
// result-code model of the answer.
#include "portal/lmhttp.h"

#include <atomic>
#include <cmath>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "corekit/randomutil.h"
#include "portal/portalsettings.h"
#include "portal/portalurls.h"
#include "portal/responsecache.h"

using json = nlohmann::json;

namespace {

// Frames each logged request and answer, above and below their rows, so the rows form a table in
// the debug log.
const char *const kRule = "+-------+-----------------------------------\n";

// Drawn once while the program loads; 100000 to 199999.
std::atomic<int> requestCounter{corekit::randomInt(100000, 199999)};

// Used when makeClient gives no client for baseUrl. It logs and reports the failure the way a
// failed transfer is reported, with the transport code for an unknown error, so callers see no
// answer rather than a portal result.
int transportFailure(int requestId, const std::string &baseUrl, const MsgHolder &msg)
{
    const std::string text = "invalid url " + baseUrl;
    SPDLOG_WARN("ID: {}, http error. {}", requestId, text);
    // The holder may be null; the text then reaches only the log.
    if (msg)
        *msg = text;
    return lmportal::transportCode(httplib::Error::Unknown);
}

} // namespace

int LMHttp::codeOf(const json &value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // 9.2e18 stays just under 2^63 (about 9.223e18), so the int64 conversion below is defined
        // for every value that passes.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            throw json::out_of_range::create(406, "number out of range: " + value.dump(), &value);
        // Example: a status of -9.7 is cut to -9, passes through uint32 as 4294967287, and comes
        // back as the int -9.
        return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(d)));
    }
    // Only integers are left here. A negative one read as uint64 wraps, and its low 32 bits give
    // back the same int: -9 becomes 2^64-9, then 4294967287, then -9.
    if (value.is_number())
        return static_cast<int>(static_cast<std::uint32_t>(value.get<std::uint64_t>()));
    throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), &value);
}

// Pre-increment: the first id is one above the random start. Concurrent callers each get a
// distinct id.
int LMHttp::nextRequestId() { return ++requestCounter; }

int LMHttp::post(json &answer, const std::string &baseUrl, const std::string &path, const Params &params,
                 const MsgHolder &msg, const std::string &cacheKey, CacheRead cacheRead)
{
    // The cache holds only bodies that parseRes wrote under result 1, so a hit fills answer and
    // reports 1 without any transfer, id or log entry. Skip bypasses only this read; parseRes
    // still writes a fresh successful answer.
    if (cacheRead == CacheRead::Use && ResponseCache::readCache(cacheKey, answer))
        return 1;
    const int id = nextRequestId();
    SPDLOG_DEBUG("ID: {}, POST request\n{}|url\t|{}{}\n{}\n{}", id, kRule, baseUrl, path,
                 lmportal::bodyForLog(lmportal::formatBody(params)), kRule);
    // A new client for every request, so nothing from one transfer carries over to the next.
    const auto client = lmportal::makeClient(baseUrl);
    if (!client)
        return transportFailure(id, baseUrl, msg);
    const auto res = client->Post(path, lmportal::encodeForm(params), "application/x-www-form-urlencoded");
    return parseRes(res, id, answer, msg, cacheKey);
}

int LMHttp::post(json &answer, const std::string &baseUrl, const std::string &path,
                 const httplib::MultipartFormDataItems &items, const MsgHolder &msg, const std::string &cacheKey)
{
    // Unlike the form post, the multipart post always consults the cache.
    if (ResponseCache::readCache(cacheKey, answer))
        return 1;
    const int id = nextRequestId();
    SPDLOG_DEBUG("ID: {}, POST request\n{}|url\t|{}{}\n{}\n{}", id, kRule, baseUrl, path,
                 lmportal::formatForm(items), kRule);
    const auto client = lmportal::makeClient(baseUrl);
    if (!client)
        return transportFailure(id, baseUrl, msg);
    const auto res = client->Post(path, items);
    return parseRes(res, id, answer, msg, cacheKey);
}

int LMHttp::get(json &answer, const std::string &path, const MsgHolder &msg, const std::string &cacheKey)
{
    if (ResponseCache::readCache(cacheKey, answer))
        return 1;
    // GET always goes to the general API; callers give only the path.
    const std::string baseUrl = portalUrls().generalApi;
    const int id = nextRequestId();
    SPDLOG_DEBUG("ID: {}, GET request\n{}|url\t|{}{}\n{}", id, kRule, baseUrl, path, kRule);
    const auto client = lmportal::makeClient(baseUrl);
    if (!client)
        return transportFailure(id, baseUrl, msg);
    const auto res = client->Get(path);
    return parseRes(res, id, answer, msg, cacheKey);
}

// There are three outcomes. With no answer, the result is the transport code. With a non-200
// status, the result is that status, e.g. 404 with the text "网络错误(404)". With a 200 status, the
// result is the answer's own code model.
int LMHttp::parseRes(const httplib::Result &res, int requestId, json &answer, const MsgHolder &msg,
                     const std::string &cacheKey)
{
    int result = 0;
    std::string text;
    if (!res) {
        result = lmportal::transportCode(res.error());
        text = lmportal::transportText(res.error());
    } else if (res->status != 200) {
        result = res->status;
        text = fmt::format("{}({})", tr("网络错误").toStdString(), res->status);
    } else {
        const std::string &body = res->body;
        try {
            // Refused before parsing: a value nested this deep would cost stack and memory in
            // every later walk over it.
            if (lmportal::jsonDeeperThan(body, lmportal::kMaxAnswerDepth))
                throw std::runtime_error("answer nested deeper than " + std::to_string(lmportal::kMaxAnswerDepth) +
                                         " levels");
            answer = json::parse(body);
        } catch (const std::exception &e) {
            SPDLOG_ERROR("respBody: [{}]", lmportal::bodyForLog(body));
            // Starts at 200 so that a holder that already has text keeps the HTTP status as the
            // result; otherwise printException turns it into 900.
            result = 200;
            printException(e.what(), result, msg, answer);
            return result;
        }
        try {
            // An answer with neither "status" nor "code", or one that is not an object (e.g. an
            // array), counts as success.
            result = 1;
            if (answer.is_object()) {
                // "status" wins when both keys are present.
                if (answer.contains("status"))
                    result = codeOf(answer["status"]);
                else if (answer.contains("code"))
                    result = codeOf(answer["code"]);
            }
            // The portal has rejected the ticket: it goes whatever else the answer holds.
            if (result == -9)
                lmportal::clearStoredTicket();
            if (result != 1) {
                if (msg) {
                    // A "msg" that is not a string throws into the catch below, which gives 900
                    // because the holder is still empty.
                    if (answer.is_object() && answer.contains("msg"))
                        *msg = answer["msg"].get<std::string>();
                    else
                        *msg = fmt::format("未知异常[{}]", result);
                }
                // The suffix is appended only after the base text was written, so -9 always
                // carries both parts.
                if (result == -9 && msg)
                    *msg += "（请重新打开软件）";
            }
        } catch (const std::exception &e) {
            // If codeOf throws, result is still 1 here; printException then makes it 900 unless
            // the holder has text.
            printException(e.what(), result, msg, answer);
            return result;
        }
        // Only successful non-empty bodies are cached. The raw text is stored, not the parsed
        // value.
        if (result == 1 && !body.empty())
            ResponseCache::writeCache(cacheKey, body);
        SPDLOG_DEBUG("ID: {}, response Ok\n{}|status\t|{}\n|body\t|\n{}\n{}", requestId, kRule, res->status,
                     lmportal::bodyForLog(body), kRule);
        return result;
    }
    // This is reached only by the no-answer and non-200 paths; the 200 path returns above.
    SPDLOG_WARN("ID: {}, http error. {}", requestId, text);
    if (msg)
        *msg = text;
    return result;
}

void LMHttp::printException(const std::string &what, int &result, const MsgHolder &msg, const json &answer)
{
    SPDLOG_WARN("parse json fail. {}{}", lmportal::bodyForLog(what),
                answer.is_null() ? std::string() : "\n" + lmportal::jsonForLog(answer, 4));
    // A holder that already carries a failure text keeps it and the current result, so an earlier,
    // more specific code wins over 900.
    if (msg && !msg->empty())
        return;
    result = 900;
    if (msg)
        *msg = tr("JSON解析错误").toStdString();
}

// readRecord calls this before printException changes the result. Dropping the entry makes the
// next call fetch again instead of failing on the same cached body.
void LMHttp::dropUnreadableCache(int result, const std::string &cacheKey)
{
    // Result 1 means the answer came from the cache or was just written to it.
    if (result == 1)
        ResponseCache::removeCache(cacheKey);
}
