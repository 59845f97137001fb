// The 32 named GDL colours: red, green and blue by palette index.
#include "gdl/records.h"

// Three parallel tables hold one colour component each, in the order of plexa_named_color.
const unsigned char plexa_named_color_red[32] = {
    255, 0,   255, 0,   255, 255, 0,   85,  0,   128, 0,   128, 128, 0,   255, 170,
    128, 255, 128, 255, 255, 128, 238, 64,  127, 240, 160, 154, 255, 255, 218, 0};
// All three tables must change together: entry 14, PLEXA_GOLD, reads 255, 215, 0 across them.
const unsigned char plexa_named_color_green[32] = {
    255, 0,   0,   255, 255, 0,   255, 85,  0,   0,   128, 128, 0,   128, 215, 170,
    128, 128, 255, 255, 128, 255, 130, 224, 255, 230, 32,  205, 192, 165, 112, 0};
const unsigned char plexa_named_color_blue[32] = {
    255, 255, 0,   0,   0,   255, 255, 85,  128, 0,   0,   0,   128, 128, 0,   170,
    255, 128, 128, 128, 255, 255, 238, 208, 212, 140, 240, 50,  203, 0,   214, 0};
