#pragma once

// The graphics-adapter names that the feedback report carries, in place of asking
// "wmic path win32_VideoController get Name" (the processor name comes from HardwareInfo). Reads
// /sys; the parser is a pure function of the file text. No state; any thread may call them.

#include <string>
#include <vector>

namespace corekit::platform {

// One adapter name from a DRM device's uevent text ("DRIVER=..." and "PCI_ID=vvvv:dddd"), as
// "driver (vvvv:dddd)"; empty when the text names no driver.
std::string parseDrmAdapterName(const std::string &uevent);
// The names of the graphics adapters under <root>/sys/class/drm/card<N>/device, one per card, in
// card order; empty when none can be read.
std::vector<std::string> graphicsAdapterNames(const std::string &root = "");

} // namespace corekit::platform
