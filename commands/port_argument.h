// SPDX-License-Identifier: MIT
// The port part of a PHY command's line: nothing, or a port keyword and the
// port number after it.
#pragma once

#include <net/if.h>

struct command_entry;

// What a command line without a port means.
enum class absent_port {
    ask_switch, // port 0 on a plain interface, refused on a switch
    port_zero,  // port 0, without asking the driver
};

// port, ports and port2 all count: only the first four characters are compared.
bool is_port_keyword(const char* arg);

// Settles the port from `args`, the null-terminated rest of the command line
// where a port keyword may stand, and returns the PHY address of its
// transceiver. Anything else standing there is refused before any request.
// -1 when the port is refused (after the command's help) or the driver will
// not tell its PHY address (after its message).
int target_phy(int sock, ifreq* block, const command_entry* entry, char* const* args, absent_port absent);
