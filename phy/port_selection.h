// SPDX-License-Identifier: MIT
// Which transceiver a command means: the switch port, and the PHY address
// that every register request of the run then carries.
#pragma once

#include <net/if.h>

// What a command line without a port means.
enum class absent_port {
    ask_switch, // port 0 on a plain interface, refused on a switch
    port_zero,  // port 0, without asking the driver
};

// The port of `args`, the null-terminated rest of a command line where a
// port keyword may stand: nothing, or a port keyword and the port number
// after it. Anything else standing there is refused before any request.
// A negative value when the port is refused.
int settle_port(int sock, ifreq* block, char* const* args, absent_port absent);

// The PHY address for `port`, the port OR-ed into the driver's PHY address,
// or -1 after a message when the driver will not tell its PHY address.
int phy_address_for_port(int sock, ifreq* block, int port);
