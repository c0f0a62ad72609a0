// SPDX-License-Identifier: MIT
// Time for the commands that poll: a clock that the system time does not
// move, the pauses between polls, and the time of day in UTC for a line that
// tells when it happened.
#pragma once

// Milliseconds on the monotonic clock.
long long monotonic_ms();

// Pauses for `milliseconds`. false when a signal cut the pause short.
bool pause_ms(int milliseconds);

// Now, in UTC and ISO 8601: "2026-12-18T23:40:01Z". Local time would need
// the time zone tables, which cost a static binary more than all the rest.
// A clock set before the year 0 or past 9999 reads as 1900-01-00.
void utc_now(char (&text)[21]);
