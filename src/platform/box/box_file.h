#pragma once
#include <string>

#include "platform/box/box_definition.h"

// The box that --box or PIC8PROG_BOX names: `classic` (the built-in box), the
// name of an installed example (share/pic8prog/boxes/NAME.box beside the
// program, or where it was installed), or a definition file (a value with a
// '/' in it, or one ending in .box). 0, or -1 with *error saying why: the
// file's FILE:LINE and reason, or what kept it from being read.
int box_definition_load(const std::string& name, BoxDefinition* out, std::string* error);

// Where the installed examples are looked for, in order.
std::string box_examples_dirs();
