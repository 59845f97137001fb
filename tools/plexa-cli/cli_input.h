#pragma once
// The input of a subcommand that reads one GDL file: the library started,
// the file's bytes and a fresh context with no messages collected yet.

#include <cstdio>

#include "vakta/vector.h"

struct plexa_context;

struct plexa_cli_input {
  char *data = nullptr;
  long size = 0;
  plexa_context *ctx = nullptr;

  plexa_cli_input() = default;
  plexa_cli_input(const plexa_cli_input &) = delete;
  plexa_cli_input &operator=(const plexa_cli_input &) = delete;
  ~plexa_cli_input(); // destroys the context and frees the bytes
};

// Starts the library (taking its options off the command line), reads PATH
// and makes the context. 1 when all is ready; otherwise prints why to
// standard error and answers 0.
int plexa_cli_open(int *argc, char ***argv, const char *path, plexa_cli_input *in);

// Writes the text of a character vector to OUT.
void plexa_cli_write(const plexa_vector_char_t *text, FILE *out);
