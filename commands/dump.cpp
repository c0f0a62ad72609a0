// SPDX-License-Identifier: MIT
#include "cli/command_table.h"
#include "commands/handlers.h"
#include "commands/json_writer.h"
#include "commands/read_each_port.h"
#include "commands/report.h"
#include "phy/arguments.h"
#include "phy/mii_access.h"

#include <stdio.h>

namespace {

struct dump_state {
    int first;
    int last;
    int values[32]; // by register; -1: the read failed
};

bool dump_registers(int sock, ifreq* block, int phy, void* state)
{
    dump_state* dump = static_cast<dump_state*>(state);
    bool read_all = true;
    // A failed read has its message where it happened, and the dump goes on.
    for (int reg = dump->first; reg <= dump->last; ++reg) {
        int value = mii_read_register(sock, block, phy, reg);
        dump->values[reg] = value;
        if (value < 0)
            read_all = false;
        else if (!json_report())
            fprintf(stderr, "mii register %d is 0x%04x\n", reg, static_cast<unsigned int>(value));
    }
    return read_all;
}

void dump_json(const void* state)
{
    const dump_state* dump = static_cast<const dump_state*>(state);
    json_key("registers");
    json_open('[');
    for (int reg = dump->first; reg <= dump->last; ++reg) {
        json_open('{');
        json_field_number("register", reg);
        if (dump->values[reg] >= 0)
            json_field_number("value", dump->values[reg]);
        json_close('}');
    }
    json_close(']');
}

} // namespace

// dump [N|N-M] [port N|port all]: registers 0 to 15, or the range named,
// one line each.
int handle_dump(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    // Registers 16 to 31 are the vendor's: some clear on read or latch, and
    // some drivers refuse or hang on them. Only a range that names them
    // reads them.
    // Kept off the stack: a frame with an array pays for a stack guard.
    static dump_state dump;
    dump.first = 0;
    dump.last = 15;
    char** port_args = &argv[3];
    if (argv[3] != nullptr && !is_port_keyword(argv[3])) {
        if (!read_register_range(argv[3], &dump.first, &dump.last)) {
            command_help(entry);
            return -1;
        }
        port_args = &argv[4];
    }
    const port_reader reader = {dump_registers, dump_json, &dump};
    return read_each_port(sock, block, entry, port_args, &reader);
}
