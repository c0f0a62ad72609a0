// SPDX-License-Identifier: MIT
#include "phy/register_decode.h"

namespace {

bool is_set(const phy_registers* phy, int reg, unsigned bits)
{
    return (phy->regs[reg] & bits) != 0;
}

// The ability that the control register forces, by duplex (half, full) and
// speed (10, 100, 1000 Mbit/s).
constexpr unsigned char forced_abilities[2][3] = {{6, 4, 1}, {5, 2, 0}};
constexpr unsigned short speeds[3] = {10, 100, 1000};

constexpr bool forced_abilities_match()
{
    constexpr unsigned short forced_bits[2][3] = {{ADVERTISE_10HALF, ADVERTISE_100HALF, ADVERTISE_1000HALF},
                                                      {ADVERTISE_10FULL, ADVERTISE_100FULL, ADVERTISE_1000FULL}};
    for (int full = 0; full < 2; ++full) {
        for (int speed = 0; speed < 3; ++speed) {
            const ability& row = abilities[forced_abilities[full][speed]];
            if (row.bits[advertised_column] != forced_bits[full][speed] || row.gigabit != (speed == 2))
                return false;
        }
    }
    return true;
}
static_assert(forced_abilities_match());
static_assert((media_abilities | pause_abilities) == (1U << ability_count) - 1 && abilities[7].bits[own_column] == 0);

// Registers 1, 4 and 5 hold the 10/100 abilities and pause; registers 15, 9
// and 10 the 1000BASE-T ones.
constexpr unsigned char column_registers[2][3] = {{MII_BMSR, MII_ADVERTISE, MII_LPA},
                                                  {MII_ESTATUS, MII_CTRL1000, MII_STAT1000}};

// Registers 2 and 3 hold bits 3 to 24 of the OUI, bit 3 highest, numbered
// in the order of transmission (IEEE 802.3 22.2.4.3.1). Read straight, as
// some vendors write them, those 22 bits are the OUI as a number. But each
// octet of an OUI goes least significant bit first: in 802.3's order every
// octet of that number has its bits reversed.
unsigned ieee_oui(unsigned straight)
{
    unsigned oui = 0;
    for (unsigned bit = 0; bit < 24; ++bit) {
        if ((straight >> bit & 1) != 0)
            oui |= 1U << (bit ^ 7);
    }
    return oui;
}

} // namespace

phy_identifier decode_identifier(unsigned short id1, unsigned short id2)
{
    phy_identifier identifier{};
    identifier.id = static_cast<unsigned long>(id1) << 16 | id2;
    identifier.oui_straight = static_cast<unsigned>(id1) << 6 | static_cast<unsigned>(id2) >> 10;
    identifier.oui_ieee = ieee_oui(identifier.oui_straight);
    identifier.model = id2 >> 4 & 0x3FU;
    identifier.revision = id2 & 0xFU;
    return identifier;
}

void oui_text(unsigned oui, char (&text)[9])
{
    constexpr char hex_digits[] = "0123456789ABCDEF";
    char* digit = text;
    for (int shift = 16; shift >= 0; shift -= 8) {
        *digit++ = hex_digits[oui >> (shift + 4) & 0xF];
        *digit++ = hex_digits[oui >> shift & 0xF];
        *digit++ = '-';
    }
    digit[-1] = '\0';
}


unsigned abilities_held(const phy_registers* phy, ability_column column)
{
    unsigned held = 0;
    for (int row = 0; row < ability_count; ++row) {
        if (is_set(phy, column_registers[abilities[row].gigabit][column], abilities[row].bits[column]))
            held |= 1U << row;
    }
    return held;
}

int common_ability(const phy_registers* phy)
{
    // The rows go best first.
    unsigned common =
        abilities_held(phy, advertised_column) & abilities_held(phy, partner_column) & media_abilities;
    return common != 0 ? __builtin_ctz(common) : -1;
}

media_in_use decode_media(const phy_registers* phy)
{
    media_in_use media{};
    media.negotiating = is_set(phy, MII_BMCR, BMCR_ANENABLE);
    media.acknowledged = is_set(phy, MII_LPA, LPA_LPACK);
    // Of the two speed bits, the reserved pair reads as the more significant
    // one.
    int speed = is_set(phy, MII_BMCR, BMCR_SPEED1000) ? 2 : is_set(phy, MII_BMCR, BMCR_SPEED100) ? 1 : 0;
    media.speed = speeds[speed];
    media.full_duplex = is_set(phy, MII_BMCR, BMCR_FULLDPLX);
    if (!media.negotiating)
        media.ability = forced_abilities[media.full_duplex][speed];
    else
        media.ability = media.acknowledged ? common_ability(phy) : -1;
    return media;
}

unsigned advertised_bits(unsigned held, bool gigabit)
{
    unsigned bits = 0;
    for (int row = 0; row < ability_count; ++row) {
        if ((held >> row & 1) != 0 && abilities[row].gigabit == gigabit)
            bits |= abilities[row].bits[advertised_column];
    }
    return bits;
}
