// SPDX-License-Identifier: MIT
#include "phy/request_failures.h"

#include "phy/driver_requests.h"

namespace {

// Remembers failed driver requests in two places: the record that a caller names, and a copy of
// the latest failure. The record is borrowed, so it must outlive its time as the named one.
request_failures* collecting = nullptr;
request_failure last = {};

struct named_request {
    unsigned short request;
    const char* name;
};

constexpr named_request request_names[] = {
    {SIOCGIFINDEX, "SIOCGIFINDEX"},
    {SIOCGMIIPHY, "SIOCGMIIPHY"},
    {SIOCGMIIREG, "SIOCGMIIREG"},
    {SIOCSMIIREG, "SIOCSMIIREG"},
    {SIOCSVPORTENABLE, "SIOCSVPORTENABLE"},
    {SIOCSVPORTDISABLE, "SIOCSVPORTDISABLE"},
    {SIOCGVPORTQUERY, "SIOCGVPORTQUERY"},
    {SIOCGQUERYNUMPORTS, "SIOCGQUERYNUMPORTS"},
};

} // namespace

request_failures* collect_request_failures(request_failures* failures)
{
    request_failures* before = collecting;
    collecting = failures;
    return before;
}

void note_request_failure(const request_failure* failure)
{
    // Copied before the null test, so a caller that has suspended the record can still fetch the
    // failure.
    last = *failure;
    if (collecting == nullptr)
        return;
    // With 40 entries held, a 41st failure only raises the count to 41.
    if (collecting->count < request_failures::capacity)
        collecting->entries[collecting->count] = *failure;
    ++collecting->count;
}

request_failure last_request_failure()
{
    return last;
}

const char* request_name(unsigned long request)
{
    for (const named_request& named : request_names) {
        if (named.request == request)
            return named.name;
    }
    return "ioctl";
}
