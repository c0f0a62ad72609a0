// SPDX-License-Identifier: MIT
// PHY models by their identifier: the table in phy/model_table.inc, which
// scripts/phy-model-table builds from the Linux kernel's PHY drivers.
#pragma once

#include <stdint.h>

struct phy_model {
    uint32_t id;
    uint32_t mask;
    unsigned char vendor;        // a row of the vendors' table
    unsigned char page_register; // the register that selects a page; 0: none known
    // The model, as its maker names it. 18 fits the longest (17 characters,
    // which the script checks) and leaves a row of 28 bytes no padding.
    char name[18];
};

// The row whose identifier matches `identifier` under its mask, the longest
// mask winning (ties: the table's order); null when none does.
const phy_model* find_phy_model(uint32_t identifier);
// The same among other rows: the tests' own.
const phy_model* find_phy_model_in(const phy_model* rows, unsigned count, uint32_t identifier);
// The vendor's name: "Realtek", "Marvell".
const char* phy_model_vendor(const phy_model* model);
