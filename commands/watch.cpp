// SPDX-License-Identifier: MIT
#include "words/command_words.h"
#include "commands/common/phy_target.h"
#include "commands/common/poll_clock.h"
#include "commands/handlers.h"
#include "phy/link_status.h"
#include "phy/tell.h"
#include "report/json_writer.h"

#include <signal.h>
#include <stdio.h>

namespace {

// As mii-tool watches: once a second.
constexpr int poll_interval_ms = 1000;

volatile sig_atomic_t stop_watching = 0;

void stop(int /*signal*/)
{
    stop_watching = 1;
}

bool same_state(const link_state& now, const link_state& before)
{
    return now.transceiver == before.transceiver && now.auto_negotiation == before.auto_negotiation &&
           now.partner_acknowledged == before.partner_acknowledged && now.media == before.media &&
           now.speed == before.speed && now.full_duplex == before.full_duplex && now.link == before.link;
}

// What follows the interface's name in a line: " port 2", " phy 7", or
// nothing for its one PHY.
void where_text(const phy_target* target, int port, char (&where)[20])
{
    if (target->ports.by_address)
        snprintf(where, sizeof where, " phy %d", port);
    else if (target->ports.named)
        snprintf(where, sizeof where, " port %d", port);
    else
        where[0] = '\0';
}

// One line, in one write: stderr is unbuffered.
void print_state(const char* time, const ifreq* block, const phy_target* target, int port,
                 const link_state* state)
{
    char where[20];
    where_text(target, port, where);
    const char* link = state->link ? "link up" : "link down";
    if (!state->transceiver)
        tell("%s %s%s: no MII transceiver present\n", time, block->ifr_name, where);
    else if (!state->auto_negotiation)
        tell("%s %s%s: %s, speed fixed at 10%s mbps, %s-duplex\n", time, block->ifr_name, where, link,
                forced_speed_digits(state), state->full_duplex ? "full" : "half");
    else if (!state->partner_acknowledged)
        tell("%s %s%s: %s, auto-negotiation not acknowledged\n", time, block->ifr_name, where, link);
    else
        tell("%s %s%s: %s, autonegotiated %s\n", time, block->ifr_name, where, link,
                state->media != nullptr ? state->media : "no common media type");
}

// A port's state, as it is now: a JSON document, or a line unless its read
// failed, whose message is the line.
void tell_state(command_report* report, const phy_target* target, int port, const link_state* state, bool failed)
{
    char time[21];
    utc_now(time);
    if (json_report()) {
        report->port = target->ports.named ? port : -1;
        report->phy = target_phy(target, port);
        json_open_report(report);
        json_field_string("time", time);
        json_link_fields(state);
        json_close('}');
        json_end_document();
    } else if (!failed) {
        print_state(time, report->block, target, port, state);
    }
}

} // namespace

// watch [port N|port all|phy N]: each port's link and media at the start, then a
// line whenever one changes, until SIGINT or SIGTERM.
int handle_watch(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    constexpr word_rules rules = {0, 0, false, false, nullptr};
    command_words words;
    if (!read_command_words(entry, &argv[3], &rules, &words))
        return -1;
    command_report report;
    phy_target target;
    if (!settle_target(sock, block, entry, &words.target, absent_port::ask_switch, unknown_count::one_phy, &report,
                       &target))
        return -1;
    stop_watching = 0;
    signal(SIGINT, stop);
    signal(SIGTERM, stop);

    const int first = target.ports.first;
    const int end = first + target.ports.count;
    link_state last[max_switch_ports] = {};
    for (bool start = true; stop_watching == 0; start = false) {
        for (int port = first; port < end; ++port) {
            if (target.ports.all)
                begin_report(&report, report.command, report.block);
            link_state state{};
            // A read that fails ends the watch, after its line: the driver no
            // longer answers.
            bool failed =
                show_link_status(sock, block, target_phy(&target, port), &state, false) == link_report_read_failed;
            if (!failed && !start && same_state(state, last[port - first]))
                continue;
            last[port - first] = state;
            tell_state(&report, &target, port, &state, failed);
            if (failed)
                return -1;
            // Flushed at once, for a reader at the other end of a pipe; and
            // one that has gone ends the watch.
            if (report_lost())
                return -1;
        }
        pause_ms(poll_interval_ms);
    }
    return 0;
}
