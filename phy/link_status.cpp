// SPDX-License-Identifier: MIT
#include "phy/link_status.h"

#include "phy/mii_access.h"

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

void show_negotiated_media(int common)
{
    for (int bit : media_preference_order) {
        if (any_set(common, 1 << bit)) {
            fprintf(stderr, "The autonegotiated media type is %s.\n", media_type_names[bit]);
            return;
        }
    }
    fputs("No common media type was autonegotiated!\n"
          "This is extremely unusual and typically indicates a configuration error.\n"
          "Perhaps the advertised capability set was intentionally limited.\n",
          stderr);
}

} // namespace

link_report show_link_status(int sock, ifreq* block, int phy)
{
    int control = mii_read_register(sock, block, phy, MII_BMCR);
    if (control < 0)
        return link_report_read_failed;
    int status = mii_read_register(sock, block, phy, MII_BMSR);
    if (status < 0)
        return link_report_read_failed;
    if (control == 0xFFFF || status == 0) {
        fputs("  No MII transceiver present!.\n", stderr);
        return link_report_no_transceiver;
    }
    int advertised = mii_read_register(sock, block, phy, MII_ADVERTISE);
    if (advertised < 0)
        return link_report_read_failed;
    int partner = mii_read_register(sock, block, phy, MII_LPA);
    if (partner < 0)
        return link_report_read_failed;

    if (any_set(control, BMCR_ANENABLE)) {
        fputs("Auto-negotiation enabled.\n", stderr);
        if (any_set(partner, LPA_LPACK))
            show_negotiated_media(advertised & partner & ability_bits);
    } else {
        fprintf(stderr, "Auto-negotiation disabled, with\n Speed fixed at 10%s mbps, %s-duplex.\n",
                any_set(control, BMCR_SPEED100) ? "0" : "", any_set(control, BMCR_FULLDPLX) ? "full" : "half");
    }

    // The link bit latches low: the first read clears a past drop, the second
    // tells the state now.
    if (mii_read_register(sock, block, phy, MII_BMSR) < 0)
        return link_report_read_failed;
    int link = mii_read_register(sock, block, phy, MII_BMSR);
    if (link < 0)
        return link_report_read_failed;
    fprintf(stderr, "Link is %s\n", any_set(link, BMSR_LSTATUS) ? "up" : "down");
    return link_report_done;
}
