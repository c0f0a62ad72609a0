// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "words/command_words.h"
#include "commands/common/control_and_report.h"
#include "commands/handlers.h"
#include "words/own_lines.h"
#include "words/port_place.h"

#include <linux/mii.h>

// phy-reset [port N|port all|phy N]: soft-resets a transceiver and shows its link
// status.
int handle_phy_reset(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    // The reset bit alone: the whole register is written. The bit is not
    // polled; two seconds cover the reset of the PHYs this runs on.
    constexpr control_write reset = {BMCR_RESET, true, nullptr};
    port_words place;
    if (is_own_line(entry, &argv[3])) {
        constexpr word_rules rules = {0, 0, false, false, nullptr};
        command_words words;
        if (!read_command_words(entry, &argv[3], &rules, &words))
            return -1;
        place = words.target;
    } else {
        place = read_port_place(&argv[3]);
    }
    return control_and_report(sock, block, entry, &place, &reset, false);
}
