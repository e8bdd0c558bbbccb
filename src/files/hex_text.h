#pragma once

// 0-9 for "0"-"9", 10-15 for "A"-"F" and "a"-"f", -1 for anything else.
int hex_digit_value(char c);
