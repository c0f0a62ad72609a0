// SPDX-License-Identifier: MIT
#include "phy/link_status.h"

#include "phy/gigabit_registers.h"
#include "phy/mii_access.h"
#include "phy/tell.h"

#include <stdio.h>
#include <linux/mii.h>

namespace {

// Names of the ability bits of the advertisement and link partner registers,
// indexed by bit number.
constexpr const char* media_type_names[] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, "10baseT", "10baseT-FD", "100baseTx", "100baseTx-FD", "100baseT4",
};

// Best first: 100baseTx-FD, 100baseT4, 100baseTx, then the 10 Mbit/s modes.
constexpr int media_preference_order[] = {8, 9, 7, 6, 5};

constexpr int ability_bits = ADVERTISE_10HALF | ADVERTISE_10FULL | ADVERTISE_100HALF | ADVERTISE_100FULL |
                             ADVERTISE_100BASE4;
static_assert(ability_bits == 0x03E0);

bool any_set(int value, int bits)
{
    return (value & bits) != 0;
}

// 1000BASE-T in common, where the PHY has its registers: what register 9
// advertises and the partner offers in register 10, whose bits stand two
// places higher. false after a failed read's message.
static_assert(LPA_1000FULL >> 2 == ADVERTISE_1000FULL && LPA_1000HALF >> 2 == ADVERTISE_1000HALF);

bool negotiated_gigabit(int sock, ifreq* block, int phy, int status, const char** media)
{
    const gigabit_probe probe = probe_gigabit(sock, block, phy, status);
    if (probe.sign == gigabit_sign::none)
        return true;
    int control = probe.control >= 0 ? probe.control : mii_read_register(sock, block, phy, MII_CTRL1000);
    if (control < 0)
        return false;
    int partner = mii_read_register(sock, block, phy, MII_STAT1000);
    if (partner < 0)
        return false;
    int common = control & partner >> 2;
    if (any_set(common, ADVERTISE_1000FULL))
        *media = "1000baseT-FD";
    else if (any_set(common, ADVERTISE_1000HALF))
        *media = "1000baseT";
    return true;
}

const char* negotiated_media(int common)
{
    for (int bit : media_preference_order) {
        if (any_set(common, 1 << bit))
            return media_type_names[bit];
    }
    return nullptr;
}

} // namespace

const char* forced_speed_digits(const link_state* state)
{
    return state->speed == 1000 ? "00" : state->speed == 100 ? "0" : "";
}

bool read_link_mode(int sock, ifreq* block, int phy, link_state* state)
{
    int control = mii_read_register(sock, block, phy, MII_BMCR);
    if (control < 0)
        return false;
    int status = mii_read_register(sock, block, phy, MII_BMSR);
    if (status < 0)
        return false;
    if (control == 0xFFFF || status == 0) {
        state->mode_read = true;
        state->transceiver = false;
        return true;
    }
    int advertised = mii_read_register(sock, block, phy, MII_ADVERTISE);
    if (advertised < 0)
        return false;
    int partner = mii_read_register(sock, block, phy, MII_LPA);
    if (partner < 0)
        return false;

    state->transceiver = true;
    state->auto_negotiation = any_set(control, BMCR_ANENABLE);
    state->partner_acknowledged = any_set(partner, LPA_LPACK);
    state->media = nullptr;
    // 1000BASE-T, the best of the media, has registers of its own: read
    // only where they decide the media, and only where register 1 says that
    // register 15 is there, so that a 10/100 PHY is read as it always was.
    if (state->auto_negotiation && state->partner_acknowledged &&
        !negotiated_gigabit(sock, block, phy, status, &state->media))
        return false;
    if (state->media == nullptr)
        state->media = negotiated_media(advertised & partner & ability_bits);
    // Forced 1000 Mbit/s is bit 6 (of the two speed bits, the reserved pair
    // reads as the more significant one).
    state->speed = any_set(control, BMCR_SPEED1000) ? 1000 : any_set(control, BMCR_SPEED100) ? 100 : 10;
    state->full_duplex = any_set(control, BMCR_FULLDPLX);
    state->mode_read = true;
    return true;
}

bool read_link(int sock, ifreq* block, int phy, link_state* state)
{
    // The link bit latches low: the first read clears a past drop, the second
    // tells the state now.
    int status = 0;
    for (int read = 0; read < 2; ++read) {
        status = mii_read_register(sock, block, phy, MII_BMSR);
        if (status < 0)
            return false;
    }
    state->link = any_set(status, BMSR_LSTATUS);
    state->link_read = true;
    return true;
}

void print_link_mode(const link_state* state)
{
    if (!state->transceiver) {
        tell_text("  No MII transceiver present!.\n");
    } else if (state->auto_negotiation) {
        tell_text("Auto-negotiation enabled.\n");
        if (!state->partner_acknowledged)
            return;
        if (state->media != nullptr)
            tell("The autonegotiated media type is %s.\n", state->media);
        else
            tell_text("No common media type was autonegotiated!\n"
                  "This is extremely unusual and typically indicates a configuration error.\n"
                  "Perhaps the advertised capability set was intentionally limited.\n");
    } else {
        tell("Auto-negotiation disabled, with\n Speed fixed at 10%s mbps, %s-duplex.\n",
                forced_speed_digits(state), state->full_duplex ? "full" : "half");
    }
}

void print_link(const link_state* state)
{
    tell("Link is %s\n", state->link ? "up" : "down");
}

link_report show_link_status(int sock, ifreq* block, int phy, link_state* state, bool text)
{
    *state = {};
    if (!read_link_mode(sock, block, phy, state))
        return link_report_read_failed;
    if (text)
        print_link_mode(state);
    if (!state->transceiver)
        return link_report_no_transceiver;
    if (!read_link(sock, block, phy, state))
        return link_report_read_failed;
    if (text)
        print_link(state);
    return link_report_done;
}
