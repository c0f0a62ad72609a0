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

// What a command line names where a port keyword may stand, as its words
// read (words/port_place.h).
struct port_words {
    enum kind_type : unsigned char {
        none,       // nothing stands there
        port,       // a port keyword and `number`
        every_port, // a port keyword and "all"
        address,    // "phy" and the address `number`, 0 to 31
        other,      // a word that names no port
    };
    kind_type kind;
    int number; // port: INT_MAX where no number follows the keyword
};

// The ports that `words` name: for none, the rule of `absent`; a port and
// all of them by the switch's count; a PHY's address without asking the
// driver anything. A word that names no port is refused before any
// request. false after the port rules' message, if they have one.
bool choose_ports(int sock, ifreq* block, const port_words* words, absent_port absent, unknown_count unknown,
                  port_choice* choice);

// The driver's PHY address, into which a port is OR-ed, or -1 after a
// message when the driver will not tell it.
int driver_phy_address(int sock, ifreq* block);
