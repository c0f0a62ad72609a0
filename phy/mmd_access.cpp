// SPDX-License-Identifier: MIT
#include "phy/mmd_access.h"

#include "phy/driver_requests.h"
#include "phy/mii_access.h"
#include "phy/request_failures.h"

#include <errno.h>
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

namespace {

// A read for the check: told and recorded where `told`, or asked quietly.
// -1 for a bus without clause 22 (EOPNOTSUPP, from kernel 6.3) at a
// clause-22 read, which can have made no clause-22 access of the clause-45
// request either: that refusal is no failure of the run, and stays out of
// the report. -2 for any other failure, after its message where `told`.
int check_read(int sock, ifreq* block, int phy_id, int reg, bool told)
{
    int error = 0;
    int value = mii_read_unrecorded(sock, block, phy_id, reg, &error);
    bool clause22 = (phy_id & MDIO_PHY_ID_C45) == 0;
    if (value >= 0 || (clause22 && error == EOPNOTSUPP))
        return value;
    if (told) {
        const request_failure failure = last_request_failure();
        note_request_failure(&failure);
        mii_request_failed(block, &failure);
    }
    return -2;
}

} // namespace

clause45_bus check_clause45_bus(int sock, ifreq* block, int phy, int dev, bool told, uint32_t* identifier)
{
    int words[2];
    for (int word = 0; word < 2; ++word) {
        words[word] = check_read(sock, block, mdio_phy_id_c45(phy, dev), MDIO_DEVID1 + word, told);
        if (words[word] < 0)
            return clause45_bus::failed;
    }
    *identifier = static_cast<uint32_t>(words[0]) << 16 | static_cast<uint32_t>(words[1]);
    // Kernel 6.1 reports a bus's failed read as a success, with the
    // negative errno's low 16 bits for the value: 0xff7b and above.
    if (words[0] == words[1] && (words[0] == 0 || words[0] >= 0xff00))
        return clause45_bus::no_device;
    // A bus that ignores the C45 flag makes a clause-22 access of register
    // reg & 0x1f, here 2 and 3: at the address, or at the device number
    // where the driver cuts phy_id to five bits (mii.ko does). Both then
    // read exactly the same, as identifiers do not change.
    for (int address = phy;; address = dev) {
        int high = check_read(sock, block, address, MII_PHYSID1, told);
        if (high == -2)
            return clause45_bus::failed;
        if (high == words[0]) {
            int low = check_read(sock, block, address, MII_PHYSID2, told);
            if (low == -2)
                return clause45_bus::failed;
            if (low == words[1])
                return clause45_bus::cannot_tell;
        }
        if (address == dev)
            return clause45_bus::speaks;
    }
}
