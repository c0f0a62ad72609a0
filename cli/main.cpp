// SPDX-License-Identifier: MIT
#include "cli/dispatch.h"
#include "report/report.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Whether `descriptor` is open: the kernel answers EBADF only for one that
// is not. Asked with lseek rather than fcntl(F_GETFD), the same answer
// without the C library's fcntl, some 400 bytes of the static binary.
bool is_open(int descriptor)
{
    return lseek(descriptor, 0, SEEK_CUR) != -1 || errno != EBADF;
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
