#pragma once

// An absolute URI split once, at construction, into its components. Nothing is percent-decoded:
// every component is a plain substring of the input. Immutable after construction, so any thread
// may read it.
//
// Construction throws std::invalid_argument for malformed text (the message says what was wrong and
// quotes the input); no object results. Callers that take addresses from outside catch it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace corekit {

class Uri {
public:
    explicit Uri(std::string_view uri);

    const std::string &scheme() const { return scheme_; }     // letters keep their case
    const std::string &content() const { return content_; }   // after "scheme:" up to '?', '#' or the end
    const std::string &username() const { return username_; } // empty when absent
    const std::string &password() const { return password_; } // empty when absent
    const std::string &host() const { return host_; }         // "[::1]" keeps its brackets
    const std::string &path() const { return path_; }         // without its leading '/'
    const std::string &query() const { return query_; }       // without the '?'
    const std::string &fragment() const { return fragment_; } // without the '#'
    const std::map<std::string, std::string> &queryMap() const { return queryMap_; }
    std::uint32_t port() const { return port_; }              // 0 when the URI gives none
    bool isPathRooted() const { return pathRooted_; }         // a '/' stood before the path

private:
    std::size_t parseScheme(std::string_view uri);
    void parseContent();
    std::size_t parseHost(std::size_t pos);
    std::size_t parsePort(std::size_t pos);
    void buildQueryMap();
    [[noreturn]] void fail(std::string_view what) const;

    std::string input_;
    std::string scheme_;
    std::string content_;
    std::string username_;
    std::string password_;
    std::string host_;
    std::string path_;
    std::string query_;
    std::string fragment_;
    std::map<std::string, std::string> queryMap_;
    std::uint32_t port_ = 0;
    bool pathRooted_ = false;
};

} // namespace corekit
