// SPDX-License-Identifier: MIT
// A multi-gigabit PHY by clause 45: whether a target is one, and what its
// MMDs say. A PHY is taken for one when the devices in its package (MMD 1's
// registers 5 and 6, or MMD 7's) list MMD 1 (PMA/PMD) and MMD 7 (AN), and
// the reading passes the check of mmd's writes: its identifier is not what
// clause 22 reads at the address, as it would be where the bus made a
// clause-22 access of a clause-45 request (mmd_access.h).
#pragma once

#include "phy/request_failures.h"

#include <net/if.h>
#include <stdint.h>

struct clause45_probe {
    bool present;
    uint32_t devices;    // devices in package: register 6 in the high half
    uint32_t identifier; // MMD 1's registers 2 and 3
    bool refused;        // the bus refused the first request
    request_failure refusal;
};

// Asked quietly: a bus that refuses clause 45 costs no failure, and none of
// the requests is recorded. 2 requests where no device answers in MMD 1 or
// lists no AN device, 4 where MMD 1 reads as no device, and the check's 4
// to 6 more where the devices are listed.
clause45_probe probe_clause45(int sock, ifreq* block, int phy);

// The registers of a clause-45 PHY's view, by clause 45.
struct clause45_registers {
    unsigned short pma_status;  // 1.1; its link bit latches low
    unsigned short speed;       // 1.4
    unsigned short extended;    // 1.11
    unsigned short ng_extended; // 1.21, where 1.11 tells 2.5G and 5G
    unsigned short pcs_status;  // 3.1; latched low too
    unsigned short an_control;  // 7.0
    unsigned short an_status;   // 7.1
    unsigned short advertise;   // 7.16, laid out as clause 22's register 4
    unsigned short partner;     // 7.19, as register 5
    unsigned short advertise_multigig; // 7.32
    unsigned short partner_multigig;   // 7.33
    unsigned short eee_ability;  // 3.20
    unsigned short eee_advertised; // 7.60
    unsigned short eee_partner;  // 7.61
};

// Reads the view's registers, each status register twice; false after the
// message of a failed read, the registers read until then kept.
bool read_clause45_view(int sock, ifreq* block, int phy, clause45_registers* regs);

// The link, as the kernel's genphy_c45_read_link tells it: the PCS link,
// read twice, since it latches low, and up only where the PMA/PMD link
// agrees. -1 after the message of a failed read where `told`; otherwise
// quietly, last_request_failure() telling why.
int read_clause45_link(int sock, ifreq* block, int phy, bool told);
