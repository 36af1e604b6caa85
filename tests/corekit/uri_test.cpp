#include "corekit/uri.h"

#include <gtest/gtest.h>
#include <stdexcept>

using corekit::Uri;
using Map = std::map<std::string, std::string>;

TEST(Uri, Components)
{
    const struct {
        const char *uri, *scheme, *username, *password, *host;
        unsigned port;
        const char *path;
        bool rooted;
        const char *query, *fragment;
        Map map;
    } cases[] = {
        {"https://h:8443/a/b?x=1&y=#top", "https", "", "", "h", 8443, "a/b", true, "x=1&y=", "top", {{"x", "1"}, {"y", ""}}},
        {"http://cdn.example/f.zip", "http", "", "", "cdn.example", 0, "f.zip", true, "", "", {}},
        {"http://h:0/", "http", "", "", "h", 0, "", true, "", "", {}},
        {"ftp://me:secret@files:21/pub", "ftp", "me", "secret", "files", 21, "pub", true, "", "", {}},
        // '@' after the authority belongs to the path.
        {"https://cdn:443/a@evil/f", "https", "", "", "cdn", 443, "a@evil/f", true, "", "", {}},
        {"https://cdn/a:b@evil", "https", "", "", "cdn", 0, "a:b@evil", true, "", "", {}},
        {"http://[::1]:8080/x", "http", "", "", "[::1]", 8080, "x", true, "", "", {}},
        {"http://[::1]", "http", "", "", "[::1]", 0, "", false, "", "", {}},
        {"http://[::1]x", "http", "", "", "[::1]", 0, "//[::1]x", false, "", "", {}},
        {"http://h", "http", "", "", "h", 0, "", false, "", "", {}},
        {"mailto:someone", "mailto", "", "", "", 0, "someone", false, "", "", {}},
        {"file:/etc/x", "file", "", "", "", 0, "etc/x", true, "", "", {}},
        {"X+y.z-1:", "X+y.z-1", "", "", "", 0, "", false, "", "", {}},
        {"s://h/%41%20b?q=%26&z#f?#", "s", "", "", "h", 0, "%41%20b", true, "q=%26&z", "f?#", {{"q", "%26"}, {"z", ""}}},
        {"s://h?a=1&", "s", "", "", "h", 0, "", false, "a=1&", "", {{"a", "1"}, {"", ""}}},
        {"s://h?#frag", "s", "", "", "h", 0, "", false, "", "frag", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        const Uri uri(c.uri);
        EXPECT_EQ(uri.scheme(), c.scheme);
        EXPECT_EQ(uri.username(), c.username);
        EXPECT_EQ(uri.password(), c.password);
        EXPECT_EQ(uri.host(), c.host);
        EXPECT_EQ(uri.port(), c.port);
        EXPECT_EQ(uri.path(), c.path);
        EXPECT_EQ(uri.isPathRooted(), c.rooted);
        EXPECT_EQ(uri.query(), c.query);
        EXPECT_EQ(uri.fragment(), c.fragment);
        EXPECT_EQ(uri.queryMap(), c.map);
    }
}

TEST(Uri, MalformedTextIsRefused)
{
    const struct {
        const char *uri, *message;
    } cases[] = {
        {"", "URIs cannot be of zero length."},
        {"no-colon", "End of URI found while parsing the scheme. Supplied URI was: \"no-colon\"."},
        {":x", "Scheme component cannot be zero-length. Supplied URI was: \":x\"."},
        {"ht tp://h", "Invalid character found in the scheme component. Supplied URI was: \"ht tp://h\"."},
        {"s://me@h/", "Username must be followed by a password. Supplied URI was: \"s://me@h/\"."},
        {"s://[::1/x", "End of content component encountered while parsing the host component. Supplied URI was: "
                       "\"s://[::1/x\"."},
        {"s://h:8a/", "Invalid character while parsing the port. Supplied URI was: \"s://h:8a/\"."},
        {"s://h:/x", "Invalid character while parsing the port. Supplied URI was: \"s://h:/x\"."},
        {"s://h:65536/", "Invalid character while parsing the port. Supplied URI was: \"s://h:65536/\"."},
        {"s://h:99999999999/", "Invalid character while parsing the port. Supplied URI was: \"s://h:99999999999/\"."},
        {"s://h?a=1&a=2", "Bad key in the query string!"},
        {"s://h?a&&&b", "Bad key in the query string!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        try {
            Uri uri(c.uri);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(Uri("s://h:65535/").port(), 65535u);
}
