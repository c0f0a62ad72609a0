// SPDX-License-Identifier: MIT
#include "words/command_row.h"
#include "commands/handlers.h"
#include "phy/driver_requests.h"
#include "phy/tell.h"
#include "report/json_writer.h"
#include "report/report.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Turns the command's word into a driver request, sends it on the interface and reports the
// outcome. The word selects a row of the table below; the row fixes the request number and, by its
// flag, which of the two request helpers carries it. The helper's result then steers everything
// after it: the text, the JSON document and the exit status.
struct vport_action {
    const char* word;
    unsigned long request;
    bool answers; // the driver leaves an answer to print
};

constexpr vport_action vport_actions[] = {
    {"enable", SIOCSVPORTENABLE, false},
    {"disable", SIOCSVPORTDISABLE, false},
    {"query", SIOCGVPORTQUERY, true},
};

const vport_action* find_vport_action(const char* word)
{
    for (const vport_action& action : vport_actions) {
        if (strcmp(action.word, word) == 0)
            return &action;
    }
    return nullptr;
}

} // namespace

// vport enable|disable|query: the switch's VLAN port mapping. Any result but 0
// from the driver is a failure and becomes the exit status.
int handle_vport(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    const vport_action* action = find_vport_action(argv[3]);
    if (action == nullptr) {
        // An unknown word ends here, before a report is begun or a request reaches the driver.
        command_help(entry);
        return 1;
    }
    command_report report;
    begin_report(&report, entry->name, block);
    int result = 0;
    uint32_t answer = 0;
    if (action->answers) {
        // The helper points the block's data pointer at this local, which must therefore outlive
        // the call.
        result = driver_data_request(sock, action->request, block, &answer);
        if (result == 0 && !json_report())
            tell("%u\n", static_cast<unsigned int>(answer));
    } else {
        result = driver_name_request(sock, action->request, block);
    }
    if (result != 0)
        tell_text("command return error!\n");
    if (json_report()) {
        json_open_report(&report);
        json_field_string("action", action->word);
        json_field_number("result", result);
        // Left out on failure, so that the initial 0 is not taken for an answer.
        if (action->answers && result == 0)
            json_field_number("answer", answer);
        json_close('}');
        json_end_document();
    }
    return result;
}
