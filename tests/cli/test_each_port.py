# SPDX-License-Identifier: MIT
"""Each port is its own: on a switch whose ports all differ, one port's
state changes, or one port alone differs, and only that port's report
shows it; on one whose PHYs are each of another kind, port all reports
each as a run for it alone does. A command that mixed up its ports
(another port's address, state or last reading) would show another port's
report. And link's status, for every order of a failed port and a port
that is down; and a driver that refuses the port count as not supported,
for every command that only reads."""

import itertools

from harness import (no_clause45, refusal, refused_entry, COUNT, NEGOTIATED_UP, PHY, PLAIN, SLEEP, Case, error_text, forced, opened, read, report_reads,
                     run, write)

EIO = error_text("EIO")
# link's first read of a port, register 0, refused.
READ_FAILED = refusal("SIOCGMIIREG", 0)
EIO_ENTRY = refused_entry("SIOCGMIIREG", 0)
SECOND = "pause 1000 ms"
AT = "2026-12-18T10:00:0{}Z"


def registers(phy, values):
    """Scenario lines: {register: value, or the values read in turn}."""
    return "".join(f"reg {phy} {reg} {' '.join(hex(v) for v in (value if isinstance(value, tuple) else (value,)))}\n"
                   for reg, value in values.items())


def doc(command, port, phy, errors=(), **fields):
    return {"interface": "eth0", "command": command, "port": port, "phy_address": phy, "errors": list(errors),
            **fields}


# Link states by their registers 0, 1, 4 and 5, and how watch tells them.
NEGOTIATED = {0: 0x1000, 1: 0x782D, 4: 0x01E1, 5: 0x45E1}
FORCED_10_HALF = {0: 0x0000, 1: 0x780D}
NOT_ACKNOWLEDGED_DOWN = {0: 0x1000, 1: 0x7809, 4: 0x01E1, 5: 0x01E1}
NEGOTIATED_LINE = "link up, autonegotiated 100baseTx-FD"
STEADY = {0: (NEGOTIATED, NEGOTIATED_LINE),
          1: (FORCED_10_HALF, "link up, speed fixed at 10 mbps, half-duplex"),
          3: (NOT_ACKNOWLEDGED_DOWN, "link down, auto-negotiation not acknowledged")}
FORCED_100_FULL = {**NEGOTIATED, 0: 0x2100}

# Each thing that watch tells, changed alone on port 2 between its first and
# second poll, the link staying up but where the link is the change: the
# registers before, those after, and both lines. A poll reads register 1
# three times.
CHANGES = [
    ("the link", NEGOTIATED, {1: 0x7829}, NEGOTIATED_LINE, "link down, autonegotiated 100baseTx-FD"),
    ("the media", NEGOTIATED, {5: 0x4061}, NEGOTIATED_LINE, "link up, autonegotiated 10baseT-FD"),
    ("the acknowledgement", NEGOTIATED, {5: 0x05E1}, NEGOTIATED_LINE, "link up, auto-negotiation not acknowledged"),
    ("auto-negotiation", NEGOTIATED, {0: 0x2100}, NEGOTIATED_LINE, "link up, speed fixed at 100 mbps, full-duplex"),
    ("the forced speed", FORCED_100_FULL, {0: 0x0100}, "link up, speed fixed at 100 mbps, full-duplex",
     "link up, speed fixed at 10 mbps, full-duplex"),
    ("the forced duplex", FORCED_100_FULL, {0: 0x2000}, "link up, speed fixed at 100 mbps, full-duplex",
     "link up, speed fixed at 100 mbps, half-duplex"),
    ("the transceiver", NEGOTIATED, {1: 0}, NEGOTIATED_LINE, "no MII transceiver present"),
]
SWITCH = "interface eth0\nports 4\nphy 0\n"


def changing(before, after):
    """Port 2's registers, stepping from `before` to `after` at its second poll."""
    values = {}
    for reg in sorted(set(before) | set(after)):
        old, new = before.get(reg, 0), after.get(reg, before.get(reg, 0))
        values[reg] = (old, old, old, new) if reg == 1 else (old, new)
    return values


def watch_reads(port, registers):
    return report_reads(port) if registers.get(1, 0) != 0 else report_reads(port)[:2]


def watch_cases():
    cases = []
    for name, before, change, first, second in CHANGES:
        after = {**before, **change}
        scenario = SWITCH + "".join(registers(port, regs) for port, (regs, _) in STEADY.items())
        scenario += registers(2, changing(before, after)) + "signal-after 2 TERM\n"
        lines = {**{port: line for port, (_, line) in STEADY.items()}, 2: first}
        stderr = "".join(f"{AT.format(0)} eth0 port {port}: {lines[port]}\n" for port in range(4))
        stderr += f"{AT.format(1)} eth0 port 2: {second}\n"
        states = {**{port: regs for port, (regs, _) in STEADY.items()}, 2: before}
        requests = opened(COUNT, PHY, *(r for port in range(4) for r in watch_reads(port, states[port])), SECOND,
                          *(r for port in range(4) for r in watch_reads(port, {**states, 2: after}[port])), SECOND)
        cases.append(Case("eth0 watch port all", scenario=scenario, stderr=stderr, requests=requests,
                          name=f"watch port all: {name} of port 2 changes"))
        if name == "the media":
            up = {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True, "link": True}
            documents = [doc("watch", 0, 0, time=AT.format(0), **up, media="100baseTx-FD"),
                         doc("watch", 1, 1, time=AT.format(0), transceiver=True, auto_negotiation=False, speed=10,
                             duplex="half", link=True),
                         doc("watch", 2, 2, time=AT.format(0), **up, media="100baseTx-FD"),
                         doc("watch", 3, 3, time=AT.format(0), transceiver=True, auto_negotiation=True,
                             partner_acknowledged=False, media=None, link=False),
                         doc("watch", 2, 2, time=AT.format(1), **up, media="10baseT-FD")]
            cases.append(Case("-j eth0 watch port all", scenario=scenario, requests=requests, json=documents,
                              json_lines=True, name=f"watch --json port all: {name} of port 2 changes"))
    return cases


# link on four ports: every order of one failed read and one link that is
# down, the others up. A failure outranks a link that is down.
# Register 1 of a 10/100 PHY, with the link up and down.
UP, DOWN = 0x786D, 0x7869


def link_case(failing=None, down=None, json=False):
    scenario = SWITCH + "".join(registers(port, {1: DOWN if port == down else UP}) for port in range(4))
    if failing is not None:
        scenario += f"fail SIOCGMIIREG EIO phy {failing}\n"
    requests = opened(COUNT, PHY, *(r for port in range(4) for r in
                                    ([read(port, 0)] if port == failing else
                                     [read(port, 0), read(port, 1), read(port, 1)])))
    status = 255 if failing is not None else 3 if down is not None else 0
    name = f"link port all: port {failing} fails, port {down} is down"
    if json:
        documents = [doc("link", port, port, errors=[EIO_ENTRY]) if port == failing else
                     doc("link", port, port, transceiver=True, link=port != down) for port in range(4)]
        return Case("-j eth0 link port all", scenario=scenario, stderr=READ_FAILED if failing is not None else "",
                    status=status, requests=requests, json=documents, name=name.replace("link", "link --json", 1))
    stderr = "".join(f"port {port}:\n" + (READ_FAILED if port == failing
                                          else f"Link is {'down' if port == down else 'up'}\n") for port in range(4))
    return Case("eth0 link port all", scenario=scenario, stderr=stderr, status=status, requests=requests, name=name)


link_cases = [link_case(failing, down) for failing, down in itertools.permutations(range(4), 2)]
link_cases += [link_case(failing=port) for port in range(4)] + [link_case(down=port) for port in range(4)]
link_cases += [link_case(0, 3, json=True), link_case(3, 0, json=True), link_case(2, None, json=True)]

# media-type and phy-reset on every port of a switch at address 0x10, each
# port at 0x10 | port: port 2 alone differs.
AT_0X10 = "interface eth0\nports 4\nphy 0x10\n"


def at_0x10(port_2, others):
    return AT_0X10 + "".join(registers(0x10 | port, port_2 if port == 2 else others) for port in range(4))


def headed(text_of):
    return "".join(f"port {port}:\n" + text_of(port) for port in range(4))


def reports(reads_of):
    return [r for port in range(4) for r in reads_of(0x10 | port)]


NO_TRANSCEIVER = "  No MII transceiver present!.\n"
control_cases = [
    Case("eth0 media-type port all", scenario=at_0x10(FORCED_10_HALF, NEGOTIATED),
         stderr=headed(lambda port: forced(10, "half") if port == 2 else NEGOTIATED_UP),
         requests=opened(COUNT, PHY, *reports(report_reads)), name="media-type port all: port 2 forced"),
    Case("-j eth0 media-type port all", scenario=at_0x10(FORCED_10_HALF, NEGOTIATED),
         requests=opened(COUNT, PHY, *reports(report_reads)),
         json=[doc("media-type", port, 0x10 | port, option=None, transceiver=True,
                   **({"auto_negotiation": False, "speed": 10, "duplex": "half", "link": True} if port == 2 else
                      {"auto_negotiation": True, "partner_acknowledged": True, "media": "100baseTx-FD",
                       "link": True})) for port in range(4)], name="media-type --json port all: port 2 forced"),
    # The same write on every port: what each reports is its own.
    Case("eth0 media-type auto port all", scenario=at_0x10({**NEGOTIATED, 5: 0x4061}, NEGOTIATED),
         stderr=headed(lambda port: NEGOTIATED_UP.replace("100baseTx-FD", "10baseT-FD") if port == 2 else
                       NEGOTIATED_UP),
         requests=opened(COUNT, PHY, *(write(0x10 | port, 0, 0x1200) for port in range(4)), SLEEP,
                         *reports(report_reads)), name="media-type auto port all: port 2's partner differs"),
    Case("eth0 phy-reset port all", scenario=at_0x10({1: 0}, {1: 0x782D}),
         stderr=headed(lambda port: NO_TRANSCEIVER if port == 2 else forced(10, "half")),
         requests=opened(COUNT, PHY, *(write(0x10 | port, 0, 0x8000) for port in range(4)), SLEEP,
                         *reports(lambda phy: report_reads(phy)[:2] if phy == 0x12 else report_reads(phy))),
         name="phy-reset port all: port 2 has no transceiver"),
    # reg, dump and info: port 2 alone has its value.
    Case("eth0 reg 4 port all", scenario=at_0x10({4: 0x0021}, {4: 0x01E1}),
         stderr=headed(lambda port: f"mii register 4 is 0x{0x0021 if port == 2 else 0x01E1:04x}\n"),
         requests=opened(COUNT, PHY, *reports(lambda phy: [read(phy, 4)])), name="reg port all: port 2 differs"),
    Case("eth0 dump 4-5 port all", scenario=at_0x10({4: 0x0021}, {4: 0x01E1, 5: 0x45E1}),
         stderr=headed(lambda port: f"mii register 4 is 0x{0x0021 if port == 2 else 0x01E1:04x}\n"
                                    f"mii register 5 is 0x{0 if port == 2 else 0x45E1:04x}\n"),
         requests=opened(COUNT, PHY, *reports(lambda phy: [read(phy, 4), read(phy, 5)])),
         name="dump port all: port 2 differs"),
    Case("-j eth0 info port all", scenario=at_0x10({0: 0xFFFF}, {0: 0x1000, 1: 0}),
         requests=opened(COUNT, PHY, *reports(lambda phy: [read(phy, 0), read(phy, 1), read(phy, 1),
                                                           *no_clause45(phy)])),
         json=[doc("info", port, 0x10 | port, transceiver=False) for port in range(4)],
         name="info --json port all: no transceiver anywhere, port 2 for another reason"),
]

# A driver without switch support refuses the port count with EOPNOTSUPP:
# every command that only reads then reads the interface's one PHY.
ONE_PHY = PLAIN + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n" + registers(1, NEGOTIATED)
WATCH_ONE = ONE_PHY + "signal-after 1 TERM\n"
one_phy_cases = [
    Case("eth0 link", scenario=ONE_PHY, stderr="Link is up\n",
         requests=opened(COUNT, PHY, read(1, 0), read(1, 1), read(1, 1))),
    Case("eth0 watch", scenario=WATCH_ONE, stderr=f"{AT.format(0)} eth0: {NEGOTIATED_LINE}\n",
         requests=opened(COUNT, PHY, *report_reads(), SECOND)),
    Case("-j eth0 watch", scenario=WATCH_ONE, requests=opened(COUNT, PHY, *report_reads(), SECOND), json_lines=True,
         json=[doc("watch", None, 1, time=AT.format(0), transceiver=True, auto_negotiation=True,
                   partner_acknowledged=True, media="100baseTx-FD", link=True)]),
    Case("eth0 dump 4", scenario=ONE_PHY, stderr="mii register 4 is 0x01e1\n",
         requests=opened(COUNT, PHY, read(1, 4))),
    Case("-j eth0 info", scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\nreg 1 1 0\n",
         requests=opened(COUNT, PHY, read(1, 0), read(1, 1), read(1, 1), *no_clause45(1)), json=doc("info", None, 1, transceiver=False)),
]

# A switch whose ports are each of another kind: a gigabit PHY with its
# page register, a 10/100 one after it, a multi-gigabit one by clause 22
# and 45, and none. port all reports each port as a run for that port alone does, under
# its header, and fails where one of them fails: nothing of one port's
# kind carries over to the next.
KINDS = "model marvell 0\nmodel clause22 1\nmodel multigig 2\n"
MIXED = "interface eth0\nports 4\nphy 0\n" + KINDS + "reg 3 0 0xffff\nreg 3 1 0\n"
# advertise refuses a whole line that one PHY cannot do: its switch has the
# three PHYs alone.
THREE_KINDS = "interface eth0\nports 3\nphy 0\n" + KINDS
MIXED_LINES = [(MIXED, command) for command in ["info", "link", "dump 0-3", "reg 2", "reg 4 0x0400/0x0400",
                                                "reg 17 page 2 page-register 22", "mmd 1 2-3", "media-type"]]
MIXED_LINES += [(THREE_KINDS, "advertise 100FD,10FD"), (THREE_KINDS, "info")]


def mixed_cases(probe):
    made = []
    for scenario, command in MIXED_LINES:
        ports = int(scenario.split("ports ")[1].split()[0])
        alone = [probe(Case(f"eth0 {command} port {port}", scenario=scenario), stderr=True) for port in range(ports)]
        # Each run's own requests after the interface, the port count and
        # the PHY address; pauses aside, for port all writes every port
        # before its one pause.
        own = [[r for r in requests[4:-1] if not r.startswith("sleep")] for _, requests, _ in alone]
        statuses = {status for status, _, _ in alone}
        status = 255 if 255 in statuses else 3 if 3 in statuses else 0
        stderr = "".join(f"port {port}:\n" + text for port, (_, _, text) in enumerate(alone))

        def verify(text, got, requests, own=own, status=status, stderr=stderr, command=command):
            problems = [] if got == status else [f"exit {got}, where the ports alone give {status}"]
            if text != stderr:
                problems.append(f"another report than the ports' alone:\n  {text!r}\n  {stderr!r}")
            mine = [r for r in requests[4:-1] if not r.startswith("sleep")]
            if sorted(mine) != sorted(r for port in own for r in port):
                problems.append(f"other requests than the ports' alone: {mine}")
            return problems
        made.append(Case(f"eth0 {command} port all", scenario=scenario, verify=verify,
                         name=f"{command} port all on {ports} ports: each port as alone"))
    return made


run(lambda probe: watch_cases() + link_cases + control_cases + one_phy_cases + mixed_cases(probe))
