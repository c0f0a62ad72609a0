// SPDX-License-Identifier: MIT
// The requests zorvex sends to the kernel's Ethernet driver, and the only
// functions that send them. Every request goes through the one control socket
// and the one request block that the front end owns.
#pragma once

#include <stddef.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>

// Private requests of the eth driver's switch support.
inline constexpr unsigned long SIOCSVPORTENABLE = SIOCDEVPRIVATE + 6;
inline constexpr unsigned long SIOCSVPORTDISABLE = SIOCDEVPRIVATE + 7;
inline constexpr unsigned long SIOCGVPORTQUERY = SIOCDEVPRIVATE + 8;
inline constexpr unsigned long SIOCGQUERYNUMPORTS = SIOCDEVPRIVATE + 10;

static_assert(SIOCSVPORTENABLE == 0x89F6 && SIOCSVPORTDISABLE == 0x89F7 &&
              SIOCGVPORTQUERY == 0x89F8 && SIOCGQUERYNUMPORTS == 0x89FA);

#if defined(__arm__)
// The device's 32-bit layout, which the driver on the other side expects.
static_assert(sizeof(ifreq) == 32 && offsetof(ifreq, ifr_ifru) == 16);
#endif

// A request that takes the interface name only; the union is left as it is.
int driver_name_request(int sock, unsigned long request, ifreq* block);

// A request whose answer the driver leaves in `data`, through ifr_data.
int driver_data_request(int sock, unsigned long request, ifreq* block, void* data);

// A MII request: `mii` is copied into the union before the request and back
// out of it afterwards.
int driver_mii_request(int sock, unsigned long request, ifreq* block, mii_ioctl_data* mii);
