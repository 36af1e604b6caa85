#pragma once

// The processor and graphics-adapter names that the feedback report carries, in place of asking
// "wmic cpu get Name" and "wmic path win32_VideoController get Name". Reads /proc and /sys; the
// parsers are pure functions of the file text. No state; any thread may call them.

#include <string>
#include <vector>

namespace corekit::platform {

// The first "model name" line of /proc/cpuinfo text (trimmed); empty when there is none.
std::string parseCpuModelName(const std::string &cpuinfo);
// The processor name of this machine; empty when it cannot be read.
std::string processorName();

// One adapter name from a DRM device's uevent text ("DRIVER=..." and "PCI_ID=vvvv:dddd"), as
// "driver (vvvv:dddd)"; empty when the text names no driver.
std::string parseDrmAdapterName(const std::string &uevent);
// The names of the graphics adapters under <root>/sys/class/drm/card<N>/device, one per card, in
// card order; empty when none can be read.
std::vector<std::string> graphicsAdapterNames(const std::string &root = "");

} // namespace corekit::platform
