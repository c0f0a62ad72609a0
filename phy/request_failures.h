// SPDX-License-Identifier: MIT
// The requests of a run that failed, kept for a report that names them. The
// messages on standard error are written where each request fails; this
// record is for the machine-readable report.
#pragma once

// A request that the driver refused, or whose purpose a check of zorvex's
// own found not met (a write that the PHY did not take).
struct request_failure {
    unsigned long request;
    int error;   // errno; 0 when the driver answered with a positive result, or for `why`
    int phy_id;  // a MII request's, as sent; -1 for the others
    int reg;     // the register a MII request named; -1 for SIOCGMIIPHY and the others
    const char* why; // a check of zorvex's own; null for a refusal by the driver
};

struct request_failures {
    static constexpr int capacity = 40;
    request_failure entries[capacity];
    int count;  // may pass capacity: the rest are counted, not kept
};

// Every later failed request is added to `failures`, until another record
// (or null, for none) is named. Returns the record named before.
request_failures* collect_request_failures(request_failures* failures);

// Adds `failure` to the record, if one is named: called by the request
// functions for any result but 0, and by a command that tells a failure
// later or finds one of its own.
void note_request_failure(const request_failure* failure);

// The last request that failed, whether or not a record took it: for a
// command that tells it later, with its port's report.
request_failure last_request_failure();

// The request's name, as in the diagnostics ("SIOCGMIIREG").
const char* request_name(unsigned long request);
