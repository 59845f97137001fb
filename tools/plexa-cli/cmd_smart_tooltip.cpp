// plexa-cli smart-tooltip: the smart tooltip providers' answer for a text at a
// byte position, as the viewer's tooltip would show it (text, then detail).
#include "cli.h"

#if PLEXA_CLI_SMART_TOOLTIPS

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "view/smart_tooltips.h"

static int run_smart_tooltip(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plexa-cli smart-tooltip TEXT POS\n");
    return 2;
  }
  char *end = nullptr;
  const long position = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0') {
    std::fprintf(stderr, "plexa-cli: position '%s' is not a number\n", argv[2]);
    return 2;
  }
  if (!smart_tooltips_init(argc, argv)) {
    std::fprintf(stderr, "plexa-cli: failed to initialize smart tooltips\n");
    return 1;
  }
  smart_tooltips_set_order(3, 0, 1, 2);
  const smart_tooltip *t = smart_tooltip_at(argv[1], position);
  if (!t->text) {
    std::printf("none\n");
  } else {
    std::printf("%s\n", t->text);
    if (t->detail) std::printf("%s\n", t->detail);
  }
  smart_tooltip_free(t);
  return 0;
}

PLEXA_CLI_COMMAND("smart-tooltip", "smart-tooltip TEXT POS", run_smart_tooltip)

#endif
