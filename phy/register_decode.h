// SPDX-License-Identifier: MIT
// What a PHY's clause-22 registers say, decoded: its identifier, the
// abilities it has, advertises and sees its partner offer, and the media in
// use. Pure: register values in, facts out; nothing here reads or writes.
#pragma once

#include <linux/mii.h>

// The registers of the decode, by number; 0 where a register was not read.
struct phy_registers {
    unsigned short regs[16];
};

// Registers 2 and 3: the identifier, as kernel PHY drivers match on it
// (register 2 in the high half), and its parts.
struct phy_identifier {
    unsigned long id;      // 32 bits
    unsigned oui_ieee;     // the OUI in IEEE 802.3's bit order
    unsigned oui_straight; // the same 22 bits read straight, as some vendors write them
    unsigned model;
    unsigned revision;
};

phy_identifier decode_identifier(unsigned short id1, unsigned short id2);

// An OUI as it is written, "00-10-A1".
void oui_text(unsigned oui, char (&text)[9]);

// Where an ability stands: in the PHY's own abilities, in its advertisement
// and in its partner's.
enum ability_column { own_column, advertised_column, partner_column };

// An ability by its name and its bit in each column: registers 1, 4 and 5,
// or for 1000BASE-T registers 15, 9 and 10. The name without -FD is half
// duplex, as in the link status report.
struct ability {
    const char* name;
    bool gigabit;
    unsigned short bits[3];
};

// Media best first, in 802.3's order of priority for the negotiated media;
// then pause, which the PHY's own status does not tell.
inline constexpr ability abilities[] = {
    {"1000baseT-FD", true, {ESTATUS_1000_TFULL, ADVERTISE_1000FULL, LPA_1000FULL}},
    {"1000baseT", true, {ESTATUS_1000_THALF, ADVERTISE_1000HALF, LPA_1000HALF}},
    {"100baseTx-FD", false, {BMSR_100FULL, ADVERTISE_100FULL, LPA_100FULL}},
    {"100baseT4", false, {BMSR_100BASE4, ADVERTISE_100BASE4, LPA_100BASE4}},
    {"100baseTx", false, {BMSR_100HALF, ADVERTISE_100HALF, LPA_100HALF}},
    {"10baseT-FD", false, {BMSR_10FULL, ADVERTISE_10FULL, LPA_10FULL}},
    {"10baseT", false, {BMSR_10HALF, ADVERTISE_10HALF, LPA_10HALF}},
    {"pause", false, {0, ADVERTISE_PAUSE_CAP, LPA_PAUSE_CAP}},
    {"asym-pause", false, {0, ADVERTISE_PAUSE_ASYM, LPA_PAUSE_ASYM}},
};
inline constexpr int ability_count = sizeof abilities / sizeof abilities[0];
inline constexpr unsigned media_abilities = 0x7F; // the first seven rows
inline constexpr unsigned pause_abilities = 0x180; // the last two

// Register 15's 1000BASE-T bits.
inline constexpr unsigned gigabit_status_bits = ESTATUS_1000_TFULL | ESTATUS_1000_THALF;

// The abilities of a column, a bit for each row of `abilities`.
unsigned abilities_held(const phy_registers* phy, ability_column column);

// The best of the media that both sides advertise (registers 4 and 5, and 9
// and 10 where they were read), as a row of `abilities`; -1 for none.
int common_ability(const phy_registers* phy);

// The media in use: forced by the control register, or the best that both
// sides advertise once the partner has acknowledged.
struct media_in_use {
    bool negotiating;
    bool acknowledged;
    int ability;     // a row of `abilities`; -1 when none (not acknowledged, or nothing in common)
    int speed;       // forced: 10, 100 or 1000 Mbit/s
    bool full_duplex; // forced
};

media_in_use decode_media(const phy_registers* phy);

// The bits of register 4, or 9 when `gigabit`, that advertise `held`, a bit
// for each row of `abilities`.
unsigned advertised_bits(unsigned held, bool gigabit);
