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

constexpr unsigned highest_page_register()
{
    unsigned highest = 0;
    for (const phy_model& row : models)
        highest = row.page_register > highest ? row.page_register : highest;
    return highest;
}
static_assert(highest_page_register() <= 31, "a page register is a clause-22 register");

// Counted here: __builtin_popcount would bring in libgcc's, where the
// processor may have no instruction for it.
int bit_count(uint32_t bits)
{
    int count = 0;
    for (; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

} // namespace

const phy_model* find_phy_model_in(const phy_model* rows, unsigned count, uint32_t identifier)
{
    const phy_model* found = nullptr;
    int found_bits = -1;
    for (const phy_model* row = rows; row != rows + count; ++row) {
        const int bits = bit_count(row->mask);
        if (((identifier ^ row->id) & row->mask) == 0 && bits > found_bits) {
            found = row;
            found_bits = bits;
        }
    }
    return found;
}

const phy_model* find_phy_model(uint32_t identifier)
{
    return find_phy_model_in(models, sizeof models / sizeof models[0], identifier);
}

const char* phy_model_vendor(const phy_model* model)
{
    const char* name = vendor_names;
    for (unsigned vendor = model->vendor; vendor > 0; --vendor)
        name += strlen(name) + 1;
    return name;
}
