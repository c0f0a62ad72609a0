// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "words/command_words.h"
#include "commands/handlers.h"
#include "words/numbers.h"
#include "words/port_place.h"
#include "phy/interface.h"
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
    unsigned long id;     // phy: registers 2 and 3, 2 in the high half
    bool link;
    bool model_known;       // the table knows the identifier's model
    phy_model model;
    bool kernel_known;      // the kernel registered a PHY at the address
    kernel_phy kernel;
};

// What each address answered.
using bus_state = address_state[bus_addresses];

// Register 1 first, alone: where it is refused or says that no PHY is there
// (0xFFFF is a bus that nothing drives, 0 a device that is no PHY), nothing
// more is asked. Where a PHY answers, register 1 again, for its link bit
// latches low and the first read cleared a past drop, then 2 and 3. A bus
// whose driver refuses every other address thus costs one request each.
void probe_address(int sock, ifreq* block, int address, address_state* state)
{
    *state = {};
    int status = mii_try_read_register(sock, block, address, MII_BMSR);
    if (status >= 0 && (status == 0 || status == 0xFFFF))
        return;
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
        return;
    }
    state->what = found::phy;
    state->id = decode_identifier(static_cast<unsigned short>(id1), static_cast<unsigned short>(id2)).id;
    state->link = (status & BMSR_LSTATUS) != 0;
}

bool refused_with(const bus_state& bus, int address, int error)
{
    return address >= 0 && address < bus_addresses && bus[address].what == found::refused &&
           bus[address].error == error;
}

// The addresses refused with `error`, from `first` on, as ranges:
// "addresses 0-15 and 17-31" or "address 4".
void write_refused_addresses(const bus_state& bus, int first, int error)
{
    int ranges = 0;
    int total = 0;
    for (int address = first; address < bus_addresses; ++address) {
        if (!refused_with(bus, address, error))
            continue;
        ++total;
        if (!refused_with(bus, address - 1, error))
            ++ranges;
    }
    fputs(total == 1 ? "address " : "addresses ", stderr);
    int written = 0;
    for (int address = first; address < bus_addresses; ++address) {
        if (!refused_with(bus, address, error) || refused_with(bus, address - 1, error))
            continue;
        int last = address;
        while (refused_with(bus, last + 1, error))
            ++last;
        if (written > 0)
            fputs(written + 1 == ranges ? " and " : ", ", stderr);
        if (last > address)
            fprintf(stderr, "%d-%d", address, last);
        else
            fprintf(stderr, "%d", address);
        ++written;
    }
    fprintf(stderr, " refused: %s\n", strerror(error));
}

// One line for each errno, in the order of the first address it refused.
void write_refusals(const bus_state& bus)
{
    for (int address = 0; address < bus_addresses; ++address) {
        if (bus[address].what != found::refused)
            continue;
        bool told = false;
        for (int before = 0; before < address && !told; ++before)
            told = refused_with(bus, before, bus[address].error);
        if (!told)
            write_refused_addresses(bus, address, bus[address].error);
    }
}

void write_phy_line(int address, const address_state* state)
{
    fprintf(stderr, "phy %d: identifier 0x%08lx, ", address, state->id);
    const phy_model* model = state->model_known ? &state->model : nullptr;
    if (model != nullptr)
        fprintf(stderr, "%s %s", model->vendor, model->name);
    else
        fputs("unknown model", stderr);
    fprintf(stderr, ", link %s", state->link ? "up" : "down");
    if (state->kernel_known)
        print_kernel_phy("; kernel: ", &state->kernel, model);
    fputc('\n', stderr);
}

void json_phy(const ifreq* block, const char* command, int address, const address_state* state)
{
    // Its own requests all answered: a failed one makes the address refused.
    const command_report report = {command, block, -1, address, {}};
    json_open_report(&report);
    json_field_number("identifier", static_cast<long long>(state->id));
    json_model_fields(state->model_known ? &state->model : nullptr);
    json_field_bool("link", state->link);
    if (state->kernel_known)
        json_kernel_fields(&state->kernel);
    json_close('}');
}

// scan takes no words: a port or an address would say less than it does.
bool read_scan_words(const command_entry* entry, char** args)
{
    if (args[0] != nullptr && (is_port_keyword(args[0]) || strcmp(args[0], "phy") == 0)) {
        refuse_words(entry, args[0], args[1], "scan reads every address, 0 to 31");
        command_help(entry);
        return false;
    }
    constexpr word_rules rules = {0, 0, false, nullptr};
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
        fputs("no PHY found\n", stderr);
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
