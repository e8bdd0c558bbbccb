#pragma once
#include "files/file_problem.h"

// The screen's box for a problem of the file code: its words
// (file_problem_text) and the place of its frame corner. text is nullptr for
// the problems the screen leaves unsaid.
struct FileProblemBox {
  const char* text;
  int row;
  int col;
};
FileProblemBox file_problem_box(const FileProblem& problem);

// Shows the problem in its box. A device fault that can lie behind it (a
// failed read, anything the save met on the disk) is shown instead through
// disk_error_box when one is pending; one behind a failed open, which has a
// message of its own, is forgotten.
void show_file_problem(const FileProblem& problem);
