#pragma once
// The portal's base addresses (scheme "://" host[:port], no trailing slash) and the optional CA
// file for HTTPS. Build-time defaults (CMake cache variables LM_PORTAL_*), overridable at run time
// by the environment variables of the same names, read once at first use:
//   LM_PORTAL_CLIENT_API   client API: form POSTs to "/clientapi/"
//   LM_PORTAL_GENERAL_API  general API: GETs, uploads, feedback
//   LM_PORTAL_UPDATE_API   update API: the version check (HTTPS)
//   LM_PORTAL_IMAGE_HOST   image host: picture paths of the records are appended to it
//   LM_PORTAL_CA_FILE      extra trusted CA certificates (PEM) in place of the system's store;
//                          verification always stays on
//   LM_PORTAL_HELP_SITE    help site: the FAQ and the gamepad connection guide
// Any thread may read them; setPortalUrls exists for tests and the demo.

#include <string>

struct PortalUrls {
    std::string clientApi;
    std::string generalApi;
    std::string updateApi;
    std::string imageHost;
    std::string caFile; // empty: the system's trust store
};

// The portal's web site (LM_PORTAL_WEB_SITE, same rules as above), where the program opens pages
// in the browser, and the download disclaimer on it: "/m/dutynew.html", the English page
// "/m/dutynew_en.html".
std::string webSiteUrl();
void setWebSiteUrl(const std::string &url);
std::string disclaimerUrl(bool english);

PortalUrls portalUrls();
void setPortalUrls(const PortalUrls &urls);

// The help site's base address (LM_PORTAL_HELP_SITE), and the pages the windows open on it.
std::string helpSiteUrl();
void setHelpSiteUrl(const std::string &url);
std::string helpFaqUrl();     // help site + "/category/7.html"
std::string gamepadHelpUrl(); // help site + "/content/7_1066_zh.html"
// The gamepad shop's QR picture, one fixed picture on the client API's server.
std::string gamepadQrUrl();   // client API + "/images/qr/gamepad.png"
