// SPDX-License-Identifier: MIT
// The four command handlers, one a row of the command table.
#pragma once

#include <net/if.h>

struct command_entry;

int handle_media_type(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_phy_reset(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_reg(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_vport(int sock, ifreq* block, const command_entry* entry, char** argv);
