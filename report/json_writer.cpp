// SPDX-License-Identifier: MIT
#include "report/json_writer.h"

#include <stdio.h>

namespace {

// Writes JSON piece by piece to standard output and places the commas from two flags that the
// functions share. A value or an opening bracket first passes through start_value, which writes a
// comma only when need_comma is set and no key has just been written. Callers must pair the
// brackets and follow each key with one value.
bool after_key = false;
bool need_comma = false;

void put_char(char character)
{
    fputc(character, stdout);
}

void start_value()
{
    if (after_key)
        after_key = false;
    else if (need_comma)
        put_char(',');
}

} // namespace

void json_open(char bracket)
{
    start_value();
    put_char(bracket);
    need_comma = false;
}

void json_close(char bracket)
{
    put_char(bracket);
    need_comma = true;
}

void json_key(const char* key)
{
    // The key is itself written as a string, which places the comma before it. after_key is set
    // only afterwards, so that the key's value gets none.
    json_string(key);
    put_char(':');
    after_key = true;
}

void json_string(const char* text)
{
    start_value();
    // Written in chunks: one escape takes at most six bytes.
    char chunk[64];
    size_t used = 0;
    chunk[used++] = '"';
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text);; ++byte) {
        // An escape is added with at most 56 bytes in the chunk, so it ends at 62. The closing
        // quote then takes index 62 and the terminator 63, the last.
        if (used > sizeof chunk - 8 || *byte == '\0') {
            if (*byte == '\0')
                chunk[used++] = '"';
            chunk[used] = '\0';
            fputs(chunk, stdout);
            used = 0;
            if (*byte == '\0')
                break;
        }
        if (*byte == '"' || *byte == '\\') {
            chunk[used++] = '\\';
            chunk[used++] = static_cast<char>(*byte);
        } else if (*byte < 0x20 || *byte > 0x7F) {
            constexpr char hex[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', hex[*byte >> 4], hex[*byte & 0xF]};
            for (char part : escape)
                chunk[used++] = part;
        } else {
            chunk[used++] = static_cast<char>(*byte);
        }
    }
    need_comma = true;
}

void json_number(long long number)
{
    start_value();
    fprintf(stdout, "%lld", number);
    need_comma = true;
}

void json_bool(bool value)
{
    start_value();
    fputs(value ? "true" : "false", stdout);
    need_comma = true;
}

void json_null()
{
    start_value();
    fputs("null", stdout);
    need_comma = true;
}

void json_field_string(const char* key, const char* text)
{
    json_key(key);
    if (text == nullptr)
        json_null();
    else
        json_string(text);
}

void json_field_number(const char* key, long long number)
{
    json_key(key);
    json_number(number);
}

void json_field_bool(const char* key, bool value)
{
    json_key(key);
    json_bool(value);
}

void json_end_document()
{
    put_char('\n');
    // A second document would otherwise begin with a comma.
    need_comma = false;
    after_key = false;
}
