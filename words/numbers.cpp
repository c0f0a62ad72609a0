// SPDX-License-Identifier: MIT
#include "words/numbers.h"

#include <limits.h>
#include <string.h>

namespace {

// As isspace in the C locale, which atoi and strtol skip.
const char* skip_space(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return text;
}

int hex_digit(char symbol)
{
    if (symbol >= '0' && symbol <= '9')
        return symbol - '0';
    if (symbol >= 'a' && symbol <= 'f')
        return symbol - 'a' + 10;
    if (symbol >= 'A' && symbol <= 'F')
        return symbol - 'A' + 10;
    return -1;
}

bool read_whole_decimal(const char* text, int* value)
{
    text = skip_space(text);
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    // Accumulated as a magnitude capped just past the range, so that no
    // length of digits can overflow.
    long long magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (*text - '0');
    }
    if (*text != '\0')
        return false;
    if (negative)
        *value = magnitude > -static_cast<long long>(INT_MIN) ? INT_MIN : static_cast<int>(-magnitude);
    else
        *value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    return true;
}

bool is_digit(char symbol)
{
    return symbol >= '0' && symbol <= '9';
}

// One or two decimal digits: the end of the number, or null.
const char* read_two_digits(const char* text, int* value)
{
    if (!is_digit(text[0]))
        return nullptr;
    int digits = is_digit(text[1]) ? 2 : 1;
    if (is_digit(text[digits]))
        return nullptr;
    *value = digits == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
    return text + digits;
}

} // namespace

const char* read_register_range(const char* text, int* first, int* last)
{
    static constexpr char form[] = "a register, or a range N-M";
    int low = 0;
    text = read_two_digits(text, &low);
    if (text == nullptr)
        return form;
    int high = low;
    if (*text == '-')
        text = read_two_digits(text + 1, &high);
    if (text == nullptr || *text != '\0')
        return form;
    if (low > 31 || high > 31)
        return "registers go from 0 to 31";
    if (low > high)
        return "a range goes from low to high";
    *first = low;
    *last = high;
    return nullptr;
}

bool read_register_number(const char* text, int* reg)
{
    int number = 0;
    if (!read_whole_decimal(text, &number) || number < 0 || number > 31)
        return false;
    *reg = number;
    return true;
}

namespace {

// A 16-bit number, hexadecimal with an optional "0x" when `hex`, else
// decimal unless it begins with "0x": the end of its digits, or null.
const char* read_16_bits(const char* text, bool hex, int* value)
{
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        hex = true;
    }
    int base = hex ? 16 : 10;
    int digit = hex_digit(*text);
    if (digit < 0 || digit >= base)
        return nullptr;
    int result = 0;
    for (; (digit = hex_digit(*text)) >= 0 && digit < base; ++text) {
        result = result * base + digit;
        if (result > 0xFFFF)
            return nullptr;
    }
    *value = result;
    return text;
}

const char* read_hex_value(const char* text, int* value)
{
    return read_16_bits(skip_space(text), true, value);
}

} // namespace

bool read_register_value(const char* text, int* value)
{
    text = read_hex_value(text, value);
    return text != nullptr && *text == '\0';
}

bool read_page_number(const char* text, int* page)
{
    text = read_16_bits(text, false, page);
    return text != nullptr && *text == '\0';
}

const char* read_mmd_registers(const char* text, int* first, int* last)
{
    int low = 0;
    text = read_16_bits(text, false, &low);
    int high = low;
    if (text != nullptr && *text == '-')
        text = read_16_bits(text + 1, false, &high);
    if (text == nullptr || *text != '\0')
        return "a register from 0 to 65535, or N-M";
    if (low > high)
        return "a range goes from low to high";
    if (high - low >= 256)
        return "at most 256 registers";
    *first = low;
    *last = high;
    return nullptr;
}

bool is_masked_value(const char* text)
{
    return strchr(text, '/') != nullptr;
}

const char* read_masked_value(char* text, int* value, int* mask)
{
    char* slash = strchr(text, '/');
    if (slash == nullptr || strchr(slash + 1, '/') != nullptr)
        return "one slash only";
    if (slash == text || slash[1] == '\0')
        return "a value and a mask";
    const char* why = nullptr;
    *slash = '\0';
    if (!read_register_value(text, value))
        why = "a value from 0 to 0xffff";
    else if (!read_register_value(slash + 1, mask))
        why = "a mask from 1 to 0xffff";
    else if (*mask == 0)
        why = "a mask of 0 writes no bit";
    // Refused, not dropped: it asks for a bit that the write would not set,
    // as halves given the wrong way round do.
    else if ((*value & ~*mask) != 0)
        why = "a value bit outside the mask";
    *slash = '/';
    return why;
}

bool read_port_number(const char* text, int* port)
{
    return text != nullptr && read_whole_decimal(text, port);
}

namespace {

// Decimal digits to the end, from 0 to `most`.
bool read_whole_number(const char* text, int most, int* value)
{
    long long number = 0;
    if (!is_digit(*text))
        return false;
    for (; is_digit(*text); ++text) {
        number = number * 10 + (*text - '0');
        if (number > most)
            return false;
    }
    if (*text != '\0')
        return false;
    *value = static_cast<int>(number);
    return true;
}

} // namespace

bool read_seconds(const char* text, int* seconds)
{
    return text != nullptr && read_whole_number(skip_space(text), INT_MAX, seconds);
}

bool read_phy_address(const char* text, int* address)
{
    return read_whole_number(text, 31, address);
}
