// SPDX-License-Identifier: MIT
// A simulated Ethernet driver: it answers the control socket's requests the
// way the kernel's eth driver would, as a scenario tells it, and records every
// request with the fields the program supplied.
//
// The scenario is a text of lines (# starts a comment):
//   interface NAME...        interfaces that exist (default: eth0)
//   ports N                  SIOCGQUERYNUMPORTS answer (default 1)
//   phy N                    SIOCGMIIPHY answer (default 1)
//   vport N                  SIOCGVPORTQUERY answer (default 0)
//   model registers|clause22 registers: reads give what was set or written;
//                            clause22: each address behaves like a PHY
//   reg PHY REG V...         register values at a PHY address; successive reads
//                            step through them and the last one stays
//   fail REQUEST ERRNO [reg N] [nth K]
//                            the request (or socket) fails with ERRNO, only
//                            for register N or only the K-th time if given
//   fail-at K ERRNO          the K-th request of the run fails, whatever it is
//   result REQUEST N         the request returns N and does nothing else
//   state PATH               registers persist in PATH between runs
//   clock SECONDS            the real-time clock at the start (default
//                            2026-12-18T10:00:00Z); both clocks advance by
//                            the pauses alone
//   clock-step SECONDS       the real-time clock jumps by SECONDS more at
//                            every pause, as a system time set by hand does
//   real-pauses              sleep() really sleeps, for a benchmark's wall time
//   signal-after N SIGNAL    the N-th pause is cut short by SIGNAL (INT or
//                            TERM), raised in the process
// ERRNO is a name (EIO, EOPNOTSUPP, EPERM, ENODEV, ...) or a number.
//
// Records, one line each: "socket AF_INET SOCK_DGRAM 0", "SIOCGIFINDEX eth0",
// "SIOCGMIIPHY eth0 phy=0x0000", "SIOCGMIIREG eth0 phy=0x0001 reg=1",
// "SIOCSMIIREG eth0 phy=0x0001 reg=0 val=0x1200", "SIOCGQUERYNUMPORTS eth0
// data=0", "SIOCGVPORTQUERY eth0 data=0", "SIOCSVPORTENABLE eth0", "sleep 2",
// "pause 250 ms" (nanosleep), "close". Reads of the clocks are not recorded.
#pragma once

#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

// Replaces the scenario and forgets every request so far. `log_path` is
// where records go (null: nowhere).
void sim_configure(const char* scenario_text, const char* log_path);

// Loads the scenario from $ZSIM_SCENARIO and logs to $ZSIM_LOG, once.
void sim_configure_from_environment(void);

// How many requests of this run failed or gave a result other than 0, the
// socket included.
int sim_failed_requests(void);

// How many port counts were refused with EOPNOTSUPP: the answer of a driver
// without switch support, which the commands that only read take as one PHY.
int sim_unsupported_port_counts(void);

// From now on every request fails with `error`: a driver that has gone.
void sim_fail_every_request(int error);

// Whether `fd` is the simulated control socket.
int sim_owns(int fd);

int sim_socket(int domain, int type, int protocol);
int sim_ioctl(int fd, unsigned long request, void* arg);
int sim_close(int fd);
unsigned int sim_sleep(unsigned int seconds);
// The pauses and clocks of a run, in simulated time: nothing is slept.
int sim_nanosleep(const struct timespec* request, struct timespec* remaining);
int sim_clock_gettime(int clock, struct timespec* now);

#ifdef __cplusplus
}
#endif
