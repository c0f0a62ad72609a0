// SPDX-License-Identifier: MIT
// The form of a command's report, text on standard error or one JSON
// document on standard output, and the members every JSON report shares.
// Diagnostics go to standard error in either form, where they happen.
#pragma once

#include "phy/request_failures.h"

#include <net/if.h>

struct kernel_phy;
struct link_state;
struct phy_model;

void set_json_report(bool json_wanted);
bool json_report();

// Which of standard error and output the caller left open, asked before the
// run: one that was closed is a wish for silence, and writes to it lose
// nothing.
void set_open_streams(bool error_stream_open, bool output_stream_open);
// Whether a report or diagnostic could not be written to a stream that was
// open: a script reading it got less than it was told. Flushes standard
// output first.
bool report_lost();

// What every report says: the interface, the command, the port and PHY
// address it used, and the requests that the driver refused.
struct command_report {
    const char* command;
    const ifreq* block;
    int port; // -1: none named
    int phy;  // -1: not known
    request_failures failures;
};

// Starts the record of `report`: every refused request from here on is
// kept in it.
void begin_report(command_report* report, const char* command, const ifreq* block);

// Starts the report of one port of several: its own record of refused
// requests, and in text the header that the port's lines follow.
void begin_port_section(command_report* report, int port, int phy);

// Opens the report's JSON object with the shared members; the command adds
// its own, then closes it with json_close('}').
void json_open_report(const command_report* report);

// A run that ends before its ports are reached, refused by the port rules or
// by the driver's PHY address: a JSON report only when a request failed on
// the way, and the run fails.
int refuse_report(const command_report* report);

// A register read: "register", and "value" unless `value` is -1, its read
// failed.
void json_register_fields(int reg, int value);

// "registers", the list of a range read: `values[i]` is register first + i's.
void json_register_list(int first, int last, const int* values);

// The link status report's members.
void json_link_fields(const link_state* state);

// A list of modes, a bit for each row, named by `name`: in JSON a member,
// in text a line of its own ("\nKEY: NAME NAME", " none" for none),
// unended.
void write_mode_list(const char* key, unsigned held, const char* (*name)(int row), int rows, bool json);

// A PHY's model by its identifier, "vendor" and "model_name", each null
// where the table knows none.
void json_model_fields(const phy_model* model);

// What the kernel holds of the PHY: "kernel_driver" (null where none is
// bound), "kernel_phy_id" and "generic_driver".
void json_kernel_fields(const kernel_phy* kernel);

// The model that the table names for the identifier, after `lead`: "Realtek
// RTL8211F", or "unknown model" where `model` is null. Unended.
void print_phy_model(const char* lead, const phy_model* model);

// The text of what the kernel holds, after `lead`: "driver RTL8211F Gigabit
// Ethernet, identifier 0x001cc916", and where a generic driver stands in for
// a model that the table knows, what that means.
void print_kernel_phy(const char* lead, const kernel_phy* kernel, const phy_model* model);
