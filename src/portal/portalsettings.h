#pragma once
// What the portal client reads and writes of the program's settings and identity. Any thread:
// reads go through the settings object's snapshot, the ticket is cleared and saved as one unit
// under the settings object's lock.

#include <string>

namespace lmportal {

int settingsLang();          // the Lang setting (2: English)
std::string settingsUid();   // the anonymous user's id (UTF-8)
std::string settingsTicket(); // the anonymous user's ticket (UTF-8)
// The portal no longer accepts the ticket: Ticket := "" and the settings are saved.
void clearStoredTicket();

} // namespace lmportal

namespace lmportal {
// The device identity sent with feedback ("macid").
std::string deviceIdentity();
} // namespace lmportal
