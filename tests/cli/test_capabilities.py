# SPDX-License-Identifier: MIT
"""PHYs whose registers disagree on what they can do: register 1 claims
extended status and register 15 denies 1000BASE-T; register 15 claims it
and register 1 has no extended status; register 15 refused, and register 9
with it. Whichever command decides on them, register 10 is read and
register 9 written only where the PHY has 1000BASE-T by both (or, where
register 15 is refused, by register 9 answering); a 1000BASE-T mode is
offered only where register 15 tells it; and where they agree, each is
done."""

import re

from harness import PLAIN, Case, run

GIGABIT = PLAIN + "model gigabit\n"
REFUSED_15 = "fail SIOCGMIIREG EIO reg 15\n"

# (what the registers say, the scenario's lines, 1000BASE-T by both, told
# by register 15, the 1000BASE-T mode offered)
PHYS = [
    ("extended status, register 15 with 1000BASE-X alone", "reg 1 15 0xc000\n", False, False, "1000FD"),
    ("extended status, register 15 empty", "reg 1 15 0\n", False, False, "1000HD"),
    ("register 15 with 1000BASE-T, no extended status", "reg 1 1 0x786d\nreg 1 15 0x3000\n", False, False, "1000FD"),
    ("registers 15 and 9 refused", REFUSED_15 + "fail SIOCGMIIREG EIO reg 9\n", False, False, "1000FD"),
    ("register 15 with 1000BASE-T full duplex alone", "reg 1 15 0x2000\n", True, True, "1000FD"),
    ("register 15 with 1000BASE-T half duplex alone", "reg 1 15 0x1000\n", True, True, "1000HD"),
    ("register 15 refused, register 9 answering", REFUSED_15, True, False, "1000FD"),
]


def sent(requests, verb, reg):
    return any(re.fullmatch(f"SIOC{verb}MIIREG eth0 phy=0x0001 reg={reg}( val=.*)?", r) for r in requests)


def verifier(line, gigabit, told):
    offering = "advertise 1000" in line
    # A 1000BASE-T mode is refused before any write where register 15 does
    # not tell it; the run then ends.
    refused = offering and not told

    def verify(stderr, status, requests):
        problems = []
        if sent(requests, "G", 10) != (gigabit and not refused):
            problems.append(f"register 10 {'' if refused or not gigabit else 'not '}read")
        if "advertise" in line:
            if sent(requests, "S", 9) != (gigabit and not refused):
                problems.append(f"register 9 {'' if refused or not gigabit else 'not '}written")
            if offering and (status == 0) != told:
                problems.append(f"{line.split()[2]} {'refused' if told else 'offered'}, exit {status}")
        if line.endswith("info") and ("1000baseT" in stderr.split("\nadvertised:")[0]) != told:
            problems.append("1000BASE-T among the abilities" if not told else "1000BASE-T not among the abilities")
        return problems
    return verify


cases = [Case(line, scenario=GIGABIT + lines, name=f"{line}: {what}", verify=verifier(line, gigabit, told))
         for what, lines, gigabit, told, mode in PHYS
         for line in ["eth0 advertise 100FD", f"eth0 advertise {mode},100FD", "eth0 info", "eth0 media-type"]]

run(cases)
