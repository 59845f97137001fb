// The application's web views as the sticky notes use them: the shared
// settings and context, the shared navigation policy, the program's loads.
#pragma once

#include "view/sticky_window.h"

PlexaStickyWebServices PlexaStickyWeb();
