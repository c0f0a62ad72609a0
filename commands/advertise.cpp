// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "words/command_words.h"
#include "commands/common/phy_target.h"
#include "commands/common/read_each_port.h"
#include "commands/handlers.h"
#include "commands/info.h"
#include "phy/gigabit_registers.h"
#include "phy/mii_access.h"
#include "phy/register_decode.h"
#include "phy/request_failures.h"
#include "phy/write_check.h"

#include <linux/mii.h>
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

// The first of a port's requests that failed, told with its report; or the
// write that the PHY did not take, as it read back.
struct port_failure {
    request_failure failure;
    unsigned written;
    unsigned readback;
};

struct advertise_run {
    const char* command;
    unsigned wanted;  // a bit for each row of `abilities`
    unsigned cleared; // the rows whose bits the advertisement sets or clears
    unsigned gigabit; // a bit for each port whose PHY has register 9
    bool every_port;
    bool on_bus; // the PHYs of the interface's own bus
    int reported; // the ports reported so far: the reports go in port order
    port_failure failures[max_switch_ports];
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
// cannot be read. Where the driver refuses register 15, register 9 tells
// whether the PHY has 1000BASE-T (gigabit_registers.h): it is then written
// to clear what it advertises, and a 1000BASE-T mode, which the PHY cannot
// be shown to do, is refused. false after the message.
bool check_abilities(int sock, ifreq* block, const command_entry* entry, const phy_target* target,
                     advertise_run* run)
{
    for (int i = 0; i < target->ports.count; ++i) {
        int phy = target_phy(target, target->ports.first + i);
        // Registers 1 and 15 alone count here.
        phy_registers regs{};
        int status = mii_read_register(sock, block, phy, MII_BMSR);
        if (status < 0)
            return false;
        // Where no PHY answers, the bus reads all ones: it can do nothing.
        if (status == 0xFFFF)
            status = 0;
        regs.regs[MII_BMSR] = static_cast<unsigned short>(status);
        const gigabit_probe probe = probe_gigabit(sock, block, phy, status);
        if (probe.estatus >= 0)
            regs.regs[MII_ESTATUS] = static_cast<unsigned short>(probe.estatus);
        if (probe.sign != gigabit_sign::none)
            run->gigabit |= 1U << i;
        unsigned held = abilities_held(&regs, own_column) | pause_abilities;
        unsigned missing = run->wanted & ~held;
        if (missing == 0)
            continue;
        int row = __builtin_ctz(missing);
        if (probe.sign == gigabit_sign::control && abilities[row].gigabit)
            fprintf(stderr, "%s: %s: the PHY at address %d cannot be shown to do it: register 15 was refused\n",
                    entry->name, mode_words[row], phy);
        else
            fprintf(stderr, "%s: %s: the PHY at address %d cannot do it\n", entry->name, mode_words[row], phy);
        return false;
    }
    return true;
}

// Register `reg` of the PHY at `phy` read, changed and written, and read
// back: false, with `failure` filled, when a request failed or the PHY did
// not take the write.
bool change_register(int sock, ifreq* block, int phy, int reg, unsigned clear, unsigned set, port_failure* failure)
{
    int old = mii_try_read_register(sock, block, phy, reg);
    if (old < 0) {
        failure->failure = last_request_failure();
        return false;
    }
    unsigned value = (static_cast<unsigned>(old) & ~clear) | set;
    int readback = -1;
    if (mii_try_write_register(sock, block, phy, reg, static_cast<int>(value)) < 0 ||
        (readback = mii_try_read_register(sock, block, phy, reg)) < 0) {
        failure->failure = last_request_failure();
        return false;
    }
    if (write_taken(0, reg, clear | set, value, static_cast<unsigned>(readback)))
        return true;
    *failure = {write_not_taken_failure(phy, reg), value, static_cast<unsigned>(readback)};
    return false;
}

// Every port is written before the one pause, so that a switch's ports
// negotiate at once. A port's first failed request, or a write that its PHY
// did not take, ends its writes, and is told with its report.
bool write_ports(int sock, ifreq* block, const command_entry* entry, const phy_target* target, void* state)
{
    advertise_run* run = static_cast<advertise_run*>(state);
    if (!check_abilities(sock, block, entry, target, run))
        return false;
    run->every_port = target->ports.all;
    run->on_bus = on_interface_bus(target);
    for (int i = 0; i < target->ports.count; ++i) {
        int phy = target_phy(target, target->ports.first + i);
        // Registers 4, 9 (where the PHY has it) and 0.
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
            if (!change_register(sock, block, phy, reg, clear, set, &run->failures[i]))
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
    const port_failure* port = &run->failures[run->reported++];
    const request_failure* failure = &port->failure;
    // A refused request is in the record since it failed, but with every
    // port each has a record of its own from its header on.
    if (failure->request != 0 && (run->every_port || failure->why != nullptr))
        note_request_failure(failure);
    if (failure->why != nullptr)
        write_not_taken(run->command, phy, 0, failure->reg, port->written, port->readback);
    else if (failure->request != 0)
        mii_request_failed(block, failure);
    return read_info(sock, block, phy, run->on_bus, &run->view) && failure->request == 0;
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
    run.command = entry->name;
    if (!read_modes(entry, words.values[0], &run)) {
        command_help(entry);
        return -1;
    }
    const port_steps steps = {write_ports, report_port, report_json, &run};
    return read_each_port(sock, block, entry, &words.target, &steps);
}
