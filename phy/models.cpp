// SPDX-License-Identifier: MIT
#include "phy/models.h"

#include <string.h>

namespace {

enum vendor_tag : unsigned char {
#define PHY_VENDOR(tag, name) vendor_##tag,
#define PHY_MODEL(id, mask, vendor, model, page)
#include "phy/model_table.inc"
#undef PHY_VENDOR
#undef PHY_MODEL
    vendor_count
};
static_assert(vendor_count <= 256, "a vendor is a byte of each row");

// The vendors' names one after another, each ended by its NUL: a table of
// pointers would need a relocation for each.
constexpr char vendor_names[] =
#define PHY_VENDOR(tag, name) name "\0"
#define PHY_MODEL(id, mask, vendor, model, page)
#include "phy/model_table.inc"
#undef PHY_VENDOR
#undef PHY_MODEL
    ;

constexpr phy_model models[] = {
#define PHY_VENDOR(tag, name)
#define PHY_MODEL(id, mask, vendor, model, page) {id, mask, vendor_##vendor, page, model},
#include "phy/model_table.inc"
#undef PHY_VENDOR
#undef PHY_MODEL
};

constexpr bool page_registers_are_registers()
{
    for (const phy_model& row : models) {
        if (row.page_register > 31)
            return false;
    }
    return true;
}
static_assert(page_registers_are_registers());

} // namespace

const phy_model* find_phy_model_in(const phy_model* rows, unsigned count, uint32_t id)
{
    const phy_model* found = nullptr;
    int found_bits = -1;
    for (const phy_model* row = rows; row != rows + count; ++row) {
        const int bits = __builtin_popcount(row->mask);
        if (((id ^ row->id) & row->mask) == 0 && bits > found_bits) {
            found = row;
            found_bits = bits;
        }
    }
    return found;
}

const phy_model* find_phy_model(uint32_t id)
{
    return find_phy_model_in(models, sizeof models / sizeof models[0], id);
}

const char* phy_model_vendor(const phy_model* model)
{
    const char* name = vendor_names;
    for (unsigned vendor = model->vendor; vendor > 0; --vendor)
        name += strlen(name) + 1;
    return name;
}
