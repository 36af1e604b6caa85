#pragma once
// DemoPortal: the portal's API over the demo catalogue, on a PortalFixture server (HTTP) and,
// for the version check, a second one (HTTPS). Serves the catalogue requests, download addresses,
// emulator and component lists, contact data, version check, uploads and feedback, and the files
// themselves (GET and HEAD with Range and 206, also under "/mirror").
//
// Threads: constructed on one thread; the servers' threads answer afterwards. Uploaded files are
// kept in memory for the run.

#include <atomic>
#include <string>

#include "democontent.h"
#include "portalfixture.h"

namespace demo {

class DemoPortal {
public:
    // publicBase is the HTTP server's address as clients reach it ("http://127.0.0.1:18470").
    DemoPortal(lmtest::PortalFixture &http, lmtest::PortalFixture *https, DemoContent content,
               std::string publicBase);

    const DemoContent &content() const { return content_; }

    // Serves the pictures on a second server too, and names some of them there by their full
    // address, as a portal whose pictures live on a content-delivery host does: the third banner
    // and, on the front page, the icons of the games with an even id. Call before the servers
    // answer.
    void servePicturesOn(lmtest::PortalFixture &contentHost);

private:
    void registerApi(lmtest::PortalFixture &server);
    std::string clientApi(const httplib::Params &form);

    lmtest::PortalFixture &http_;
    DemoContent content_;
    std::string base_;
    std::string pictureHost_; // empty: every picture is named by its path on the image host
    std::atomic<int> nextUid_{1000};
    std::atomic<int> nextUpload_{1};
};

} // namespace demo
