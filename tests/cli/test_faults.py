# SPDX-License-Identifier: MIT
"""Fault injection: for representative lines of every command, on a plain
interface and on a four-port switch whose ports differ, the k-th request
of the run fails, for every k: the second of two reads as the first.
Whatever fails, zorvex must not be ended by a signal, must exit 255, must
say what failed, must send no register write once the PHY address or the
port count was refused, and must write no register whose read failed. A
refused question of clause 45 is an answer, and fails nothing. scan, which
reads by address, tells the address whose request failed as refused, lists
no PHY there, and reads the others as ever.

No code path but one branches on the errno, so the sweep uses one; a row
for each errno that a driver commonly gives shows that its own text is
reported. (The one: mmd's write rule takes a clause-22 read refused with
EOPNOTSUPP for a bus without clause 22; test_mmd.py has it.)"""

import re

from harness import CLAUSE22, COUNT, OWN_COMMANDS, PHY, PLAIN, SOCKET, SWITCH, Case, opened, read, run
from harness import error_text

LINES = {
    "plain": (PLAIN + CLAUSE22, ["eth0 reg 1", "eth0 reg 4 0x1e1", "eth0 media-type", "eth0 media-type auto",
                                 "eth0 media-type 10HD", "eth0 phy-reset", "eth0 vport enable", "eth0 vport disable",
                                 "eth0 vport query"]),
    "switch": (SWITCH + CLAUSE22, ["eth0 reg 1 port 2", "eth0 reg 4 0x1e1 port 2", "eth0 reg 4 0x1e1",
                                   "eth0 media-type port 1", "eth0 media-type 100FD port 3",
                                   "eth0 media-type auto port 0", "eth0 phy-reset port 2", "eth0 vport query",
                                   "eth0 mmd-c22 7 60 0x0002/0x0002 port 2", "eth0 mmd 7 60-61 port 1"]),
    # A PHY whose MMDs have an identifier of their own: mmd writes.
    "clause 45": (PLAIN + CLAUSE22 + "mmd 1 7 2 0x0141\nmmd 1 7 3 0x0e41\n",
                  ["eth0 mmd 7 60", "eth0 mmd 7 60 0x0002/0x0002", "eth0 mmd-c22 7 60 0x0002"]),
    # zorvex's own commands, whose reads come in pairs (register 1 twice,
    # 2 and 3, a read and its read back): the second failing is a failure
    # as the first is. 10/100 PHYs, which no question of clause 45 or of
    # register 15 is put to, so that every request is one whose failure
    # fails the run.
    "own, plain": (PLAIN + CLAUSE22, ["eth0 info", "eth0 dump 0-3", "eth0 link", "eth0 link wait 1",
                                      "eth0 advertise 100FD", "eth0 reg 4 0x0400/0x0c00", "eth0 media-type phy 1"]),
    # Ports that differ, each at an address of its own: port 1 offers pause,
    # port 3's link is down (link's run ends with 3).
    "own, switch": (SWITCH.replace("phy 1", "phy 0") + CLAUSE22 + "reg 1 4 0x05e1\nreg 3 1 0x7809\n",
                    ["eth0 info port all", "eth0 link port all", "eth0 advertise 10FD,100FD port all",
                     "eth0 reg 4 0x0400/0x0400 port all", "eth0 dump 1-2 port all"]),
    # Port 2 without a PHY: info asks clause 45 there.
    "own, an empty port": (SWITCH.replace("phy 1", "phy 0") + CLAUSE22 + "reg 2 0 0xffff\nreg 2 1 0\n",
                           ["eth0 info port all", "eth0 dump 0-1 port all"]),
}
# Under valgrind the clause-45 PHY's lines stand for mmd: a sweep of every
# request of mmd-c22's four steps on a port and of a range would cost half a
# minute more on two cores, on paths that those lines take too.
NOT_MEMCHECKED = {"eth0 mmd-c22 7 60 0x0002/0x0002 port 2", "eth0 mmd 7 60-61 port 1"}
# The sweeps of zorvex's own commands run outside valgrind: under it they
# would double the stage's time, and the failure paths that they take are
# memchecked in each command's own suite.
MEMCHECKED_KINDS = {"plain", "switch", "clause 45"}
ERRORS = {name: error_text(name) for name in ("EIO", "EOPNOTSUPP", "EPERM")}
SWEEP_ERROR = "EIO"

def register_request(name):
    """The message of a refused register request, from its record: on a
    line of zorvex's own it names the register, an MMD's as DEV.REG."""
    def message(text, record, own):
        if not own:
            return f"{name} on eth0 failed: {text}\n"
        phy_id, reg = (int(field, 0) for field in re.search(r"phy=(\S+) reg=(\d+)", record).groups())
        where = f"{phy_id & 0x1F}.{reg}" if phy_id & 0x8000 else f"{reg}"
        return f"{name} of register {where} on eth0 failed: {text}\n"
    return message


# What zorvex must say when each request fails.
MESSAGE = {
    "SIOCGIFINDEX": lambda *_: "invalid interface name eth0\n",
    "SIOCGQUERYNUMPORTS": lambda *_: "interface eth0 ioctl SIOCGQUERYNUMPORTS error!\n",
    "SIOCGMIIPHY": lambda text, *_: f"SIOCGMIIPHY on eth0 failed: {text}\n",
    "SIOCGMIIREG": register_request("SIOCGMIIREG"),
    "SIOCSMIIREG": register_request("SIOCSMIIREG"),
    "SIOCSVPORTENABLE": lambda *_: "command return error!\n",
    "SIOCSVPORTDISABLE": lambda *_: "command return error!\n",
    "SIOCGVPORTQUERY": lambda *_: "command return error!\n",
}


def is_own_line(line):
    """Whether a line is one of zorvex's own, whose messages name the
    register: an own command, or a command of old with a word it never
    took."""
    words = line.split()
    return words[1] in OWN_COMMANDS or "phy" in words or "all" in words or any("/" in w for w in words)


def driver_requests(requests):
    return [r for r in requests if r.startswith("SIOC")]


def is_quiet(record):
    """The questions of clause 45 that zorvex asks where clause 22 shows no
    PHY: the devices in package, 1.5 and 1.6, then 7.5 and 7.6. A bus that
    refuses them is one without clause 45, which fails nothing."""
    found = re.search(r"phy=(\S+) reg=(\d+)", record)
    return found is not None and int(found.group(1), 0) & 0x8000 != 0 and int(found.group(2)) in (5, 6)


def verifier(failed, k, error_text, record, own, clean_status):
    def verify(stderr, status, requests):
        problems = []
        if is_quiet(record):
            if status != clean_status:
                problems.append(f"exit {status} after a question of clause 45 was refused")
        elif status != 255:
            problems.append(f"exit {status} after {failed} failed")
        elif MESSAGE[failed](error_text, record, own) not in stderr:
            problems.append(f"no message for the failed {failed}: {stderr!r}")
        after = driver_requests(requests)[k:]
        if failed in ("SIOCGIFINDEX", "SIOCGMIIPHY", "SIOCGQUERYNUMPORTS") and any(
                r.startswith("SIOCSMIIREG") for r in after):
            problems.append(f"a register write after the failed {failed}")
        if failed == "SIOCGIFINDEX" and after:
            problems.append(f"requests after the interface was refused: {after}")
        if requests[-1:] != ["close"]:
            problems.append("the socket was not closed last")
        # Nothing is written from a value that was not read.
        refused_read = re.match(r"SIOCGMIIREG eth0 (phy=\S+ reg=\d+)", record)
        if refused_read and any(r.startswith(f"SIOCSMIIREG eth0 {refused_read.group(1)} ") for r in after):
            problems.append(f"a write of the register whose read failed: {record}")
        return problems
    return verify


# scan reads by address, and a refused address is an answer: the run goes
# on. Four PHYs at addresses 0 to 3, and nothing at the others, which are
# asked clause 45's questions too.
SCAN = ("eth0 scan", SWITCH.replace("phy 1", "phy 0") + CLAUSE22 + "".join(f"reg {a} 1 0\n" for a in range(4, 32)))


def address_of(record):
    phy_id = int(re.search(r"phy=(\S+)", record).group(1), 0)
    return (phy_id >> 5 & 0x1F, True) if phy_id & 0x8000 else (phy_id, False)


def scan_verifier(record, clean_stderr):
    """The address whose request failed is told as refused (by clause 45
    where the request was one of its questions) and listed as no PHY; every
    other address reads as it did."""
    address, clause45 = address_of(record)
    told = ("clause 45: " if clause45 else "") + f"address {address} refused: {ERRORS[SWEEP_ERROR]}\n"

    def verify(stderr, status, requests):
        problems = [] if status == 0 else [f"exit {status}"]
        lines = stderr.splitlines(keepends=True)
        if told not in lines:
            problems.append(f"not told as {told!r}: {stderr!r}")
        if any(line.startswith(f"phy {address}:") for line in lines):
            problems.append(f"a PHY listed at the refused address {address}: {stderr!r}")
        others = [line for line in clean_stderr.splitlines(keepends=True) if not line.startswith(f"phy {address}:")]
        if [line for line in lines if line != told] != others:
            problems.append(f"the other addresses read otherwise: {stderr!r}")
        return problems
    return verify


def scan_cases(probe):
    line, scenario = SCAN
    clean = Case(line, scenario=scenario)
    status, requests = probe(clean)
    clean_stderr = "".join(f"phy {a}: identifier 0x7a7a0010, unknown model, link up\n" for a in range(4))
    made = [Case(line, scenario=scenario, stderr=clean_stderr, requests=None, name=f"{line}: the clean run")]
    for k, request in enumerate(driver_requests(requests), 1):
        failed = request.split()[0]
        verify = (scan_verifier(request, clean_stderr) if failed == "SIOCGMIIREG"
                  else verifier(failed, k, ERRORS[SWEEP_ERROR], request, True, status))
        made.append(Case(line, scenario=scenario + f"fail-at {k} {SWEEP_ERROR}\n", memcheck=False,
                         name=f"{line}: request {k} ({request}) fails", verify=verify))
    return made


def cases(probe):
    made = scan_cases(probe)
    for kind, (scenario, lines) in LINES.items():
        for line in lines:
            status, clean = probe(Case(line, scenario=scenario))
            # A link that is down ends link's run with 3.
            if status not in (0, 3):
                made.append(Case(line, scenario=scenario, name=f"{line} [{kind}] clean run",
                                 verify=lambda *_: ["the clean run failed"]))
                continue
            sent = driver_requests(clean)
            for k, request in enumerate(sent, 1):
                failed = request.split()[0]
                own = is_own_line(line)
                made.append(Case(line, scenario=scenario + f"fail-at {k} {SWEEP_ERROR}\n",
                                 name=f"{line} [{kind}]: request {k} ({failed}) fails",
                                 verify=verifier(failed, k, ERRORS[SWEEP_ERROR], request, own, status),
                                 memcheck=kind in MEMCHECKED_KINDS and line not in NOT_MEMCHECKED))
            # The socket itself.
            made.append(Case(line, scenario=scenario + "fail socket EMFILE\n", name=f"{line} [{kind}]: no socket",
                             stderr="socket open error\n", status=255, requests=[SOCKET]))
    for error, text in ERRORS.items():
        made.append(Case("eth0 reg 1", scenario=PLAIN + f"fail SIOCGMIIREG {error}\n",
                         stderr=f"SIOCGMIIREG on eth0 failed: {text}\n", status=255,
                         requests=opened(COUNT, PHY, read(1, 1)), name=f"eth0 reg 1: the text of {error}"))
    return made


run(cases)
