/*
 * Binds the build-time macros to the program-wide constants.
 */
#include "utils/buildinfo.h"

const char *const appVersion = LM_APP_VERSION;
const char *const interiorVersion = LM_INTERIOR_VERSION;
const char *const buildTime = LM_BUILD_TIME;
const char *const cipherKey = LM_CIPHER_KEY;
