// SPDX-License-Identifier: MIT
// The requests of a run that the driver refused, kept for a report that
// names them. The messages on standard error are written where each request
// fails; this record is for the machine-readable report.
#pragma once

struct request_failure {
    unsigned long request;
    int error;  // errno; 0 when the driver answered with a positive result
};

struct request_failures {
    static constexpr int capacity = 40;
    request_failure entries[capacity];
    int count;  // may pass capacity: the rest are counted, not kept
};

// Every later refused request is added to `failures`, until another record
// (or null, for none) is named. Returns the record named before.
request_failures* collect_request_failures(request_failures* failures);

// Called by the request functions for any result but 0.
void note_request_failure(unsigned long request, int result, int error);

// The request's name, as in the diagnostics ("SIOCGMIIREG").
const char* request_name(unsigned long request);
