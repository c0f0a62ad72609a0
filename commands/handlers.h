// SPDX-License-Identifier: MIT
// The command handlers, one a row of the command tables.
#pragma once

#include <net/if.h>

struct command_entry;

int handle_media_type(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_phy_reset(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_reg(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_vport(int sock, ifreq* block, const command_entry* entry, char** argv);

// The commands that only read.
int handle_link(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_watch(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_dump(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_info(int sock, ifreq* block, const command_entry* entry, char** argv);

// Writes registers 4, 9 and 0, then reports as info does.
int handle_advertise(int sock, ifreq* block, const command_entry* entry, char** argv);
// An MMD's registers: by clause 45, and through registers 13 and 14.
int handle_mmd(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_mmd_c22(int sock, ifreq* block, const command_entry* entry, char** argv);
int handle_scan(int sock, ifreq* block, const command_entry* entry, char** argv);
