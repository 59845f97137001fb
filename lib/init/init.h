// Library start-up.
#pragma once

// Sets up the layout library once per process, before any other library
// call, in this order: the zero elements of the record containers, the
// container library (its --plexa_vakta: options are taken out of the
// argument vector, which is why argc and argv are passed by address; either
// may be NULL), the reader, the context registry with the default templates,
// and the slanted copy of the stroke font. 1 when every step succeeded; 0 as
// soon as one failed (no context may be created then).
//
// Later calls only take the library's options out of their arguments and
// answer the first call's result.
int plexa_init(int *argc, char ***argv);
