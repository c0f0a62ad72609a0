// SPDX-License-Identifier: MIT
// The options that may stand before the interface, where an interface name
// never does: each begins with "-".
#pragma once

struct leading_options {
    bool json;
    bool help;
    bool version;
    int words; // how many words of the command line they took
};

// Reads the options from argv[1] on. false after a message and the usage
// when one is not known.
bool read_leading_options(int argc, char** argv, leading_options* options);

// "zorvex 0.2.0", on standard output.
void print_version();
