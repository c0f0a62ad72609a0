// SPDX-License-Identifier: MIT
#include "phy/port_selection.h"

#include "phy/arguments.h"
#include "phy/driver_requests.h"
#include "phy/mii_access.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// The driver's port count: 1 for a plain interface, more for a switch.
// -1 after a message when the driver refuses the request; a negative count
// that the driver answers is passed on as it is.
int switch_port_count(int sock, ifreq* block)
{
    int32_t count = 0;
    if (driver_data_request(sock, SIOCGQUERYNUMPORTS, block, &count) < 0) {
        fprintf(stderr, "interface %s ioctl SIOCGQUERYNUMPORTS error!\n", block->ifr_name);
        return -1;
    }
    return count;
}

// The port named by `text`, the argument after a port keyword (null when the
// keyword was the last argument), or a negative value when the interface has
// no such port.
int parse_port_number(int sock, ifreq* block, const char* text)
{
    int count = switch_port_count(sock, block);
    if (count < 0)
        return -1;
    if (count == 1) {
        fprintf(stderr, "interface %s is not Ethernet Switch, don't specify port number\n", block->ifr_name);
        return -1;
    }
    // A missing or malformed number is out of range; a negative one fails
    // without a message of its own, as the callers only test the sign.
    int port = 0;
    if (!read_port_number(text, &port))
        port = INT_MAX;
    if (port < count)
        return port;
    fprintf(stderr, "Invalid port, interface %s Ethernet Switch port range 0 to %d\n", block->ifr_name,
            count - 1);
    return -1;
}

// The port of a command line that names none: 0 on a plain interface, -1
// after a message on a switch.
int implicit_port(int sock, ifreq* block)
{
    int count = switch_port_count(sock, block);
    if (count < 0)
        return -1;
    if (count > 1) {
        fprintf(stderr, "interface %s is Ethernet Switch, please use port [0-%d] argument\n",
                block->ifr_name, count - 1);
        return -1;
    }
    return 0;
}

} // namespace

int settle_port(int sock, ifreq* block, char* const* args, absent_port absent)
{
    if (args[0] == nullptr)
        return absent == absent_port::ask_switch ? implicit_port(sock, block) : 0;
    if (!is_port_keyword(args[0]))
        return -1;
    // args[1] is the port number, or the null that ends the line.
    return parse_port_number(sock, block, args[1]);
}

int phy_address_for_port(int sock, ifreq* block, int port)
{
    int address = mii_get_phy_address(sock, block);
    if (address < 0) {
        // Going on would address PHY 0xFFFF, which may be another device.
        fprintf(stderr, "SIOCGMIIPHY on %s failed: %s\n", block->ifr_name, strerror(errno));
        return -1;
    }
    return port | address;
}
