// SPDX-License-Identifier: MIT
#include "cli/dispatch.h"

int main(int argc, char** argv)
{
    return exit_status(zorvex_run(argc, argv));
}
