// Start-up of the smart tooltips (numbers and instruction words under the
// pointer).
#pragma once

#include <vector>

// One-time start-up; argc and argv are the program's arguments as the layout
// library left them. 1 on success, and on every later call once it has
// succeeded; 0 when a step failed.
int smart_tooltips_init(int argc, char **argv);

// The order in which the providers are tried: count, then that many provider
// kinds (0 decimal, 1 hexadecimal, 2 instruction).
void smart_tooltips_set_order(int count, ...);

// The order last set (empty before the first set).
std::vector<int> smart_tooltips_order();
