# SPDX-License-Identifier: MIT
"""The simulated driver's PHYs as zorvex and a probe see them: the gigabit
model's negotiation, reset and read-only registers, MMD registers through
registers 13 and 14 and by clause 45 on each kind of bus, and failures kept to
some PHY addresses. A sequence is a run after run on one state file, as a
register written by one run is read by the next."""

import argparse
import errno
import os
import shlex
import tempfile
from types import SimpleNamespace

from harness import COUNT, PHY, SOCKET, Case, Tally, check, error_text, opened, read, run_case, write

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
