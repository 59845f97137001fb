// plexa-cli render's document (see cli_render.h).
#include "cli_render.h"

#include "gdl/context.h"

void plexa_cli_render_document::loaded() {
  for (int i = 0; i < PLEXA_PALETTE_SIZE; i++) {
    plexa_color c = ctx_->palette[i];
    colors_[i][0] = (float)(plexa_color_red(c) / 255.0);
    colors_[i][1] = (float)(plexa_color_green(c) / 255.0);
    colors_[i][2] = (float)(plexa_color_blue(c) / 255.0);
    colors_[i][3] = 1.0f;
  }
}
