// SPDX-License-Identifier: MIT
// A compact JSON document on standard output, written as it is built: the
// documents are small and fixed in shape, so no tree is kept. Commas are
// placed by the writer; the callers only open, name and close.
#pragma once

void json_open(char bracket);  // '{' or '['
void json_close(char bracket); // '}' or ']'
void json_key(const char* key);

// Every byte of `text` stands for itself: quotes, backslashes and control
// bytes are escaped, and a byte above 0x7F is written as the code point of
// its value (\u00XX), so that any bytes make valid JSON and can be had back.
void json_string(const char* text);
void json_number(long long number);
void json_bool(bool value);
void json_null();

// A member of the open object: the key, then its value.
void json_field_string(const char* key, const char* text); // null text: JSON null
void json_field_number(const char* key, long long number);
void json_field_bool(const char* key, bool value);

// Ends the document with its newline.
void json_end_document();
