// SPDX-License-Identifier: MIT
// What the kernel holds of a PHY, where its PHY library registered one on
// the interface's MDIO bus: the driver it bound and the identifier it read,
// from sysfs (/sys/class/net/IFACE/phydev, a link to the PHY's device, whose
// bus holds the other addresses' devices beside it). Read only: no request.
#pragma once

#include <stdint.h>

struct kernel_phy {
    char driver[64]; // the bound driver's name; empty where none is bound
    uint32_t phy_id;
    bool generic;    // one of the kernel's generic drivers stands in
};

// The PHY device at `address` of the bus of `interface`'s phydev. false
// where there is none: no sysfs, no phydev (a driver without the PHY
// library), or no device at that address.
bool read_kernel_phy(const char* interface, int address, kernel_phy* phy);
