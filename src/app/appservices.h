#pragma once
// The program-wide services made around the main window, started by main after the frame's
// environment (LmUtil::initEnv) and stopped after the event loop, before the frame's pool waits
// (LmUtil::unInitEnv). They are never deleted: the process end reclaims them. GUI thread only.

#include <nlohmann/json.hpp>
#include <string>

class QScreen;

namespace AppServices {

// Makes the download manager (extraction leftovers swept, stored tasks restored) and the
// gamepad-presence poller object (not started: the main window starts it), then logs the
// "system info." line.
void start();

// Stops the poller, ends a game that still runs (so its launch worker can finish inside the pool
// waits that follow), stops the download workers (transfers end as a shutdown and keep their
// caches) and waits up to 15000 ms for them.
void stop();

// The facts of the "system info." line: bit, dpi, kernelVersion, macid, maxThreadCount,
// prettyProductName, size, version; without a screen, dpi and size are left out.
nlohmann::json systemInfo(const QScreen *screen);

// "{w * dpr}*{h * dpr}", whole numbers without a fraction ("2560*1440", "2560.5*1440").
std::string screenSizeText(int width, int height, double devicePixelRatio);

} // namespace AppServices
