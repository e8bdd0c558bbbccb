#pragma once
#include <string>

#include "files/file_problem.h"

// The command line's words for a problem of the file code: the screen's own
// message, and where a line on standard error can say more than a box, why
// ("Can't open file: no such file") or what helps ("--force writes over it").
std::string cli_file_message(const FileProblem& problem);

// "pic8prog: FILE: <message>" on standard error.
void print_file_problem(const std::string& file, const FileProblem& problem);

// What a file word above 0xFFF means, for info's warning and the refusal of
// program and verify: the chip's words have 12 bits.
constexpr const char* WordsAbove12Bits =
    "the file holds words above 0xFFF (a record with half a word, or a file assembled for a "
    "14-bit part)";
