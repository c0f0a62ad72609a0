// SPDX-License-Identifier: MIT
// Register access to a transceiver through the MII requests.
#pragma once

#include "phy/request_failures.h"

#include <net/if.h>

// The PHY address of the interface's transceiver (0 to 65535), or -1 when the
// driver refuses SIOCGMIIPHY; last_request_failure() then tells why.
int mii_get_phy_address(int sock, ifreq* block);

// The register's value (0 to 65535), or -1 after a message when the read
// failed.
int mii_read_register(int sock, ifreq* block, int phy, int reg);

// The same without the message, for a report that gives it later;
// last_request_failure() then tells why.
int mii_try_read_register(int sock, ifreq* block, int phy, int reg);

// The same, and a refusal stays out of the run's record too: for a read
// whose refusal is an answer, not a failure (a register that a driver does
// not serve). `error` gets the errno, or 0.
int mii_read_unrecorded(int sock, ifreq* block, int phy, int reg, int* error);

// 0, or -1 after a message when the write failed. Only the low 16 bits of
// `phy`, `reg` and `value` reach the driver.
int mii_write_register(int sock, ifreq* block, int phy, int reg, int value);

// Without the message, as for reads.
int mii_try_write_register(int sock, ifreq* block, int phy, int reg, int value);

// Whether the messages of refused requests name their register: on a line
// of zorvex's own they do, and the lines of the four commands of old keep
// the messages they always had.
void name_registers_in_messages(bool name);

// The message of a request that the driver refused: "SIOCGMIIREG on eth0
// failed: Input/output error", or naming its register, "SIOCGMIIREG of
// register 15 on eth0 failed: ...", and an MMD's by clause 45 as
// DEVICE.REGISTER, "... of register 1.5 ...".
void mii_request_failed(const ifreq* block, const request_failure* failure);

// The last refused request's message.
void mii_last_request_failed(const ifreq* block);
