# SPDX-License-Identifier: MIT
"""Fault injection: for representative lines of every command, on a plain
interface and on a four-port switch, the k-th request of the run fails, for
every k. Whatever fails, zorvex must not be ended by a signal, must not exit
0, must say what failed, and must send no register write once the PHY
address or the port count was refused.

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
}
# Under valgrind the clause-45 PHY's lines stand for mmd: a sweep of every
# request of mmd-c22's four steps on a port and of a range would cost half a
# minute more on two cores, on paths that those lines take too.
NOT_MEMCHECKED = {"eth0 mmd-c22 7 60 0x0002/0x0002 port 2", "eth0 mmd 7 60-61 port 1"}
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


def driver_requests(requests):
    return [r for r in requests if r.startswith("SIOC")]


def verifier(failed, k, error_text, record, own):
    def verify(stderr, status, requests):
        problems = []
        if status == 0:
            problems.append(f"exit 0 after {failed} failed")
        if MESSAGE[failed](error_text, record, own) not in stderr:
            problems.append(f"no message for the failed {failed}: {stderr!r}")
        after = driver_requests(requests)[k:]
        if failed in ("SIOCGIFINDEX", "SIOCGMIIPHY", "SIOCGQUERYNUMPORTS") and any(
                r.startswith("SIOCSMIIREG") for r in after):
            problems.append(f"a register write after the failed {failed}")
        if failed == "SIOCGIFINDEX" and after:
            problems.append(f"requests after the interface was refused: {after}")
        if requests[-1:] != ["close"]:
            problems.append("the socket was not closed last")
        return problems
    return verify


def cases(probe):
    made = []
    for kind, (scenario, lines) in LINES.items():
        for line in lines:
            status, clean = probe(Case(line, scenario=scenario))
            if status != 0:
                made.append(Case(line, scenario=scenario, name=f"{line} [{kind}] clean run",
                                 verify=lambda *_: ["the clean run failed"]))
                continue
            sent = driver_requests(clean)
            for k, request in enumerate(sent, 1):
                failed = request.split()[0]
                own = line.split()[1] in OWN_COMMANDS
                made.append(Case(line, scenario=scenario + f"fail-at {k} {SWEEP_ERROR}\n",
                                 name=f"{line} [{kind}]: request {k} ({failed}) fails",
                                 verify=verifier(failed, k, ERRORS[SWEEP_ERROR], request, own),
                                 memcheck=line not in NOT_MEMCHECKED))
            # The socket itself.
            made.append(Case(line, scenario=scenario + "fail socket EMFILE\n", name=f"{line} [{kind}]: no socket",
                             stderr="socket open error\n", status=255, requests=[SOCKET]))
    for error, text in ERRORS.items():
        made.append(Case("eth0 reg 1", scenario=PLAIN + f"fail SIOCGMIIREG {error}\n",
                         stderr=f"SIOCGMIIREG on eth0 failed: {text}\n", status=255,
                         requests=opened(COUNT, PHY, read(1, 1)), name=f"eth0 reg 1: the text of {error}"))
    return made


run(cases)
