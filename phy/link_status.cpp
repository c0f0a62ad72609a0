// SPDX-License-Identifier: MIT
#include "phy/link_status.h"

#include "phy/gigabit_registers.h"
#include "phy/mii_access.h"
#include "phy/register_decode.h"
#include "phy/tell.h"

#include <stdio.h>
#include <linux/mii.h>

namespace {

bool any_set(int value, int bits)
{
    return (value & bits) != 0;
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
    // The media by the registers that info decodes, and as it names them.
    phy_registers regs{};
    constexpr int negotiation_registers[] = {MII_ADVERTISE, MII_LPA};
    for (int reg : negotiation_registers) {
        int value = mii_read_register(sock, block, phy, reg);
        if (value < 0)
            return false;
        regs.regs[reg] = static_cast<unsigned short>(value);
    }

    state->transceiver = true;
    state->auto_negotiation = any_set(control, BMCR_ANENABLE);
    state->partner_acknowledged = any_set(regs.regs[MII_LPA], LPA_LPACK);
    // 1000BASE-T, the best of the media, has registers of its own: read
    // only where they decide the media, and only where register 1 says that
    // register 15 is there, so that a 10/100 PHY is read as it always was.
    if (state->auto_negotiation && state->partner_acknowledged) {
        const gigabit_probe probe = probe_gigabit(sock, block, phy, status);
        if (!read_gigabit_pair(sock, block, phy, &probe, &regs))
            return false;
    }
    const int media = common_ability(&regs);
    state->media = media >= 0 ? abilities[media].name : nullptr;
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
    // `status` holds the second reading here; the first served only to clear the latch.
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
    // Printed before the link is read, so a failure there still leaves the mode on the screen.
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
