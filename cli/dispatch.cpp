// SPDX-License-Identifier: MIT
#include "cli/dispatch.h"

#include "cli/command_table.h"
#include "cli/leading_options.h"
#include "phy/tell.h"
#include "words/own_lines.h"
#include "phy/interface.h"
#include "phy/mii_access.h"
#include "phy/request_failures.h"
#include "report/report.h"

#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int zorvex_run(int argc, char** argv)
{
    leading_options options;
    if (!read_leading_options(argc, argv, &options))
        return -1;
    if (options.help) {
        print_help();
        return 0;
    }
    if (options.version) {
        print_version();
        return 0;
    }
    set_json_report(options.json);
    argc -= options.words;
    argv += options.words;
    if (argc < 3) {
        print_usage();
        return -1;
    }
    const command_entry* entry = command_lookup(argv[2]);
    if (entry == nullptr)
        entry = own_command_lookup(argv[2]);
    if (entry == nullptr) {
        tell("invalid command [%s]\n", argv[2]);
        print_usage();
        return -1;
    }
    if (argc < entry->min_args + 3) {
        tell_text("incorrect number of arguments for command\n");
        command_help(entry);
        return -1;
    }

    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        tell_text("socket open error\n");
        return -1;
    }
    ifreq block{};
    int result = -1;
    // A line of zorvex's own has its words read first, and refused before
    // any request; its command then confirms the interface, by any name.
    bool own_line = is_own_line(entry, &argv[3]);
    name_registers_in_messages(own_line);
    if (own_line) {
        expect_interface(argv[1]);
        result = entry->handler(sock, &block, entry, argv);
    } else if (open_interface(sock, &block, argv[1], interface_names::eth_only)) {
        result = entry->handler(sock, &block, entry, argv);
    } else {
        command_help(entry);
    }
    // The handler's record of refused requests lived in its frame; and a
    // line refused before its interface was confirmed leaves the name
    // expected, which the next run in the same process must not take.
    collect_request_failures(nullptr);
    expect_interface(nullptr);
    close(sock);
    return result;
}

int exit_status(int result, bool report_lost)
{
    // A script that reads the report got nothing, or less than it was told.
    if (report_lost)
        return -1;
    // The shell sees the low eight bits only: 256 would read as success.
    if (result != 0 && (result & 0xFF) == 0)
        return -1;
    return result;
}
