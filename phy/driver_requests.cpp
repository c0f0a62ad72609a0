// SPDX-License-Identifier: MIT
#include "phy/driver_requests.h"

#include "phy/request_failures.h"

#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>

namespace {

// glibc declares ioctl's request unsigned long, musl int; the kernel takes
// its 32 bits either way. The request is converted to the type of this C
// library's declaration, deduced from the declaration itself. A failure is
// noted with the MII fields it named (-1: none).
template <typename Request>
int call_ioctl(int (*declared)(int, Request, ...), int sock, unsigned long request, ifreq* block, int phy_id = -1,
               int reg = -1)
{
    int result = declared(sock, static_cast<Request>(request), block);
    if (result != 0) {
        const request_failure failure = {request, result < 0 ? errno : 0, phy_id, reg, nullptr};
        note_request_failure(&failure);
    }
    return result;
}

} // namespace

int driver_name_request(int sock, unsigned long request, ifreq* block)
{
    return call_ioctl(ioctl, sock, request, block);
}

int driver_data_request(int sock, unsigned long request, ifreq* block, void* data)
{
    block->ifr_data = static_cast<char*>(data);
    return call_ioctl(ioctl, sock, request, block);
}

int driver_mii_request(int sock, unsigned long request, ifreq* block, mii_ioctl_data* mii)
{
    // Copied rather than cast: the union is not declared to hold mii_ioctl_data.
    memcpy(&block->ifr_ifru, mii, sizeof *mii);
    // SIOCGMIIPHY names no PHY and no register: it asks for the address.
    bool names_register = request != SIOCGMIIPHY;
    int result = call_ioctl(ioctl, sock, request, block, names_register ? mii->phy_id : -1,
                            names_register ? mii->reg_num : -1);
    memcpy(mii, &block->ifr_ifru, sizeof *mii);
    return result;
}
