// SPDX-License-Identifier: MIT
// The interface of a run: its name in the request block, once the kernel
// has confirmed that it exists.
#pragma once

#include <net/if.h>

enum class interface_names {
    eth_only, // the rule of the four commands of old: the name begins with "eth"
    any,      // any name the kernel knows: enp3s0, end0, lan1
};

// Puts `name` into the request block once the kernel has confirmed it
// (SIOCGIFINDEX). false after a message when the name is refused.
bool open_interface(int sock, ifreq* block, const char* name, interface_names rule);

// A line whose words are read before the interface is: the name waits until
// confirm_interface, which the command calls once its words are taken.
void expect_interface(const char* name);

// Confirms the name that waits, if one does, by any name the kernel knows.
// false after the message.
bool confirm_interface(int sock, ifreq* block);
