// SPDX-License-Identifier: MIT
// The lookup of PHY models: the row that a PHY's identifier finds in the
// table that phy/model_table.inc holds, with its vendor and page register,
// for identifiers whose model Linux 6.1's drivers name (each case's row
// known from the drivers, not from the table); and the rule among rows of
// the test's own, in an order that the table happens not to have (there
// every narrower row comes before the wider ones that hold it).
#include "phy/models.h"

#include <stdio.h>
#include <string.h>

namespace {

struct lookup_case {
    const char* why;
    uint32_t id;
    const char* vendor; // null: no row matches
    const char* name;
    unsigned page_register;
};

constexpr lookup_case cases[] = {
    {"an exact identifier", 0x001cc916, "Realtek", "RTL8211F", 31},
    {"the next identifier, which no exact row has", 0x001cc917, nullptr, nullptr, 0},
    {"a model's row, any revision", 0x01410dd4, "Marvell", "88E1510", 22},
    {"an exact row before its model's", 0x00137a10, "Intel", "LXT973-A2", 0},
    {"the model's row for its other revisions", 0x00137a11, "Intel", "LXT973", 0},
    {"all 28 bits before Vitesse's 16", 0x000704d2, "Microsemi", "VSC8572", 31},
    {"Vitesse's row, which leaves out the top 12 bits", 0xfff704d2, "Vitesse", "VSC8572", 0},
    {"Micrel's 24-bit row before its 20-bit one", 0x00221556, "Micrel", "KSZ8031", 0},
    {"Micrel's 20-bit row, two parts told apart by another register", 0x00221551, "Micrel", "KSZ8051/87XX", 0},
    {"Micrel's masks leave out the top byte", 0xff221622, "Micrel", "KSZ9031", 0},
    {"a vendor's row (the lower ten bits left out)", 0x00406012, "Broadcom", "BCM63XX", 0},
    {"a mask with holes: bits 0, 2 and 3 left out", 0x0007c13d, "Microchip", "LAN8742", 0},
    {"the same mask, bit 1 set", 0x0007c13e, "Microchip", "LAN88xx", 31},
    {"clause 45: one identifier, two parts", 0x002b09a2, "Marvell", "88X3310/88X3340", 0},
    {"clause 45", 0x03a1b4e2, "Aquantia", "AQR107", 0},
    {"clause 45, matched through its driver's function alone", 0x0143bff0, "Broadcom", "BCM8727", 0},
    {"matched through the drivers' functions alone", 0x001cc800, "Realtek", "FE-GE/RTL8226", 31},
    {"the first vendor", 0x0022561b, "AMD", "AM79C874", 0},
    {"a vendor of two words", 0x004dd072, "Qualcomm Atheros", "AR8035", 0},
    {"no PHY", 0xffffffff, nullptr, nullptr, 0},
    {"no identifier", 0x00000000, nullptr, nullptr, 0},
    {"an identifier of no driver's", 0x12345678, nullptr, nullptr, 0},
};

// Rows whose masks cover each other, the longest last; and two of 28 bits
// that both match 0x00001234, in either order. Their masks by place.
constexpr uint32_t masks[] = {0xfffff000, 0xfffffff0, 0x0fffffff, 0xffffffff};
constexpr phy_model_row nested[] = {
    {0x00001000, 0, 0, 0},
    {0x00001230, 1, 0, 0},
    {0x00001234, 2, 0, 0},
    {0x00001234, 3, 0, 0},
};
constexpr const char* nested_names[] = {"vendor", "model", "low 28", "exact"};
constexpr phy_model_row tied[] = {nested[1], nested[2]};
constexpr phy_model_row tied_other_way[] = {nested[2], nested[1]};

struct rule_case {
    const char* why;
    const phy_model_row* rows;
    unsigned count;
    uint32_t id;
    const char* name; // null: no row
};

constexpr rule_case rule_cases[] = {
    {"the longest mask, though last", nested, 4, 0x00001234, "exact"},
    {"the longest that matches", nested, 4, 0x00001235, "model"},
    {"a mask without the top bits", nested, 4, 0x10001234, "low 28"},
    {"the widest mask alone", nested, 4, 0x00001fff, "vendor"},
    {"no row", nested, 4, 0x00002000, nullptr},
    {"masks as long: the first row", tied, 2, 0x00001234, "model"},
    {"masks as long, the other first", tied_other_way, 2, 0x00001234, "low 28"},
    {"no rows", nested, 0, 0x00001234, nullptr},
};

// A row's name by its mask, which tells the rows of these cases apart.
const char* name_of(const phy_model_row& row)
{
    return nested_names[row.mask];
}

} // namespace

int main()
{
    int failed = 0;
    for (const lookup_case& c : cases) {
        phy_model model;
        char found[80] = "no row";
        if (find_phy_model(c.id, &model))
            snprintf(found, sizeof found, "%s %s, page register %u", model.vendor, model.name, model.page_register);
        char expected[80] = "no row";
        if (c.vendor != nullptr)
            snprintf(expected, sizeof expected, "%s %s, page register %u", c.vendor, c.name, c.page_register);
        if (strcmp(found, expected) != 0) {
            printf("FAIL %#010x (%s): %s, expected %s\n", c.id, c.why, found, expected);
            ++failed;
        }
    }
    for (const rule_case& c : rule_cases) {
        int row = match_phy_model(c.rows, c.count, masks, c.id);
        const char* found = row >= 0 ? name_of(c.rows[row]) : "no row";
        const char* expected = c.name != nullptr ? c.name : "no row";
        if (strcmp(found, expected) != 0) {
            printf("FAIL %#010x (%s): %s, expected %s\n", c.id, c.why, found, expected);
            ++failed;
        }
    }
    const int count = static_cast<int>(sizeof cases / sizeof cases[0] + sizeof rule_cases / sizeof rule_cases[0]);
    printf("%d passed, %d failed\n", count - failed, failed);
    return failed == 0 ? 0 : 1;
}
