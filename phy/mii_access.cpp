// SPDX-License-Identifier: MIT
#include "phy/mii_access.h"

#include "phy/driver_requests.h"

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

int mii_read_register(int sock, ifreq* block, int phy, int reg)
{
    mii_ioctl_data mii{};
    mii.phy_id = static_cast<uint16_t>(phy);
    mii.reg_num = static_cast<uint16_t>(reg);
    if (driver_mii_request(sock, SIOCGMIIREG, block, &mii) < 0) {
        fprintf(stderr, "SIOCGMIIREG on %s failed: %s\n", block->ifr_name, strerror(errno));
        return -1;
    }
    return mii.val_out;
}

int mii_try_write_register(int sock, ifreq* block, int phy, int reg, int value)
{
    mii_ioctl_data mii{};
    mii.phy_id = static_cast<uint16_t>(phy);
    mii.reg_num = static_cast<uint16_t>(reg);
    mii.val_in = static_cast<uint16_t>(value);
    return driver_mii_request(sock, SIOCSMIIREG, block, &mii) < 0 ? -1 : 0;
}

void mii_write_failed(const ifreq* block, int error)
{
    fprintf(stderr, "SIOCSMIIREG on %s failed: %s\n", block->ifr_name, strerror(error));
}

int mii_write_register(int sock, ifreq* block, int phy, int reg, int value)
{
    if (mii_try_write_register(sock, block, phy, reg, value) < 0) {
        mii_write_failed(block, errno);
        return -1;
    }
    return 0;
}
