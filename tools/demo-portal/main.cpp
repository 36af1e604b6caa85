// demo-portal: a small portal on this machine for trying the program without the real one.
//
//   demo-portal [--port N] [--https-port N] [--emulator PATH] [--long-name]
//
// Serves the demo catalogue on http://127.0.0.1:N (default 18470) and the version check on
// https://127.0.0.1:N (default 18471) with a self-signed certificate, which also signs the component
// installer; prints the environment the program needs to use it (the portal addresses, the CA file
// for HTTPS and for the installer's signature) and runs until interrupted.
// The demo emulator packaged into every emulator download is taken from --emulator, else from
// "demo-emulator" beside this program. With --long-name the first game's name is one word of
// 5,000 characters (Latin letters after a few Chinese ones) that starts with markup, as a hostile
// portal could send it (it is the first card of the front page's hot row).
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "democontent.h"
#include "demoportal.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

std::string ownFolder(const char *argv0)
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(argv0);
    const auto slash = self.rfind('/');
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

} // namespace

int main(int argc, char **argv)
{
    int port = 18470, httpsPort = 18471;
    std::string emulator;
    bool longName = false;
    for (int i = 1; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (!std::strcmp(argv[i], "--long-name"))
            longName = true;
        else if (valued && !std::strcmp(argv[i], "--port"))
            port = std::atoi(argv[++i]);
        else if (valued && !std::strcmp(argv[i], "--https-port"))
            httpsPort = std::atoi(argv[++i]);
        else if (valued && !std::strcmp(argv[i], "--emulator"))
            emulator = argv[++i];
    }
    if (emulator.empty())
        emulator = ownFolder(argv[0]) + "/demo-emulator";
    // Pictures are painted offscreen; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    // Both ports are taken now, but answered only once every route is in place: a client that
    // comes early waits instead of getting 404.
    using Serving = lmtest::PortalFixture::Serving;
    lmtest::PortalFixture http(lmtest::PortalFixture::Scheme::Http, "127.0.0.1", port, Serving::Later);
    lmtest::PortalFixture https(lmtest::PortalFixture::Scheme::Https, "127.0.0.1", httpsPort, Serving::Later);
    if (!http.running() || !https.running()) {
        std::fprintf(stderr, "demo-portal: cannot listen on 127.0.0.1:%d and :%d\n", port, httpsPort);
        return 1;
    }
    http.setRecording(false);
    https.setRecording(false);
    demo::DemoContent content = demo::makeDemoContent(emulator);
    if (longName)
        content.games.front().name =
            (QStringLiteral("<i>水晶传说</i>") + QStringLiteral("CrystalTaleOfTheLongRoadHome").repeated(200))
                .left(5000)
                .toStdString();
    const bool installerSigned = demo::signInstaller(content, https.caFile(), https.keyFile());
    demo::DemoPortal portal(http, &https, std::move(content), http.baseUrl());
    http.serve();
    https.serve();

    std::printf("demo portal: %zu games, %zu emulators\n", portal.content().games.size(),
                portal.content().emulators.size());
    std::printf("export LM_PORTAL_CLIENT_API=%s\n", http.baseUrl().c_str());
    std::printf("export LM_PORTAL_GENERAL_API=%s\n", http.baseUrl().c_str());
    std::printf("export LM_PORTAL_IMAGE_HOST=%s\n", http.baseUrl().c_str());
    std::printf("export LM_PORTAL_UPDATE_API=%s\n", https.baseUrl().c_str());
    std::printf("export LM_PORTAL_HELP_SITE=%s\n", http.baseUrl().c_str());
    if (installerSigned)
        std::printf("export LM_TRUSTED_CA_FILE=%s\n", https.caFile().c_str());
    else
        std::fprintf(stderr, "demo-portal: osslsigncode is missing; the component installer is unsigned\n");
    std::printf("export LM_PORTAL_CA_FILE=%s\n", https.caFile().c_str());
    std::fflush(stdout);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested)
        pause();
    return 0;
}
