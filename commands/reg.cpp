// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "words/command_words.h"
#include "commands/common/phy_target.h"
#include "commands/handlers.h"
#include "words/numbers.h"
#include "words/own_lines.h"
#include "words/port_place.h"
#include "phy/mii_access.h"
#include "phy/write_check.h"
#include "report/json_writer.h"

#include <stdio.h>

namespace {

// What a reg line asks: the register, and the value to write, if any.
struct reg_request {
    int reg;
    bool writing;
    int value;
    int mask; // VALUE/MASK: the bits written; 0 for a whole value
    port_words place; // what stands where a port keyword may
    absent_port absent;
};

// The words of a line of old: a value, when there is one, stands before
// the port, and anything after the register that is not a port keyword must
// be a value. A write names its port or goes to port 0 without asking the
// driver. false after the help.
bool read_reg_line(const command_entry* entry, char** argv, reg_request* request)
{
    *request = {0, false, 0, 0, read_port_place(&argv[4]), absent_port::ask_switch};
    if (!read_register_number(argv[3], &request->reg)) {
        command_help(entry);
        return false;
    }
    if (argv[4] != nullptr && !is_port_keyword(argv[4])) {
        if (!read_register_value(argv[4], &request->value)) {
            command_help(entry);
            return false;
        }
        request->writing = true;
        request->place = read_port_place(&argv[5]);
        request->absent = absent_port::port_zero;
    }
    return true;
}

// The words of a line of zorvex's own, every one taken or refused.
bool read_own_reg_line(const command_entry* entry, char** argv, command_words* words, reg_request* request)
{
    constexpr word_rules rules = {1, 2, false, "a register"};
    if (!read_command_words(entry, &argv[3], &rules, words))
        return false;
    *request = {0, false, 0, 0, words->target, absent_port::ask_switch};
    if (!read_register_number(words->values[0], &request->reg)) {
        refuse_word(entry, words->values[0], "a register from 0 to 31");
        command_help(entry);
        return false;
    }
    if (words->value_count == 2 && is_masked_value(words->values[1])) {
        // A read before the write: on a switch it names its port, as a read
        // does.
        if (const char* why = read_masked_value(words->values[1], &request->value, &request->mask)) {
            refuse_word(entry, words->values[1], why);
            command_help(entry);
            return false;
        }
        request->writing = true;
    } else if (words->value_count == 2) {
        if (!read_register_value(words->values[1], &request->value)) {
            refuse_word(entry, words->values[1], "a value from 0 to 0xffff");
            command_help(entry);
            return false;
        }
        request->writing = true;
        request->absent = absent_port::port_zero;
    }
    return true;
}

// One PHY's read, or its write and read back (a read first for VALUE/MASK),
// and its report. false when a request failed.
bool reg_port(int sock, ifreq* block, int phy, const reg_request* request, const command_report* report)
{
    const int reg = request->reg;
    const int mask = request->mask;
    bool failed = false;
    int before = mask != 0 ? mii_read_register(sock, block, phy, reg) : 0;
    int value = (before & ~mask) | request->value;
    int readback = -1;
    // Nothing is written from a value that was not read.
    bool written = false;
    if (before >= 0) {
        if (request->writing && mii_write_register(sock, block, phy, reg, value) < 0)
            failed = true;
        written = request->writing && !failed;
        readback = mii_read_register(sock, block, phy, reg);
    }
    // A write of some bits is one of zorvex's own: it says whether the PHY
    // took them. The write of a whole value shows what the register reads,
    // as it always has.
    bool taken = mask == 0 || !written || readback < 0 ||
                 write_taken(0, reg, static_cast<unsigned>(mask), static_cast<unsigned>(value),
                             static_cast<unsigned>(readback));
    if (!taken) {
        const request_failure failure = write_not_taken_failure(phy, reg);
        note_request_failure(&failure);
    }
    if (json_report()) {
        json_open_report(report);
        json_field_number("register", reg);
        if (mask != 0 && before >= 0)
            json_field_number("before", before);
        if (request->writing && before >= 0)
            json_field_number("written", value);
        if (readback >= 0)
            json_field_number("value", readback);
        json_close('}');
    } else if (readback >= 0 && mask != 0) {
        fprintf(stderr, "mii register %d was 0x%04x, is 0x%04x\n", reg, static_cast<unsigned int>(before),
                static_cast<unsigned int>(readback));
    } else if (readback >= 0) {
        fprintf(stderr, "mii register %d is 0x%04x\n", reg, static_cast<unsigned int>(readback));
    }
    if (!taken)
        write_not_taken(report->command, phy, 0, reg, static_cast<unsigned>(value), static_cast<unsigned>(readback));
    return !failed && readback >= 0 && taken;
}

} // namespace

// reg <register> [value|VALUE/MASK] [port N|port all|phy N]: reads one MII
// register, or writes it and reads it back; VALUE/MASK reads it first and
// writes the mask's bits alone.
int handle_reg(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    command_words words;
    reg_request request;
    bool read = is_own_line(entry, &argv[3]) ? read_own_reg_line(entry, argv, &words, &request)
                                             : read_reg_line(entry, argv, &request);
    if (!read)
        return -1;
    command_report report;
    phy_target target;
    // A masked write, zorvex's own, serves a driver without switch support as
    // the commands of zorvex do: its one PHY.
    unknown_count unknown = request.mask != 0 ? unknown_count::one_phy : unknown_count::fails;
    if (!settle_target(sock, block, entry, &request.place, request.absent, unknown, &report, &target))
        return -1;

    // Port after port, as a run for each would go.
    bool failed = false;
    json_open_ports(&target);
    for (int port = target.ports.first; port < target.ports.first + target.ports.count; ++port) {
        begin_port_report(&report, &target, port);
        if (!reg_port(sock, block, target_phy(&target, port), &request, &report))
            failed = true;
    }
    json_close_ports(&target);
    return failed ? -1 : 0;
}
