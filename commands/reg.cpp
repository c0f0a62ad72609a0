// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "phy/tell.h"
#include "words/command_words.h"
#include "commands/common/phy_target.h"
#include "commands/handlers.h"
#include "words/numbers.h"
#include "words/own_lines.h"
#include "words/port_place.h"
#include "phy/driver_requests.h"
#include "phy/mii_access.h"
#include "phy/paged_access.h"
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
    int page;          // the page to select first; -1: none
    int page_register; // named on the line; -1: the model's
};

// The words of a line of old: a value, when there is one, stands before
// the port, and anything after the register that is not a port keyword must
// be a value. A write names its port or goes to port 0 without asking the
// driver. false after the help.
bool read_reg_line(const command_entry* entry, char** argv, reg_request* request)
{
    *request = {0, false, 0, 0, read_port_place(&argv[4]), absent_port::ask_switch, -1, -1};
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
    constexpr word_rules rules = {1, 2, false, true, "a register"};
    if (!read_command_words(entry, &argv[3], &rules, words))
        return false;
    *request = {0, false, 0, 0, words->target, absent_port::ask_switch, words->page, words->page_register};
    if (!read_register_number(words->values[0], &request->reg))
        return refuse_word(entry, words->values[0], "a register from 0 to 31");
    // The register that selects the page is not one to reach under it.
    if (request->page_register >= 0 && request->page_register == request->reg)
        return refuse_word(entry, words->values[0], "the register that selects the page");
    if (words->value_count == 2 && is_masked_value(words->values[1])) {
        // A read before the write: on a switch it names its port, as a read
        // does.
        if (const char* why = read_masked_value(words->values[1], &request->value, &request->mask))
            return refuse_word(entry, words->values[1], why);
        request->writing = true;
    } else if (words->value_count == 2) {
        if (!read_register_value(words->values[1], &request->value))
            return refuse_word(entry, words->values[1], "a value from 0 to 0xffff");
        request->writing = true;
        request->absent = absent_port::port_zero;
    }
    return true;
}

// What a PHY's requests gave.
struct reg_access {
    int before;   // VALUE/MASK: the value read first; -1: its read failed
    int value;    // what was to be written
    bool written; // the write went through
    int readback; // -1: the read failed, or was not made
    bool failed;
};

// The read, or the write and read back (a read first for VALUE/MASK).
reg_access access_register(int sock, ifreq* block, int phy, const reg_request* request)
{
    const int reg = request->reg;
    const int mask = request->mask;
    reg_access access = {mask != 0 ? mii_read_register(sock, block, phy, reg) : 0, 0, false, -1, false};
    access.value = (access.before & ~mask) | request->value;
    // Nothing is written from a value that was not read.
    if (access.before >= 0) {
        if (request->writing && mii_write_register(sock, block, phy, reg, access.value) < 0)
            access.failed = true;
        access.written = request->writing && !access.failed;
        access.readback = mii_read_register(sock, block, phy, reg);
    }
    return access;
}

// The register that selects a page, when the line names a page: named, or
// the model's; and not the register to reach. -1 after the message.
int page_register_for(int sock, ifreq* block, int phy, const reg_request* request, const command_report* report)
{
    int page_register =
        page_register_of(sock, block, report->command, phy, request->page_register, request->page);
    if (page_register == request->reg) {
        tell("%s: %d: the register that selects the page of the PHY at address %d\n", report->command,
                request->reg, phy);
        const request_failure refused = {SIOCGMIIREG, 0, phy, request->reg, "the register that selects the page"};
        note_request_failure(&refused);
        return -1;
    }
    return page_register;
}

// What a PHY's requests gave, under a page where one is named.
struct reg_outcome {
    reg_access access;
    page_selection page;
    bool paged;
    bool put_back; // the page in use was written back
};

// One PHY's read, or its write and read back, under a page where one is
// named: nothing is sent between the selection and the page put back but
// the access itself.
reg_outcome reach_register(int sock, ifreq* block, int phy, const reg_request* request, const command_report* report)
{
    reg_outcome outcome = {{-1, 0, false, -1, true}, {phy, -1, request->page, -1, false, false}, request->page >= 0,
                           false};
    page_selection* page = &outcome.page;
    if (!outcome.paged) {
        outcome.access = access_register(sock, block, phy, request);
    } else if ((page->page_register = page_register_for(sock, block, phy, request, report)) >= 0) {
        if (select_page(sock, block, page))
            outcome.access = access_register(sock, block, phy, request);
        if (page->in_use >= 0)
            outcome.put_back = put_back_page(sock, block, report->command, page);
    }
    return outcome;
}

// The register's report: the JSON document, or its line.
void report_register(const reg_request* request, const reg_outcome* outcome, const command_report* report)
{
    const reg_access* access = &outcome->access;
    const page_selection* page = &outcome->page;
    if (json_report()) {
        json_open_report(report);
        json_field_number("register", request->reg);
        if (outcome->paged) {
            json_field_number("page", request->page);
            if (page->page_register >= 0)
                json_field_number("page_register", page->page_register);
        }
        if (request->mask != 0 && access->before >= 0)
            json_field_number("before", access->before);
        if (request->writing && access->before >= 0 && (!outcome->paged || page->selected))
            json_field_number("written", access->value);
        if (access->readback >= 0)
            json_field_number("value", access->readback);
        if (outcome->put_back)
            json_field_number("page_put_back", page->in_use);
        json_close('}');
        return;
    }
    if (access->readback < 0)
        return;
    char where[24] = "";
    if (outcome->paged)
        snprintf(where, sizeof where, ", page %d,", request->page);
    if (request->mask != 0)
        tell("mii register %d%s was 0x%04x, is 0x%04x", request->reg, where, static_cast<unsigned>(access->before),
             static_cast<unsigned>(access->readback));
    else
        tell("mii register %d%s is 0x%04x", request->reg, where, static_cast<unsigned>(access->readback));
    if (outcome->put_back)
        tell("; page %d put back", page->in_use);
    tell_text("\n");
}

// One PHY's access and its report. false when a request failed.
bool reg_port(int sock, ifreq* block, int phy, const reg_request* request, const command_report* report)
{
    const reg_outcome outcome = reach_register(sock, block, phy, request, report);
    const reg_access& access = outcome.access;
    // A write of some bits is one of zorvex's own: it says whether the PHY
    // took them. The write of a whole value shows what the register reads,
    // as it always has.
    bool taken = request->mask == 0 || !access.written || access.readback < 0 ||
                 write_taken(0, request->reg, static_cast<unsigned>(request->mask),
                             static_cast<unsigned>(access.value), static_cast<unsigned>(access.readback));
    if (!taken) {
        const request_failure failure = write_not_taken_failure(phy, request->reg);
        note_request_failure(&failure);
    }
    report_register(request, &outcome, report);
    if (!taken)
        write_not_taken(report->command, phy, 0, request->reg, static_cast<unsigned>(access.value),
                        static_cast<unsigned>(access.readback));
    return !access.failed && access.readback >= 0 && taken &&
           (!outcome.paged || (outcome.put_back && outcome.page.kept));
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
    // A masked write or a paged access, zorvex's own, serves a driver without
    // switch support as the commands of zorvex do: its one PHY.
    unknown_count unknown = request.mask != 0 || request.page >= 0 ? unknown_count::one_phy : unknown_count::fails;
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
