// SPDX-License-Identifier: MIT
#include "commands/common/phy_target.h"

#include "words/command_row.h"
#include "phy/interface.h"
#include "report/json_writer.h"

bool settle_target(int sock, ifreq* block, const command_entry* entry, const port_words* place, absent_port absent,
                   unknown_count unknown, command_report* report, phy_target* target)
{
    begin_report(report, entry->name, block);
    if (!confirm_interface(sock, block)) {
        command_help(entry);
        return false;
    }
    if (!choose_ports(sock, block, place, absent, unknown, &target->ports)) {
        command_help(entry);
        refuse_report(report);
        return false;
    }
    if (target->ports.named && !target->ports.all)
        report->port = target->ports.first;
    // A PHY named by its address is that address alone.
    target->base = target->ports.by_address ? 0 : driver_phy_address(sock, block);
    if (target->base < 0) {
        refuse_report(report);
        return false;
    }
    report->phy = target_phy(target, target->ports.first);
    return true;
}

int target_phy(const phy_target* target, int port)
{
    // Port 2 on base 0x10 gives 0x12; with base 0 the port number is itself the address.
    return port | target->base;
}

bool on_interface_bus(const phy_target* target)
{
    return target->ports.by_address || !target->ports.named;
}

void begin_port_report(command_report* report, const phy_target* target, int port)
{
    if (target->ports.all)
        begin_port_section(report, port, target_phy(target, port));
}

void json_open_ports(const phy_target* target)
{
    if (json_report() && target->ports.all)
        json_open('[');
}

void json_close_ports(const phy_target* target)
{
    if (!json_report())
        return;
    if (target->ports.all)
        json_close(']');
    json_end_document();
}
