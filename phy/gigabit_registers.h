// SPDX-License-Identifier: MIT
// Whether a PHY has the 1000BASE-T registers, 9 (what it advertises) and 10
// (what its partner offers): register 1's extended-status bit says that
// register 15 is there, and register 15 tells 1000BASE-T. Some drivers
// refuse register 15 of a PHY that has it (QEMU's e1000 does): a register 9
// that then answers is the sign, and the PHY's own 1000BASE-T abilities are
// unknown.
#pragma once

#include "phy/request_failures.h"

#include <net/if.h>

enum class gigabit_sign {
    none,    // no extended status, no 1000BASE-T in 15, or 15 and 9 refused
    status,  // register 15 tells 1000BASE-T
    control, // register 15 refused, register 9 answers
};

struct gigabit_probe {
    gigabit_sign sign;
    bool extended;           // register 1 tells extended status
    int estatus;             // register 15; -1 when refused or not read
    int control;             // register 9, where it was read as the sign; else -1
    request_failure refusal; // register 15's, where it was refused
};

// Reads register 15 where `status`, register 1, tells extended status, and
// register 9 where 15 is refused. Neither refusal is recorded or told: the
// caller says what the one of register 15 means to it.
gigabit_probe probe_gigabit(int sock, ifreq* block, int phy, int status);

struct phy_registers;

// Registers 9 and 10 into `regs`, where `probe` found 1000BASE-T (register
// 9 is read once: as the sign, or now); left as they are where it did not.
// false after a failed read's message.
bool read_gigabit_pair(int sock, ifreq* block, int phy, const gigabit_probe* probe, phy_registers* regs);
