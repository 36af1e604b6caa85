#pragma once

// Helpers of the file transfer (DownloadMgr::download, in transfer.cpp): how an address becomes a
// server part and a request path, and the one header every transfer and probe sends.
// Pure functions; any thread.

#include <string>
#include <utility>

// Splits an address into the server part "scheme://host:port" (port 443 for "https", else 80,
// unless the address names one) and the request path "/" + the address's path; the query and the
// fragment are not sent. False, with both outputs empty, for text that is not an absolute
// address with a host (never throws).
bool splitUrl(const std::string &url, std::string &base, std::string &path);

// ("Referer", "zazerodavo"): sent with every request of a transfer.
std::pair<std::string, std::string> refererHeader();
