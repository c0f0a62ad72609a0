// SPDX-License-Identifier: MIT
#include "phy/mii_access.h"

#include "phy/driver_requests.h"
#include "phy/tell.h"

#include <linux/mdio.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Turns register reads and writes into MII requests on the caller's block, with -1 for a refusal.
// The try functions stay silent; the plain ones call them and build the message from the last
// failure, so no other request may come between. This flag decides whether that message names the
// register.
bool registers_named = false;

} // namespace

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
    // Sixteen bits keep a clause-45 id whole: device 3 of PHY 1 is 0x8000 | 1 << 5 | 3, or 0x8023.
    mii.phy_id = static_cast<uint16_t>(phy);
    mii.reg_num = static_cast<uint16_t>(reg);
    // val_out is unsigned, so a register of all ones gives 65535 and is not mistaken for the -1 of
    // a refusal.
    return driver_mii_request(sock, SIOCGMIIREG, block, &mii) < 0 ? -1 : mii.val_out;
}

int mii_read_unrecorded(int sock, ifreq* block, int phy, int reg, int* error)
{
    // The record is detached for this one read and put back after it; the last failure is still
    // kept, and gives the errno below.
    request_failures* record = collect_request_failures(nullptr);
    int value = mii_try_read_register(sock, block, phy, reg);
    collect_request_failures(record);
    *error = value < 0 ? last_request_failure().error : 0;
    return value;
}

void name_registers_in_messages(bool name)
{
    registers_named = name;
}

void mii_request_failed(const ifreq* block, const request_failure* failure)
{
    const char* name = request_name(failure->request);
    const char* text = strerror(failure->error);
    // A negative reg gets the short message even when registers are to be named.
    if (!registers_named || failure->reg < 0)
        tell("%s on %s failed: %s\n", name, block->ifr_name, text);
    else if ((failure->phy_id & MDIO_PHY_ID_C45) != 0)
        tell("%s of register %d.%d on %s failed: %s\n", name, failure->phy_id & MDIO_PHY_ID_DEVAD,
                failure->reg, block->ifr_name, text);
    else
        tell("%s of register %d on %s failed: %s\n", name, failure->reg, block->ifr_name, text);
}

void mii_last_request_failed(const ifreq* block)
{
    const request_failure failure = last_request_failure();
    mii_request_failed(block, &failure);
}

int mii_read_register(int sock, ifreq* block, int phy, int reg)
{
    int value = mii_try_read_register(sock, block, phy, reg);
    if (value < 0)
        mii_last_request_failed(block);
    return value;
}

int mii_try_write_register(int sock, ifreq* block, int phy, int reg, int value)
{
    mii_ioctl_data mii{};
    mii.phy_id = static_cast<uint16_t>(phy);
    mii.reg_num = static_cast<uint16_t>(reg);
    mii.val_in = static_cast<uint16_t>(value);
    return driver_mii_request(sock, SIOCSMIIREG, block, &mii) < 0 ? -1 : 0;
}

int mii_write_register(int sock, ifreq* block, int phy, int reg, int value)
{
    if (mii_try_write_register(sock, block, phy, reg, value) < 0) {
        mii_last_request_failed(block);
        return -1;
    }
    return 0;
}
