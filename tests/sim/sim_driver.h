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
//   model MODEL [PHY...]     how the addresses (or only those listed) behave;
//                            the last line without addresses sets the rest:
//                            registers (the default): reads give what was set
//                            or written, 13 and 14 included;
//                            clause22: a 10/100 PHY (no extended status, 15
//                            reads 0): reset restores the defaults, a restart
//                            or a return to auto-negotiation answers with the
//                            partner in 5 and completes, forced mode clears 5,
//                            and every such event latches the link bit low
//                            for one read of 1; 1, 2, 3, 5 ignore writes;
//                            gigabit: as clause22, with 1's extended status
//                            bit, 15 = 0x3000 (1000BASE-T full and half), 9
//                            advertising both (0x0300) and 10 = the partner's
//                            gigabit bits, which negotiation sets and forced
//                            mode clears; 10 and 15 ignore writes. 0 reads
//                            0x1140 out of reset, 3 reads 0x0020 (clause22:
//                            0x3100, 0x0010); MMD 3.20, 7.60 and 7.61 (EEE
//                            capability, advertisement, partner) read 0x0006
//                            (100BASE-TX and 1000BASE-T) until set.
//                            In both PHY models registers 13 and 14 are the
//                            indirect MMD access of IEEE 802.3 annex 22D: 13
//                            holds the function (bits 15:14) and the device
//                            (4:0); with function 00 a write of 14 sets the
//                            address (one address register per PHY address,
//                            shared by its devices) and a read gives it; with
//                            01, 10 or 11, 14 is the MMD register DEV.ADDRESS,
//                            the one clause 45 reaches, and the address moves
//                            on by one after each access (10) or each write
//                            (11). Reset clears 13 and 14, not the MMDs.
//   partner PHY LPA [GIGABIT]
//                            the link partner at PHY: its 10/100 and pause
//                            abilities as register-5 bits (LPA_LPACK is added
//                            on negotiation) and its 1000BASE-T ones as
//                            register-10 bits (LPA_1000FULL/HALF; default 0).
//                            Without the line: 0x05e1 (every 10/100 mode and
//                            symmetric pause) and 0x0c00 (both gigabit ones)
//   reg PHY REG V...         register values at a PHY address; successive reads
//                            step through them and the last one stays
//   mmd PHY DEV REG V...     values of MMD register DEV.REG (REG 0..65535) of
//                            the PHY at address PHY, stepping like reg; the
//                            ones never set read 0 (the gigabit model's EEE
//                            registers aside). A test that wants a device
//                            that is not there sets its registers to 0xffff,
//                            what a bus without an answer reads
//   c45 native|refused|as-c22
//                            what the bus does with a register request whose
//                            phy_id has MDIO_PHY_ID_C45 (0x8000): prtad is
//                            bits 9..5, devad bits 4..0 and reg_num the whole
//                            16-bit register. native (the default): the MMD
//                            registers above, and writes store into them;
//                            refused: every such request fails with
//                            EOPNOTSUPP (a bus without clause-45 operations,
//                            from kernel 6.3); as-c22: a bus driver of kernel
//                            6.1 that ignores the flag: a clause-22 access to
//                            register (reg_num & 0x1f) at address prtad,
//                            through the model, so a write lands in that
//                            register (and 7.0's reset bit resets the PHY)
//   fail REQUEST ERRNO [reg N] [nth K] [phy N]... [not-phy N]...
//                            the request (or socket) fails with ERRNO, only
//                            for register N or only the K-th time if given
//                            (counting the requests the other options let
//                            through); phy: only for a phy_id listed,
//                            not-phy: for all but those listed (a driver that
//                            answers its own PHY alone). N is compared with
//                            the request's phy_id as it stands, so a
//                            clause-45 request is never address N; requests
//                            without a phy_id never match phy and never are
//                            spared by not-phy
//   fail-at K ERRNO          the K-th request of the run fails, whatever it is
//   result REQUEST N         the request returns N and does nothing else
//   state PATH               registers (MMD ones too) persist in PATH between
//                            runs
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
// "SIOCSMIIREG eth0 phy=0x0001 reg=0 val=0x1200" (a clause-45 request:
// "SIOCGMIIREG eth0 phy=0x8027 reg=60"), "SIOCGQUERYNUMPORTS eth0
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
