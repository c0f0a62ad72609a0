// SPDX-License-Identifier: MIT
// Which transceivers a command means: the switch ports, and the PHY address
// that every register request for a port then carries.
#pragma once

#include <net/if.h>

// What a command line without a port means.
enum class absent_port {
    ask_switch, // port 0 on a plain interface, refused on a switch
    port_zero,  // port 0, without asking the driver
};

// What a port count that the driver refuses with EOPNOTSUPP means.
enum class unknown_count {
    fails,       // the run fails, as for any refusal
    one_phy,     // a driver without switch support: the interface's one PHY
};

// The ports of a run: `count` ports from `first`.
struct port_choice {
    int first;
    int count;
    bool named; // a port keyword stood on the command line
    bool all;   // "port all": every port of the switch, each under its header
    bool by_address; // "phy N": the PHY at address `first` of the bus, not a port
};

// "port all" takes at most as many ports as PHY addresses exist.
inline constexpr int max_switch_ports = 32;

// The ports of `args`, the null-terminated rest of a command line where a
// port keyword may stand: nothing, a port keyword and the port number or
// "all" after it, or "phy" and an address, which asks the driver nothing.
// Anything else standing there is refused before any request. false after
// the port rules' message, if they have one.
bool choose_ports(int sock, ifreq* block, char* const* args, absent_port absent, unknown_count unknown,
                  port_choice* choice);

// The driver's PHY address, into which a port is OR-ed, or -1 after a
// message when the driver will not tell it.
int driver_phy_address(int sock, ifreq* block);
