// SPDX-License-Identifier: MIT
#include "phy/interface.h"

#include "phy/driver_requests.h"
#include "phy/tell.h"

#include <stdio.h>
#include <string.h>

namespace {

const char* waiting_name = nullptr;

} // namespace

bool open_interface(int sock, ifreq* block, const char* name, interface_names rule)
{
    // Three characters, case-sensitive: eth and ethernet9 pass, ETH0 does
    // not.
    if (rule == interface_names::eth_only && strncmp(name, "eth", 3) != 0) {
        tell("invalid interface name %sx\n", name);
        return false;
    }
    // A name that does not fit with its terminator is refused, not cut: a
    // cut name could be another interface's. The block is cleared, so the
    // copy is terminated.
    if (strlen(name) >= sizeof block->ifr_name) {
        tell("invalid interface name %s\n", name);
        return false;
    }
    memcpy(block->ifr_name, name, strlen(name));
    if (driver_name_request(sock, SIOCGIFINDEX, block) < 0) {
        tell("invalid interface name %s\n", name);
        return false;
    }
    return true;
}

void expect_interface(const char* name)
{
    waiting_name = name;
}

bool confirm_interface(int sock, ifreq* block)
{
    const char* name = waiting_name;
    waiting_name = nullptr;
    return name == nullptr || open_interface(sock, block, name, interface_names::any);
}
