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
//                            In every PHY model registers 13 and 14 are the
//                            indirect MMD access of IEEE 802.3 annex 22D: 13
//                            holds the function (bits 15:14) and the device
//                            (4:0); with function 00 a write of 14 sets the
//                            address (one address register per PHY address,
//                            shared by its devices) and a read gives it; with
//                            01, 10 or 11, 14 is the MMD register DEV.ADDRESS,
//                            the one clause 45 reaches, and the address moves
//                            on by one after each access (10) or each write
//                            (11). Reset clears 13 and 14, not the MMDs.
//                            marvell: a gigabit PHY with the 88E1510's
//                            identifier (0x01410dd1: MARVELL_PHY_ID_88E1510,
//                            revision 1) and Marvell's pages: register 22
//                            selects the page of registers 0 to 21 and 23 to
//                            31 (22 is on every page). Page 0 is the gigabit
//                            model's registers; on any other page each
//                            register is storage of its own that reads 0
//                            until written or set, the identifier too.
//                            realtek: a gigabit PHY with the RTL8211F's
//                            identifier (0x001cc916) and Realtek's pages:
//                            register 31 selects the page of registers 16 to
//                            30, page 0 being the gigabit model's; 0 to 15
//                            are the same on every page. In both, the page
//                            is the page register's value, a register of
//                            another page is storage alone (a write there
//                            resets or negotiates nothing), and a reset keeps
//                            the page register and the other pages.
//                            multigig: a 2.5G/5G/10GBASE-T PHY that answers
//                            clause 22 as the gigabit model does (identifier
//                            0x7a7a0030) and, by clause 45, MMDs 1 (PMA/PMD),
//                            3 (PCS) and 7 (AN), each with the RTL8226B/
//                            RTL8221B's identifier (0x001cc840) in DEV.2 and
//                            DEV.3 and the devices in its package in DEV.5
//                            (MDIO_DEVS_PMAPMD, _PCS, _AN and
//                            MDIO_DEVS_C22PRESENT: 0x008b) and DEV.6 (0).
//                            1.4 reads 0x0071 (MDIO_SPEED_10G,
//                            MDIO_PMA_SPEED_1000, _100, _10), 1.11 0x41a4
//                            (MDIO_PMA_EXTABLE_10GBT, _1000BT, _100BTX,
//                            _10BT, _NBT), 1.21 0x0003 (2.5GBASE-T and
//                            5GBASE-T); 1.1 and 3.1 MDIO_STAT1_LSTATUS, and
//                            7.1 0x002c (MDIO_AN_STAT1_ABLE, _COMPLETE and the
//                            link), each link bit latched low once after
//                            every negotiation event as register 1's is.
//                            7.0 is register 0 as far as its reset,
//                            MDIO_AN_CTRL1_ENABLE and _RESTART bits go (it
//                            reads 0x1000), 7.16 is register 4 and 7.19
//                            register 5, one register under two names: a
//                            restart or a return to auto-negotiation through
//                            either negotiates once (5 and 7.19, 10, 7.33
//                            from the partner, 1's and 7.1's complete bit,
//                            every link bit latched), forced mode through
//                            either clears the partner in every view and
//                            the complete bits. 7.32 advertises 0x1180
//                            (MDIO_AN_10GBT_CTRL_ADV2_5G, _ADV5G, _ADV10G),
//                            7.33 holds the partner's (MDIO_AN_10GBT_STAT_
//                            LP2_5G, _LP5G, _LP10G bits); EEE in 3.20, 7.60
//                            and 7.61 as the gigabit model's. Writes leave
//                            the identifiers, DEV.5, DEV.6, 1.1, 1.4, 1.11,
//                            1.21, 3.1, 7.1, 7.19 and 7.33 alone; a reset
//                            restores these MMD registers and 7.32 (not
//                            EEE's).
//                            multigig-c45: the same PHY without clause 22:
//                            every clause-22 request at its address reads
//                            0xffff, what a bus gives where no clause-22
//                            device answers, and a write does nothing (its
//                            registers 0, 4 and 5, which reg lines set, are
//                            there only as 7.0, 7.16 and 7.19); the
//                            identifier is the 88X3310's
//                            (0x002b09a0: MARVELL_PHY_ID_88X3310), and DEV.5
//                            reads 0x008a, without MDIO_DEVS_C22PRESENT.
//                            Model lines apply whatever their place among
//                            the other lines.
//   partner PHY LPA [GIGABIT [MULTIGIG]]
//                            the link partner at PHY: its 10/100 and pause
//                            abilities as register-5 bits (LPA_LPACK is added
//                            on negotiation), its 1000BASE-T ones as
//                            register-10 bits (LPA_1000FULL/HALF; default 0)
//                            and its 2.5G, 5G and 10GBASE-T ones as 7.33 bits
//                            (MDIO_AN_10GBT_STAT_LP2_5G, _LP5G, _LP10G;
//                            default 0). Without the line: 0x05e1 (every
//                            10/100 mode and symmetric pause), 0x0c00 (both
//                            gigabit ones) and 0x0860 (all three)
//   reg PHY REG V...         register values at a PHY address (on page 0 of
//                            a paged model); successive reads step through
//                            them and the last one stays
//   paged PHY PAGE REG V...  the same on a page of a paged model (REG one
//                            that the page selects)
//   page-moves PHY PAGE [nth K]
//                            another user of the bus (the kernel's own poll)
//                            selects PAGE at the paged PHY at address PHY
//                            while this program has a page selected: once a
//                            run, just before the K-th access (default 1) at
//                            PHY after the first write of its page register,
//                            which then reads PAGE. Nothing is recorded
//   restart-writes PHY REG V the driver writes V into register REG of the
//                            PHY at address PHY whenever negotiation
//                            restarts there (the e1000's writes its own
//                            advertisement back). Nothing is recorded
//   mmd PHY DEV REG V...     values of MMD register DEV.REG (REG 0..65535) of
//                            the PHY at address PHY, stepping like reg; the
//                            ones never set read 0 (the models' own aside;
//                            one that is a clause-22 register by another
//                            name sets that register). A test that wants a
//                            device that is not there sets its registers to
//                            0xffff, what a bus without an answer reads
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
//   state PATH               registers (MMD ones and other pages too) and the
//                            latched link bits persist in PATH between runs
//   sysfs DIR                a path that begins with /sys/, opened or read as
//                            a link (open, openat, readlink, readlinkat in
//                            every C library's entry point), is looked up as
//                            DIR + path, and a link whose target is under
//                            DIR + /sys/ reads as that /sys/ path. Without
//                            the line every /sys/ path fails with ENOENT.
//                            tests/cli/harness.py's sysfs_tree builds one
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

// The folder that the scenario's sysfs line names ("": none), under which
// every path that begins with /sys/ is looked up.
const char* sim_sysfs_root(void);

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
