// SPDX-License-Identifier: MIT
#include "cli/command_table.h"

#include "commands/handlers.h"
#include "phy/tell.h"

#include <stdio.h>
#include <string.h>

namespace {

// Maps command words to their handlers, argument minimums and help text, and prints help from the
// same rows. A lookup hands a row to zorvex_run, which checks the word count against the row's
// leading number before it calls the handler: reg has 1, so argc must be at least 4, counting the
// program, the interface and the command. Row order is also the order in which the help shows the
// commands.
constexpr command_entry command_table[] = {
    {0, "media-type", handle_media_type,
     "[option] [port 0-3]\tget/set media type\n"
     "  [option]: auto - auto select\n"
     "            100FD - 100Mb, Full Duplex\n"
     "            100HD - 100Mb, Half Duplex\n"
     "            10FD  - 10Mb,  Full Duplex\n"
     "            10HD  - 10Mb,  Half Duplex\n"
     "  [port 0-3]: required if <interface> is Ethernet Switch",
     {false, 1, false}},
    {0, "phy-reset", handle_phy_reset,
     "[port 0-3]\t\t\tsoft reset transceiver\n"
     "  [port 0-3]: required if <interface> is Ethernet Switch",
     {false, 0, false}},
    {1, "reg", handle_reg,
     "<[0-31]> [0xhhhh] [port 0-3]\tget/set port mii register\n"
     "  [port 0-3]: required if <interface> is Ethernet Switch",
     {false, 2, true}},
    {1, "vport", handle_vport, "<enable|disable|query>\t\tenable/disable/port query Switch for VLAN port mapping",
     {false, -1, false}},
};

// zorvex's own commands. They serve any interface the kernel knows: on a
// driver without switch support they act on its one PHY. A refused command
// line's usage shows the four above only, as scripts have always seen it.
constexpr command_entry own_commands[] = {
    {0, "link", handle_link,
     "[port 0-3|port all] [wait SECONDS]\tthe link; exit status 0 up, 3 down\n"
     "  [wait SECONDS]: until the link is up, for at most SECONDS", own_command},
    {0, "watch", handle_watch, "[port 0-3|port all]\t\ta line whenever a link or its media changes", own_command},
    {0, "dump", handle_dump,
     "[N|N-M] [page P] [port 0-3|port all]\tregisters 0-15, or N to M; 16-31 are the vendor's", own_command},
    {0, "info", handle_info, "[port 0-3|port all]\t\tthe PHY's identifier, abilities and link, decoded", own_command},
    {0, "advertise", handle_advertise,
     "MODES [port 0-3|port all]\toffer MODES and restart auto-negotiation\n"
     "  MODES: some of 1000FD,1000HD,100FD,100HD,10FD,10HD,pause,asym-pause;\n"
     "         2500FD,5000FD,10000FD by clause 45", own_command},
    {0, "mmd", handle_mmd, "DEV REG|N-M [VALUE[/MASK]] [port 0-3|port all]\ta register of an MMD, by clause 45", own_command},
    {0, "mmd-c22", handle_mmd_c22,
     "DEV REG|N-M [VALUE[/MASK]] [port 0-3|port all]\tthe same, through registers 13 and 14", own_command},
    {0, "scan", handle_scan, "\t\t\t\t\tthe PHYs that answer at addresses 0-31: identifier, link", own_command},
};

// Takes the table by reference to its array, so the row count is deduced and a table can grow
// without a change here. The match is exact and case-sensitive, and the first matching row wins.
template <size_t rows>
const command_entry* find_row(const command_entry (&table)[rows], const char* word)
{
    // The loop variable must stay a reference: its address is returned, and the address of a copy
    // would dangle.
    for (const command_entry& entry : table) {
        if (strcmp(entry.name, word) == 0)
            return &entry;
    }
    // An unknown word is no error here; zorvex_run decides what to tell the user.
    return nullptr;
}

} // namespace

// zorvex_run asks this table first, so a word present in both tables would resolve to the row
// here.
const command_entry* command_lookup(const char* word)
{
    return find_row(command_table, word);
}

// Asked only after command_lookup has returned null.
const command_entry* own_command_lookup(const char* word)
{
    return find_row(own_commands, word);
}

namespace {

// Shared by the refusal and the requested help, so both open alike; it ends in a newline so that
// the first command starts a line.
constexpr char usage_line[] = "Usage: zorvex <interface> <command> [arguments...]\n\ncommands:\n";

} // namespace

void command_helpall()
{
    for (const command_entry& entry : command_table)
        command_help(&entry);
}

// Callers print this after refusing a command line and then return failure.
void print_usage()
{
    tell_text(usage_line);
    command_helpall();
}

void print_help()
{
    // fputs adds no newline of its own, and the text already ends with one.
    fputs(usage_line, stdout);
    for (const command_entry& entry : command_table)
        write_command_help(stdout, &entry);
    for (const command_entry& entry : own_commands)
        write_command_help(stdout, &entry);
    fputs("options, before the interface:\n"
          "  -j, --json\t\t\twrite the report as one JSON document on standard output\n"
          "  -h, --help\t\t\tshow this help on standard output\n"
          "  --version\t\t\tshow the version on standard output\n"
          "\n"
          "Wherever port N may stand, phy N names the PHY at address N (0-31) of the interface's bus.\n"


          "media-type, phy-reset and reg need an interface named eth..., but with phy N, port all,\n"
          "page P or VALUE/MASK; vport always does. The others take any interface, and its one PHY\n"
          "where the driver has no switch support.\n",
          stdout);
}
