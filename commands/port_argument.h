// The port part of a PHY command's line: nothing, or a port keyword and the
// port number after it.
#pragma once

#include <net/if.h>

// What a command line without a port means.
enum class absent_port {
    ask_switch, // port 0 on a plain interface, refused on a switch
    port_zero,  // port 0, without asking the driver
};

// port, ports and port2 all count: only the first four characters are compared.
bool is_port_keyword(const char* arg);

// Settles the port from `args`, the null-terminated rest of the command line
// where a port keyword may stand. Anything else standing there is refused
// before any request. Returns the port, or a negative value when refused.
int settle_port(int sock, ifreq* block, char* const* args, absent_port absent);
