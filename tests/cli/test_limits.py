# SPDX-License-Identifier: MIT
"""Every limit on both sides, and every name: port all on 32 ports and
refused on 33, for each command that takes it; the highest port and PHY
address, register and value; each word named twice, its first at its
lowest or its highest value, and the longest wait and highest page taken; a dump of all 32 registers that all fail;
every errno name of the JSON report through a failing request; and each
JSON member left out when the read that fills it fails."""

import os
import re

from harness import (doc, no_clause45, refusal, refused_entry, COUNT, ERROR_NUMBERS, HELP, PHY, PLAIN, SLEEP, Case, error_number, error_text, opened, read,
                     report_reads, run, word_refused, write)

EIO = error_text("EIO")


def read_failed(reg):
    return refusal("SIOCGMIIREG", reg)


def eio_entry(reg):
    return refused_entry("SIOCGMIIREG", reg)
SECOND = "pause 1000 ms"
AT = "2026-12-18T10:00:00Z"
NO_TRANSCEIVER = "  No MII transceiver present!.\n"
MOST_PORTS = 32


def switch(ports, lines=""):
    """A switch at PHY address 0, each port P at address P; register 2 of
    port P holds P and register 1 is empty: no transceiver on any."""
    return f"interface eth0\nports {ports}\nphy 0\n" + "".join(f"reg {p} 2 {p:#x}\nreg {p} 1 0\n"
                                                               for p in range(min(ports, 32))) + lines


def each_port(text_of, ports=MOST_PORTS):
    return "".join(f"port {port}:\n" + text_of(port) for port in range(ports))


def each_read(reads_of, ports=MOST_PORTS):
    return [r for port in range(ports) for r in reads_of(port)]


def no_link_report(port):
    return [read(port, 0), read(port, 1)]


# Each command on every port of the largest switch that port all takes.
widest = [
    Case("eth0 reg 2 port all", scenario=switch(32), stderr=each_port(lambda p: f"mii register 2 is 0x{p:04x}\n"),
         requests=opened(COUNT, PHY, *each_read(lambda p: [read(p, 2)]))),
    Case("eth0 dump 2 port all", scenario=switch(32), stderr=each_port(lambda p: f"mii register 2 is 0x{p:04x}\n"),
         requests=opened(COUNT, PHY, *each_read(lambda p: [read(p, 2)]))),
    Case("eth0 media-type port all", scenario=switch(32), stderr=each_port(lambda p: NO_TRANSCEIVER),
         requests=opened(COUNT, PHY, *each_read(no_link_report))),
    Case("eth0 media-type 10HD port all", scenario=switch(32), stderr=each_port(lambda p: NO_TRANSCEIVER),
         requests=opened(COUNT, PHY, *(write(p, 0, 0) for p in range(32)), *each_read(no_link_report))),
    Case("eth0 phy-reset port all", scenario=switch(32), stderr=each_port(lambda p: NO_TRANSCEIVER),
         requests=opened(COUNT, PHY, *(write(p, 0, 0x8000) for p in range(32)), SLEEP, *each_read(no_link_report))),
    Case("eth0 info port all", scenario=switch(32), stderr=each_port(lambda p: NO_TRANSCEIVER),
         requests=opened(COUNT, PHY, *each_read(lambda p: [read(p, 0), read(p, 1), read(p, 1), *no_clause45(p)]))),
    # The last port alone is up: the others are read again until the wait
    # is over, every port in each round.
    Case("eth0 link port all wait 0",
         scenario=switch(32, "".join(f"reg {p} 1 0x0009\n" for p in range(31)) + "reg 31 1 0x0004\n"),
         stderr=each_port(lambda p: f"Link is {'up' if p == 31 else 'down'}\n"), status=3,
         requests=opened(COUNT, PHY, *each_read(lambda p: [read(p, 0), read(p, 1), read(p, 1)]))),
    Case("eth0 watch port all", scenario=switch(32, "signal-after 1 TERM\n"),
         stderr="".join(f"{AT} eth0 port {p}: no MII transceiver present\n" for p in range(32)),
         requests=opened(COUNT, PHY, *each_read(no_link_report), SECOND)),
    Case("-j eth0 reg 2 port all", scenario=switch(32), requests=opened(COUNT, PHY, *each_read(lambda p: [read(p, 2)])),
         json=[doc("reg", port=p, phy=p, register=2, value=p) for p in range(32)]),
]
# One port more is refused, by every command, before any register request.
TOO_MANY = f"interface eth0 reports {MOST_PORTS + 1} ports: port all takes at most {MOST_PORTS}\n"
too_many = [Case(f"eth0 {line}", scenario=switch(MOST_PORTS + 1), stderr=TOO_MANY + HELP[line.split()[0]], status=255,
                 requests=opened(COUNT))
            for line in ["reg 2 port all", "reg 4 0x1e1 port all", "media-type port all", "media-type auto port all",
                         "phy-reset port all", "link port all", "link port all wait 5", "watch port all",
                         "dump port all", "info port all", "advertise 100FD port all", "reg 4 0x1e1/0x1ff port all",
                         "mmd 1 2 port all", "mmd-c22 7 60 0/2 port all"]]

# The highest port, PHY address, register and value; and one past each.
BEYOND_PORT = "Invalid port, interface eth0 Ethernet Switch port range 0 to 31\n"
edges = [
    Case("eth0 reg 2 port 31", scenario=switch(32), stderr="mii register 2 is 0x001f\n",
         requests=opened(COUNT, PHY, read(31, 2))),
    Case("eth0 link port 31", scenario=switch(32, "reg 31 1 0x0004\n"), stderr="Link is up\n",
         requests=opened(COUNT, PHY, read(31, 0), read(31, 1), read(31, 1))),
    *[Case(f"eth0 {line} port 32", scenario=switch(32), stderr=BEYOND_PORT + HELP[line.split()[0]], status=255,
           requests=opened(COUNT)) for line in ["reg 2", "link", "dump", "info"]],
    # phy N asks neither the port count nor the driver's address.
    *[Case(f"eth0 {line} phy {phy}", scenario=switch(32), stderr=f"mii register 2 is 0x{phy:04x}\n",
           requests=opened(read(phy, 2))) for line in ["reg 2", "dump 2"] for phy in (0, 31)],
    Case("eth0 reg 31 0xffff phy 31", scenario=switch(32), stderr="mii register 31 is 0xffff\n",
         requests=opened(write(31, 31, 0xFFFF), read(31, 31))),
    Case("eth0 reg 0 0 phy 0", scenario=switch(32), stderr="mii register 0 is 0x0000\n",
         requests=opened(write(0, 0, 0), read(0, 0))),
    *[word_refused(f"eth0 {line} phy 32", "phy 32: an address from 0 to 31 must follow")
      for line in ["reg 2", "media-type", "phy-reset", "link", "watch", "dump", "info", "advertise 100FD", "mmd 1 2",
                   "mmd-c22 7 60"]],
    word_refused("eth0 reg 32 phy 1", "32: a register from 0 to 31"),
    word_refused("eth0 reg 1 0x10000 phy 1", "0x10000: a value from 0 to 0xffff"),
    word_refused("eth0 dump 0-32 phy 1", "0-32: registers go from 0 to 31"),
    Case("eth0 dump 0-0 phy 1", scenario=PLAIN + "reg 1 0 0x1140\n", stderr="mii register 0 is 0x1140\n",
         requests=opened(read(1, 0))),
    # The most requests that one report can see refused: a dump of every
    # register, each read failing, each in the errors.
    Case("-j eth0 dump 0-31", scenario=PLAIN + "fail SIOCGMIIREG EIO\n",
         stderr="".join(read_failed(reg) for reg in range(32)), status=255,
         requests=opened(COUNT, PHY, *(read(1, reg) for reg in range(32))),
         json=doc("dump", errors=[eio_entry(reg) for reg in range(32)],
                  registers=[{"register": reg} for reg in range(32)])),
]

# A word named twice is refused whatever the first one's value: at the
# lowest and at the highest that it takes, 0 above all.
NAMED_TWICE = [("link", "wait 0 wait 5", "wait 5: wait is named already"),
               ("link", "wait 2147483647 wait 0", "wait 0: wait is named already"),
               ("reg 17", "page 0 page 1", "page 1: page is named already"),
               ("reg 17", "page 0xffff page 0", "page 0: page is named already"),
               ("dump", "page 0 page 2", "page 2: page is named already"),
               ("reg 17 page 1", "page-register 0 page-register 22", "page-register 22: page-register is named already"),
               ("reg 17 page 1", "page-register 31 page-register 0", "page-register 0: page-register is named already"),
               ("info", "phy 0 phy 1", "phy 1: a port or PHY address is named already"),
               ("info", "phy 31 port 1", "port 1: a port or PHY address is named already"),
               ("link", "port 0 port 1", "port 1: a port or PHY address is named already"),
               ("link", "port all phy 0", "phy 0: a port or PHY address is named already")]
named_twice = [word_refused(f"eth0 {command} {words}", why) for command, words, why in NAMED_TWICE]
# And each taken at its highest: the longest wait ends at once on a link that
# is up; the highest page through the highest register.
highest = [
    Case("eth0 link wait 2147483647 phy 1", scenario=PLAIN + "model clause22\n", stderr="Link is up\n",
         requests=opened(read(1, 0), read(1, 1), read(1, 1))),
    Case("eth0 reg 17 page 0xffff page-register 31 phy 31", scenario=switch(32, "reg 31 17 0x1234\n"),
         stderr="mii register 17, page 65535, is 0x1234; page 0 put back\n",
         requests=opened(read(31, 31), write(31, 31, 0xFFFF), read(31, 17), read(31, 31), write(31, 31, 0))),
]

# Every errno that the JSON report names, through a refused read: the name
# stands in the errors entry, with the C library's text.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "report", "report.cpp")) as f:
    table = re.search(r"errno_names\[\] = \{(.*?)\};", f.read(), re.S).group(1)
NAMED = re.findall(r"\{\s*(E[A-Z0-9]+)\s*,", table)
assert NAMED and len(NAMED) == table.count("{"), "report.cpp's errno table has rows of another form"
error_number("EIO")
assert not set(NAMED) - set(ERROR_NUMBERS), f"tests/cli/error_texts.c lacks {sorted(set(NAMED) - set(ERROR_NUMBERS))}"
errno_names = [Case("-j eth0 reg 1", scenario=PLAIN + f"fail SIOCGMIIREG {error_number(name)}\n",
                    stderr=f"SIOCGMIIREG on eth0 failed: {error_text(name)}\n", status=255,
                    requests=opened(COUNT, PHY, read(1, 1)),
                    json=doc("reg", errors=[refused_entry("SIOCGMIIREG", 1, name)], register=1),
                    name=f"-j eth0 reg 1: {name} by its number")
               for name in NAMED]

# Each read of link and watch refused in turn: the members that it fills
# are left out, and no other.
NEGOTIATED = "model clause22\n"
MODE = {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True, "media": "100baseTx-FD"}
failing_reads = [
    *[Case("-j eth0 link", scenario=PLAIN + f"reg 1 1 0x796d\nfail SIOCGMIIREG EIO nth {nth}\n",
           stderr=read_failed(nth - 1), status=255, requests=opened(COUNT, PHY, *[read(1, 0), read(1, 1)][:nth]),
           json=doc("link", errors=[eio_entry(nth - 1)]), name=f"-j eth0 link: read {nth} fails") for nth in (1, 2)],
    *[Case("-j eth0 watch", scenario=PLAIN + NEGOTIATED + f"fail SIOCGMIIREG EIO nth {nth}\n",
           stderr=read_failed(reg), status=255, requests=opened(COUNT, PHY, *report_reads()[:nth]), json_lines=True,
           json=[doc("watch", errors=[eio_entry(reg)], time=AT, **(MODE if nth > 4 else {}))],
           name=f"-j eth0 watch: read {nth} fails") for nth, reg in enumerate((0, 1, 4, 5, 1, 1), 1)],
]

run(widest + too_many + edges + named_twice + highest + errno_names + failing_reads)
