// SPDX-License-Identifier: MIT
#include "cli/leading_options.h"

#include "cli/command_table.h"
#include "phy/tell.h"

#include <stdio.h>
#include <string.h>

// Consumes the leading words that begin with "-" and records them in options, which is cleared
// first. An unknown one ends the scan with a message, the usage and false.
bool read_leading_options(int argc, char** argv, leading_options* options)
{
    *options = {};
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        const char* word = argv[i];
        if (strcmp(word, "--json") == 0 || strcmp(word, "-j") == 0) {
            options->json = true;
        } else if (strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0) {
            options->help = true;
        } else if (strcmp(word, "--version") == 0) {
            options->version = true;
        } else {
            tell("unknown option %s\n", word);
            print_usage();
            return false;
        }
        // Counts accepted words: "-j eth0 link" gives 1, and zorvex_run shifts argv by that.
        ++options->words;
    }
    return true;
}

void print_version()
{
    fputs("zorvex " ZORVEX_VERSION "\n", stdout);
}
