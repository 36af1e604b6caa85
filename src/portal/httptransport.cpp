#include "portal/httptransport.h"

#include <algorithm>
#include <cctype>
#include <regex>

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
    if (timeouts == Timeouts::Portal)
        client->set_connection_timeout(5, 0);
    client->set_keep_alive(false);
    client->set_follow_location(true);
    client->set_decompress(false);
    httplib::Headers headers{{"Accept-Encoding", "identity"}};
    headers.insert(extraHeaders.begin(), extraHeaders.end());
    client->set_default_headers(std::move(headers));
    const std::string caFile = portalUrls().caFile;
    if (!caFile.empty())
        client->set_ca_cert_path(caFile);
    client->enable_server_certificate_verification(true);
    return client;
}

namespace {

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

const TransportError &lookup(httplib::Error error)
{
    for (const auto &e : kTransportErrors)
        if (e.error == error)
            return e;
    return kTransportErrors[0];
}

bool unreserved(unsigned char c)
{
    return std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

int transportCode(httplib::Error error) { return lookup(error).code; }

std::string transportText(httplib::Error error) { return lookup(error).text; }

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
                body += hex[c >> 4];
                body += hex[c & 15];
            }
        }
    }
    return body;
}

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
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto &[e, type] : kTypes)
        if (ext == e)
            return type;
    return {};
}

std::string redactSecrets(const std::string &text)
{
    static const std::regex json(R"re(("(?:ticket|password)"\s*:\s*)"(?:[^"\\]|\\.)*")re");
    static const std::regex form(R"re((^|[&|])(ticket|password)=[^&\n]*)re");
    std::string out = std::regex_replace(text, json, "$1\"***\"");
    return std::regex_replace(out, form, "$1$2=***");
}

} // namespace lmportal
