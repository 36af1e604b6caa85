/*
 * Builds the cpp-httplib clients and the request texts of the portal client, and turns bodies and
 * JSON values into bounded, masked log lines. makeClient sets up each fresh client from its
 * Timeouts and the configured CA file, and transportCode and transportText share one table lookup.
 * encodeForm writes the body that goes over the wire, while formatBody and formatForm write only
 * its log form. The log path always ends in redactSecrets: bodyForLog cuts raw text before
 * masking, and jsonForLog first writes through LimitedJsonWriter. jsonDeeperThan is a separate
 * bracket count with no shared state.
 */
#include "portal/httptransport.h"

#include <algorithm>
#include <cctype>

#include "portal/portalurls.h"

namespace lmportal {

std::shared_ptr<httplib::Client> makeClient(const std::string &baseUrl, Timeouts timeouts,
                                            const httplib::Headers &extraHeaders)
{
    std::shared_ptr<httplib::Client> client;
    try {
        client = std::make_shared<httplib::Client>(baseUrl);
    } catch (const std::exception &) {
        return nullptr; // a scheme the library does not speak
    }
    if (!client->is_valid())
        return nullptr;
    client->set_connection_timeout(timeouts == Timeouts::Portal ? 5 : 300, 0);
    client->set_read_timeout(300, 0);
    client->set_write_timeout(5, 0);
    client->set_keep_alive(false);
    client->set_follow_location(true);
    client->set_decompress(false);
    // httplib::Headers is a multimap, so an Accept-Encoding among the extra headers is added
    // beside identity rather than replacing it.
    httplib::Headers headers{{"Accept-Encoding", "identity"}};
    headers.insert(extraHeaders.begin(), extraHeaders.end());
    client->set_default_headers(std::move(headers));
    const std::string caFile = portalUrls().caFile;
    // An empty caFile keeps the library's default store; verification is switched on in both
    // cases.
    if (!caFile.empty())
        client->set_ca_cert_path(caFile);
    client->enable_server_certificate_verification(true);
    return client;
}

namespace {

// One row of the table: the library's error, the portal client's code and the English log text.
struct TransportError {
    httplib::Error error;
    int code;
    const char *text;
};

// Codes are fixed by the portal client's result model; they are not the enum's numbering.
const TransportError kTransportErrors[] = {
    {httplib::Error::Unknown, 1002, "Unknown"},
    {httplib::Error::Connection, 1003, "Could not establish connection"},
    {httplib::Error::BindIPAddress, 1004, "Failed to bind IP address"},
    {httplib::Error::Read, 1005, "Failed to read connection"},
    {httplib::Error::Write, 1006, "Failed to write connection"},
    {httplib::Error::ExceedRedirectCount, 1007, "Maximum redirect count exceeded"},
    {httplib::Error::Canceled, 1008, "Connection handling canceled"},
    {httplib::Error::SSLConnection, 1009, "SSL connection failed"},
    {httplib::Error::SSLLoadingCerts, 1010, "SSL certificate loading failed"},
    {httplib::Error::SSLServerVerification, 1011, "SSL server verification failed"},
    {httplib::Error::UnsupportedMultipartBoundaryChars, 1013, "Unsupported HTTP multipart boundary characters"},
    {httplib::Error::Compression, 1014, "Compression failed"},
    {httplib::Error::ConnectionTimeout, 1015, "Connection timed out"},
};

// A linear search over the thirteen rows. Any error missing from the table, Success included,
// falls back to the first row (Unknown, 1002).
const TransportError &lookup(httplib::Error error)
{
    for (const auto &e : kTransportErrors)
        if (e.error == error)
            return e;
    return kTransportErrors[0];
}

bool unreserved(unsigned char c)
{
    // Callers pass only bytes below 0x80, so letters from the locale above ASCII never count as
    // unreserved.
    return std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

int transportCode(httplib::Error error) { return lookup(error).code; }

std::string transportText(httplib::Error error) { return lookup(error).text; }

// Only values are percent-encoded; keys are appended as they are. Pairs come out in the multimap's
// key order. Example: value "a b/é" becomes "a%20b%2F%C3%A9".
std::string encodeForm(const Params &params)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string body;
    for (const auto &[key, value] : params) {
        if (!body.empty())
            body += '&';
        body += key;
        body += '=';
        for (const unsigned char c : value) {
            if (c < 0x80 && unreserved(c)) {
                body += static_cast<char>(c);
            } else {
                body += '%';
                // The high nibble comes first: byte 0x2F gives "%2F".
                body += hex[c >> 4];
                body += hex[c & 15];
            }
        }
    }
    return body;
}

// Values appear raw. The "|body\t|" prefix is what lets redactSecrets find the first pair, which
// follows a '|'.
std::string formatBody(const Params &params)
{
    std::string pairs;
    for (const auto &[key, value] : params) {
        if (!pairs.empty())
            pairs += '&';
        pairs += key + "=" + value;
    }
    return "|body\t|" + pairs;
}

std::string formatForm(const httplib::MultipartFormDataItems &items)
{
    std::string text = "|form\t|[";
    for (const auto &item : items) {
        text += "{name:" + item.name;
        // Contents over 50 bytes show only their size, so a 1048576-byte file logs as
        // "content:1048576 size".
        if (item.content.size() > 50)
            text += " ,content:" + std::to_string(item.content.size()) + " size";
        else if (!item.content.empty())
            text += " ,content:" + item.content;
        if (!item.content_type.empty())
            text += " ,contentType:" + item.content_type;
        if (!item.filename.empty())
            text += " ,filename:" + item.filename;
        text += "}, ";
    }
    return text + "]";
}

// Example: "a/B.PNG" gives "image/png", and "a/x.tar.gz" gives "application/gzip" because only the
// last extension counts.
std::string contentTypeFor(const std::string &path)
{
    static const std::pair<const char *, const char *> kTypes[] = {
        {"css", "text/css"},          {"csv", "text/csv"},           {"txt", "text/plain"},
        {"vtt", "text/vtt"},          {"htm", "text/html"},          {"html", "text/html"},
        {"apng", "image/apng"},       {"avif", "image/avif"},        {"bmp", "image/bmp"},
        {"gif", "image/gif"},         {"png", "image/png"},          {"svg", "image/svg+xml"},
        {"webp", "image/webp"},       {"ico", "image/x-icon"},       {"tif", "image/tiff"},
        {"tiff", "image/tiff"},       {"jpg", "image/jpeg"},         {"jpeg", "image/jpeg"},
        {"mp4", "video/mp4"},         {"mpeg", "video/mpeg"},        {"webm", "video/webm"},
        {"mp3", "audio/mp3"},         {"mpga", "audio/mpeg"},        {"weba", "audio/webm"},
        {"wav", "audio/wave"},        {"otf", "font/otf"},           {"ttf", "font/ttf"},
        {"woff", "font/woff"},        {"woff2", "font/woff2"},       {"7z", "application/x-7z-compressed"},
        {"atom", "application/atom+xml"}, {"pdf", "application/pdf"}, {"mjs", "text/javascript"},
        {"js", "text/javascript"},    {"json", "application/json"},  {"rss", "application/rss+xml"},
        {"tar", "application/x-tar"}, {"xht", "application/xhtml+xml"}, {"xhtml", "application/xhtml+xml"},
        {"xslt", "application/xslt+xml"}, {"xml", "application/xml"}, {"gz", "application/gzip"},
        {"zip", "application/zip"},   {"wasm", "application/wasm"},
    };
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "dir.v2/readme" has no extension and
    // gets an empty type.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto &[e, type] : kTypes)
        if (ext == e)
            return type;
    return {};
}

namespace {

// Matched exactly and case-sensitively.
constexpr std::string_view kSecretNames[] = {"ticket", "password"};

bool startsAt(std::string_view text, size_t at, std::string_view part)
{
    // Checking the length first means a match can never run past the end of the text.
    return text.size() - at >= part.size() && text.compare(at, part.size(), part) == 0;
}

bool jsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// At a member `"ticket": "..."` (or "password") starting at `at`: appends it with the value masked
// and returns where it ends; 0 when no such member starts there.
size_t maskJsonMember(std::string_view text, size_t at, std::string &out)
{
    for (const std::string_view name : kSecretNames) {
        if (!startsAt(text, at + 1, name) || !startsAt(text, at + 1 + name.size(), "\""))
            continue;
        // `at` is the opening quote, so this index is just past the closing quote of the name: for
        // "ticket" at 0 it is 8.
        size_t i = at + name.size() + 2;
        while (i < text.size() && jsonSpace(text[i]))
            ++i;
        // A 0 return makes the caller copy the quote and go on, so "ticket" used as a value (not
        // followed by a colon) passes through unmasked.
        if (i == text.size() || text[i] != ':')
            return 0;
        ++i;
        while (i < text.size() && jsonSpace(text[i]))
            ++i;
        if (i == text.size() || text[i] != '"')
            return 0;
        // Key, spaces and colon are copied unchanged, so {"ticket" : "abc"} becomes {"ticket" :
        // "***"}.
        out.append(text.substr(at, i - at));
        out += "\"***\"";
        for (++i; i < text.size(); ++i) {
            // An escaped character is skipped, so \" inside the value does not end it.
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"')
                return i + 1;
        }
        return text.size();
    }
    return 0;
}

// At a form pair `ticket=...` (or "password") starting at `at`: appends it masked and returns
// where its value ends; 0 when no such pair starts there.
size_t maskFormPair(std::string_view text, size_t at, std::string &out)
{
    for (const std::string_view name : kSecretNames) {
        if (!startsAt(text, at, name) || !startsAt(text, at + name.size(), "="))
            continue;
        out.append(name);
        out += "=***";
        // The separator is not consumed; the caller copies it next. "a=1&password=x&b=2" becomes
        // "a=1&password=***&b=2".
        const size_t end = text.find_first_of("&\n", at + name.size() + 1);
        return end == std::string_view::npos ? text.size() : end;
    }
    return 0;
}

// Writes a JSON value as nlohmann's dump does, but stops once `limit` bytes are out. Every level
// of nesting writes at least one byte before it goes deeper, so the recursion ends within `limit`
// levels whatever the value.
class LimitedJsonWriter {
public:
    LimitedJsonWriter(int indent, size_t limit) : indent_(indent), limit_(limit) {}

    // `level` is the nesting depth and only sets the indent. Empty containers are written whole,
    // as dump writes them.
    void write(const nlohmann::json &value, int level)
    {
        if (full())
            return;
        if (value.is_object() || value.is_array()) {
            const bool object = value.is_object();
            if (value.empty()) {
                put(object ? "{}" : "[]");
                return;
            }
            put(object ? "{" : "[");
            bool first = true;
            // The loop stops at the cut, so the rest of a huge array or object is never walked.
            for (auto it = value.begin(); it != value.end() && !full(); ++it) {
                if (!first)
                    put(",");
                first = false;
                newline(level + 1);
                if (object) {
                    putString(it.key());
                    // ": " with an indent and ":" without one, the same as dump's two forms.
                    put(indent_ >= 0 ? ": " : ":");
                }
                write(it.value(), level + 1);
            }
            newline(level);
            put(object ? "}" : "]");
        } else if (value.is_string()) {
            putString(value.get_ref<const std::string &>());
        } else {
            // Numbers, booleans and null are short, so they go through dump and then put's limit.
            put(value.dump());
        }
    }

    // Whether something had to be left out.
    bool full() const { return cut_; }
    const std::string &text() const { return out_; }

private:
    void put(std::string_view s)
    {
        // The room saturates at 0 once the output has reached the limit.
        const size_t room = limit_ - std::min(limit_, out_.size());
        if (s.size() > room)
            cut_ = true;
        out_.append(s.substr(0, std::min(s.size(), room)));
    }
    void newline(int level)
    {
        if (indent_ < 0)
            return;
        put("\n");
        // The spaces are capped at the limit: indent 4 at level 2000 would be 8000 spaces, and is
        // cut to 4096.
        const size_t spaces = std::min(static_cast<size_t>(indent_) * static_cast<size_t>(level), limit_);
        put(std::string(spaces, ' '));
    }
    // Only the part of a long text that can still be shown is escaped.
    void putString(const std::string &s)
    {
        // Cutting by bytes can split a UTF-8 sequence. error_handler_t::replace writes U+FFFD for
        // invalid bytes instead of throwing.
        put(nlohmann::json(s.substr(0, limit_)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

    // Negative means compact: no newlines and no spaces.
    int indent_;
    size_t limit_;
    std::string out_;
    bool cut_ = false;
};

} // namespace

// Form pairs are tried only at the text's start or after '&' or '|', so a name inside a value (as
// in "x=myticket=1") is left alone.
std::string redactSecrets(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    const std::string_view t = text;
    for (size_t i = 0; i < t.size();) {
        size_t end = 0;
        if (t[i] == '"')
            end = maskJsonMember(t, i, out);
        else if (i == 0 || t[i - 1] == '&' || t[i - 1] == '|')
            end = maskFormPair(t, i, out);
        // A match always consumes at least the name, so 0 can only mean "no match".
        if (end) {
            i = end;
        } else {
            out += t[i];
            ++i;
        }
    }
    return out;
}

// Example: with maxDepth 64, the 65th unclosed '[' returns true at once, without reading further.
bool jsonDeeperThan(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The escaped character is skipped, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::string bodyForLog(std::string_view body)
{
    if (body.size() <= kLogTextLimit)
        return redactSecrets(std::string(body));
    size_t cut = kLogTextLimit;
    // body[cut] is the first byte dropped. Stepping back over continuation bytes (10xxxxxx) drops
    // a split character whole: if byte 4096 is the second byte of "é", cut becomes 4095.
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 sequence
    // Masking runs after the cut, so a secret value that the cut reaches is masked to the end of
    // the text.
    return redactSecrets(std::string(body.substr(0, cut))) + " ... [cut, " + std::to_string(body.size()) +
           " bytes in all]";
}

std::string jsonForLog(const nlohmann::json &value, int indent)
{
    LimitedJsonWriter writer(indent, kLogTextLimit);
    writer.write(value, 0);
    const bool cut = writer.full();
    // The writer escapes and quotes keys, so secret names reach redactSecrets as "ticket" or
    // "password" in quotes, the form that maskJsonMember looks for.
    std::string text = redactSecrets(writer.text());
    return cut ? text + " ... [cut]" : text;
}

} // namespace lmportal
