// SPDX-License-Identifier: MIT
#include "phy/mmd_access.h"

#include "phy/mii_access.h"
#include "phy/request_failures.h"

#include <linux/mdio.h>
#include <linux/mii.h>

namespace {

int clause45_read(int sock, ifreq* block, int phy, int dev, int reg)
{
    return mii_read_register(sock, block, mdio_phy_id_c45(phy, dev), reg);
}

int clause45_write(int sock, ifreq* block, int phy, int dev, int reg, int value)
{
    return mii_write_register(sock, block, mdio_phy_id_c45(phy, dev), reg, value);
}

// Annex 22D: the device to 13, the register to 14, then the device with
// "data, no post-increment" to 13; register 14 is then the MMD register.
// `value` -1: a read.
int indirect_access(int sock, ifreq* block, int phy, int dev, int reg, int value)
{
    if (mii_write_register(sock, block, phy, MII_MMD_CTRL, dev) < 0 ||
        mii_write_register(sock, block, phy, MII_MMD_DATA, reg) < 0 ||
        mii_write_register(sock, block, phy, MII_MMD_CTRL, MII_MMD_CTRL_NOINCR | dev) < 0)
        return -1;
    if (value < 0)
        return mii_read_register(sock, block, phy, MII_MMD_DATA);
    return mii_write_register(sock, block, phy, MII_MMD_DATA, value);
}

int indirect_read(int sock, ifreq* block, int phy, int dev, int reg)
{
    return indirect_access(sock, block, phy, dev, reg, -1);
}

} // namespace

const mmd_access clause45_frames = {clause45_read, clause45_write};
const mmd_access through_13_and_14 = {indirect_read, indirect_access};

clause45_bus check_clause45_bus(int sock, ifreq* block, int phy, int dev)
{
    int identifier[2];
    for (int word = 0; word < 2; ++word) {
        identifier[word] = clause45_read(sock, block, phy, dev, MDIO_DEVID1 + word);
        if (identifier[word] < 0)
            return clause45_bus::failed;
    }
    // Kernel 6.1 reports a bus's failed read as a success, with the
    // negative errno's low 16 bits for the value: 0xff7b and above.
    if (identifier[0] == identifier[1] && (identifier[0] == 0 || identifier[0] >= 0xff00))
        return clause45_bus::no_device;
    // A bus that ignores the C45 flag makes a clause-22 access of register
    // reg & 0x1f, here 2 and 3: at the address, or at the device number
    // where the driver cuts phy_id to five bits (mii.ko does). Both then
    // read exactly the same, as identifiers do not change. A clause-22 read
    // that fails, on a bus without clause 22, is no such answer, and no
    // failure of the run.
    request_failures* record = collect_request_failures(nullptr);
    bool same = false;
    for (int address = phy;; address = dev) {
        same = same || (mii_try_read_register(sock, block, address, MII_PHYSID1) == identifier[0] &&
                        mii_try_read_register(sock, block, address, MII_PHYSID2) == identifier[1]);
        if (same || address == dev)
            break;
    }
    collect_request_failures(record);
    return same ? clause45_bus::cannot_tell : clause45_bus::speaks;
}
