/*
 * Prepares a subcommand's input: plexa_cli_open starts the library, reads the file and creates the
 * context, stopping at the first failure, and the destructor of plexa_cli_input later releases the
 * context and the file's bytes.
 */
#include "cli_input.h"

#include <cstdlib>

#include "cli.h"
#include "cli_services.h"
#include "gdl/context.h"
#include "init/init.h"

plexa_cli_input::~plexa_cli_input() {
  if (ctx)
    plexa_context_destroy(ctx);
  std::free(data);
}

int plexa_cli_open(int *argc, char ***argv, const char *path, plexa_cli_input *in) {
  if (!plexa_init(argc, argv)) {
    std::fprintf(stderr, "plexa-cli: failed to initialize libplexa\n");
    return 0;
  }
  if (!plexa_cli_read_file(path, &in->data, &in->size))
    return 0;
  in->ctx = plexa_context_create();
  if (!in->ctx) {
    std::fprintf(stderr, "plexa-cli: out of memory\n");
    return 0;
  }
  plexa_cli_clear_messages();
  return 1;
}

void plexa_cli_write(const plexa_vector_char_t *text, FILE *out) {
  // A null text writes nothing, and the count sets the length, so embedded NULs are written too.
  if (text)
    std::fwrite(text->m_table, 1, static_cast<size_t>(text->m_nentries), out);
}
