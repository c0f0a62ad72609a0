// SPDX-License-Identifier: MIT
// One run of zorvex over its command line, shared by main and the fuzzer.
#pragma once

// Checks the command line, opens the control socket, confirms the interface
// and hands over to the command. Returns the command's result unchanged.
int zorvex_run(int argc, char** argv);

// The exit status for a run's result: the result itself, except that a
// failure never reaches the shell as 0, and that a report or diagnostic that
// could not be written fails the run.
int exit_status(int result, bool report_lost);
