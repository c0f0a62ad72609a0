// SPDX-License-Identifier: MIT
// What a clause-45 PHY's registers say, decoded: the modes it can do, those
// it advertises and those its partner offers, the media in use, and
// Energy-Efficient Ethernet. 1000BASE-T has no register of clause 45's own:
// its advertisement and its partner's are clause 22's registers 9 and 10,
// where the PHY answers clause 22 with them. Pure: register values in,
// facts out.
#pragma once

#include "phy/clause45_phy.h"

// The registers a mode stands in.
enum clause45_source : unsigned char {
    no_register,
    pma_speed,        // 1.4
    pma_extended,     // 1.11
    pma_ng_extended,  // 1.21
    an_advertise,     // 7.16
    an_partner,       // 7.19
    multigig_advertise, // 7.32
    multigig_partner,   // 7.33
    gigabit_control,  // clause 22's 9
    gigabit_status,   // clause 22's 10
    source_count,
};

struct clause45_mode {
    const char* name;
    unsigned char sources[3]; // the PHY's own, advertised, the partner's
    unsigned short bits[3];
    unsigned short speed;     // the bit of 1.4 its speed needs; 0: none there
    unsigned short eee;       // its bit in 3.20, 7.60 and 7.61; 0: none
};

// Best first, then pause, which the PHY's own registers do not tell.
inline constexpr int clause45_mode_count = 10;
extern const clause45_mode clause45_modes[clause45_mode_count];
inline constexpr unsigned clause45_media_modes = 0xFF; // the first eight rows
inline constexpr unsigned clause45_multigig_modes = 0x7; // 10G, 5G and 2.5G
inline constexpr int clause45_gigabit_mode = 3;      // 1000baseT-FD

// The register values the modes are told from: 9 and 10 are 0 where the
// PHY has no clause-22 1000BASE-T.
struct clause45_values {
    unsigned short values[source_count];
};

clause45_values clause45_sources(const clause45_registers* regs, unsigned short control1000,
                                 unsigned short status1000);

// The modes of a column (0: the PHY's own, 1: advertised, 2: the
// partner's), a bit for each row.
unsigned clause45_modes_held(const clause45_values* values, int column);

// The modes that Energy-Efficient Ethernet's register `eee` names.
unsigned clause45_eee_modes(unsigned short eee);

// The best of the media that both sides advertise, once the partner has
// acknowledged: a row, or -1.
int clause45_media(const clause45_registers* regs, const clause45_values* values);
