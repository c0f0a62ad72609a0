// SPDX-License-Identifier: MIT
#include "phy/mii_access.h"

#include "phy/driver_requests.h"
#include "phy/request_failures.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

int mii_get_phy_address(int sock, ifreq* block)
{
    mii_ioctl_data mii{};
    if (driver_mii_request(sock, SIOCGMIIPHY, block, &mii) < 0)
        return -1;
    return mii.phy_id;
}

int mii_try_read_register(int sock, ifreq* block, int phy, int reg)
{
    mii_ioctl_data mii{};
    mii.phy_id = static_cast<uint16_t>(phy);
    mii.reg_num = static_cast<uint16_t>(reg);
    // val_out is an unsigned 16-bit field, so even a register of 0xFFFF comes back as 65535 and
    // can't be mistaken for -1.
    return driver_mii_request(sock, SIOCGMIIREG, block, &mii) < 0 ? -1 : mii.val_out;
}

void mii_request_failed(const ifreq* block, unsigned long request, int error)
{
    fprintf(stderr, "%s on %s failed: %s\n", request_name(request), block->ifr_name, strerror(error));
}

// errno is passed on straight after the failed request, before another library call could change
// it.
int mii_read_register(int sock, ifreq* block, int phy, int reg)
{
    int value = mii_try_read_register(sock, block, phy, reg);
    if (value < 0)
        mii_request_failed(block, SIOCGMIIREG, errno);
    return value;
}

int mii_try_write_register(int sock, ifreq* block, int phy, int reg, int value)
{
    mii_ioctl_data mii{};
    // The phy number keeps its full 16 bits, because clause-45 callers pack more than an address
    // into it: address 1 and device 3 arrive as 0x8023.
    mii.phy_id = static_cast<uint16_t>(phy);
    mii.reg_num = static_cast<uint16_t>(reg);
    mii.val_in = static_cast<uint16_t>(value);
    return driver_mii_request(sock, SIOCSMIIREG, block, &mii) < 0 ? -1 : 0;
}

int mii_write_register(int sock, ifreq* block, int phy, int reg, int value)
{
    // The value isn't read back: 0 means that the driver accepted the request.
    if (mii_try_write_register(sock, block, phy, reg, value) < 0) {
        mii_request_failed(block, SIOCSMIIREG, errno);
        return -1;
    }
    return 0;
}
