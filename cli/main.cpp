// SPDX-License-Identifier: MIT
#include "cli/dispatch.h"
#include "report/report.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

bool is_open(int descriptor)
{
    return fcntl(descriptor, F_GETFD) != -1;
}

} // namespace

int main(int argc, char** argv)
{
    // A caller who closed standard error or output asked for silence. Asked
    // before the run, as the control socket may then take the descriptor.
    set_open_streams(is_open(STDERR_FILENO), is_open(STDOUT_FILENO));
    // A reader of standard error or output that has gone is a lost report
    // like any other: the run goes on to its end, and then fails.
    signal(SIGPIPE, SIG_IGN);
    int result = zorvex_run(argc, argv);
    return exit_status(result, report_lost());
}
