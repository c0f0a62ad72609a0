// SPDX-License-Identifier: MIT
#include "cli/dispatch.h"

#include "cli/command_table.h"
#include "phy/driver_requests.h"
#include "phy/request_failures.h"
#include "report/report.h"

#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Puts the interface name into the request block once the kernel has
// confirmed it. false after a message when the name is refused.
bool select_interface(int sock, ifreq* block, const char* name)
{
    // Three characters, case-sensitive: eth and ethernet9 pass, ETH0 does
    // not. Compared one at a time, so a shorter name ends the test.
    if (name[0] != 'e' || name[1] != 't' || name[2] != 'h') {
        fprintf(stderr, "invalid interface name %sx\n", name);
        return false;
    }
    // A name that does not fit with its terminator is refused, not cut: a
    // cut name could be another interface's. The block is cleared, so the
    // copy is terminated.
    for (size_t i = 0; name[i] != '\0'; ++i) {
        if (i == sizeof block->ifr_name - 1) {
            fprintf(stderr, "invalid interface name %s\n", name);
            return false;
        }
        block->ifr_name[i] = name[i];
    }
    if (driver_name_request(sock, SIOCGIFINDEX, block) < 0) {
        fprintf(stderr, "invalid interface name %s\n", name);
        return false;
    }
    return true;
}

} // namespace

int zorvex_run(int argc, char** argv)
{
    // The leading options stand where an interface name, which begins with
    // "eth", never does; each is only this exact word in this place.
    if (argc >= 2 && strcmp(argv[1], "--help") == 0) {
        print_help();
        return 0;
    }
    bool json = argc >= 2 && (strcmp(argv[1], "--json") == 0 || strcmp(argv[1], "-j") == 0);
    set_json_report(json);
    if (json) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        print_usage();
        return -1;
    }
    const command_entry* entry = command_lookup(argv[2]);
    if (entry == nullptr)
        entry = read_only_command_lookup(argv[2]);
    if (entry == nullptr) {
        fprintf(stderr, "invalid command [%s]\n", argv[2]);
        print_usage();
        return -1;
    }
    if (argc < entry->min_args + 3) {
        fputs("incorrect number of arguments for command\n", stderr);
        command_help(entry);
        return -1;
    }

    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        fputs("socket open error\n", stderr);
        return -1;
    }
    ifreq block{};
    int result = -1;
    if (select_interface(sock, &block, argv[1])) {
        result = entry->handler(sock, &block, entry, argv);
        // The handler's record of refused requests lived in its frame.
        collect_request_failures(nullptr);
    } else {
        command_help(entry);
    }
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
