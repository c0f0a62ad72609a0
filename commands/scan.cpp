// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "phy/tell.h"
#include "words/command_words.h"
#include "commands/handlers.h"
#include "words/numbers.h"
#include "words/port_place.h"
#include "phy/interface.h"
#include "phy/clause45_phy.h"
#include "phy/kernel_phy.h"
#include "phy/mii_access.h"
#include "phy/models.h"
#include "phy/register_decode.h"
#include "report/json_writer.h"
#include "report/report.h"

#include <errno.h>
#include <linux/mii.h>
#include <stdio.h>
#include <string.h>

namespace {

// Every address an MDIO bus has.
constexpr int bus_addresses = 32;

enum class found { nothing, phy, refused };

struct address_state {
    found what;
    int error;            // refused: the errno of the read that failed
    bool clause45;        // phy: found by clause 45
    int clause45_error;   // the errno with which clause 45 was refused; 0: none
    unsigned long id;     // phy: registers 2 and 3, 2 in the high half
    bool link;
    bool model_known;       // the table knows the identifier's model
    phy_model model;
    bool kernel_known;      // the kernel registered a PHY at the address
    kernel_phy kernel;
};

// What each address answered.
using bus_state = address_state[bus_addresses];

// Where clause 22 shows nothing, or is refused, clause 45 is asked
// quietly (clause45_phy.h): a multi-gigabit PHY without clause 22 is found
// there, and a refusal is told apart from clause 22's.
void probe_clause45_address(int sock, ifreq* block, int address, address_state* state)
{
    const clause45_probe probe = probe_clause45(sock, block, address);
    if (probe.refused)
        state->clause45_error = probe.refusal.error;
    if (!probe.present)
        return;
    int link = read_clause45_link(sock, block, address, false);
    state->what = link >= 0 ? found::phy : found::refused;
    state->error = link >= 0 ? 0 : last_request_failure().error;
    state->clause45 = link >= 0;
    state->id = probe.identifier;
    state->link = link == 1;
}

// Register 1 first, alone: where it is refused or says that no PHY is there
// (0xFFFF is a bus that nothing drives, 0 a device that is no PHY), nothing
// more is asked by clause 22. Where a PHY answers, register 1 again, for
// its link bit latches low and the first read cleared a past drop, then 2
// and 3. A bus whose driver refuses every other address thus costs one
// request each, and the questions of clause 45.
void probe_address(int sock, ifreq* block, int address, address_state* state)
{
    *state = {};
    int status = mii_try_read_register(sock, block, address, MII_BMSR);
    if (status >= 0 && (status == 0 || status == 0xFFFF)) {
        probe_clause45_address(sock, block, address, state);
        return;
    }
    int id1 = -1;
    int id2 = -1;
    if (status >= 0)
        status = mii_try_read_register(sock, block, address, MII_BMSR);
    if (status >= 0)
        id1 = mii_try_read_register(sock, block, address, MII_PHYSID1);
    if (id1 >= 0)
        id2 = mii_try_read_register(sock, block, address, MII_PHYSID2);
    if (id2 < 0) {
        state->what = found::refused;
        state->error = errno;
        if (status < 0)
            probe_clause45_address(sock, block, address, state);
        return;
    }
    state->what = found::phy;
    state->id = decode_identifier(static_cast<unsigned short>(id1), static_cast<unsigned short>(id2)).id;
    state->link = (status & BMSR_LSTATUS) != 0;
}

// The errno with which an address was refused, by clause 22 or by clause
// 45; 0 for none.
int refusal_of(const bus_state& bus, int address, bool clause45)
{
    if (address < 0 || address >= bus_addresses)
        return 0;
    if (clause45)
        return bus[address].clause45_error;
    return bus[address].what == found::refused ? bus[address].error : 0;
}

// The addresses refused with `error`, from `first` on, as ranges:
// "addresses 0-15 and 17-31" or "address 4"; by clause 45 after its name.
void write_refused_addresses(const bus_state& bus, int first, int error, bool clause45)
{
    int ranges = 0;
    int total = 0;
    for (int address = first; address < bus_addresses; ++address) {
        if (refusal_of(bus, address, clause45) != error)
            continue;
        ++total;
        if (refusal_of(bus, address - 1, clause45) != error)
            ++ranges;
    }
    if (clause45)
        tell_text("clause 45: ");
    tell_text(total == 1 ? "address " : "addresses ");
    int written = 0;
    for (int address = first; address < bus_addresses; ++address) {
        if (refusal_of(bus, address, clause45) != error || refusal_of(bus, address - 1, clause45) == error)
            continue;
        int last = address;
        while (refusal_of(bus, last + 1, clause45) == error)
            ++last;
        if (written > 0)
            tell_text(written + 1 == ranges ? " and " : ", ");
        if (last > address)
            tell("%d-%d", address, last);
        else
            tell("%d", address);
        ++written;
    }
    tell(" refused: %s\n", strerror(error));
}

// One line for each errno, in the order of the first address it refused;
// clause 22's, then clause 45's.
void write_refusals(const bus_state& bus)
{
    for (int pass = 0; pass < 2; ++pass) {
        const bool clause45 = pass == 1;
        for (int address = 0; address < bus_addresses; ++address) {
            int error = refusal_of(bus, address, clause45);
            if (error == 0)
                continue;
            bool told = false;
            for (int before = 0; before < address && !told; ++before)
                told = refusal_of(bus, before, clause45) == error;
            if (!told)
                write_refused_addresses(bus, address, error, clause45);
        }
    }
}

void write_phy_line(int address, const address_state* state)
{
    tell("phy %d: identifier 0x%08lx, ", address, state->id);
    const phy_model* model = state->model_known ? &state->model : nullptr;
    print_phy_model("", model);
    tell("%s, link %s", state->clause45 ? ", by clause 45" : "", state->link ? "up" : "down");
    if (state->kernel_known)
        print_kernel_phy("; kernel: ", &state->kernel, model);
    tell_text("\n");
}

void json_phy(const ifreq* block, const char* command, int address, const address_state* state)
{
    // Its own requests all answered: a failed one makes the address refused.
    const command_report report = {command, block, -1, address, {}};
    json_open_report(&report);
    json_field_number("identifier", static_cast<long long>(state->id));
    json_model_fields(state->model_known ? &state->model : nullptr);
    if (state->clause45)
        json_field_bool("clause45", true);
    json_field_bool("link", state->link);
    if (state->kernel_known)
        json_kernel_fields(&state->kernel);
    json_close('}');
}

// scan takes no words: a port or an address would say less than it does.
bool read_scan_words(const command_entry* entry, char** args)
{
    if (args[0] != nullptr && (is_port_keyword(args[0]) || is_word(args[0], "phy")))
        return refuse_words(entry, args[0], args[1], "scan reads every address, 0 to 31");
    constexpr word_rules rules = {0, 0, false, false, nullptr};
    command_words words;
    return read_command_words(entry, args, &rules, &words);
}

} // namespace

// scan: the PHYs that answer at each address of the interface's MDIO bus,
// with their identifier and link. Nothing is written, and the port count and
// the driver's PHY address are not asked: the bus is read by address.
int handle_scan(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    if (!read_scan_words(entry, &argv[3]))
        return -1;
    command_report report;
    begin_report(&report, entry->name, block);
    if (!confirm_interface(sock, block)) {
        command_help(entry);
        return -1;
    }

    bool json = json_report();
    bus_state bus;
    int phys = 0;
    int refused = 0;
    for (int address = 0; address < bus_addresses; ++address) {
        address_state* state = &bus[address];
        probe_address(sock, block, address, state);
        if (state->what == found::refused)
            ++refused;
        if (state->what != found::phy)
            continue;
        state->model_known = find_phy_model(static_cast<uint32_t>(state->id), &state->model);
        state->kernel_known = read_kernel_phy(block->ifr_name, address, &state->kernel);
        ++phys;
        if (!json)
            write_phy_line(address, state);
    }
    collect_request_failures(nullptr);
    if (phys == 0 && refused < bus_addresses && !json)
        tell_text("no PHY found\n");
    write_refusals(bus);

    // Nothing could be read: the run fails, and its document is the one of a
    // run that ends before any PHY, with every refused request.
    if (refused == bus_addresses)
        return refuse_report(&report);
    if (json) {
        json_open('[');
        for (int address = 0; address < bus_addresses; ++address) {
            if (bus[address].what == found::phy)
                json_phy(block, entry->name, address, &bus[address]);
        }
        json_close(']');
        json_end_document();
    }
    return 0;
}
