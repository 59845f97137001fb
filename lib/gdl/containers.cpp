// Zero elements of the record containers that are set at library start.
#include "gdl/containers.h"

plexa_deco_cmd plexa_vdecocmd_zero;

int plexa_init_zero_elements(void) {
  plexa_vdecocmd_zero = plexa_deco_cmd{};
  return 1;
}
