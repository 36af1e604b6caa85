#pragma once
// The HTTP side of the portal client: one fresh cpp-httplib client per request, the mapping of
// transport errors to result codes, the form body, the upload content types and the log texts of
// request bodies (with secrets masked). Stateless; any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace lmportal {

// Form parameters: ordered by key (byte order), equal keys in insertion order.
using Params = std::multimap<std::string, std::string>;

// Time-outs in seconds. Set on every client explicitly: the library's own defaults differ between
// its versions (Debian's reads for 5 s only, which fails a portal that takes longer to answer).
enum class Timeouts {
    Portal, // API requests: 5 to connect, 300 to read, 5 to write
    Probe,  // address and size probes: 300 to connect, 300 to read, 5 to write
};

// A client for "scheme://host[:port]": no keep-alive ("Connection: close"), redirects followed,
// no decompression and "Accept-Encoding: identity" (sizes and ranges stay the server's bytes),
// certificates verified against the system's store or the configured CA file. Extra headers go
// with every request. Null when the address is not one the library accepts (never throws).
std::shared_ptr<httplib::Client> makeClient(const std::string &baseUrl, Timeouts timeouts = Timeouts::Portal,
                                            const httplib::Headers &extraHeaders = {});

// Result code and English text of a transport error (1002 to 1016).
int transportCode(httplib::Error error);
std::string transportText(httplib::Error error);

// key=value pairs joined by "&"; values percent-encoded except letters, digits and -_.!~*'().
std::string encodeForm(const Params &params);

// Log texts of a request body: "|body\t|k=v&..." (not encoded) and "|form\t|[{name:...}, ]".
std::string formatBody(const Params &params);
std::string formatForm(const httplib::MultipartFormDataItems &items);

// Content type of an uploaded file by its extension; empty for extensions outside the table.
std::string contentTypeFor(const std::string &path);

// The text with the values of "ticket" and "password" masked, in form pairs and JSON members.
// One pass over the text (it may be anything the network sent); a value cut off by the end of
// the text is masked to the end.
std::string redactSecrets(const std::string &text);

// --- What an answer may cost ---------------------------------------------------------------------
// Answers nested deeper than this are refused before they are parsed, as JSON that cannot be read:
// the portal's records are a few levels deep, and every later walk over the value stays shallow.
constexpr int kMaxAnswerDepth = 64;
// A log line shows at most this many bytes of a body or of a JSON value, and says when it cut.
constexpr std::size_t kLogTextLimit = 4096;

// Whether the text opens more than maxDepth arrays or objects inside one another (brackets inside
// JSON strings do not count). One pass, no recursion; says nothing about whether the text is JSON.
bool jsonDeeperThan(std::string_view text, int maxDepth);

// A body (or any outside text) for a log line: at most kLogTextLimit bytes, cut at a character
// boundary and followed by " ... [cut, N bytes in all]" when longer; secrets masked.
std::string bodyForLog(std::string_view body);

// A JSON value written out with the indent for a log line: the writing stops after kLogTextLimit
// bytes (then " ... [cut]" follows), so a huge or deep value costs no more than that; secrets
// masked.
std::string jsonForLog(const nlohmann::json &value, int indent);

} // namespace lmportal
