// SPDX-License-Identifier: MIT
// The frame of the commands that only read, and of advertise, which writes
// every port first: the ports of the command line by the rules of
// media-type, where a driver without switch support has one PHY, and each
// port's reads and report in turn.
#pragma once

#include "phy/port_selection.h"

#include <net/if.h>

struct command_entry;
struct phy_target;

// What a command does at the ports, with the state it keeps between the
// steps (each command's own record).
struct port_steps {
    // Before the reports, once the ports are settled: what a command does
    // to every port first; null for none. false after the message ends the
    // run.
    bool (*prepare)(int sock, ifreq* block, const command_entry* entry, const phy_target* target, void* state);
    // Reads one PHY, writing its text as it goes when the report is text,
    // and keeps what it read; false when a read failed (after its message).
    bool (*read)(int sock, ifreq* block, int phy, void* state);
    // The JSON members of what `read` kept.
    void (*json)(const void* state);
    void* state;
};

// `place`: what stands where a port keyword may. Returns the command's result:
// 0, or -1 when the command line was refused or a read failed on any port.
int read_each_port(int sock, ifreq* block, const command_entry* entry, const port_words* place,
                   const port_steps* steps);
