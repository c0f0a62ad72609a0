// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "words/command_words.h"
#include "commands/common/phy_target.h"
#include "commands/common/read_each_port.h"
#include "commands/handlers.h"
#include "commands/info.h"
#include "phy/mii_access.h"
#include "phy/register_decode.h"
#include "phy/request_failures.h"

#include <errno.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

// The words of MODES, as media-type spells its options, one a row of
// `abilities`. 100BASE-T4 has none: an advertisement clears it.
constexpr const char* mode_words[] = {"1000FD", "1000HD", "100FD", "", "100HD", "10FD", "10HD", "pause", "asym-pause"};
static_assert(sizeof mode_words / sizeof mode_words[0] == ability_count);

// The advertisement before the restart that puts it to use.
constexpr unsigned char written_registers[] = {MII_ADVERTISE, MII_CTRL1000, MII_BMCR};

// A request that failed before a port's report, told with it.
struct port_failure {
    unsigned long request;
    int error;
};

struct advertise_run {
    unsigned wanted;  // a bit for each row of `abilities`
    unsigned cleared; // the rows whose bits the advertisement sets or clears
    unsigned gigabit; // a bit for each port whose PHY has register 9
    bool every_port;
    int reported; // the ports reported so far: the reports go in port order
    phy_registers abilities; // what a port's PHY can do
    port_failure failures[max_switch_ports]; // the first of a port's reads and writes that failed
    info_view view; // a port's report
};

// MODES, its items cut out in turn. false after the refusal.
bool read_modes(const command_entry* entry, char* word, advertise_run* run)
{
    for (char* item = word; item != nullptr;) {
        char* end = item;
        while (*end != ',' && *end != '\0')
            ++end;
        // The items before were put back: the word is whole.
        if (end == item) {
            refuse_word(entry, word, word[0] == '\0' ? "no modes" : "an empty item");
            return false;
        }
        char ending = *end;
        *end = '\0';
        // An item is never empty here, so 100BASE-T4's empty word is none.
        int row = 0;
        while (row < ability_count && strcmp(mode_words[row], item) != 0)
            ++row;
        if (row == ability_count) {
            refuse_word(entry, item, "not a mode");
            return false;
        }
        *end = ending;
        run->wanted |= 1U << row;
        item = ending == ',' ? end + 1 : nullptr;
    }
    if ((run->wanted & media_abilities) == 0) {
        refuse_word(entry, word, "no media among the modes");
        return false;
    }
    // Pause is the MAC's to offer, and its driver sets it: a list that names
    // none leaves it as it is.
    run->cleared = media_abilities | ((run->wanted & pause_abilities) != 0 ? pause_abilities : 0);
    return true;
}

// Registers 1 and 15 of every port, before any write: a mode that one PHY
// cannot do refuses the whole line, and so does a PHY whose abilities
// cannot be read. false after the message.
bool check_abilities(int sock, ifreq* block, const command_entry* entry, const phy_target* target,
                     advertise_run* run)
{
    for (int i = 0; i < target->ports.count; ++i) {
        int phy = target_phy(target, target->ports.first + i);
        // Registers 1 and 15 alone count here.
        phy_registers* regs = &run->abilities;
        int status = mii_read_register(sock, block, phy, MII_BMSR);
        if (status < 0)
            return false;
        // Where no PHY answers, the bus reads all ones: it can do nothing.
        regs->regs[MII_BMSR] = static_cast<unsigned short>(status == 0xFFFF ? 0 : status);
        regs->regs[MII_ESTATUS] = 0;
        if (has_extended_status(regs)) {
            int extended = mii_read_register(sock, block, phy, MII_ESTATUS);
            if (extended < 0)
                return false;
            regs->regs[MII_ESTATUS] = static_cast<unsigned short>(extended);
        }
        if (has_gigabit(regs))
            run->gigabit |= 1U << i;
        unsigned missing = run->wanted & ~(abilities_held(regs, own_column) | pause_abilities);
        if (missing != 0) {
            fprintf(stderr, "%s: %s: the PHY at address %d cannot do it\n", entry->name,
                    mode_words[__builtin_ctz(missing)], phy);
            return false;
        }
    }
    return true;
}

// Every port is written before the one pause, so that a switch's ports
// negotiate at once. A port's first failed request ends its writes, as
// nothing is written from a value not read, and is told with its report.
bool write_ports(int sock, ifreq* block, const command_entry* entry, const phy_target* target, void* state)
{
    advertise_run* run = static_cast<advertise_run*>(state);
    if (!check_abilities(sock, block, entry, target, run))
        return false;
    run->every_port = target->ports.all;
    for (int i = 0; i < target->ports.count; ++i) {
        int phy = target_phy(target, target->ports.first + i);
        // Registers 4, 9 (where the PHY has it) and 0, each read, changed and
        // written.
        for (unsigned char reg : written_registers) {
            bool gigabit = reg == MII_CTRL1000;
            if (gigabit && (run->gigabit >> i & 1) == 0)
                continue;
            unsigned clear = advertised_bits(run->cleared, gigabit);
            unsigned set = advertised_bits(run->wanted, gigabit);
            if (reg == MII_BMCR) {
                clear = 0;
                set = BMCR_ANENABLE | BMCR_ANRESTART;
            }
            int old = mii_try_read_register(sock, block, phy, reg);
            unsigned long request = SIOCGMIIREG;
            if (old >= 0) {
                request = SIOCSMIIREG;
                unsigned value = (static_cast<unsigned>(old) & ~clear) | set;
                if (mii_try_write_register(sock, block, phy, reg, static_cast<int>(value)) == 0)
                    continue;
            }
            run->failures[i] = {request, errno};
            break;
        }
    }
    sleep(2);
    return true;
}

// The port's failed request, if any, under its header (and with every port,
// in its own record too), then info's view: what it advertises and what it
// negotiated, 1000BASE-T included.
bool report_port(int sock, ifreq* block, int phy, void* state)
{
    advertise_run* run = static_cast<advertise_run*>(state);
    const port_failure* failure = &run->failures[run->reported++];
    if (failure->error != 0) {
        if (run->every_port)
            note_request_failure(failure->request, -1, failure->error);
        mii_request_failed(block, failure->request, failure->error);
    }
    return read_info(sock, block, phy, &run->view) && failure->error == 0;
}

void report_json(const void* state)
{
    info_json(&static_cast<const advertise_run*>(state)->view);
}

} // namespace

// advertise MODES [port N|port all|phy N]: sets what auto-negotiation
// offers in registers 4 and 9, restarts it, and after one pause reports
// what came of it.
int handle_advertise(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    constexpr word_rules rules = {1, 1, false, "a list of modes"};
    command_words words;
    if (!read_command_words(entry, &argv[3], &rules, &words))
        return -1;
    advertise_run run{};
    if (!read_modes(entry, words.values[0], &run)) {
        command_help(entry);
        return -1;
    }
    const port_steps steps = {write_ports, report_port, report_json, &run};
    return read_each_port(sock, block, entry, &words.target, &steps);
}
