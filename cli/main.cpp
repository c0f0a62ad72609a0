// SPDX-License-Identifier: MIT
#include "cli/dispatch.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A caller who closed standard error asked for silence. Asked before the
    // run, as the control socket may then take descriptor 2 over.
    bool reporting = fcntl(STDERR_FILENO, F_GETFD) != -1;
    bool reporting_out = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    // A reader of standard error or output that has gone is a lost report like any
    // other: the run goes on to its end, and then fails.
    signal(SIGPIPE, SIG_IGN);
    int result = zorvex_run(argc, argv);
    // Standard output holds a JSON report, still in its buffer.
    bool out_lost = fflush(stdout) != 0 || ferror(stdout) != 0;
    return exit_status(result, (reporting && ferror(stderr) != 0) || (reporting_out && out_lost));
}
