// SPDX-License-Identifier: MIT
#include "phy/port_selection.h"

#include "phy/driver_requests.h"
#include "phy/mii_access.h"
#include "phy/request_failures.h"
#include "phy/tell.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// The driver's port count: 1 for a plain interface, more for a switch.
// -1 after a message when the driver refuses the request; a negative count
// that the driver answers is passed on as it is. A driver without switch
// support, which refuses it with EOPNOTSUPP, has one PHY when `unknown` says
// so: that refusal is then an answer, not a failure.
int switch_port_count(int sock, ifreq* block, unknown_count unknown)
{
    int32_t count = 0;
    request_failures* failures = collect_request_failures(nullptr);
    int result = driver_data_request(sock, SIOCGQUERYNUMPORTS, block, &count);
    collect_request_failures(failures);
    const request_failure failure = last_request_failure();
    if (result < 0 && unknown == unknown_count::one_phy && failure.error == EOPNOTSUPP)
        return 1;
    if (result < 0) {
        note_request_failure(&failure);
        tell("interface %s ioctl SIOCGQUERYNUMPORTS error!\n", block->ifr_name);
        return -1;
    }
    return count;
}

// The ports named after a port keyword. false when the interface has no
// such port.
bool parse_port_number(int sock, ifreq* block, const port_words* words, unknown_count unknown, port_choice* choice)
{
    int count = switch_port_count(sock, block, unknown);
    if (count < 0)
        return false;
    if (count == 1) {
        tell("interface %s is not Ethernet Switch, don't specify port number\n", block->ifr_name);
        return false;
    }
    if (words->kind == port_words::every_port && count > 1) {
        if (count > max_switch_ports) {
            tell("interface %s reports %d ports: port all takes at most %d\n", block->ifr_name, count,
                    max_switch_ports);
            return false;
        }
        *choice = {0, count, true, true, false};
        return true;
    }
    // A missing or malformed number is out of range; a negative one fails
    // without a message of its own, as the callers only test the sign.
    int port = words->kind == port_words::port ? words->number : INT_MAX;
    if (port < 0)
        return false;
    if (port < count) {
        *choice = {port, 1, true, false, false};
        return true;
    }
    tell("Invalid port, interface %s Ethernet Switch port range 0 to %d\n", block->ifr_name,
            count - 1);
    return false;
}

// The port of a command line that names none: 0 on a plain interface, false
// after a message on a switch.
bool implicit_port(int sock, ifreq* block, unknown_count unknown)
{
    int count = switch_port_count(sock, block, unknown);
    if (count < 0)
        return false;
    if (count > 1) {
        tell("interface %s is Ethernet Switch, please use port [0-%d] argument\n",
                block->ifr_name, count - 1);
        return false;
    }
    return true;
}

} // namespace

bool choose_ports(int sock, ifreq* block, const port_words* words, absent_port absent, unknown_count unknown,
                  port_choice* choice)
{
    *choice = {0, 1, false, false, false};
    switch (words->kind) {
    case port_words::none:
        return absent == absent_port::port_zero || implicit_port(sock, block, unknown);
    case port_words::address:
        *choice = {words->number, 1, false, false, true};
        return true;
    case port_words::port:
    case port_words::every_port:
        return parse_port_number(sock, block, words, unknown, choice);
    case port_words::other:
        break;
    }
    return false;
}

int driver_phy_address(int sock, ifreq* block)
{
    int address = mii_get_phy_address(sock, block);
    if (address < 0) {
        // Going on would address PHY 0xFFFF, which may be another device.
        mii_last_request_failed(block);
        return -1;
    }
    return address;
}
