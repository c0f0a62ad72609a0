// SPDX-License-Identifier: MIT
// fprintf, vfprintf and snprintf for the builds with musl, the device's C library,
// which stand for its own: musl's printf carries a formatter of floating
// point that zorvex never uses, and with it some 8 KiB of the static binary,
// two pages of a device's flash. These know the conversions that zorvex's
// texts use, and no other: %s, %c, %d, %u, %x with a width and zero
// padding, and the l and ll lengths. A conversion they do not know is
// written as it stands. With glibc, whose printf is in its shared library,
// its own stand.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// After <stdio.h>: the C library names itself in its headers.
#if !defined(__GLIBC__)

namespace {

// Text gathered for a stream, or into the caller's buffer.
struct output {
    FILE* stream;  // null: into `text`
    char* text;
    size_t size;   // of `text`, its terminator included
    size_t length; // all that the format made, as snprintf counts it
    char chunk[256]; // a line, written at once
    size_t held;   // of chunk, not yet written
};

void flush(output* out)
{
    if (out->held > 0)
        fwrite(out->chunk, 1, out->held, out->stream);
    out->held = 0;
}

void put(output* out, char character)
{
    if (out->stream != nullptr) {
        if (out->held == sizeof out->chunk)
            flush(out);
        out->chunk[out->held++] = character;
    } else if (out->length + 1 < out->size) {
        out->text[out->length] = character;
    }
    ++out->length;
}

void put_number(output* out, uint64_t magnitude, bool negative, unsigned base, int width, char pad)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (negative && pad == '0')
        put(out, '-');
    for (int fill = width - count - (negative ? 1 : 0); fill > 0; --fill)
        put(out, pad);
    if (negative && pad != '0')
        put(out, '-');
    while (count > 0)
        put(out, digits[--count]);
}

void format(output* out, const char* text, va_list arguments)
{
    for (; *text != '\0'; ++text) {
        if (*text != '%') {
            put(out, *text);
            continue;
        }
        const char* start = text++;
        char pad = ' ';
        if (*text == '0') {
            pad = '0';
            ++text;
        }
        int width = 0;
        for (; *text >= '0' && *text <= '9'; ++text)
            width = width * 10 + (*text - '0');
        int longs = 0;
        for (; *text == 'l'; ++text)
            ++longs;
        switch (*text) {
        case 's': {
            const char* string = va_arg(arguments, const char*);
            for (size_t length = strlen(string); static_cast<int>(length) < width; ++length)
                put(out, ' ');
            for (; *string != '\0'; ++string)
                put(out, *string);
            break;
        }
        case 'c':
            put(out, static_cast<char>(va_arg(arguments, int)));
            break;
        case 'd': {
            long long number = longs >= 2 ? va_arg(arguments, long long)
                               : longs == 1 ? va_arg(arguments, long)
                                            : va_arg(arguments, int);
            uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
            put_number(out, magnitude, number < 0, 10, width, pad);
            break;
        }
        case 'u':
        case 'x': {
            unsigned long long number = longs >= 2 ? va_arg(arguments, unsigned long long)
                                        : longs == 1 ? va_arg(arguments, unsigned long)
                                                     : va_arg(arguments, unsigned int);
            put_number(out, number, false, *text == 'x' ? 16 : 10, width, pad);
            break;
        }
        case '%':
            put(out, '%');
            break;
        default:
            for (; start <= text && *start != '\0'; ++start)
                put(out, *start);
            if (*text == '\0')
                return;
        }
    }
}

} // namespace

extern "C" int vfprintf(FILE* __restrict stream, const char* __restrict text, va_list arguments)
{
    output out{};
    out.stream = stream;
    format(&out, text, arguments);
    flush(&out);
    return ferror(stream) != 0 ? -1 : static_cast<int>(out.length);
}

extern "C" int fprintf(FILE* __restrict stream, const char* __restrict text, ...)
{
    va_list arguments;
    va_start(arguments, text);
    int length = vfprintf(stream, text, arguments);
    va_end(arguments);
    return length;
}

extern "C" int snprintf(char* __restrict text, size_t size, const char* __restrict form, ...)
{
    output out{};
    out.text = text;
    out.size = size;
    va_list arguments;
    va_start(arguments, form);
    format(&out, form, arguments);
    va_end(arguments);
    if (size > 0)
        text[out.length < size ? out.length : size - 1] = '\0';
    return static_cast<int>(out.length);
}

#endif
