// SPDX-License-Identifier: MIT
#include "phy/driver_requests.h"

#include <string.h>
#include <sys/ioctl.h>

int driver_name_request(int sock, unsigned long request, ifreq* block)
{
    return ioctl(sock, request, block);
}

int driver_data_request(int sock, unsigned long request, ifreq* block, void* data)
{
    block->ifr_data = static_cast<char*>(data);
    return ioctl(sock, request, block);
}

int driver_mii_request(int sock, unsigned long request, ifreq* block, mii_ioctl_data* mii)
{
    // Copied rather than cast: the union is not declared to hold mii_ioctl_data.
    memcpy(&block->ifr_ifru, mii, sizeof *mii);
    int result = ioctl(sock, request, block);
    memcpy(mii, &block->ifr_ifru, sizeof *mii);
    return result;
}
