# SPDX-License-Identifier: MIT
"""A report or diagnostic that cannot be written to standard error (a full
device, a pipe whose reader has gone) fails the run with 255, since a script
reading it got nothing; the requests and their order stay as they are. A
standard error that the caller closed is a wish for silence and changes
nothing, as boot scripts that run zorvex with 2>&- rely on.

Standard output follows the same rule: a JSON report (or --help) that cannot
be written there fails the run with 255, and a closed standard output changes
nothing. A run that writes nothing there loses nothing there."""

from harness import (CLAUSE22, COUNT, COUNT_REFUSED, HELP, PHY, PLAIN, SLEEP, SOCKET, SWITCH, USAGE, Case, opened,
                     read, report_reads, run, write)

QUERY = "SIOCGVPORTQUERY eth0 data=0"
ENABLE = "SIOCSVPORTENABLE eth0"

# (line, scenario, requests, status when the output is read, status when it
# is lost). A line that writes nothing loses nothing.
LINES = [
    ("eth0 reg 1 port 2", SWITCH, opened(COUNT, PHY, read(3, 1)), 0, 255),
    ("eth0 reg 4 0x1e1", PLAIN, opened(PHY, write(1, 4, 0x1E1), read(1, 4)), 0, 255),
    ("eth0 reg 1", PLAIN + "fail SIOCGMIIREG EIO\n", opened(COUNT, PHY, read(1, 1)), 255, 255),
    ("eth0 reg 32", PLAIN, opened(), 255, 255),
    ("eth0 media-type 100FD port 1", SWITCH + CLAUSE22, opened(COUNT, PHY, write(1, 0, 0x2100), *report_reads(1)),
     0, 255),
    ("eth0 media-type auto", PLAIN + CLAUSE22, opened(COUNT, PHY, write(1, 0, 0x1200), SLEEP, *report_reads()),
     0, 255),
    ("eth0 phy-reset port 3", SWITCH + CLAUSE22, opened(COUNT, PHY, write(3, 0, 0x8000), SLEEP, *report_reads(3)),
     0, 255),
    ("eth0 vport query", SWITCH + "vport 5\n", opened(QUERY), 0, 255),
    ("eth0 vport enable", SWITCH, opened(ENABLE), 0, 0),
    ("eth0 vport enable", SWITCH + "result SIOCSVPORTENABLE 3\n", opened(ENABLE), 3, 255),
    ("eth0 vport Enable", SWITCH, opened(), 1, 255),
    ("eth0", PLAIN, [], 255, 255),
    ("wlan0 reg 1", PLAIN, [SOCKET, "close"], 255, 255),
]

cases = []
for line, scenario, requests, status, lost_status in LINES:
    for sink, expected in [("full", lost_status), ("broken-pipe", lost_status), ("closed", status)]:
        cases.append(Case(line, scenario=scenario, requests=requests, status=expected, stderr_to=sink,
                          name=f"{line} 2>{sink} [{scenario.splitlines()[-1]}]"))

# The same for standard output: (line, scenario, requests, standard error,
# status when the output is read, status when it is lost).
OUT_LINES = [
    ("-j eth0 reg 1 port 2", SWITCH, opened(COUNT, PHY, read(3, 1)), "", 0, 255),
    ("--json eth0 reg 4 0x1e1", PLAIN, opened(PHY, write(1, 4, 0x1E1), read(1, 4)), "", 0, 255),
    ("-j eth0 media-type auto", PLAIN + CLAUSE22, opened(COUNT, PHY, write(1, 0, 0x1200), SLEEP, *report_reads()),
     "", 0, 255),
    ("-j eth0 phy-reset port 3", SWITCH + CLAUSE22, opened(COUNT, PHY, write(3, 0, 0x8000), SLEEP, *report_reads(3)),
     "", 0, 255),
    ("-j eth0 vport query", SWITCH + "vport 5\n", opened(QUERY), "", 0, 255),
    ("-j eth0 vport enable", SWITCH + "result SIOCSVPORTENABLE 3\n", opened(ENABLE), "command return error!\n", 3,
     255),
    ("-j eth0 reg 1", PLAIN + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n", opened(COUNT), COUNT_REFUSED + HELP["reg"],
     255, 255),
    ("--help", PLAIN, [], "", 0, 255),
    # No JSON: nothing is lost.
    ("-j eth0 vport Enable", SWITCH, opened(), HELP["vport"], 1, 1),
    ("-j eth0", PLAIN, [], USAGE, 255, 255),
    # The text form writes nothing on standard output.
    ("eth0 reg 1 port 2", SWITCH, opened(COUNT, PHY, read(3, 1)), "mii register 1 is 0x0000\n", 0, 0),
    ("eth0 vport query", SWITCH + "vport 5\n", opened(QUERY), "5\n", 0, 0),
]

for line, scenario, requests, stderr, status, lost_status in OUT_LINES:
    for sink, expected in [("full", lost_status), ("broken-pipe", lost_status), ("closed", status)]:
        cases.append(Case(line, scenario=scenario, requests=requests, stderr=stderr, status=expected, stdout_to=sink,
                          name=f"{line} >{sink} [{scenario.splitlines()[-1]}]"))

run(cases)
