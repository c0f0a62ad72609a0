// SPDX-License-Identifier: MIT
#include "commands/common/poll_clock.h"

#include <stdio.h>
#include <time.h>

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
    tm utc{};
    // Past the year 9999 the line would not hold it: the clock was set wrong.
    if (gmtime_r(&now.tv_sec, &utc) == nullptr || utc.tm_year > 9999 - 1900 || utc.tm_year < -1900)
        utc = {};
    // Each field in the range of its digits, as the compiler can see.
    auto digits = [](int value, unsigned range) { return static_cast<unsigned>(value) % range; };
    snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", digits(utc.tm_year + 1900, 10000),
             digits(utc.tm_mon + 1, 100), digits(utc.tm_mday, 100), digits(utc.tm_hour, 100),
             digits(utc.tm_min, 100), digits(utc.tm_sec, 100));
}
