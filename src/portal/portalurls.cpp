/*
 * Keeps the portal's base addresses in function-local statics, each built on first use from an
 * environment variable or its build-time default. One mutex guards every read and write of them,
 * and each getter returns a copy. The page addresses are built by appending a fixed path to such a
 * copy, so the lock is not held while the suffix is added.
 */
#include "portal/portalurls.h"

#include <cstdlib>
#include <mutex>

namespace {

std::string fromEnv(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    std::string text = value && *value ? value : fallback;
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

std::mutex urlMutex;

PortalUrls &current()
{
    // Built only once, so a change to the environment after the first call has no effect; later
    // changes go through setPortalUrls.
    static PortalUrls urls{fromEnv("LM_PORTAL_CLIENT_API", LM_PORTAL_CLIENT_API),
                           fromEnv("LM_PORTAL_GENERAL_API", LM_PORTAL_GENERAL_API),
                           fromEnv("LM_PORTAL_UPDATE_API", LM_PORTAL_UPDATE_API),
                           fromEnv("LM_PORTAL_IMAGE_HOST", LM_PORTAL_IMAGE_HOST),
                           fromEnv("LM_PORTAL_CA_FILE", "")};
    return urls;
}

std::string &webSite()
{
    static std::string url = fromEnv("LM_PORTAL_WEB_SITE", LM_PORTAL_WEB_SITE);
    return url;
}

std::string &helpSite()
{
    static std::string url = fromEnv("LM_PORTAL_HELP_SITE", LM_PORTAL_HELP_SITE);
    return url;
}

} // namespace

std::string webSiteUrl()
{
    std::lock_guard lock(urlMutex);
    return webSite();
}

void setWebSiteUrl(const std::string &url)
{
    std::lock_guard lock(urlMutex);
    webSite() = url;
}

std::string disclaimerUrl(bool english)
{
    // webSiteUrl releases the lock before returning, so the suffix is appended to an unlocked
    // copy.
    return webSiteUrl() + (english ? "/m/dutynew_en.html" : "/m/dutynew.html");
}

PortalUrls portalUrls()
{
    std::lock_guard lock(urlMutex);
    return current();
}

void setPortalUrls(const PortalUrls &urls)
{
    std::lock_guard lock(urlMutex);
    current() = urls;
}

std::string helpSiteUrl()
{
    std::lock_guard lock(urlMutex);
    return helpSite();
}

void setHelpSiteUrl(const std::string &url)
{
    std::lock_guard lock(urlMutex);
    helpSite() = url;
}

std::string helpFaqUrl()
{
    return helpSiteUrl() + "/category/7.html";
}

std::string gamepadHelpUrl()
{
    return helpSiteUrl() + "/content/7_1066_zh.html";
}

std::string gamepadQrUrl()
{
    return portalUrls().clientApi + "/images/qr/gamepad.png";
}
