#pragma once
// Opening a web address in the system's browser. Addresses reach the program from portal data
// (contact records, banners, download sources), so only http and https addresses with a host are
// handed to the system: never a local file, a script or another program's scheme. GUI thread.

#include <QString>
#include <QUrl>

// The address as the system would get it, or an invalid QUrl when it is refused (empty text,
// unparsable, a scheme other than http or https, or no host). Tolerant parsing, as typed text.
QUrl webUrl(const QString &text);

// Opens the address through QDesktopServices when webUrl accepts it; a refused one is logged
// ("openUrl refused: ...") and false. True when the system took the address.
bool openWebUrl(const QString &text);
