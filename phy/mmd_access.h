// SPDX-License-Identifier: MIT
// The registers of a PHY's MMDs (its clause-45 devices), reached one of two
// ways: each is a pair of a read and a write, and a command that takes
// either is written once, for the pair.
#pragma once

#include <net/if.h>
#include <stdint.h>

struct mmd_access {
    // The register's value (0 to 65535), or -1 after a message.
    int (*read)(int sock, ifreq* block, int phy, int dev, int reg);
    // 0, or -1 after a message.
    int (*write)(int sock, ifreq* block, int phy, int dev, int reg, int value);
};

// Clause-45 frames: the request's phy_id holds the C45 flag, the address and
// the device (mdio_phy_id_c45), and reg_num the whole register.
extern const mmd_access clause45_frames;

// Through registers 13 and 14 of a clause-22 PHY (IEEE 802.3 annex 22D):
// four requests that the kernel's own accesses may come between.
extern const mmd_access through_13_and_14;

// What a clause-45 request to a device tells of the bus.
enum class clause45_bus {
    speaks,      // its identifier is not what a clause-22 reading gives
    cannot_tell, // it is: the bus may have made a clause-22 access of it
    no_device,   // all zeros or all ones, or the errno that kernel 6.1 leaves there
    failed,      // a request failed, after its message
};

// Whether a request to device `dev` of the PHY at `phy` by clause 45
// reaches that device: asked before a write is sent, and before a PHY is
// taken for a clause-45 one. Its failures are told and recorded where
// `told`, else asked quietly. `identifier` gets the device's registers 2
// and 3 where they were read.
clause45_bus check_clause45_bus(int sock, ifreq* block, int phy, int dev, bool told, uint32_t* identifier);
