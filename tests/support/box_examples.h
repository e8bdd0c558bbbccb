#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/box/box_definition.h"

#ifndef PIC8PROG_SOURCE_DIR
#define PIC8PROG_SOURCE_DIR "."
#endif

// An example definition of the repository's boxes/ folder, read as a user's
// file would be; the test fails when it is refused.
inline BoxDefinition box_example(const std::string& name) {
  std::string path = std::string(PIC8PROG_SOURCE_DIR) + "/boxes/" + name + ".box";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  BoxDefinition box;
  std::string error;
  EXPECT_EQ(box_definition_parse(text.str(), path, &box, &error), 0) << error;
  return box;
}
