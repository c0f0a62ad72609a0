// SPDX-License-Identifier: MIT
#include "commands/common/poll_clock.h"

#include <time.h>

namespace {

void put_digits(char* text, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        text[i] = static_cast<char>('0' + value % 10);
}

} // namespace

long long monotonic_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + static_cast<int>(now.tv_nsec) / 1000000;
}

bool pause_ms(int milliseconds)
{
    const timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    return nanosleep(&pause, nullptr) == 0;
}

void utc_now(char (&text)[21])
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // One division of the 64-bit time; the rest fits 32 bits, which a 32-bit
    // processor divides without a library call.
    long long whole_days = now.tv_sec / 86400;
    int seconds = static_cast<int>(now.tv_sec - whole_days * 86400);
    if (seconds < 0) { // before 1970: a clock never set
        seconds += 86400;
        --whole_days;
    }
    // The civil date of a day count from 1970-01-01, in eras of 400 years
    // that start on the 1st of March, so that the leap day ends a year.
    // Days from 0000-03-01 fit an int until the year 5,000,000.
    int days = static_cast<int>(whole_days + 719468);
    int era = (days >= 0 ? days : days - 146096) / 146097;
    int day_of_era = days - era * 146097;
    int year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int month_index = (5 * day_of_year + 2) / 153; // 0 is March
    int day = day_of_year - (153 * month_index + 2) / 5 + 1;
    int month = month_index < 10 ? month_index + 3 : month_index - 9;
    int year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

    put_digits(text, year, 4);
    text[4] = '-';
    put_digits(text + 5, month, 2);
    text[7] = '-';
    put_digits(text + 8, day, 2);
    text[10] = 'T';
    put_digits(text + 11, seconds / 3600, 2);
    text[13] = ':';
    put_digits(text + 14, seconds / 60 % 60, 2);
    text[16] = ':';
    put_digits(text + 17, seconds % 60, 2);
    text[19] = 'Z';
    text[20] = '\0';
}
