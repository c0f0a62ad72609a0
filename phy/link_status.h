// SPDX-License-Identifier: MIT
// The link status report that follows media-type and phy-reset: what the
// transceiver's registers say, read in a fixed order, and its text.
#pragma once

#include <net/if.h>

enum link_report {
    link_report_done = 0,
    link_report_read_failed = -1,  // a read failed; its message ends the report
    link_report_no_transceiver = 1 // every read answered, but no PHY is there
};

// What the report read, as far as its reads got.
struct link_state {
    bool mode_read; // registers 0, 1, 4 and 5 answered
    bool transceiver;
    bool auto_negotiation;
    bool partner_acknowledged; // auto-negotiation only
    const char* media;         // negotiated and acknowledged; null when none was common
    int speed;                 // forced: 1000, 100 or 10 Mbit/s
    bool full_duplex;          // forced
    bool link_read;            // the status register answered twice more
    bool link;
};

// Reads the control, status, advertisement and partner registers, in that
// order, and where the partner acknowledged a PHY with 1000BASE-T, its
// registers 15, 9 and 10; false when a read failed, after its message.
bool read_link_mode(int sock, ifreq* block, int phy, link_state* state);
// Reads the status register twice: its link bit latches low.
bool read_link(int sock, ifreq* block, int phy, link_state* state);

// What the forced speed adds to "10" in "Speed fixed at 10%s mbps": "0"
// for 100, "00" for 1000.
const char* forced_speed_digits(const link_state* state);

// The text of each part.
void print_link_mode(const link_state* state);
void print_link(const link_state* state);

// The whole report: the reads, and the text between them when `text`.
link_report show_link_status(int sock, ifreq* block, int phy, link_state* state, bool text);
