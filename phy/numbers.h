// SPDX-License-Identifier: MIT
// Readers for the whole numbers of a command line. Each takes the whole
// argument: anything left over after the number refuses it.
#pragma once

// Leading white space, an optional sign, then decimal digits to the end.
// A number beyond the signed 32-bit range stops at the nearest end of it.
bool read_whole_decimal(const char* text, int* value);

// Leading white space, an optional "0x" or "0X", then hexadecimal digits to
// the end, with no sign: a value for a 16-bit register, 0 to 0xFFFF.
bool read_register_value(const char* text, int* value);
