// SPDX-License-Identifier: MIT
// What a PHY command acts on: the ports its command line names and the
// driver's PHY address, settled once for the run; and the frame that holds
// each port's report when there are several.
#pragma once

#include "phy/port_selection.h"
#include "report/report.h"

struct command_entry;

struct phy_target {
    port_choice ports;
    int base; // the driver's PHY address; a port is OR-ed into it
};

// Settles the ports of `place` and asks the driver's PHY address. false
// when the run ends here: after the command's help when the ports are
// refused, or after the message when the address is; in JSON a document
// then comes out when a request failed. The command then fails.
bool settle_target(int sock, ifreq* block, const command_entry* entry, const port_words* place, absent_port absent,
                   unknown_count unknown, command_report* report, phy_target* target);

// The PHY address of `port`.
int target_phy(const phy_target* target, int port);

// Whether the target is a PHY of the interface's own bus, as the kernel
// sees it: its one PHY, or a PHY named by its address; not a port of a
// switch behind the interface.
bool on_interface_bus(const phy_target* target);

// Starts the report of `port`: its record of failed requests, and in text
// its header when every port is reported.
void begin_port_report(command_report* report, const phy_target* target, int port);

// Around the ports' JSON objects: a list for every port, one object else.
// Nothing in text.
void json_open_ports(const phy_target* target);
void json_close_ports(const phy_target* target);
