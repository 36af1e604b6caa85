#pragma once
// LMHttp: the client of the portal's HTTP API. Every operation is static and returns an integer
// result code: 1 success; the answer's own "status" (or "code"); an HTTP status other than 200;
// 900 an answer that is not the expected JSON; 1002-1016 a transport error (no answer); 110 an
// upload file that cannot be opened; 0 a blocking wait that ended before its job delivered.
// A message holder (possibly null) receives the failure text; it is written only on failure
// (feedback also writes the answer's message on success).
//
// Threads: any thread may call any operation; nothing is shared between requests except the
// request-id counter. The operations marked "blocking" wait for their job in a nested event loop
// when called on the GUI thread (so callers must tolerate re-entrancy), and run directly on a pool
// thread. The rest run on the calling thread. Records are filled only as the result code says;
// no operation throws.

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "portal/emulatorbase.h"
#include "portal/httptransport.h"
#include "portal/records.h"

using MsgHolder = std::shared_ptr<std::string>;

// Whether a cacheable request may answer from the response cache. The download engine's address
// refresh skips the read (a dead address list must not come back from the cache); the fresh answer
// is still written.
enum class CacheRead { Use, Skip };

// The emulator catalogue: group name to its emulators.
using EmulatorCatalogue = std::unordered_map<std::string, std::vector<dadezo::EmulatorBase>>;

// The outcome of a probe: the transport error, and the HTTP status when an answer arrived (else 0).
struct ProbeOutcome {
    httplib::Error error = httplib::Error::Success;
    int status = 0;
};

class LMHttp : public QObject {
    Q_OBJECT
public:
    using json = nlohmann::json;
    using Params = lmportal::Params;

    // --- Portal requests ------------------------------------------------------------------------
    static int featured(dadezo::FeaturedPage &page, MsgHolder msg = {});
    static int classifyItemData(dadezo::GameList &list, MsgHolder msg = {});
    // Blocking. orderBy 0 "recommend", 1 "new", else "hot"; "0" category/emulator/language and an
    // empty keyword are left out of the request.
    static int classify(dadezo::GameList &list, int page, int pageSize, const std::string &categoryId,
                        const std::string &emulatorId, int orderBy, const std::string &language,
                        const std::string &keyword, MsgHolder msg = {});
    static int registerUser(dadezo::UserInfo &user, MsgHolder msg = {}); // blocking
    static int checkUpdate(dadezo::UpdateInfo &info, MsgHolder msg = {}); // blocking
    // Blocking; sends the settings' Uid and Ticket.
    static int getDownloadUrl(std::uint64_t gameId, dadezo::DownloadUrl &url, MsgHolder msg = {},
                              CacheRead cacheRead = CacheRead::Use);
    // Blocking; the record is read from the answer's "gameinfo" on result 1 only.
    static int getGameInfo(dadezo::Game &game, std::int64_t gameId, MsgHolder msg = {});
    // Blocking; appends the suggestions and returns true only on success.
    static bool getGameNames(const std::string &keyword, QStringList &names);
    static int carousel(dadezo::BannerList &banners, MsgHolder msg = {});
    static int getModules(dadezo::ModuleList &modules, MsgHolder msg = {});
    // Replaces the whole map only when the whole catalogue could be read.
    static int getEmulators(EmulatorCatalogue &catalogue, MsgHolder msg = {});
    static int contactUs(dadezo::ContactInfo &contact, MsgHolder msg = {});
    // Blocking. Result: the answer's "code" (0 when absent), message its "msg" ("success").
    static int feedback(const std::string &description, const std::vector<dadezo::UploadResp> &pictures,
                        const std::string &attachment, const std::string &qq, const std::string &mobile,
                        MsgHolder msg = {});
    // "1.1.3| |zh| | |pc1.0" ("en" when Lang is 2).
    static std::string clientParams();

    // --- Uploads and probes ---------------------------------------------------------------------
    // Sends each file as the multipart item "file"; appends each accepted answer. Stops at the
    // first failure and returns its code (110: a file cannot be opened).
    static int upload(const std::vector<std::filesystem::path> &files, std::vector<dadezo::UploadResp> &responses,
                      MsgHolder msg = {});
    // The first candidate whose HEAD answers 200 or 206 (the candidate itself), else "".
    static std::string getUrlEffective(const std::vector<std::string> &candidates);
    // HEAD for path on baseUrl: the Content-Length of a 2xx answer, else 0.
    static std::uint64_t getContentLength(const std::string &baseUrl, const std::string &path,
                                          ProbeOutcome &outcome);

    // --- The pipeline ---------------------------------------------------------------------------
    static int post(json &answer, const std::string &baseUrl, const std::string &path, const Params &params,
                    const MsgHolder &msg, const std::string &cacheKey = {}, CacheRead cacheRead = CacheRead::Use);
    static int post(json &answer, const std::string &baseUrl, const std::string &path,
                    const httplib::MultipartFormDataItems &items, const MsgHolder &msg,
                    const std::string &cacheKey = {});
    // On the general API.
    static int get(json &answer, const std::string &path, const MsgHolder &msg, const std::string &cacheKey = {});

    static int parseRes(const httplib::Result &res, int requestId, json &answer, const MsgHolder &msg,
                        const std::string &cacheKey);
    // A failed JSON step: logs it; result 900 and "JSON解析错误" unless the holder has a text.
    static void printException(const std::string &what, int &result, const MsgHolder &msg, const json &answer);

    // post/get, then the record read from the answer whenever the result is below 1000.
    template <class Record>
    static int postAndParse(Record &record, const std::string &baseUrl, const std::string &path,
                            const Params &params, const MsgHolder &msg, const std::string &cacheKey = {},
                            CacheRead cacheRead = CacheRead::Use)
    {
        json answer;
        int result = post(answer, baseUrl, path, params, msg, cacheKey, cacheRead);
        readRecord(answer, record, result, msg, cacheKey);
        return result;
    }
    template <class Record>
    static int getAndParse(Record &record, const std::string &path, const MsgHolder &msg,
                           const std::string &cacheKey = {})
    {
        json answer;
        int result = get(answer, path, msg, cacheKey);
        readRecord(answer, record, result, msg, cacheKey);
        return result;
    }

    // An answer's "status" or "code" as a 32-bit result: a boolean is 0/1, a fraction is cut toward
    // zero, a wider integer keeps its low 32 bits; any other JSON type raises a JSON error.
    static int codeOf(const json &value);

    // The next request id (atomic).
    static int nextRequestId();

private:
    template <class Record>
    static void readRecord(const json &answer, Record &record, int &result, const MsgHolder &msg,
                           const std::string &cacheKey)
    {
        if (result >= 1000)
            return;
        try {
            from_json(answer, record);
        } catch (const std::exception &e) {
            dropUnreadableCache(result, cacheKey);
            printException(e.what(), result, msg, answer);
        }
    }
    static void dropUnreadableCache(int result, const std::string &cacheKey);
};
