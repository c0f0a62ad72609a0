// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "phy/tell.h"
#include "words/command_words.h"
#include "commands/common/read_each_port.h"
#include "commands/handlers.h"
#include "words/numbers.h"
#include "phy/mii_access.h"
#include "phy/paged_access.h"
#include "report/json_writer.h"
#include "report/report.h"

#include <stdio.h>

namespace {

// What a dump asks, and what a port's dump read.
struct dump_state {
    const char* command;
    int first;
    int last;
    int page;          // the page to select first; -1: none
    int page_register; // named on the line; -1: the model's
    page_selection selection;
    bool put_back;
    int values[32]; // by register; -1: the read failed
};

// Whether a PHY answers, as the link status report and info tell it: known
// when registers 0 and 1 were both read, and not under a page.
bool tells_transceiver(const dump_state* dumped)
{
    return dumped->page < 0 && dumped->first == 0 && dumped->last >= 1 && dumped->values[0] >= 0 &&
           dumped->values[1] >= 0;
}

bool dumped_transceiver(const dump_state* dumped)
{
    return dumped->values[0] != 0xFFFF && dumped->values[1] != 0;
}

void print_register(const dump_state* dumped, int reg)
{
    if (dumped->values[reg] < 0)
        return;
    if (dumped->page >= 0)
        tell("mii register %d, page %d, is 0x%04x\n", reg, dumped->page,
                static_cast<unsigned>(dumped->values[reg]));
    else
        tell("mii register %d is 0x%04x\n", reg, static_cast<unsigned>(dumped->values[reg]));
}

// The range, each register read in turn, and in text told as it is read
// when `tell`; a failed read has its message where it happened, and the
// dump goes on. false when one failed.
bool read_range(int sock, ifreq* block, int phy, dump_state* dumped, bool tell)
{
    bool read_all = true;
    for (int reg = dumped->first; reg <= dumped->last; ++reg) {
        dumped->values[reg] = mii_read_register(sock, block, phy, reg);
        read_all = dumped->values[reg] >= 0 && read_all;
        if (tell)
            print_register(dumped, reg);
    }
    return read_all;
}

// Under a page, every register of the range under the one selection, and
// nothing else sent until the page is put back.
bool read_paged_range(int sock, ifreq* block, int phy, dump_state* dumped)
{
    dumped->selection = {phy, -1, dumped->page, -1, false, false};
    dumped->put_back = false;
    for (int reg = dumped->first; reg <= dumped->last; ++reg)
        dumped->values[reg] = -1;
    dumped->selection.page_register =
        page_register_of(sock, block, dumped->command, phy, dumped->page_register, dumped->page);
    if (dumped->selection.page_register < 0)
        return false;
    // The lines wait until the page is put back.
    bool read_all = select_page(sock, block, &dumped->selection) && read_range(sock, block, phy, dumped, false);
    if (dumped->selection.in_use >= 0)
        dumped->put_back = put_back_page(sock, block, dumped->command, &dumped->selection);
    return read_all && dumped->put_back && dumped->selection.kept;
}

bool dump_registers(int sock, ifreq* block, int phy, void* state)
{
    dump_state* dumped = static_cast<dump_state*>(state);
    bool paged = dumped->page >= 0;
    bool text = !json_report();
    bool read_all =
        paged ? read_paged_range(sock, block, phy, dumped) : read_range(sock, block, phy, dumped, text);
    if (!text)
        return read_all;
    for (int reg = dumped->first; paged && reg <= dumped->last; ++reg)
        print_register(dumped, reg);
    if (dumped->put_back)
        tell("page %d put back\n", dumped->selection.in_use);
    if (tells_transceiver(dumped) && !dumped_transceiver(dumped))
        tell_text("  No MII transceiver present!.\n");
    return read_all;
}

void dump_json(const void* state)
{
    const dump_state* dumped = static_cast<const dump_state*>(state);
    if (tells_transceiver(dumped))
        json_field_bool("transceiver", dumped_transceiver(dumped));
    if (dumped->page >= 0) {
        json_field_number("page", dumped->page);
        if (dumped->selection.page_register >= 0)
            json_field_number("page_register", dumped->selection.page_register);
    }
    json_register_list(dumped->first, dumped->last, &dumped->values[dumped->first]);
    if (dumped->put_back)
        json_field_number("page_put_back", dumped->selection.in_use);
}

} // namespace

// dump [N|N-M] [port N|port all]: registers 0 to 15, or the range named,
// one line each.
int handle_dump(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    // Registers 16 to 31 are the vendor's: some clear on read or latch, and
    // some drivers refuse or hang on them. Only a range that names them
    // reads them.
    dump_state dumped{};
    dumped.command = entry->name;
    dumped.first = 0;
    dumped.last = 15;
    constexpr word_rules rules = {0, 1, false, true, nullptr};
    command_words words;
    if (!read_command_words(entry, &argv[3], &rules, &words))
        return -1;
    if (words.value_count == 1) {
        if (const char* why = read_register_range(words.values[0], &dumped.first, &dumped.last)) {
            refuse_word(entry, words.values[0], why);
            return -1;
        }
    }
    dumped.page = words.page;
    dumped.page_register = words.page_register;
    const port_steps steps = {nullptr, dump_registers, dump_json, &dumped};
    return read_each_port(sock, block, entry, &words.target, &steps);
}
