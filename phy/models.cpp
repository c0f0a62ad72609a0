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

constexpr const char* vendor_names[] = {
#define PHY_VENDOR(tag, name) name,
#define PHY_MODEL(id, mask, vendor, model, page)
#include "phy/model_table.inc"
#undef PHY_VENDOR
#undef PHY_MODEL
};

// The rows as the table writes them. They serve only the constants below,
// which the program keeps instead: a few masks serve every row, and a row
// whose mask, vendor and page register are a byte each, with its name in
// one list of names, is a third of the size.
struct written_row {
    uint32_t id;
    uint32_t mask;
    unsigned char vendor;
    unsigned char page_register;
};

constexpr written_row written_rows[] = {
#define PHY_VENDOR(tag, name)
#define PHY_MODEL(id, mask, vendor, model, page) {id, mask, vendor_##vendor, page},
#include "phy/model_table.inc"
#undef PHY_VENDOR
#undef PHY_MODEL
};
constexpr unsigned row_count = sizeof written_rows / sizeof written_rows[0];

// The models' names in the rows' order, each ended by its NUL.
constexpr char model_names[] =
#define PHY_VENDOR(tag, name)
#define PHY_MODEL(id, mask, vendor, model, page) model "\0"
#include "phy/model_table.inc"
#undef PHY_VENDOR
#undef PHY_MODEL
    ;

struct mask_list {
    uint32_t masks[64];
    unsigned count;
};

constexpr mask_list distinct_masks()
{
    mask_list list{};
    for (const written_row& row : written_rows) {
        unsigned found = 0;
        while (found < list.count && list.masks[found] != row.mask)
            ++found;
        if (found == list.count)
            list.masks[list.count++] = row.mask;
    }
    return list;
}

constexpr mask_list masks = distinct_masks();
static_assert(masks.count <= sizeof masks.masks / sizeof masks.masks[0]);

struct row_list {
    phy_model_row rows[row_count];
};

constexpr row_list kept_rows()
{
    row_list list{};
    for (unsigned i = 0; i < row_count; ++i) {
        const written_row& row = written_rows[i];
        unsigned char mask = 0;
        while (masks.masks[mask] != row.mask)
            ++mask;
        list.rows[i] = {row.id, mask, row.vendor, row.page_register};
    }
    return list;
}

constexpr row_list table = kept_rows();

constexpr unsigned highest_page_register()
{
    unsigned highest = 0;
    for (const written_row& row : written_rows)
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

int match_phy_model(const phy_model_row* rows, unsigned count, const uint32_t* row_masks, uint32_t identifier)
{
    int found = -1;
    int found_bits = -1;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t mask = row_masks[rows[i].mask];
        const int bits = bit_count(mask);
        if (((identifier ^ rows[i].id) & mask) == 0 && bits > found_bits) {
            found = static_cast<int>(i);
            found_bits = bits;
        }
    }
    return found;
}

bool find_phy_model(uint32_t identifier, phy_model* model)
{
    int found = match_phy_model(table.rows, row_count, masks.masks, identifier);
    if (found < 0)
        return false;
    const char* name = model_names;
    for (int i = 0; i < found; ++i)
        name += strlen(name) + 1;
    const phy_model_row& row = table.rows[found];
    *model = {vendor_names[row.vendor], name, row.page_register};
    return true;
}
