// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "phy/tell.h"
#include "words/command_words.h"
#include "commands/common/read_each_port.h"
#include "commands/handlers.h"
#include "words/numbers.h"
#include "phy/driver_requests.h"
#include "phy/mmd_access.h"
#include "phy/write_check.h"
#include "report/json_writer.h"
#include "report/report.h"

#include <linux/mdio.h>
#include <stdio.h>

namespace {

// What an mmd or mmd-c22 line asks, one register written when a value is
// named, or a range read; and what a port's requests gave.
struct mmd_run {
    const command_entry* entry;
    const mmd_access* access;
    int dev;
    int first;
    int last;
    bool writing;
    int value;
    int mask;
    int written; // the value written; -1: the write failed; -2: not sent
    int values[256]; // by register from the first; -1: not read
};

// The values of the line: false after the refusal.
bool read_mmd_words(char** values, int count, mmd_run* run)
{
    char* word = values[0];
    const char* why = nullptr;
    // Numbered as an address is; device 0 stands for clause 22 itself in
    // the devices-in-package registers, and is none.
    if (!read_phy_address(word, &run->dev) || run->dev == 0) {
        why = "a device from 1 to 31";
    } else {
        word = values[1];
        why = read_mmd_registers(word, &run->first, &run->last);
    }
    if (why == nullptr && count == 3) {
        word = values[2];
        run->writing = true;
        if (run->first != run->last)
            why = "a range is read, not written";
        else if (is_masked_value(word))
            why = read_masked_value(word, &run->value, &run->mask);
        else if (read_register_value(word, &run->value))
            run->mask = 0xFFFF;
        else
            why = "a value from 0 to 0xffff";
    }
    return why == nullptr || refuse_word(run->entry, word, why);
}

// The value written, or -1 when the write failed, or -2 when it was not
// sent: the bus was not to be trusted with it, or the read of the bits
// that the mask keeps failed.
int write_register(int sock, ifreq* block, int phy, const mmd_run* run)
{
    // Registers 13 and 14 are clause 22's own: only a clause-45 frame can
    // be taken for another register.
    if (run->access == &clause45_frames) {
        uint32_t identifier = 0;
        clause45_bus bus = check_clause45_bus(sock, block, phy, run->dev, true, &identifier);
        if (bus != clause45_bus::speaks) {
            if (bus != clause45_bus::failed) {
                bool silent = bus == clause45_bus::no_device;
                tell("mmd: not written: device %d of PHY %d %s\n", run->dev, phy,
                        silent ? "does not answer" : "reads as clause 22 does; the bus may not speak clause 45");
                const request_failure failure = {
                    SIOCSMIIREG, 0, mdio_phy_id_c45(phy, run->dev), run->first,
                    silent ? "not written: the device does not answer"
                           : "not written: the device reads as clause 22 does; the bus may not speak clause 45"};
                note_request_failure(&failure);
            }
            return -2;
        }
    }
    int value = run->value;
    if (run->mask != 0xFFFF) {
        int old = run->access->read(sock, block, phy, run->dev, run->first);
        if (old < 0)
            return -2;
        value = (old & ~run->mask) | (value & run->mask);
    }
    return run->access->write(sock, block, phy, run->dev, run->first, value) < 0 ? -1 : value;
}

// A write, then the register read back, as reg does, even after the write
// failed; or every register of the range. In text each line as it is read.
bool access_port(int sock, ifreq* block, int phy, void* state)
{
    mmd_run* run = static_cast<mmd_run*>(state);
    run->values[0] = -1;
    run->written = run->writing ? write_register(sock, block, phy, run) : 0;
    if (run->written == -2)
        return false;
    bool done = run->written >= 0;
    for (int reg = run->first; reg <= run->last; ++reg) {
        int value = run->access->read(sock, block, phy, run->dev, reg);
        run->values[reg - run->first] = value;
        if (value < 0)
            done = false;
        else if (!json_report())
            tell("mmd register %d.%d is 0x%04x\n", run->dev, reg, static_cast<unsigned int>(value));
    }
    // What was written reads back, or the PHY did not take it.
    const auto written = static_cast<unsigned>(run->written);
    const auto readback = static_cast<unsigned>(run->values[0]);
    if (run->writing && run->written >= 0 && run->values[0] >= 0 &&
        !write_taken(run->dev, run->first, static_cast<unsigned>(run->mask), written, readback)) {
        const request_failure failure = write_not_taken_failure(mdio_phy_id_c45(phy, run->dev), run->first);
        note_request_failure(&failure);
        write_not_taken(run->entry->name, phy, run->dev, run->first, written, readback);
        done = false;
    }
    return done;
}

void mmd_json(const void* state)
{
    const mmd_run* run = static_cast<const mmd_run*>(state);
    json_field_number("device", run->dev);
    if (run->first != run->last) {
        json_register_list(run->first, run->last, run->values);
        return;
    }
    if (run->writing && run->written >= 0)
        json_field_number("written", run->written);
    json_register_fields(run->first, run->values[0]);
}

// mmd and mmd-c22 DEV REG|N-M [VALUE|VALUE/MASK] [port N|port all|phy N]:
// the same command, each with its pair of access functions.
int access_mmd(const command_entry* entry, const mmd_access* access, int sock, ifreq* block, char** argv)
{
    constexpr word_rules rules = {2, 3, false, false, "a device and a register"};
    command_words words;
    if (!read_command_words(entry, &argv[3], &rules, &words))
        return -1;
    mmd_run run{};
    run.entry = entry;
    run.access = access;
    if (!read_mmd_words(words.values, words.value_count, &run))
        return -1;
    const port_steps steps = {nullptr, access_port, mmd_json, &run};
    return read_each_port(sock, block, entry, &words.target, &steps);
}

} // namespace

int handle_mmd(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    return access_mmd(entry, &clause45_frames, sock, block, argv);
}

int handle_mmd_c22(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    return access_mmd(entry, &through_13_and_14, sock, block, argv);
}
