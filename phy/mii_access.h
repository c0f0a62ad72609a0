// SPDX-License-Identifier: MIT
// Register access to a transceiver through the MII requests.
#pragma once

#include <net/if.h>

// The PHY address of the interface's transceiver (0 to 65535), or -1 when the
// driver refuses SIOCGMIIPHY; errno then tells why.
int mii_get_phy_address(int sock, ifreq* block);

// The register's value (0 to 65535), or -1 after a message when the read
// failed.
int mii_read_register(int sock, ifreq* block, int phy, int reg);

// The same without the message, for a report that gives it later; errno
// then tells why.
int mii_try_read_register(int sock, ifreq* block, int phy, int reg);

// 0, or -1 after a message when the write failed. Only the low 16 bits of
// `phy`, `reg` and `value` reach the driver.
int mii_write_register(int sock, ifreq* block, int phy, int reg, int value);

// Without the message, as for reads.
int mii_try_write_register(int sock, ifreq* block, int phy, int reg, int value);

// The message of an MII request (SIOCGMIIPHY, SIOCGMIIREG, SIOCSMIIREG) that the
// driver refused with `error`.
void mii_request_failed(const ifreq* block, unsigned long request, int error);
