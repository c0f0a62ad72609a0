// SPDX-License-Identifier: MIT
// PHY models by their identifier: the table in phy/model_table.inc, which
// scripts/phy-model-table builds from the Linux kernel's PHY drivers.
#pragma once

#include <stdint.h>

// A PHY's model, as the table names it.
struct phy_model {
    const char* vendor;     // "Realtek"
    const char* name;       // as its maker names it, "RTL8211F"
    unsigned page_register; // the register that selects a page; 0: none known
};

// The model whose row matches `identifier` under its mask, the longest
// mask winning (ties: the table's order). false when none does.
bool find_phy_model(uint32_t identifier, phy_model* model);

// A row as the table keeps it: its mask and vendor by their place in lists
// of their own, and its name by its place in the list of names.
struct phy_model_row {
    uint32_t id;
    unsigned char mask;   // a place in the list of masks
    unsigned char vendor; // a place in the list of vendors
    unsigned char page_register;
};

// The rule over rows of any such table: the place of the row that matches
// `identifier`, or -1.
int match_phy_model(const phy_model_row* rows, unsigned count, const uint32_t* masks, uint32_t identifier);
