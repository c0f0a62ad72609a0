// SPDX-License-Identifier: MIT
#include "words/command_words.h"
#include "commands/common/phy_target.h"
#include "commands/common/poll_clock.h"
#include "commands/handlers.h"
#include "phy/clause45_phy.h"
#include "phy/driver_requests.h"
#include "phy/gigabit_registers.h"
#include "phy/link_status.h"
#include "phy/mii_access.h"
#include "phy/tell.h"
#include "report/json_writer.h"

#include <errno.h>
#include <linux/mii.h>
#include <stdio.h>

namespace {

// Often enough that a boot script goes on soon after the link comes up.
constexpr int poll_interval_ms = 250;

// The exit status of a link that is down, as ifplugstatus has it.
constexpr int link_down_status = 3;

struct link_probe {
    bool clause45;    // decided at the first poll: the link is the PCS's
    bool read;
    bool transceiver; // as the link status report tells it
    int absent_by;    // where none answers: the register that told, 0 or 1
    bool up;
    bool failed;
    request_failure failure; // the read that failed
};

// Whether a read failed: then its failure is kept for the port's report.
bool refused(int value, link_probe* probe)
{
    if (value >= 0)
        return false;
    probe->failed = true;
    probe->failure = last_request_failure();
    return true;
}

// One poll of a port, without messages: a failure is told with the port's
// report. The first poll also asks whether a PHY answers at all: the link
// bit of a bus where nothing answers reads 1 (0xFFFF), and a boot script
// waiting on it must not go on without a PHY. Where clause 22 shows none,
// or a PHY with 1000BASE-T, it asks clause 45 too: a multi-gigabit PHY's
// link is its PCS's (clause45_phy.h). The status register's link bit
// latches low: the first read clears a past drop, the second tells the
// state now.
void probe_link(int sock, ifreq* block, int phy, bool first_poll, link_probe* probe)
{
    *probe = {probe->clause45, false, true, 0, false, false, {}};
    int status = 0;
    int reads = 2;
    if (first_poll) {
        int control = mii_try_read_register(sock, block, phy, MII_BMCR);
        if (refused(control, probe))
            return;
        probe->transceiver = control != 0xFFFF;
        probe->absent_by = MII_BMCR;
        if (probe->transceiver) {
            status = mii_try_read_register(sock, block, phy, MII_BMSR);
            if (refused(status, probe))
                return;
            probe->transceiver = status != 0;
            probe->absent_by = MII_BMSR;
            reads = 1;
        }
        if (!probe->transceiver || probe_gigabit(sock, block, phy, status).sign != gigabit_sign::none)
            probe->clause45 = probe_clause45(sock, block, phy).present;
        probe->transceiver = probe->transceiver || probe->clause45;
    }
    if (probe->clause45) {
        int link = read_clause45_link(sock, block, phy, false);
        if (refused(link, probe))
            return;
        status = link == 1 ? BMSR_LSTATUS : 0;
    }
    for (int read = 0; read < reads && probe->transceiver && !probe->clause45; ++read) {
        status = mii_try_read_register(sock, block, phy, MII_BMSR);
        if (refused(status, probe))
            return;
    }
    probe->read = true;
    probe->up = probe->transceiver && (status & BMSR_LSTATUS) != 0;
}

// Each round reads the ports whose link is not up yet, until every one is up
// or the wait is over. A failed read, or a port where no PHY answers, ends
// the wait: the run fails whatever the other links do.
void poll_links(int sock, ifreq* block, const phy_target* target, int wait_seconds,
                link_probe (&probes)[max_switch_ports])
{
    const long long deadline = monotonic_ms() + wait_seconds * 1000LL;
    for (bool waiting = true, first_poll = true; waiting; first_poll = false) {
        waiting = false;
        bool failed = false;
        for (int port = target->ports.first; port < target->ports.first + target->ports.count; ++port) {
            link_probe* probe = &probes[port - target->ports.first];
            if (probe->up)
                continue;
            probe_link(sock, block, target_phy(target, port), first_poll, probe);
            failed = failed || probe->failed || !probe->transceiver;
            waiting = waiting || !probe->up;
        }
        waiting = waiting && !failed && wait_seconds >= 0 && monotonic_ms() < deadline;
        if (waiting)
            pause_ms(poll_interval_ms);
    }
}

} // namespace

// link [port N|port all] [wait SECONDS]: the link of each port, as the exit
// status too; with wait, polled until every link is up or the time is over.
int handle_link(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    constexpr word_rules rules = {0, 0, true, false, nullptr};
    command_words words;
    if (!read_command_words(entry, &argv[3], &rules, &words))
        return -1;
    const int wait_seconds = words.wait_seconds;
    command_report report;
    phy_target target;
    if (!settle_target(sock, block, entry, &words.target, absent_port::ask_switch, unknown_count::one_phy, &report,
                       &target))
        return -1;

    // The reads' failures are told with each port's report.
    collect_request_failures(nullptr);
    link_probe probes[max_switch_ports] = {};
    poll_links(sock, block, &target, wait_seconds, probes);
    collect_request_failures(&report.failures);

    int result = 0;
    json_open_ports(&target);
    for (int port = target.ports.first; port < target.ports.first + target.ports.count; ++port) {
        const link_probe* probe = &probes[port - target.ports.first];
        begin_port_report(&report, &target, port);
        // A failure, or a port without a PHY, outranks a link that is down,
        // whichever port comes first.
        if (probe->failed) {
            note_request_failure(&probe->failure);
            mii_request_failed(block, &probe->failure);
            result = -1;
        } else if (!probe->transceiver) {
            // No request failed, but the run does: its record says why.
            const request_failure absent = {SIOCGMIIREG, 0, target_phy(&target, port), probe->absent_by,
                                            "no MII transceiver present"};
            note_request_failure(&absent);
            result = -1;
        } else if (!probe->up && result == 0) {
            result = link_down_status;
        }
        if (json_report()) {
            json_open_report(&report);
            if (probe->read)
                json_field_bool("transceiver", probe->transceiver);
            if (probe->read && probe->transceiver)
                json_field_bool("link", probe->up);
            json_close('}');
        } else if (probe->read && !probe->transceiver) {
            tell_text("  No MII transceiver present!.\n");
        } else if (probe->read) {
            tell("Link is %s\n", probe->up ? "up" : "down");
        }
    }
    json_close_ports(&target);
    return result;
}
