// File uploads to the general API and the download engine's address and size probes.
#include <fstream>

#include <spdlog/spdlog.h>

#include "corekit/fileutil.h"
#include "corekit/uri.h"
#include "portal/lmhttp.h"
#include "portal/portalurls.h"

using json = nlohmann::json;

namespace {

const char *const kUploadPath = "/index/index/upload";
// Sent with every HEAD probe made by getUrlEffective and getContentLength.
const httplib::Headers kProbeHeaders{{"Referer", "zazerodavo"}};

// file_size fails for folders and missing files before anything is read. Comparing gcount with the
// size treats a file that shrank in between as unreadable. An empty file reads as zero bytes and
// succeeds.
bool readWholeFile(const std::filesystem::path &path, std::string &bytes)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec); // fails for folders and missing files
    std::ifstream in(path, std::ios::binary);
    if (ec || !in)
        return false;
    bytes.resize(size);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return static_cast<std::uintmax_t>(in.gcount()) == size;
}

} // namespace

// One request id and one client serve all files, and each file goes in its own request. responses
// keeps the answers accepted before a failure.
int LMHttp::upload(const std::vector<std::filesystem::path> &files, std::vector<dadezo::UploadResp> &responses,
                   MsgHolder msg)
{
    const int id = nextRequestId();
    const std::string baseUrl = portalUrls().generalApi;
    SPDLOG_DEBUG("ID: {}, UPLOAD request\n+-------+-----------------------------------\n|url\t|{}{}\n"
                 "+-------+-----------------------------------\n",
                 id, baseUrl, kUploadPath);
    const auto client = lmportal::makeClient(baseUrl);
    for (const auto &path : files) {
        const std::string pathText = path.string();
        httplib::MultipartFormData item{"file", {}, corekit::getFileName(pathText),
                                        lmportal::contentTypeFor(pathText)};
        // 110 is returned without writing the holder, so the caller gets only the code.
        if (!readWholeFile(path, item.content))
            return 110;
        SPDLOG_DEBUG("ID: {}, {}", id, lmportal::formatForm({item}));
        json answer;
        int result = 0;
        // Checked after reading the file, so an unreadable first file returns 110 even when the
        // address is bad.
        if (!client) {
            result = lmportal::transportCode(httplib::Error::Unknown);
            SPDLOG_WARN("ID: {}, http error. invalid url {}", id, baseUrl);
            if (msg)
                *msg = "invalid url " + baseUrl;
        } else {
            // There is no cache key: an upload answer is never reused.
            result = parseRes(client->Post(kUploadPath, httplib::MultipartFormDataItems{item}), id, answer, msg, {});
        }
        // A file that was not stored ends the call: its picture must not be reported as sent.
        if (result != 1)
            return result;
        dadezo::UploadResp response;
        try {
            from_json(answer, response);
        } catch (const std::exception &e) {
            printException(e.what(), result, msg, answer);
            return result;
        }
        // The answer's own code, checked again after the pipeline. Its msg becomes the failure
        // text; a code of 0, for example, returns 0.
        if (response.code != 1) {
            SPDLOG_WARN("ID: {},upload file fail. file {},  msg {}", id, pathText, response.msg);
            if (msg)
                *msg = response.msg;
            return static_cast<int>(response.code);
        }
        responses.push_back(std::move(response));
    }
    SPDLOG_DEBUG("ID: {}, upload file success", id);
    return 1;
}

std::string LMHttp::getUrlEffective(const std::vector<std::string> &candidates)
{
    for (const auto &candidate : candidates) {
        if (candidate.empty())
            continue;
        std::shared_ptr<httplib::Client> client;
        std::string path;
        try {
            const corekit::Uri uri(candidate);
            const unsigned port = uri.port() ? uri.port() : uri.scheme() == "https" ? 443 : 80;
            client = lmportal::makeClient(uri.scheme() + "://" + uri.host() + ":" + std::to_string(port),
                                          lmportal::Timeouts::Probe, kProbeHeaders);
            path = "/" + uri.path();
        } catch (const std::exception &) {
            // A malformed address is skipped like one that does not answer.
            client.reset(); // a malformed address is skipped like one that does not answer
        }
        if (client) {
            const auto res = client->Head(path);
            if (res && (res->status == 200 || res->status == 206))
                return candidate;
        }
        // Logged for malformed, silent and refusing candidates alike.
        SPDLOG_INFO("invalid url {}", candidate);
    }
    return {};
}

std::uint64_t LMHttp::getContentLength(const std::string &baseUrl, const std::string &path, ProbeOutcome &outcome)
{
    // Reset so that no field from an earlier probe survives.
    outcome = ProbeOutcome{};
    const auto client = lmportal::makeClient(baseUrl, lmportal::Timeouts::Probe, kProbeHeaders);
    if (!client) {
        outcome.error = httplib::Error::Unknown;
        return 0;
    }
    const auto res = client->Head(path);
    // Recorded on success too, where it is Success.
    outcome.error = res.error();
    if (!res)
        return 0;
    outcome.status = res->status;
    // Only a successful answer describes the file; an error page's length is not its size.
    if (res->status < 200 || res->status > 299 || !res->has_header("Content-Length"))
        return 0;
    std::uint64_t size = 0;
    // Reads leading digits only. "1048576" gives 1048576, and a value starting with any other
    // character gives 0.
    for (const char c : res->get_header_value("Content-Length")) {
        if (c < '0' || c > '9')
            break;
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return size;
}
