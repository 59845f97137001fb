#pragma once
// What plexa-cli render keeps for the document it draws: the colour table
// filled from the palette after the load (256 RGBA slots, slot 255 empty).

struct plexa_context;

class plexa_cli_render_document {
public:
  explicit plexa_cli_render_document(plexa_context *ctx) : ctx_(ctx) {}
  plexa_cli_render_document(const plexa_cli_render_document &) = delete;
  plexa_cli_render_document &operator=(const plexa_cli_render_document &) = delete;

  // After a good load: the colour table from the context's palette.
  void loaded();
  const float (*colors() const)[4] { return colors_; }

private:
  plexa_context *ctx_;
  float colors_[256][4] = {};
};
