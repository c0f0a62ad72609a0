// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "words/command_words.h"
#include "commands/common/read_each_port.h"
#include "commands/handlers.h"
#include "words/numbers.h"
#include "phy/mii_access.h"
#include "report/json_writer.h"
#include "report/report.h"

#include <stdio.h>

namespace {

// What a port's dump read.
struct dump_state {
    int first;
    int last;
    int values[32]; // by register; -1: the read failed
};

// Whether a PHY answers, as the link status report and info tell it: known
// when registers 0 and 1 were both read.
bool tells_transceiver(const dump_state* dumped)
{
    return dumped->first == 0 && dumped->last >= 1 && dumped->values[0] >= 0 && dumped->values[1] >= 0;
}

bool dumped_transceiver(const dump_state* dumped)
{
    return dumped->values[0] != 0xFFFF && dumped->values[1] != 0;
}

bool dump_registers(int sock, ifreq* block, int phy, void* state)
{
    dump_state* dumped = static_cast<dump_state*>(state);
    bool read_all = true;
    // A failed read has its message where it happened, and the dump goes on.
    for (int reg = dumped->first; reg <= dumped->last; ++reg) {
        int value = mii_read_register(sock, block, phy, reg);
        dumped->values[reg] = value;
        if (value < 0)
            read_all = false;
        else if (!json_report())
            fprintf(stderr, "mii register %d is 0x%04x\n", reg, static_cast<unsigned int>(value));
    }
    if (!json_report() && tells_transceiver(dumped) && !dumped_transceiver(dumped))
        fputs("  No MII transceiver present!.\n", stderr);
    return read_all;
}

void dump_json(const void* state)
{
    const dump_state* dumped = static_cast<const dump_state*>(state);
    if (tells_transceiver(dumped))
        json_field_bool("transceiver", dumped_transceiver(dumped));
    json_register_list(dumped->first, dumped->last, &dumped->values[dumped->first]);
}

} // namespace

// dump [N|N-M] [port N|port all]: registers 0 to 15, or the range named,
// one line each.
int handle_dump(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    // Registers 16 to 31 are the vendor's: some clear on read or latch, and
    // some drivers refuse or hang on them. Only a range that names them
    // reads them.
    dump_state dumped = {0, 15, {}};
    constexpr word_rules rules = {0, 1, false, nullptr};
    command_words words;
    if (!read_command_words(entry, &argv[3], &rules, &words))
        return -1;
    if (words.value_count == 1) {
        if (const char* why = read_register_range(words.values[0], &dumped.first, &dumped.last)) {
            refuse_word(entry, words.values[0], why);
            command_help(entry);
            return -1;
        }
    }
    const port_steps steps = {nullptr, dump_registers, dump_json, &dumped};
    return read_each_port(sock, block, entry, &words.target, &steps);
}
