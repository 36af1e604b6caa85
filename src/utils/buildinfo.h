#pragma once
// Constants fixed by the build (see src/utils/CMakeLists.txt). Readable from any thread.

extern const char *const appVersion;      // "1.1.3"
extern const char *const interiorVersion; // short revision of the build
extern const char *const buildTime;       // yyyy-MM-dd HH:mm:ss
// The 16-character key of the stored-value cipher (the enciphered identity values of the
// settings file and the device-identity log lines). Files written under one key read back only
// under the same key.
extern const char *const cipherKey;
