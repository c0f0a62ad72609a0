# SPDX-License-Identifier: MIT
"""The simulated driver's PHYs as zorvex and a probe see them: the gigabit
model's negotiation, reset and read-only registers, MMD registers through
registers 13 and 14 and by clause 45 on each kind of bus, the paged models'
pages, the multi-gigabit models' MMDs, the sysfs that the driver shows, and
failures kept to some PHY addresses. A sequence is a run after run on one
state file, as a register written by one run is read by the next."""

import argparse
import errno
import os
import shlex
import tempfile
from types import SimpleNamespace

from harness import COUNT, PHY, SOCKET, Case, Tally, check, error_text, opened, read, run_case, sysfs_tree, write

PLAIN = "interface eth0\nports 1\nphy 1\n"
GIGABIT = PLAIN + "model gigabit\n"
TEN_HUNDRED = PLAIN + "model clause22\n"
# Ports 0 to 3 at PHY addresses 0 to 3.
SWITCH = "interface eth0\nports 4\nphy 0\nmodel clause22\n"


def reg(line, shown):
    """A zorvex reg line on eth0 and the value it reports."""
    register = line.split()[0]
    return ("zorvex", f"eth0 reg {line}", f"mii register {register} is 0x{shown:04x}\n", None)


def probe(requests, *answers, log=None):
    """Requests sent as given (see tests/sim/mii_request.c), the probe's
    answer to each, and optionally the requests the driver records."""
    return ("probe", f"eth0 {requests}", "".join(f"{a}\n" for a in answers), log)


def c45(prtad, devad):
    return 0x8000 | prtad << 5 | devad


def mmd_reads(prtad, *registers):
    """The probe's words that read MMD registers, each "DEV.REG"."""
    words = []
    for register in registers:
        dev, reg = register.split(".")
        words.append(f"get {c45(prtad, int(dev)):#x} {reg}")
    return " ".join(words)


def mmd_writes(prtad, *writes):
    """The probe's words that write MMD registers, each ("DEV.REG", value)."""
    words = []
    for register, value in writes:
        dev, reg = register.split(".")
        words.append(f"set {c45(prtad, int(dev)):#x} {reg} {value:#x}")
    return " ".join(words)


def mmd(prtad, table):
    """A probe step that reads MMD registers: table is "DEV.REG VALUE ..."."""
    words = table.split()
    return probe(mmd_reads(prtad, *words[0::2]), *words[1::2])


MARVELL = PLAIN + "model marvell\n"
REALTEK = PLAIN + "model realtek\n"
MULTIGIG = PLAIN + "model multigig\n"
C45_ONLY = PLAIN + "model multigig-c45\n"
EOPNOTSUPP = f"errno {errno.EOPNOTSUPP}"
ENOENT = f"errno {errno.ENOENT}"

# Every register of the three MMDs that the multi-gigabit model fills, as
# IEEE 802.3 clause 45 lays them out: the identifier; the devices in the
# package (bit 1 PMA/PMD, 3 PCS, 7 AN, and 0 where clause 22 answers too);
# 1.4 10G, 1000, 100 and 10 Mbit/s; 1.11 10GBASE-T (bit 2), 1000BASE-T (5),
# 100BASE-TX (7), 10BASE-T (8) and 2.5G/5GBASE-T (14); 1.21 2.5GBASE-T and
# 5GBASE-T; the link bit (2) in 1.1, 3.1 and 7.1, with 7.1's ability (3) and
# complete (5) bits; 7.0 auto-negotiation on (bit 12); 7.16 and 7.19 as
# registers 4 and 5; 7.32 advertising 2.5G (bit 7), 5G (8) and 10G (12),
# 7.33 the partner's (bits 5, 6 and 11); EEE at 100BASE-TX and 1000BASE-T.
MULTIGIG_MMDS = ("1.4 0x0071 1.11 0x41a4 1.21 0x0003 1.1 0x0004 3.1 0x0004 7.1 0x002c 7.0 0x1000 7.16 0x01e1 "
                 "7.19 0x45e1 7.32 0x1180 7.33 0x0860 3.20 0x0006 7.60 0x0006 7.61 0x0006 1.6 0x0000 3.6 0x0000 "
                 "7.6 0x0000")
RTL8226B = "1.2 0x001c 1.3 0xc840 3.2 0x001c 3.3 0xc840 7.2 0x001c 7.3 0xc840"
WITH_C22 = "1.5 0x008b 3.5 0x008b 7.5 0x008b"
READ_ONLY = ("1.2", "1.3", "3.2", "7.3", "1.5", "3.6", "1.4", "1.11", "1.21", "1.1", "3.1", "7.1", "7.19", "7.33")


def sysfs_probe(paths):
    """A probe step of sysfs reads: each (operation, path, answer)."""
    return probe(" ".join(f"{how} {shlex.quote(path)}" for how, path, _ in paths), *[a for _, _, a in paths])


# A bus whose PHY at 1 has a driver, at 2 has the generic one, and at 3 none.
SYSFS = sysfs_tree(1, {1: (0x001CC916, "RTL8211F Gigabit Ethernet"), 2: (0x01410DD1, "Generic PHY"),
                       3: (0x002B09A0, None)})
SYSFS_ROOT = SYSFS.split()[1]
PHYDEV = "/sys/class/net/eth0/phydev"
SIBLING = PHYDEV + "/../stmmac-0:02"
# A link that a test made with the folder in its target reads as the
# device's own /sys/ path.
os.symlink(SYSFS_ROOT + "/sys/devices/platform/mac.0/mdio_bus/stmmac-0/stmmac-0:03",
           SYSFS_ROOT + "/sys/devices/platform/mac.0/net/eth0/absolute")


sequences = [
    ("gigabit: registers out of reset", GIGABIT, [
        reg("1", 0x792D), reg("15", 0x3000), reg("9", 0x0300), reg("10", 0x0C00), reg("5", 0x45E1),
        reg("0", 0x1140), reg("2", 0x7A7A), reg("3", 0x0020),
    ]),
    # Forced mode forgets the partner; a return to auto-negotiation and a
    # restart each bring its abilities back, with the link latched low once.
    ("gigabit: negotiation with the scenario's partner", GIGABIT + "partner 1 0x0de1 0x0800\n", [
        reg("5", 0x4DE1), reg("10", 0x0800),
        reg("0 0x2100", 0x2100), reg("5", 0x0000), reg("10", 0x0000),
        reg("0 0x1000", 0x1000), reg("5", 0x4DE1), reg("10", 0x0800), reg("1", 0x7929), reg("1", 0x792D),
        # advertise 100FD, by hand.
        reg("4 0x0101", 0x0101), reg("9 0x0000", 0x0000), reg("0 0x1200", 0x1000),
        reg("1", 0x7929), reg("1", 0x792D), reg("4", 0x0101), reg("9", 0x0000), reg("5", 0x4DE1),
        reg("10", 0x0800),
    ]),
    ("gigabit: a 10/100 partner", GIGABIT + "partner 1 0x0021\n", [
        reg("0 0x1200", 0x1000), reg("5", 0x4021), reg("10", 0x0000),
    ]),
    ("gigabit: reset brings back the defaults", GIGABIT, [
        reg("9 0x0000", 0x0000), reg("4 0x0061", 0x0061), reg("13 0x0007", 0x0007),
        reg("0 0x8000", 0x1140), reg("9", 0x0300), reg("4", 0x01E1), reg("13", 0x0000), reg("1", 0x7929),
    ]),
    ("gigabit: the status and extended status registers ignore writes", GIGABIT, [
        reg("15 0x0000", 0x3000), reg("10 0x0000", 0x0C00), reg("1 0x0000", 0x792D),
    ]),
    ("clause22: a 10/100 PHY has no 1000BASE-T", TEN_HUNDRED, [
        reg("1", 0x782D), reg("15", 0x0000), reg("9", 0x0000), reg("10", 0x0000), reg("0 0x1200", 0x1000),
        reg("5", 0x45E1), reg("10", 0x0000),
    ]),
    ("a model for some addresses", SWITCH + "model gigabit 2 3\nmodel registers 0\n", [
        ("zorvex", "eth0 reg 15 port 1", "mii register 15 is 0x0000\n", None),
        ("zorvex", "eth0 reg 15 port 2", "mii register 15 is 0x3000\n", None),
        ("zorvex", "eth0 reg 1 port 3", "mii register 1 is 0x792d\n", None),
        ("zorvex", "eth0 reg 1 port 0", "mii register 1 is 0x0000\n", None),
    ]),
    # Annex 22D: the device to 13, the register to 14, then 0x4000 | device
    # to 13, and 14 is the MMD register; clause 45 reaches the same one.
    ("gigabit: EEE through 13 and 14", GIGABIT, [
        reg("13 0x0007", 0x0007), reg("14 0x003c", 0x003C), reg("13 0x4007", 0x4007), reg("14", 0x0006),
        reg("14 0x0002", 0x0002), reg("14", 0x0002), probe(f"get {c45(1, 7):#x} 60", "0x0002"),
        reg("13 0x0003", 0x0003), reg("14 0x0014", 0x0014), reg("13 0x4003", 0x4003), reg("14", 0x0006),
        reg("13 0x0007", 0x0007), reg("14 0x003d", 0x003D), reg("13 0x4007", 0x4007), reg("14", 0x0006),
    ]),
    # Function 10 moves the address on after every access, 11 after writes.
    ("gigabit: 13 and 14 with post-increment", GIGABIT, [
        reg("13 0x0007", 0x0007), reg("14 0x003c", 0x003C), reg("13 0x8007", 0x8007), reg("14", 0x0006),
        reg("14", 0x0006), reg("13 0x0007", 0x0007), reg("14", 0x003E),
        reg("13 0xc007", 0xC007), reg("14", 0x0000), reg("14 0x1234", 0x0000),
        probe(f"get {c45(1, 7):#x} 62 get {c45(1, 7):#x} 63", "0x1234", "0x0000"),
        reg("13 0x0007", 0x0007), reg("14", 0x003F),
    ]),
    ("clause22: MMD registers set by the scenario, through 13 and 14", TEN_HUNDRED + "mmd 1 7 60 0x0002\n", [
        reg("13 0x0007", 0x0007), reg("14 0x003c", 0x003C), reg("13 0x4007", 0x4007), reg("14", 0x0002),
        reg("13 0x4003", 0x4003), reg("14", 0x0000),
    ]),
    ("registers: 13 and 14 are plain registers", PLAIN + "mmd 1 7 60 0x0002\n", [
        reg("13 0x4007", 0x4007), reg("14", 0x0000), reg("14 0x003c", 0x003C),
    ]),
    ("c45 native, the default: MMD registers as set, stepping; writes stay there", GIGABIT
     + "mmd 1 1 7 0x1234 0x5678\n", [
        probe(f"get {c45(1, 7):#x} 60 get {c45(1, 1):#x} 7 get {c45(1, 1):#x} 7 get {c45(1, 1):#x} 7 "
              f"get {c45(1, 3):#x} 20 get {c45(1, 30):#x} 0x8000 set {c45(1, 7):#x} 60 0x0000 get {c45(1, 7):#x} 60",
              "0x0006", "0x1234", "0x5678", "0x5678", "0x0006", "0x0000", "ok", "0x0000",
              log=[SOCKET, "SIOCGMIIREG eth0 phy=0x8027 reg=60", *["SIOCGMIIREG eth0 phy=0x8021 reg=7"] * 3,
                   "SIOCGMIIREG eth0 phy=0x8023 reg=20", "SIOCGMIIREG eth0 phy=0x803e reg=32768",
                   "SIOCSMIIREG eth0 phy=0x8027 reg=60 val=0x0000", "SIOCGMIIREG eth0 phy=0x8027 reg=60", "close"]),
        reg("28", 0x0000), reg("13 0x0007", 0x0007), reg("14 0x003c", 0x003C), reg("13 0x4007", 0x4007),
        reg("14", 0x0000),
    ]),
    ("c45 native on another address", "interface eth0\nports 4\nphy 0\nc45 native\nmmd 5 1 0 0x2040\n", [
        probe(f"get {c45(5, 1):#x} 0 get {c45(4, 1):#x} 0", "0x2040", "0x0000"),
    ]),
    ("c45 refused: every clause-45 request fails", GIGABIT + "c45 refused\n", [
        probe(f"get {c45(1, 7):#x} 60 set {c45(1, 7):#x} 0 0x8000 get 1 1", f"errno {errno.EOPNOTSUPP}",
              f"errno {errno.EOPNOTSUPP}", "0x792d",
              log=[SOCKET, "SIOCGMIIREG eth0 phy=0x8027 reg=60", "SIOCSMIIREG eth0 phy=0x8027 reg=0 val=0x8000",
                   "SIOCGMIIREG eth0 phy=0x0001 reg=1", "close"]),
        reg("9 0x0000", 0x0000), probe(f"set {c45(1, 7):#x} 0 0x8000", f"errno {errno.EOPNOTSUPP}"),
        reg("9", 0x0000),
    ]),
    # The device number is lost and the register cut to five bits: the read
    # answers from a clause-22 register and the write lands in one (7.0's
    # reset bit resets the PHY).
    ("c45 as-c22: clause-22 accesses at the port address", GIGABIT + "c45 as-c22\nmmd 1 7 60 0x0002\n", [
        probe(f"get {c45(1, 3):#x} 1 get {c45(1, 7):#x} 60 set {c45(1, 7):#x} 60 0x0006", "0x792d", "0x0000",
              "ok"),
        reg("28", 0x0006), reg("9 0x0000", 0x0000),
        probe(f"set {c45(1, 7):#x} 0 0x8000", "ok"), reg("9", 0x0300), reg("1", 0x7929),
        reg("13 0x0007", 0x0007), reg("14 0x003c", 0x003C), reg("13 0x4007", 0x4007), reg("14", 0x0002),
    ]),
    # Marvell's pages: 22 selects the page of every other register. A page
    # left selected hides page 0's registers, the identifier too; a write
    # there is storage alone (no reset of page 0); the state file keeps the
    # pages.
    ("marvell: page 0 is the gigabit model's, with the 88E1510's identifier", MARVELL, [
        reg("2", 0x0141), reg("3", 0x0DD1), reg("1", 0x792D), reg("15", 0x3000), reg("9", 0x0300),
        reg("22", 0x0000), reg("0 0x1200", 0x1000), reg("1", 0x7929), reg("5", 0x45E1),
    ]),
    ("marvell: another page is storage of its own", MARVELL, [
        reg("4 0x0061", 0x0061), reg("22 0x0002", 0x0002), reg("2", 0x0000), reg("3", 0x0000), reg("4", 0x0000),
        reg("0 0x8000", 0x8000), reg("16 0x1234", 0x1234), reg("1 0x0005", 0x0005), reg("21 0x0021", 0x0021),
        reg("23 0x0023", 0x0023), reg("22 0x0000", 0x0000), reg("2", 0x0141), reg("4", 0x0061), reg("0", 0x1140),
        reg("1", 0x792D), reg("16", 0x0000), reg("23", 0x0000), reg("22 0x0003", 0x0003), reg("16", 0x0000),
        reg("22 0x0002", 0x0002), reg("16", 0x1234), reg("0", 0x8000), reg("1", 0x0005), reg("22", 0x0002),
    ]),
    ("marvell: paged lines set a page's registers, stepping; reg lines page 0's", MARVELL
     + "paged 1 3 16 0x0011 0x0022\nreg 1 16 0x0099\npaged 1 0 17 0x0077\n", [
        probe("get 1 16 get 1 17 set 1 22 3 get 1 16 get 1 16 get 1 16 get 1 17 set 1 22 0 get 1 16",
              "0x0099", "0x0077", "ok", "0x0011", "0x0022", "0x0022", "0x0000", "ok", "0x0099"),
    ]),
    # A page moved behind the program's back: the first access after the
    # first write of 22 (or the K-th) finds the other page, once a run.
    ("page-moves: the next access finds the page moved, once", MARVELL + "paged 1 2 16 0x2222\npage-moves 1 0\n", [
        probe("get 1 22 get 1 16 set 1 22 2 get 1 16 get 1 22 set 1 22 2 get 1 16 get 1 22",
              "0x0000", "0x0000", "ok", "0x0000", "0x0000", "ok", "0x2222", "0x0002"),
        # zorvex's read-back after its write sees the moved page.
        reg("22 0x0002", 0x0000), reg("16", 0x0000),
    ]),
    ("page-moves ... nth 2: the access after that one", MARVELL + "paged 1 2 16 0x2222\npage-moves 1 5 nth 2\n", [
        probe("set 1 22 2 get 1 16 get 1 22 get 1 16", "ok", "0x2222", "0x0005", "0x0000"),
    ]),
    # Realtek's pages: 31 selects the page of 16 to 30 alone; 0 to 15 are
    # the model's on any page.
    ("realtek: the RTL8211F's identifier; 31 selects the page of 16 to 30", REALTEK, [
        reg("2", 0x001C), reg("3", 0xC916), reg("31 0x0a43", 0x0A43), reg("2", 0x001C), reg("1", 0x792D),
        reg("16 0x1234", 0x1234), reg("30 0x5678", 0x5678), reg("15", 0x3000), reg("31 0x0000", 0x0000),
        reg("16", 0x0000), reg("30", 0x0000), reg("16 0x0016", 0x0016), reg("31 0x0a43", 0x0A43),
        reg("16", 0x1234), reg("30", 0x5678), reg("0 0x2100", 0x2100), reg("5", 0x0000),
        # A reset keeps the page register and the other pages.
        reg("0 0x8000", 0x1140), reg("5", 0x45E1), reg("31", 0x0A43), reg("16", 0x1234), reg("31 0x0000", 0x0000),
        reg("16", 0x0000),
    ]),
    ("realtek: paged lines and page-moves", REALTEK + "paged 1 0xa43 18 0x0abc\npage-moves 1 0xd08 nth 3\n", [
        probe("set 1 31 0xa43 get 1 18 get 1 2 get 1 18 get 1 31", "ok", "0x0abc", "0x001c", "0x0000", "0x0d08"),
    ]),
    # The multi-gigabit PHY by clause 45, and by clause 22 with an
    # identifier of its own.
    ("multigig: its MMDs out of reset, and clause 22 as the gigabit model's", MULTIGIG, [
        mmd(1, RTL8226B), mmd(1, WITH_C22), mmd(1, MULTIGIG_MMDS),
        reg("2", 0x7A7A), reg("3", 0x0030), reg("1", 0x792D), reg("15", 0x3000), reg("10", 0x0C00),
        reg("5", 0x45E1), reg("0", 0x1140),
        # 13 and 14 reach the same MMD registers.
        reg("13 0x0001", 0x0001), reg("14 0x0003", 0x0003), reg("13 0x4001", 0x4001), reg("14", 0xC840),
    ]),
    ("multigig: at the address that is the AN device's number", "interface eth0\nports 1\nphy 7\nmodel multigig 7\n", [
        mmd(7, "7.2 0x001c 7.3 0xc840 1.2 0x001c"), probe("get 7 2 get 7 3", "0x7a7a", "0x0030"),
        probe(f"get {c45(1, 7):#x} 2", "0x0000"),
    ]),
    ("multigig: one negotiation through register 0 and through 7.0", MULTIGIG + "partner 1 0x0de1 0x0800 0x0020\n", [
        mmd(1, "7.19 0x4de1 7.33 0x0020"), reg("10", 0x0800),
        # Forced mode by clause 22 clears the partner in both views.
        reg("0 0x2100", 0x2100), reg("5", 0x0000), mmd(1, "7.19 0x0000 7.33 0x0000 7.0 0x0000 7.1 0x0008 7.1 0x000c"),
        reg("10", 0x0000),
        # A return to auto-negotiation through 7.0 negotiates, and latches
        # every link bit low once.
        probe(mmd_writes(1, ("7.0", 0x1000)), "ok"), reg("0", 0x3100), reg("5", 0x4DE1), reg("10", 0x0800),
        mmd(1, "7.19 0x4de1 7.33 0x0020 7.0 0x1000 1.1 0x0000 1.1 0x0004 3.1 0x0000 3.1 0x0004 "
               "7.1 0x0028 7.1 0x002c"),
        reg("1", 0x7929), reg("1", 0x792D),
        # A restart through 7.0 clears itself and latches them again; forced
        # mode through 7.0 is forced mode.
        probe(mmd_writes(1, ("7.0", 0x1200)), "ok"), mmd(1, "7.0 0x1000 1.1 0x0000 1.1 0x0004 7.1 0x0028"),
        reg("0", 0x3100), reg("1", 0x7929),
        probe(mmd_writes(1, ("7.0", 0x0000)), "ok"), reg("0", 0x2100), mmd(1, "7.19 0x0000 7.33 0x0000 7.1 0x0008"),
        reg("0 0x1200", 0x1000), mmd(1, "7.33 0x0020 7.1 0x0028"),
    ]),
    ("multigig: one advertisement under two names; reset restores 7.32", MULTIGIG, [
        reg("4 0x0101", 0x0101), mmd(1, "7.16 0x0101"),
        probe(mmd_writes(1, ("7.16", 0x0061), ("7.32", 0x0080)), "ok", "ok"), reg("4", 0x0061),
        mmd(1, "7.16 0x0061 7.32 0x0080"),
        reg("0 0x8000", 0x1140), mmd(1, "7.16 0x01e1 7.32 0x1180 1.1 0x0000 1.1 0x0004"), reg("4", 0x01E1),
    ]),
    ("multigig: the identifiers, abilities, status and partner ignore writes", MULTIGIG, [
        probe(mmd_writes(1, *[(r, 0) for r in READ_ONLY]), *["ok"] * len(READ_ONLY)),
        mmd(1, RTL8226B), mmd(1, WITH_C22), mmd(1, MULTIGIG_MMDS),
    ]),
    ("multigig: a partner line without multi-gigabit abilities", MULTIGIG + "partner 1 0x0021\n", [
        mmd(1, "7.33 0x0000 7.19 0x4021"), reg("10", 0x0000),
    ]),
    # Scenario values for 7.16 set register 4, whatever the line order.
    ("multigig: mmd lines, for its own registers and for those of clause 22 by another name",
     "mmd 1 7 16 0x0041\nmmd 1 1 1 0x0000 0x0004\n" + MULTIGIG, [
        probe(mmd_reads(1, "1.1", "1.1", "7.16") + " get 1 4", "0x0000", "0x0004", "0x0041", "0x0041"),
    ]),
    ("multigig: c45 refused", MULTIGIG + "c45 refused\n", [
        probe(mmd_reads(1, "1.2", "7.1") + " get 1 2", EOPNOTSUPP, EOPNOTSUPP, "0x7a7a"),
    ]),
    # The bus that drops the flag reads the clause-22 identifier instead.
    ("multigig: c45 as-c22", MULTIGIG + "c45 as-c22\n", [
        probe(mmd_reads(1, "1.2", "1.3", "7.1"), "0x7a7a", "0x0030", "0x792d"),
        probe(mmd_writes(1, ("7.0", 0x2100)), "ok"), reg("0", 0x2100), reg("5", 0x0000),
    ]),
    ("multigig-c45: no clause 22, the 88X3310's identifier", C45_ONLY, [
        probe("get 1 2 get 1 3 get 1 1 get 1 0 get 1 4 set 1 4 0 set 1 0 0x8000 get 1 13 set 1 13 7 get 1 13",
              *["0xffff"] * 5, "ok", "ok", "0xffff", "ok", "0xffff"),
        ("zorvex", "eth0 reg 1", "mii register 1 is 0xffff\n", None),
        mmd(1, "1.2 0x002b 1.3 0x09a0 3.2 0x002b 3.3 0x09a0 7.2 0x002b 7.3 0x09a0 1.5 0x008a 3.5 0x008a 7.5 0x008a"),
        mmd(1, MULTIGIG_MMDS),
    ]),
    ("multigig-c45: negotiation through 7.0 alone", C45_ONLY + "partner 1 0x0021 0 0x0800\n", [
        mmd(1, "7.19 0x4021 7.33 0x0800"),
        probe(mmd_writes(1, ("7.0", 0x0000)), "ok"), mmd(1, "7.0 0x0000 7.19 0x0000 7.33 0x0000 7.1 0x0008"),
        probe(mmd_writes(1, ("7.0", 0x1000)), "ok"),
        mmd(1, "7.0 0x1000 7.19 0x4021 7.33 0x0800 1.1 0x0000 3.1 0x0000 7.1 0x0028 7.1 0x002c 1.1 0x0004"),
        probe(mmd_writes(1, ("7.16", 0x0021)), "ok"), mmd(1, "7.16 0x0021"),
        probe(mmd_writes(1, ("7.0", 0x8000)), "ok"), mmd(1, "7.16 0x01e1 7.0 0x1000 7.19 0x4021 3.1 0x0000"),
    ]),
    ("multigig-c45: c45 refused", C45_ONLY + "c45 refused\n", [
        probe(mmd_reads(1, "1.2") + " get 1 2", EOPNOTSUPP, "0xffff"),
    ]),
    # The request becomes a clause-22 one, which nothing at the address
    # answers.
    ("multigig-c45: c45 as-c22", C45_ONLY + "c45 as-c22\n", [
        probe(mmd_reads(1, "1.2", "7.1") + " " + mmd_writes(1, ("7.0", 0x0000)) + " " + mmd_reads(1, "7.0"),
              "0xffff", "0xffff", "ok", "0xffff"),
        probe(mmd_reads(1, "7.1"), "0xffff"),
    ]),
    # The sysfs that a scenario names, through every entry point; without
    # it, not even this machine's own /sys/class/net/lo.
    ("sysfs: the PHY device of the interface and its siblings", PLAIN + SYSFS, [
        sysfs_probe([
            ("cat", PHYDEV + "/phy_id", "0x001cc916"),
            ("readlink", PHYDEV, "../../mdio_bus/stmmac-0/stmmac-0:01"),
            ("readlink", PHYDEV + "/driver", "../../../../../../bus/mdio_bus/drivers/RTL8211F Gigabit Ethernet"),
            ("cat-flags", SIBLING + "/phy_id", "0x01410dd1"),
            ("cat-at", PHYDEV + "/../stmmac-0:03/phy_id", "0x002b09a0"),
            ("cat-at-flags", SIBLING + "/phy_id", "0x01410dd1"),
            ("cat64", SIBLING + "/phy_id", "0x01410dd1"),
            ("readlink-len", SIBLING + "/driver", "../../../../../../bus/mdio_bus/drivers/Generic PHY"),
            ("readlink-at", PHYDEV + "/../stmmac-0:03/driver", ENOENT),
            ("readlink-at-len", PHYDEV + "/../stmmac-0:04/phy_id", ENOENT),
            ("readlink", "/sys/devices/platform/mac.0/net/eth0/absolute",
             "/sys/devices/platform/mac.0/mdio_bus/stmmac-0/stmmac-0:03"),
            ("cat", "/sys/class/net/eth1/phydev/phy_id", ENOENT),
            # Other paths are the machine's own, the folder's among them.
            ("cat", SYSFS_ROOT + "/sys/class/net/eth0/phydev/phy_id", "0x001cc916"),
            ("readlink-at", SYSFS_ROOT + "/sys/class/net/eth0/phydev", "../../mdio_bus/stmmac-0/stmmac-0:01"),
            ("cat", "/sys", "errno 21"),
        ]),
    ]),
    ("sysfs: none without the line", PLAIN, [
        sysfs_probe([(how, "/sys/class/net/lo/" + leaf, ENOENT)
                     for how, leaf in (("cat", "address"), ("cat-flags", "mtu"), ("cat-at", "type"),
                                       ("cat-at-flags", "flags"), ("cat64", "address"))]
                    + [(how, "/sys/class/net/lo", ENOENT)
                       for how in ("readlink", "readlink-len", "readlink-at", "readlink-at-len")]),
    ]),
    # The filter compares the phy_id field as it is: a clause-45 request to
    # the spared address is not spared.
    ("fail ... not-phy: the probe's requests", PLAIN + "fail SIOCGMIIREG EIO not-phy 1\n", [
        probe(f"get 1 1 get 2 1 get {c45(1, 1):#x} 1", "0x0000", f"errno {errno.EIO}", f"errno {errno.EIO}"),
    ]),
]


def failed_read(phy):
    return dict(stderr=f"SIOCGMIIREG on eth0 failed: {error_text('EIO')}\n", status=255,
                requests=opened(COUNT, PHY, read(phy, 1)))


def read_ok(phy):
    return dict(stderr="mii register 1 is 0x782d\n", requests=opened(COUNT, PHY, read(phy, 1)))


NOT_PHY_1 = SWITCH + "fail SIOCGMIIREG EIO not-phy 1\n"
PHY_2 = SWITCH + "fail SIOCGMIIREG EIO phy 2 phy 3\n"
cases = [
    Case("eth0 reg 1 port 1", scenario=NOT_PHY_1, **read_ok(1), name="not-phy 1: address 1 answers"),
    Case("eth0 reg 1 port 2", scenario=NOT_PHY_1, **failed_read(2), name="not-phy 1: address 2 refused"),
    Case("eth0 reg 1 port 0", scenario=NOT_PHY_1, **failed_read(0), name="not-phy 1: address 0 refused"),
    Case("eth0 reg 1 port 1", scenario=PHY_2, **read_ok(1), name="phy 2 phy 3: address 1 answers"),
    Case("eth0 reg 1 port 2", scenario=PHY_2, **failed_read(2), name="phy 2 phy 3: address 2 refused"),
    Case("eth0 reg 1 port 3", scenario=PHY_2, **failed_read(3), name="phy 2 phy 3: address 3 refused"),
    Case("eth0 reg 4 0x0061 port 2", scenario=SWITCH + "fail SIOCSMIIREG EIO not-phy 1\n",
         stderr=f"SIOCSMIIREG on eth0 failed: {error_text('EIO')}\nmii register 4 is 0x01e1\n", status=255,
         requests=opened(COUNT, PHY, write(2, 4, 0x61), read(2, 4)), name="not-phy 1: a write to address 2"),
]


def options():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvex", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--probe", required=True, help="tests/sim/mii_request.c, built")
    parser.add_argument("--emulator", default="")
    parser.add_argument("--error-texts")
    parser.add_argument("-k", dest="only", default="")
    opts = parser.parse_args()
    return SimpleNamespace(zorvex=os.path.abspath(opts.zorvex), sim=os.path.abspath(opts.sim),
                           probe=os.path.abspath(opts.probe), emulator=opts.emulator, valgrind=False,
                           only=opts.only)


def run_sequence(opts, tally, title, scenario, steps, top):
    workdir = os.path.join(top, str(len(os.listdir(top))))
    os.mkdir(workdir)
    state = os.path.join(workdir, "state")
    as_probe = SimpleNamespace(**{**vars(opts), "zorvex": opts.probe})
    for number, (program, line, output, log) in enumerate(steps, 1):
        case = Case(line, scenario=scenario + f"state {state}\n")
        done, requests = run_case(as_probe if program == "probe" else opts, case, workdir)
        got = (done.stdout if program == "probe" else done.stderr).decode(errors="backslashreplace")
        problems = []
        if done.returncode != 0:
            problems.append(f"status {done.returncode}, stderr {done.stderr!r}")
        if got != output:
            problems.append(f"expected {output!r}\ngot      {got!r}")
        if program == "zorvex" and done.stdout:
            problems.append(f"stdout not empty: {done.stdout!r}")
        if log is not None and requests != log:
            problems.append("requests:\n  expected " + "\n           ".join(log) + "\n  got      "
                            + "\n           ".join(requests))
        if problems:
            tally.check(False, f"{title}, step {number}: {program} {shlex.join(case.args())}", "\n".join(problems))
            return
    tally.check(True, title)


def main():
    opts = options()
    tally = Tally()
    with tempfile.TemporaryDirectory(prefix="zorvex-sim-models-") as top:
        for title, scenario, steps in sequences:
            if opts.only in title:
                run_sequence(opts, tally, title, scenario, steps, top)
        for case in cases:
            if opts.only in case.title():
                workdir = tempfile.mkdtemp(dir=top)
                done, requests = run_case(opts, case, workdir)
                problems = check(case, done, requests)
                tally.check(not problems, case.title(), "\n".join(problems))
    tally.finish()


main()
