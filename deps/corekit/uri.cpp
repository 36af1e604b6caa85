/*
 * Parses an absolute URI in one constructor pass: the scheme up to the first colon, the content up
 * to '?' or '#', then the query and the fragment. When the content starts with "//" it is split
 * further into user information, host, port and path. Each helper fills its component fields and
 * returns the position after what it read, and any malformed part ends construction through fail,
 * which throws with the input quoted.
 */
#include "corekit/uri.h"

#include "corekit/stringutil.h"

#include <stdexcept>

namespace corekit {

namespace {
bool isSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}
} // namespace

// input_ is set in the initialiser list, before any parsing, because fail quotes it in every
// message.
Uri::Uri(std::string_view uri) : input_(uri)
{
    if (uri.empty())
        throw std::invalid_argument("URIs cannot be of zero length.");
    const std::size_t start = parseScheme(uri);
    // find_first_of gives npos when neither '?' nor '#' follows, and min turns that into the end
    // of the text.
    const std::size_t contentEnd = std::min(uri.find_first_of("?#", start), uri.size());
    content_ = uri.substr(start, contentEnd - start);
    parseContent();
    std::size_t pos = contentEnd;
    if (pos < uri.size() && uri[pos] == '?') {
        // A '#' ends the query; without one the query runs to the end.
        const std::size_t end = std::min(uri.find('#', pos + 1), uri.size());
        query_ = uri.substr(pos + 1, end - pos - 1);
        pos = end;
    }
    if (pos < uri.size() && uri[pos] == '#')
        fragment_ = uri.substr(pos + 1);
    // An empty query, whether absent or a bare "?", leaves the map empty.
    if (!query_.empty())
        buildQueryMap();
}

void Uri::fail(std::string_view what) const
{
    throw std::invalid_argument(std::string(what) + " Supplied URI was: \"" + input_ + "\".");
}

std::size_t Uri::parseScheme(std::string_view uri)
{
    // Every character before the first colon must be a letter, digit, '+', '-' or '.'; "http:x"
    // gives scheme "http", and the content starts at index 5.
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == ':') {
            if (i == 0)
                fail("Scheme component cannot be zero-length.");
            scheme_ = uri.substr(0, i);
            return i + 1;
        }
        if (!isSchemeChar(uri[i]))
            fail("Invalid character found in the scheme component.");
    }
    fail("End of URI found while parsing the scheme.");
}

void Uri::parseContent()
{
    if (content_.empty())
        return;
    // Without "//" there is no authority: "mailto:a@b" gives the unrooted path "a@b", and
    // "file:/x" gives path "x" with pathRooted_ set.
    if (!content_.starts_with("//")) {
        pathRooted_ = content_.front() == '/';
        path_ = content_.substr(pathRooted_ ? 1 : 0);
        return;
    }
    // User information counts only inside the authority, which ends at the first '/'.
    std::size_t pos = 2;
    const std::size_t authorityEnd = std::min(content_.find('/', pos), content_.size());
    const std::size_t at = content_.find('@', pos);
    if (at < authorityEnd) {
        // The colon is searched from the start of the authority, so a username without a password
        // (no colon, or a colon after the '@') is refused; "//u:p@h" gives username "u" and
        // password "p".
        const std::size_t colon = content_.find(':', pos);
        if (colon > at)
            fail("Username must be followed by a password.");
        username_ = content_.substr(pos, colon - pos);
        password_ = content_.substr(colon + 1, at - colon - 1);
        pos = at + 1;
    }
    pos = parseHost(pos);
    if (pos < content_.size() && content_[pos] == ':')
        pos = parsePort(pos + 1);
    if (pos < content_.size() && content_[pos] == '/') {
        path_ = content_.substr(pos + 1);
        pathRooted_ = true;
    } else if (pos < content_.size()) { // only after a bracketed host
        path_ = content_;
    }
}

std::size_t Uri::parseHost(std::size_t pos)
{
    if (pos < content_.size() && content_[pos] == '[') {
        // A bracketed host runs to the first ']' and keeps both brackets, so the colons of an IPv6
        // address are never taken for a port separator.
        const std::size_t close = content_.find(']', pos);
        if (close == std::string::npos)
            fail("End of content component encountered while parsing the host component.");
        host_ = content_.substr(pos, close + 1 - pos);
        return close + 1;
    }
    // An unbracketed host stops at the first '/' or ':', so "//h:80/x" gives host "h".
    const std::size_t end = std::min(content_.find_first_of("/:", pos), content_.size());
    host_ = content_.substr(pos, end - pos);
    return end;
}

std::size_t Uri::parsePort(std::size_t pos)
{
    const std::size_t end = std::min(content_.find('/', pos), content_.size());
    // No digits, another character or a number above 65535 is no port.
    if (end == pos)
        fail("Invalid character while parsing the port.");
    std::uint32_t port = 0;
    for (std::size_t i = pos; i < end; ++i) {
        if (content_[i] < '0' || content_[i] > '9')
            fail("Invalid character while parsing the port.");
        // The check follows each digit, so the running value stays at most 655359 and cannot
        // overflow; "65536" fails on its last digit.
        port = port * 10 + static_cast<std::uint32_t>(content_[i] - '0');
        if (port > 65535)
            fail("Invalid character while parsing the port.");
    }
    port_ = port;
    return end;
}

void Uri::buildQueryMap()
{
    for (const auto &piece : split(query_, "&")) {
        const std::size_t eq = piece.find('=');
        // A piece without '=' becomes a key with an empty value, so "a&b=1" gives a="" and b="1".
        std::string key = piece.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
        // emplace reports false for a key already present, so a repeated key such as "a=1&a=2"
        // makes construction fail.
        if (!queryMap_.emplace(std::move(key), std::move(value)).second)
            throw std::invalid_argument("Bad key in the query string!");
    }
}

} // namespace corekit
