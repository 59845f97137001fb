/*
 * Answers the version as a string literal, which callers must not free.
 */
#include "init/version.h"

const char *plexa_version(void) { return "0.1.0"; }
