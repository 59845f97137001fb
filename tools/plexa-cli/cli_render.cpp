// plexa-cli render's document (see cli_render.h).
#include "cli_render.h"

#include <gio/gio.h>

#include "document/user_data.h"
#include "gdl/context.h"

// The file's URI for icons named relative to the document; no progress.
struct plexa_cli_render_document::link final : PlexaWorkerLink {
  std::string url;
  bool reportProgress(int, int) override { return true; }
  std::string fileURL() override { return url; }
};

plexa_cli_render_document::plexa_cli_render_document(plexa_context *ctx, const char *path)
    : ctx_(ctx), link_(std::make_unique<link>()) {
  GFile *file = g_file_new_for_commandline_arg(path);
  if (char *uri = g_file_get_uri(file)) {
    link_->url = uri;
    g_free(uri);
  }
  g_object_unref(file);
  data_ = std::make_unique<PlexaUserData>(PlexaTextSettings(), PlexaImageCache::defaultIconPath(""));
  // The record gets a plain pointer to the link. link_ is declared before data_, so it is
  // destroyed after it and the pointer stays valid for the record's whole life.
  data_->parent = link_.get();
  ctx_->user_data = data_.get();
}

plexa_cli_render_document::~plexa_cli_render_document() {
  // Runs before data_ is freed, so that the context is not left pointing at a dead record. A
  // different record attached in the meantime is left in place.
  if (ctx_->user_data == data_.get())
    ctx_->user_data = nullptr;
}

void plexa_cli_render_document::loaded() { data_->fillFromContext(ctx_); }

const float (*plexa_cli_render_document::colors() const)[4] { return data_->color; }
