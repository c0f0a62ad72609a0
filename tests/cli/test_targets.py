# SPDX-License-Identifier: MIT
"""What a line acts on: the interface by its name and the PHY by its
address. zorvex's own commands, and any line with phy N, take any name the
kernel knows; media-type, phy-reset, reg and vport without phy N keep the
rule of names beginning with "eth". phy N reaches the PHY at that address of
the bus, without the port count or SIOCGMIIPHY, on every command, and is
refused before any request when it is malformed or doubled."""

from harness import (COUNT, HELP, NEGOTIATED_UP, SLEEP, SOCKET, SWITCH, Case, forced, opened, refused_interface,
                     run, word_refused)

# A NIC whose driver has no switch support: the commands beyond the four take
# its one PHY.
NIC = "interface {name}\nphy 1\nfail SIOCGQUERYNUMPORTS EOPNOTSUPP\nmodel clause22\n"
# A switch, where a count would be asked and a port needed, were phy N not
# named; its PHYs answer at every address.
ON_SWITCH = SWITCH + "model clause22\n"
AT = "2026-12-18T10:00:00Z"
UP_LINE = "link up, autonegotiated 100baseTx-FD"
BAD_ADDRESS = "an address from 0 to 31 must follow"
NAMED_ALREADY = "a port or PHY address is named already"


def read(phy, reg, name="eth0"):
    return f"SIOCGMIIREG {name} phy=0x{phy:04x} reg={reg}"


def write(phy, reg, value, name="eth0"):
    return f"SIOCSMIIREG {name} phy=0x{phy:04x} reg={reg} val=0x{value:04x}"


def report_reads(phy, name="eth0"):
    return [read(phy, reg, name) for reg in (0, 1, 4, 5, 1, 1)]


def asked(name):
    """The port count and the PHY address, which a line without phy N asks."""
    return [f"SIOCGQUERYNUMPORTS {name} data=0", f"SIOCGMIIPHY {name} phy=0x0000"]


def doc(command, phy, name="eth0", **fields):
    return {"interface": name, "command": command, "port": None, "phy_address": phy, "errors": [], **fields}


LINK_FIELDS = {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True, "media": "100baseTx-FD",
               "link": True}
DUMPED = "mii register 0 is 0x3100\nmii register 1 is 0x782d\n"
DUMPED_JSON = [{"register": 0, "value": 0x3100}, {"register": 1, "value": 0x782D}]


def info_verify(phy, name, before=()):
    """info's view itself is test_dump_info's: here, that it is there, that
    the run worked, and what was asked."""
    def verify(stderr, status, requests):
        problems = []
        if status != 0 or not stderr.startswith("identifier: ") or "\nstatus: link up" not in stderr:
            problems.append(f"status {status}, stderr {stderr!r}")
        expected = [SOCKET, f"SIOCGIFINDEX {name}", *before, *[read(phy, reg, name) for reg in (0, 1, 1, 2, 3, 4, 5)],
                    "close"]
        if requests != expected:
            problems.append(f"requests:\n  expected {expected}\n  got      {requests}")
        return problems
    return verify


# Each command beyond the four, on interfaces of any name: the driver's one
# PHY, as a driver without switch support has.
any_name = []
for name in ["enp3s0", "lan1", "end0", "abcdefghijklmno"]:
    scenario = NIC.format(name=name)
    one_phy = asked(name)
    any_name += [
        Case(f"{name} link", scenario=scenario, stderr="Link is up\n",
             requests=opened(*one_phy, read(1, 0, name), read(1, 1, name), read(1, 1, name), name=name)),
        Case(f"-j {name} link", scenario=scenario,
             requests=opened(*one_phy, read(1, 0, name), read(1, 1, name), read(1, 1, name), name=name),
             json={**doc("link", 1, name), "transceiver": True, "link": True}),
        Case(f"{name} dump 0-1", scenario=scenario, stderr=DUMPED,
             requests=opened(*one_phy, read(1, 0, name), read(1, 1, name), name=name)),
        Case(f"-j {name} dump 0-1", scenario=scenario, requests=opened(*one_phy, read(1, 0, name), read(1, 1, name),
                                                                       name=name),
             json=doc("dump", 1, name, transceiver=True, registers=DUMPED_JSON)),
        Case(f"{name} watch", scenario=scenario + "signal-after 1 TERM\n", stderr=f"{AT} {name}: {UP_LINE}\n",
             requests=opened(*one_phy, *report_reads(1, name), "pause 1000 ms", name=name)),
        Case(f"-j {name} watch", scenario=scenario + "signal-after 1 TERM\n",
             requests=opened(*one_phy, *report_reads(1, name), "pause 1000 ms", name=name),
             json=[doc("watch", 1, name, time=AT, **LINK_FIELDS)], json_lines=True),
        Case(f"{name} info", scenario=scenario, verify=info_verify(1, name, one_phy)),
    ]

# The four commands keep their rule without phy N, with its text: the name
# refused before any request; in JSON no document.
THE_FOUR = ["reg 1", "reg 4 0x01e1", "reg 1 port 1", "media-type", "media-type auto", "media-type 10HD port 1",
            "phy-reset", "phy-reset port 2", "vport query", "vport query phy 3"]
eth_rule = [Case(f"{option}lan2 {rest}", scenario=NIC.format(name="lan2"),
                 stderr="invalid interface name lan2x\n" + HELP[rest.split()[0]], status=255,
                 requests=refused_interface())
            for option in ["", "-j "] for rest in THE_FOUR]

# phy N on every command: that address alone, on a switch too; no port count
# and no PHY address asked. In JSON, port null and phy_address N.
by_address = [
    Case("eth0 reg 1 phy 5", scenario=ON_SWITCH, stderr="mii register 1 is 0x782d\n", requests=opened(read(5, 1))),
    Case("-j eth0 reg 1 phy 5", scenario=ON_SWITCH, requests=opened(read(5, 1)),
         json=doc("reg", 5, register=1, value=0x782D)),
    Case("eth0 reg 4 0x01e1 phy 5", scenario=ON_SWITCH, stderr="mii register 4 is 0x01e1\n",
         requests=opened(write(5, 4, 0x01E1), read(5, 4))),
    Case("-j eth0 reg 4 0x01e1 phy 5", scenario=ON_SWITCH, requests=opened(write(5, 4, 0x01E1), read(5, 4)),
         json=doc("reg", 5, register=4, written=0x01E1, value=0x01E1)),
    # The target may stand before the command's own words.
    Case("eth0 reg phy 0 4 0x0de1", scenario=ON_SWITCH, stderr="mii register 4 is 0x0de1\n",
         requests=opened(write(0, 4, 0x0DE1), read(0, 4))),
    Case("eth0 media-type phy 31", scenario=ON_SWITCH, stderr=NEGOTIATED_UP, requests=opened(*report_reads(31))),
    Case("-j eth0 media-type phy 31", scenario=ON_SWITCH, requests=opened(*report_reads(31)),
         json=doc("media-type", 31, option=None, **LINK_FIELDS)),
    Case("eth0 media-type 100FD phy 5", scenario=ON_SWITCH, stderr=forced(100, "full"),
         requests=opened(write(5, 0, 0x2100), *report_reads(5))),
    Case("-j eth0 media-type phy 5 auto", scenario=ON_SWITCH, requests=opened(write(5, 0, 0x1200), SLEEP,
                                                                              *report_reads(5)),
         json=doc("media-type", 5, option="auto", **LINK_FIELDS)),
    Case("eth0 phy-reset phy 5", scenario=ON_SWITCH, stderr=NEGOTIATED_UP,
         requests=opened(write(5, 0, 0x8000), SLEEP, *report_reads(5))),
    Case("-j eth0 phy-reset phy 5", scenario=ON_SWITCH, requests=opened(write(5, 0, 0x8000), SLEEP, *report_reads(5)),
         json=doc("phy-reset", 5, **LINK_FIELDS)),
    Case("eth0 link phy 5", scenario=ON_SWITCH, stderr="Link is up\n",
         requests=opened(read(5, 0), read(5, 1), read(5, 1))),
    Case("-j eth0 link phy 5 wait 1", scenario=ON_SWITCH, requests=opened(read(5, 0), read(5, 1), read(5, 1)),
         json=doc("link", 5, transceiver=True, link=True)),
    # The line names the address, as it names a port.
    Case("eth0 watch phy 5", scenario=ON_SWITCH + "signal-after 1 TERM\n", stderr=f"{AT} eth0 phy 5: {UP_LINE}\n",
         requests=opened(*report_reads(5), "pause 1000 ms")),
    Case("-j eth0 watch phy 5", scenario=ON_SWITCH + "signal-after 1 TERM\n",
         requests=opened(*report_reads(5), "pause 1000 ms"), json=[doc("watch", 5, time=AT, **LINK_FIELDS)],
         json_lines=True),
    Case("eth0 dump 0-1 phy 5", scenario=ON_SWITCH, stderr=DUMPED, requests=opened(read(5, 0), read(5, 1))),
    Case("-j eth0 dump phy 5 0-1", scenario=ON_SWITCH, requests=opened(read(5, 0), read(5, 1)),
         json=doc("dump", 5, transceiver=True, registers=DUMPED_JSON)),
    Case("eth0 info phy 5", scenario=ON_SWITCH, verify=info_verify(5, "eth0")),
    # The four with phy N take any name, and a driver without switch
    # support is never asked for its count.
    Case("lan2 reg 1 phy 3", scenario=NIC.format(name="lan2"), stderr="mii register 1 is 0x782d\n",
         requests=opened(read(3, 1, "lan2"), name="lan2")),
    Case("-j lan2 reg 1 0x0 phy 3", scenario=NIC.format(name="lan2"),
         requests=opened(write(3, 1, 0, "lan2"), read(3, 1, "lan2"), name="lan2"),
         json=doc("reg", 3, "lan2", register=1, written=0, value=0x782D)),
    Case("lan2 media-type phy 3", scenario=NIC.format(name="lan2"), stderr=NEGOTIATED_UP,
         requests=opened(*report_reads(3, "lan2"), name="lan2")),
    Case("lan2 media-type 10HD phy 3", scenario=NIC.format(name="lan2"), stderr=forced(10, "half"),
         requests=opened(write(3, 0, 0, "lan2"), *report_reads(3, "lan2"), name="lan2")),
    Case("end0 phy-reset phy 3", scenario=NIC.format(name="end0"), stderr=NEGOTIATED_UP,
         requests=opened(write(3, 0, 0x8000, "end0"), SLEEP, *report_reads(3, "end0"), name="end0")),
    Case("abcdefghijklmno reg 1 phy 3", scenario=NIC.format(name="abcdefghijklmno"),
         stderr="mii register 1 is 0x782d\n", requests=opened(read(3, 1, "abcdefghijklmno"), name="abcdefghijklmno")),
    # A line of the four that merely holds these words keeps its meaning: the
    # port is read, and what follows it is not looked at.
    Case("eth0 reg 1 port 2 phy 7", scenario=ON_SWITCH, stderr="mii register 1 is 0x782d\n",
         requests=opened(COUNT, "SIOCGMIIPHY eth0 phy=0x0000", read(3, 1))),
    Case("eth0 media-type port 2 phy 7", scenario=ON_SWITCH, stderr=NEGOTIATED_UP,
         requests=opened(COUNT, "SIOCGMIIPHY eth0 phy=0x0000", *report_reads(3))),
    Case("lan2 reg 1 port 2 phy 7", scenario=NIC.format(name="lan2"),
         stderr="invalid interface name lan2x\n" + HELP["reg"], status=255, requests=refused_interface()),
]

# A bad phy, a doubled target and a stray word: one line naming the word,
# the command's help, 255, nothing asked but the socket; in JSON no document.
LINES = {"reg": "reg 1", "media-type": "media-type", "phy-reset": "phy-reset", "link": "link", "watch": "watch",
         "dump": "dump", "info": "info"}
TARGET_REFUSALS = [("phy 32", f"phy 32: {BAD_ADDRESS}"), ("phy -1", f"phy -1: {BAD_ADDRESS}"),
                   ("phy x", f"phy x: {BAD_ADDRESS}"), ("phy 1.5", f"phy 1.5: {BAD_ADDRESS}"),
                   ("phy", f"phy: {BAD_ADDRESS}"), ("phy 2 port 1", f"port 1: {NAMED_ALREADY}"),
                   ("phy 2 phy 3", f"phy 3: {NAMED_ALREADY}"), ("phy 2 port all", f"port all: {NAMED_ALREADY}")]
refusals = [word_refused(f"{option}lan2 {LINES[command]} {rest}", why, scenario=NIC.format(name="lan2"))
            for option in ["", "-j "] for command in LINES for rest, why in TARGET_REFUSALS]
refusals += [
    # The own commands take a port before phy too; the four read that line as
    # they always have (above).
    *[word_refused(f"{option}eth0 {command} port 1 phy 2", f"phy 2: {NAMED_ALREADY}", scenario=ON_SWITCH)
      for option in ["", "-j "] for command in ["link", "watch", "dump", "info"]],
    word_refused("eth0 reg phy 3", "a register must be named", scenario=ON_SWITCH),
    word_refused("eth0 reg 1 0x1 phy 3 extra", "extra: unexpected word", scenario=ON_SWITCH),
    word_refused("-j eth0 reg 1 phy 3 zz", "zz: a value from 0 to 0xffff", scenario=ON_SWITCH),
    word_refused("eth0 reg 32 phy 3", "32: a register from 0 to 31", scenario=ON_SWITCH),
    word_refused("eth0 media-type phy 3 100fd", "100fd: an option: auto, 100FD, 100HD, 10FD or 10HD",
                 scenario=ON_SWITCH),
    word_refused("eth0 media-type auto phy 3 extra", "extra: unexpected word", scenario=ON_SWITCH),
    word_refused("-j eth0 phy-reset phy 3 extra", "extra: unexpected word", scenario=ON_SWITCH),
    word_refused("lan1 link phy 3 extra", "extra: unexpected word", scenario=NIC.format(name="lan1")),
    word_refused("-j enp3s0 dump 0-3 phy 3 4", "4: unexpected word", scenario=NIC.format(name="enp3s0")),
]

# The name: 16 characters or more refused before the kernel is asked, one it
# does not know after SIOCGIFINDEX; in JSON no document either way.
names = []
for option in ["", "-j "]:
    for rest in ["link", "watch", "dump", "info", "reg 1 phy 3", "media-type phy 3", "phy-reset phy 3"]:
        command = rest.split()[0]
        names += [
            Case(f"{option}abcdefghijklmnop {rest}", scenario=NIC.format(name="abcdefghijklmnop"),
                 stderr="invalid interface name abcdefghijklmnop\n" + HELP[command], status=255,
                 requests=refused_interface()),
            Case(f"{option}wlan9 {rest}", scenario=NIC.format(name="eth0"),
                 stderr="invalid interface name wlan9\n" + HELP[command], status=255,
                 requests=[SOCKET, "SIOCGIFINDEX wlan9", "close"]),
        ]

run(any_name + eth_rule + by_address + refusals + names)
