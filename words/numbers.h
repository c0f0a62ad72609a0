// SPDX-License-Identifier: MIT
// The numbers of a command line: registers, values, masks, ranges, ports,
// addresses and seconds. Each reader takes the whole word: anything left
// over after the number refuses it.
#pragma once

// A register number: leading white space, an optional sign, then decimal
// digits to the end, 0 to 31.
bool read_register_number(const char* text, int* reg);

// A range of registers: "N" or "N-M", one or two decimal digits each,
// 0 <= N <= M <= 31. A single register is the range N-N. Null, or why the
// text is refused: "a range goes from low to high".
const char* read_register_range(const char* text, int* first, int* last);

// A register value: leading white space, an optional "0x" or "0X", then
// hexadecimal digits to the end, with no sign, 0 to 0xFFFF.
bool read_register_value(const char* text, int* value);

// Whether `text` has a slash: a VALUE/MASK rather than a value.
bool is_masked_value(const char* text);

// VALUE/MASK: two register values, the mask not 0, and no value bit
// outside the mask. Null, or why the text is refused: "a mask of 0 writes
// no bit". The text is as it was on return.
const char* read_masked_value(char* text, int* value, int* mask);

// A port number: leading white space, an optional sign, then decimal digits
// to the end. A number beyond the signed 32-bit range stops at the nearest
// end of it. false for null, the end of the command line.
bool read_port_number(const char* text, int* port);

// A number of seconds: leading white space, then decimal digits to the end,
// up to 2147483647. false for null.
bool read_seconds(const char* text, int* seconds);

// A PHY's address on its MDIO bus: decimal digits to the end, 0 to 31.
bool read_phy_address(const char* text, int* address);

// A page of a paged PHY's registers: decimal, or hexadecimal with "0x", 0
// to 0xFFFF.
bool read_page_number(const char* text, int* page);

// An MMD register, or a range of them: "N" or "N-M", each decimal or with
// "0x" hexadecimal, 0 <= N <= M <= 65535, at most 256 registers. A single
// register is the range N-N. Null, or why the text is refused.
const char* read_mmd_registers(const char* text, int* first, int* last);

