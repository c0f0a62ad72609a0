// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "phy/tell.h"
#include "words/command_words.h"
#include "commands/common/phy_target.h"
#include "commands/common/read_each_port.h"
#include "commands/handlers.h"
#include "commands/info.h"
#include "phy/clause45_decode.h"
#include "phy/clause45_phy.h"
#include "phy/gigabit_registers.h"
#include "phy/mii_access.h"
#include "phy/register_decode.h"
#include "phy/request_failures.h"
#include "phy/write_check.h"

#include <linux/mdio.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

// The words of MODES, as media-type spells its options: one a row of
// `abilities` (100BASE-T4 has none: an advertisement clears it), then the
// multi-gigabit modes, which only clause 45 offers, in the order of
// clause45_modes.
constexpr const char* mode_words[] = {"1000FD", "1000HD", "100FD",     "",        "100HD",  "10FD",
                                      "10HD",   "pause",  "asym-pause", "10000FD", "5000FD", "2500FD"};
constexpr int mode_count = sizeof mode_words / sizeof mode_words[0];
constexpr int multigig_first = ability_count;
constexpr unsigned multigig_words = 0x7U << multigig_first;
constexpr unsigned gigabit_words = 0x3; // 1000FD and 1000HD
static_assert(mode_count == ability_count + 3 && abilities[0].gigabit && abilities[1].gigabit);

// The clause-22 rows that clause 45's 10/100 modes stand for, by the row of
// clause45_modes: 100baseTx-FD to 10baseT.
constexpr unsigned char clause22_row_of[clause45_mode_count] = {0, 0, 0, 0, 2, 4, 5, 6, 7, 8};

// A register of the advertisement as it was written: its bits under the
// mask, which the view after the pause must still show.
struct written_register {
    bool written;
    unsigned value;
    unsigned mask;
    int phy_id;
    int dev;
    int reg;
};

// What a port's PHY is, what was written to it, and the first of its
// requests that failed, told with its report; or the write that the PHY
// did not take, as it read back.
struct port_state {
    bool clause45;
    bool gigabit;  // register 9, by clause 22
    request_failure failure;
    unsigned written;
    unsigned readback;
    written_register advertised[3]; // 4 (or 7.16), 7.32 and 9
};

struct advertise_run {
    const char* command;
    unsigned wanted;  // a bit for each word of `mode_words`
    unsigned cleared; // the clause-22 rows whose bits the advertisement sets or clears
    bool every_port;
    bool on_bus; // the PHYs of the interface's own bus
    int reported; // the ports reported so far: the reports go in port order
    port_state ports[max_switch_ports];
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
        if (end == item)
            return refuse_word(entry, word, word[0] == '\0' ? "no modes" : "an empty item");
        char ending = *end;
        *end = '\0';
        // An item is never empty here, so 100BASE-T4's empty word is none.
        int row = 0;
        while (row < mode_count && strcmp(mode_words[row], item) != 0)
            ++row;
        if (row == mode_count)
            return refuse_word(entry, item, "not a mode");
        *end = ending;
        run->wanted |= 1U << row;
        item = ending == ',' ? end + 1 : nullptr;
    }
    if ((run->wanted & (media_abilities | multigig_words)) == 0)
        return refuse_word(entry, word, "no media among the modes");
    // Pause is the MAC's to offer, and its driver sets it: a list that names
    // none leaves it as it is.
    run->cleared = media_abilities | ((run->wanted & pause_abilities) != 0 ? pause_abilities : 0);
    return true;
}

// The modes that a clause-45 PHY can do, by 1.4, 1.11 and 1.21, as words;
// 1000BASE-T by clause 22's registers 1 and 15 where the PHY answers clause
// 22 with them. false after the message of a failed read.
bool clause45_words(int sock, ifreq* block, int phy, unsigned gigabit_held, unsigned* held)
{
    struct ability_read {
        unsigned char reg;
        unsigned short clause45_registers::*field;
    };
    constexpr ability_read reads[] = {{MDIO_SPEED, &clause45_registers::speed},
                                      {MDIO_PMA_EXTABLE, &clause45_registers::extended},
                                      {MDIO_PMA_NG_EXTABLE, &clause45_registers::ng_extended}};
    clause45_registers regs{};
    for (const ability_read& read : reads) {
        if (read.reg == MDIO_PMA_NG_EXTABLE && (regs.extended & MDIO_PMA_EXTABLE_NBT) == 0)
            continue;
        int value = mii_read_register(sock, block, mdio_phy_id_c45(phy, MDIO_MMD_PMAPMD), read.reg);
        if (value < 0)
            return false;
        regs.*read.field = static_cast<unsigned short>(value);
    }
    const clause45_values values = clause45_sources(&regs, 0, 0);
    unsigned modes = clause45_modes_held(&values, 0);
    *held = (gigabit_held & gigabit_words) | pause_abilities | (modes & clause45_multigig_modes) << multigig_first;
    for (int row = clause45_gigabit_mode + 1; row < clause45_mode_count; ++row) {
        if ((modes >> row & 1) != 0)
            *held |= 1U << clause22_row_of[row];
    }
    return true;
}

// Registers 1 and 15 of every port, and where they show no PHY or one with
// 1000BASE-T, the questions of clause 45 and its abilities, before any
// write: a mode that one PHY cannot do refuses the whole line, and so does
// a PHY whose abilities cannot be read. Where the driver refuses register
// 15, register 9 tells whether the PHY has 1000BASE-T (gigabit_registers.h):
// it is then written to clear what it advertises, and a 1000BASE-T mode,
// which the PHY cannot be shown to do, is refused. false after the message.
bool check_abilities(int sock, ifreq* block, const command_entry* entry, const phy_target* target,
                     advertise_run* run)
{
    for (int i = 0; i < target->ports.count; ++i) {
        int phy = target_phy(target, target->ports.first + i);
        port_state* port = &run->ports[i];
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
        port->gigabit = probe.sign != gigabit_sign::none;
        unsigned held = abilities_held(&regs, own_column) | pause_abilities;
        port->clause45 = (status == 0 || port->gigabit) && probe_clause45(sock, block, phy).present;
        if (port->clause45 && !clause45_words(sock, block, phy, held, &held))
            return false;
        unsigned missing = run->wanted & ~held;
        if (missing == 0)
            continue;
        int row = __builtin_ctz(missing);
        const char* why = "cannot do it";
        if ((missing & multigig_words) != 0 && !port->clause45)
            why = "cannot do it: it is no clause-45 PHY";
        else if (row < multigig_first && abilities[row].gigabit && port->clause45 && !port->gigabit)
            why = "cannot be offered it: the PHY keeps its 1000BASE-T advertisement in a vendor register";
        else if (row < multigig_first && abilities[row].gigabit && probe.sign == gigabit_sign::control)
            why = "cannot be shown to do it: register 15 was refused";
        tell("%s: %s: the PHY at address %d %s\n", entry->name, mode_words[row], phy, why);
        return false;
    }
    return true;
}

// Register `reg` of the PHY at `phy_id` (a clause-45 one's device `dev`)
// read, changed and written, and read back: false, with the port's failure
// filled, when a request failed or the PHY did not take the write.
bool change_register(int sock, ifreq* block, int phy_id, int dev, int reg, unsigned clear, unsigned set,
                     port_state* port, written_register* written)
{
    int old = mii_try_read_register(sock, block, phy_id, reg);
    if (old < 0) {
        port->failure = last_request_failure();
        return false;
    }
    unsigned value = (static_cast<unsigned>(old) & ~clear) | set;
    int readback = -1;
    if (mii_try_write_register(sock, block, phy_id, reg, static_cast<int>(value)) < 0 ||
        (readback = mii_try_read_register(sock, block, phy_id, reg)) < 0) {
        port->failure = last_request_failure();
        return false;
    }
    if (written != nullptr)
        *written = {true, value, clear | set, phy_id, dev, reg};
    if (write_taken(dev, reg, clear | set, value, static_cast<unsigned>(readback)))
        return true;
    port->failure = write_not_taken_failure(phy_id, reg);
    port->written = value;
    port->readback = static_cast<unsigned>(readback);
    return false;
}

// The bits of 7.32 for the multi-gigabit words of `words`.
unsigned multigig_bits(unsigned words)
{
    unsigned bits = 0;
    for (int row = 0; row < 3; ++row) {
        if ((words >> (multigig_first + row) & 1) != 0)
            bits |= clause45_modes[row].bits[1];
    }
    return bits;
}

// A port's advertisement, then the restart that puts it to use: registers
// 4, 9 (where the PHY has it) and 0; on a clause-45 PHY 7.16, laid out as
// register 4, 7.32, 9, and 7.0.
void write_port(int sock, ifreq* block, int phy, const advertise_run* run, port_state* port)
{
    const unsigned ten_hundred_clear = advertised_bits(run->cleared, false);
    const unsigned ten_hundred_set = advertised_bits(run->wanted, false);
    const int autoneg = mdio_phy_id_c45(phy, MDIO_MMD_AN);
    bool done = port->clause45 ? change_register(sock, block, autoneg, MDIO_MMD_AN, MDIO_AN_ADVERTISE, ten_hundred_clear,
                                                 ten_hundred_set, port, &port->advertised[0]) &&
                                     change_register(sock, block, autoneg, MDIO_MMD_AN, MDIO_AN_10GBT_CTRL,
                                                     multigig_bits(multigig_words), multigig_bits(run->wanted), port,
                                                     &port->advertised[1])
                               : change_register(sock, block, phy, 0, MII_ADVERTISE, ten_hundred_clear,
                                                 ten_hundred_set, port, &port->advertised[0]);
    if (done && port->gigabit)
        done = change_register(sock, block, phy, 0, MII_CTRL1000, advertised_bits(run->cleared, true),
                               advertised_bits(run->wanted, true), port, &port->advertised[2]);
    if (done && port->clause45)
        change_register(sock, block, autoneg, MDIO_MMD_AN, MDIO_CTRL1, 0, MDIO_AN_CTRL1_ENABLE | MDIO_AN_CTRL1_RESTART,
                        port, nullptr);
    else if (done)
        change_register(sock, block, phy, 0, MII_BMCR, 0, BMCR_ANENABLE | BMCR_ANRESTART, port, nullptr);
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
    for (int i = 0; i < target->ports.count; ++i)
        write_port(sock, block, target_phy(target, target->ports.first + i), run, &run->ports[i]);
    sleep(2);
    return true;
}

// Whether the view after the pause still shows what was written: a driver
// may put its own advertisement back when the negotiation restarts (the
// e1000's does). The write was taken, as its read back showed; the first
// register that no longer holds it is told.
bool advertisement_kept(const advertise_run* run, const port_state* port, int phy)
{
    const info_view* view = &run->view;
    const bool clause45 = port->clause45 && view->clause45.read;
    const unsigned short now[3] = {clause45 ? view->clause45.regs.advertise : view->phy.regs[MII_ADVERTISE],
                                   view->clause45.regs.advertise_multigig, view->phy.regs[MII_CTRL1000]};
    for (int i = 0; i < 3; ++i) {
        const written_register& written = port->advertised[i];
        if (!written.written || ((written.value ^ now[i]) & written.mask) == 0)
            continue;
        const request_failure failure = {SIOCSMIIREG, 0, written.phy_id, written.reg,
                                         "the advertisement was not kept after the restart"};
        note_request_failure(&failure);
        char name[8];
        if (written.dev == 0)
            snprintf(name, sizeof name, "%d", written.reg);
        else
            snprintf(name, sizeof name, "%d.%d", written.dev, written.reg);
        tell("%s: the PHY at address %d did not keep the advertisement after the restart: register %s reads "
             "0x%04x after 0x%04x; its driver may write its own\n",
             run->command, phy, name, static_cast<unsigned>(now[i]), written.value);
        return false;
    }
    return true;
}

// The port's failed request, if any, under its header (and with every port,
// in its own record too), then info's view: what it advertises and what it
// negotiated, and whether the advertisement written is still there.
bool report_port(int sock, ifreq* block, int phy, void* state)
{
    advertise_run* run = static_cast<advertise_run*>(state);
    const port_state* port = &run->ports[run->reported++];
    const request_failure* failure = &port->failure;
    // A refused request is in the record since it failed, but with every
    // port each has a record of its own from its header on.
    if (failure->request != 0 && (run->every_port || failure->why != nullptr))
        note_request_failure(failure);
    if (failure->why != nullptr)
        write_not_taken(run->command, phy, (failure->phy_id & MDIO_PHY_ID_C45) != 0 ? MDIO_MMD_AN : 0, failure->reg,
                        port->written, port->readback);
    else if (failure->request != 0)
        mii_request_failed(block, failure);
    bool read = read_info(sock, block, phy, run->on_bus, &run->view);
    return read && failure->request == 0 && advertisement_kept(run, port, phy);
}

void report_json(const void* state)
{
    info_json(&static_cast<const advertise_run*>(state)->view);
}

} // namespace

// advertise MODES [port N|port all|phy N]: sets what auto-negotiation
// offers in registers 4 and 9 (and by clause 45 in 7.16 and 7.32),
// restarts it, and after one pause reports what came of it.
int handle_advertise(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    constexpr word_rules rules = {1, 1, false, false, "a list of modes"};
    command_words words;
    if (!read_command_words(entry, &argv[3], &rules, &words))
        return -1;
    advertise_run run{};
    run.command = entry->name;
    if (!read_modes(entry, words.values[0], &run))
        return -1;
    const port_steps steps = {write_ports, report_port, report_json, &run};
    return read_each_port(sock, block, entry, &words.target, &steps);
}
