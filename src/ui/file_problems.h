#pragma once
#include "files/file_problem.h"

// The screen's words for a problem of the file code, and the place of the
// box's frame corner. text is nullptr for the problems the screen leaves
// unsaid: the user's own No to "Write over", and a scratch directory name in
// the way of the disk test.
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
