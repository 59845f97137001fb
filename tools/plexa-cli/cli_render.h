#pragma once
// The document plexa-cli render draws: the application's user data on the
// context (label caches, icon cache, colour table), so that the file is
// measured, laid out and drawn as the viewer does it. While it is attached,
// plexa-cli's services forward to the viewer's (see cli_services.cpp).

#include <memory>
#include <string>

struct plexa_context;
struct PlexaUserData;

class plexa_cli_render_document {
public:
  // Attaches a fresh user data record to ctx for the file at path.
  plexa_cli_render_document(plexa_context *ctx, const char *path);
  ~plexa_cli_render_document(); // detaches it
  plexa_cli_render_document(const plexa_cli_render_document &) = delete;
  plexa_cli_render_document &operator=(const plexa_cli_render_document &) = delete;

  // After a good load: the colour table and tab stops from the context.
  void loaded();
  const float (*colors() const)[4];

private:
  struct link;
  plexa_context *ctx_;
  std::unique_ptr<link> link_;
  std::unique_ptr<PlexaUserData> data_;
};
