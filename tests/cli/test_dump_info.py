# SPDX-License-Identifier: MIT
"""dump and info: the registers one line each, and the decoded view, in text
and in JSON, on a register set per row; their port rules, which are those of
media-type except that a driver without switch support has one PHY."""

import shlex

from harness import (doc, COUNT, COUNT_REFUSED, HELP, NOT_SWITCH, ON_SWITCH, PHY, PLAIN, SWITCH, Case, opened, read,
                     no_clause45, refusal, refused_entry, run, sysfs_tree, word_refused)

NO_SWITCH_SUPPORT = "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"
# Ports 0 to 3 at PHY addresses 0 to 3.
SWITCH_AT_0 = "interface eth0\nports 4\nphy 0\n"
BEYOND = "registers go from 0 to 31"
BACKWARDS = "a range goes from low to high"
RANGE_FORM = "a register, or a range N-M"
NO_PHY = "  No MII transceiver present!.\n"


def registers(values, phy=1):
    """Scenario lines for {register: value or (values read in turn)}."""
    return "".join(f"reg {phy} {reg} {' '.join(hex(v) for v in (value if isinstance(value, tuple) else (value,)))}\n"
                   for reg, value in values.items())


# The two identifiers whose OUI tells the bit order apart: Micrel's, which is
# Micrel's OUI in IEEE 802.3's order, and Marvell's as in the e1000's emulated
# PHY, which is Marvell's only when read straight.
MICREL = {2: 0x0022, 3: 0x1622}
MARVELL = {2: 0x0141, 3: 0x0CC2}
# The identifier as kernel PHY drivers match on it, register 2 in the high
# half, and the address it was read at (1, unless a case says otherwise).
# The model each identifier names follows it.
MICREL_TEXT = ("identifier: 0x00221622 at address 1; model 34, revision 2\nPHY: Micrel KSZ9031\n"
               "OUI: 00-10-A1 in IEEE 802.3 bit order, the standard's; 00-08-85 read straight, as some vendors give it\n")
MARVELL_TEXT = ("identifier: 0x01410cc2 at address 1; model 12, revision 2\nPHY: Marvell 88E1111\n"
                "OUI: 00-0A-C2 in IEEE 802.3 bit order, the standard's; 00-50-43 read straight, as some vendors give it\n")
MICREL_JSON = {"identifier": 0x00221622, "oui_ieee": "00-10-A1", "oui_straight": "00-08-85", "model": 34,
               "revision": 2, "vendor": "Micrel", "model_name": "KSZ9031"}
MARVELL_JSON = {"identifier": 0x01410CC2, "oui_ieee": "00-0A-C2", "oui_straight": "00-50-43", "model": 12,
                "revision": 2, "vendor": "Marvell", "model_name": "88E1111"}


def at_address(text, address):
    return text.replace("at address 1;", f"at address {address};")

TEN_HUNDRED = ["100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT"]
GIGABIT = ["1000baseT-FD", "1000baseT", *TEN_HUNDRED]
PLAIN_BITS = {"loopback": False, "power_down": False, "isolate": False, "remote_fault": False, "jabber": False}
BASIC = [0, 1, 1, 2, 3, 4, 5]
EXTENDED = [*BASIC, 15]
ALL = [*EXTENDED, 9, 10]


def view(identifier, control, status, abilities, advertised, partner, media):
    return f"{identifier}control: {control}\nstatus: {status}\nabilities: {abilities}\nadvertised: {advertised}\n" \
           f"partner: {partner}\nmedia: {media}\n"


def decoded(identifier, link, complete, abilities, advertised, partner, acknowledged, gigabit, media,
            negotiating=True, **bits):
    return {"transceiver": True, **identifier, "auto_negotiation": negotiating, "link": link,
            "auto_negotiation_complete": complete, **PLAIN_BITS, **bits, "abilities": abilities,
            "advertised": advertised, "partner": partner, "partner_acknowledged": acknowledged, "gigabit": gigabit,
            "media": media}


# name, registers, the reads made, the text, the JSON members.
REGISTER_SETS = [
    # Register 15 holds 1000BASE-T, but register 1 says that there is no
    # extended status: nothing past register 5 is read.
    ("a 10/100 PHY without extended status", {0: 0x3100, 1: 0x786D, **MICREL, 4: 0x05E1, 5: 0x45E1, 15: 0x3000},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete", " ".join(TEN_HUNDRED),
          " ".join(TEN_HUNDRED) + " pause", " ".join(TEN_HUNDRED) + " pause", "100baseTx-FD, negotiated"),
     decoded(MICREL_JSON, True, True, TEN_HUNDRED, [*TEN_HUNDRED, "pause"], [*TEN_HUNDRED, "pause"], True, False,
             "100baseTx-FD")),
    ("a gigabit PHY", {0: 0x1140, 1: 0x796D, **MARVELL, 4: 0x0DE1, 5: 0x41E0, 15: 0x3000, 9: 0x0200, 10: 0x3C00},
     ALL,
     view(MARVELL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete", " ".join(GIGABIT),
          "1000baseT-FD " + " ".join(TEN_HUNDRED) + " pause asym-pause", " ".join(GIGABIT),
          "1000baseT-FD, negotiated"),
     decoded(MARVELL_JSON, True, True, GIGABIT, ["1000baseT-FD", *TEN_HUNDRED, "pause", "asym-pause"], GIGABIT,
             True, True, "1000baseT-FD")),
    # 1000BASE-T at half duplex goes before 100 Mbit/s at full.
    ("gigabit at half duplex only", {0: 0x1140, 1: 0x796D, **MARVELL, 4: 0x01E1, 5: 0x41E0, 15: 0x1000, 9: 0x0100,
                                     10: 0x0400},
     ALL,
     view(MARVELL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete", "1000baseT " +
          " ".join(TEN_HUNDRED), "1000baseT " + " ".join(TEN_HUNDRED), "1000baseT " + " ".join(TEN_HUNDRED),
          "1000baseT, negotiated"),
     decoded(MARVELL_JSON, True, True, ["1000baseT", *TEN_HUNDRED], ["1000baseT", *TEN_HUNDRED],
             ["1000baseT", *TEN_HUNDRED], True, True, "1000baseT")),
    ("a gigabit PHY, no partner", {0: 0x1140, 1: 0x7949, **MARVELL, 4: 0x0DE1, 15: 0x3000, 9: 0x0200},
     ALL,
     view(MARVELL_TEXT, "auto-negotiation on", "link down, auto-negotiation not complete", " ".join(GIGABIT),
          "1000baseT-FD " + " ".join(TEN_HUNDRED) + " pause asym-pause", "none, not acknowledged",
          "none, the partner has not acknowledged"),
     decoded(MARVELL_JSON, False, False, GIGABIT, ["1000baseT-FD", *TEN_HUNDRED, "pause", "asym-pause"], [],
             False, True, None)),
    ("a partner without acknowledge", {0: 0x3100, 1: 0x7849, **MICREL, 4: 0x01E1, 5: 0x05E1},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation on", "link down, auto-negotiation not complete", " ".join(TEN_HUNDRED),
          " ".join(TEN_HUNDRED), " ".join(TEN_HUNDRED) + " pause, not acknowledged",
          "none, the partner has not acknowledged"),
     decoded(MICREL_JSON, False, False, TEN_HUNDRED, TEN_HUNDRED, [*TEN_HUNDRED, "pause"], False, False, None)),
    # Extended status tells 1000BASE-X alone: registers 9 and 10 are not read.
    ("extended status without 1000BASE-T", {0: 0x3100, 1: 0x796D, **MICREL, 4: 0x01E1, 5: 0x41E1, 15: 0xC000,
                                            9: 0x0200, 10: 0x3C00},
     EXTENDED,
     view(MICREL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete", " ".join(TEN_HUNDRED),
          " ".join(TEN_HUNDRED), " ".join(TEN_HUNDRED), "100baseTx-FD, negotiated"),
     decoded(MICREL_JSON, True, True, TEN_HUNDRED, TEN_HUNDRED, TEN_HUNDRED, True, False, "100baseTx-FD")),
    # 100BASE-T4 goes before 100BASE-TX at half duplex.
    ("100baseT4", {0: 0x1000, 1: 0xF86D, **MICREL, 4: 0x02A1, 5: 0x42A1},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete",
          "100baseTx-FD 100baseT4 100baseTx 10baseT-FD 10baseT", "100baseT4 100baseTx 10baseT",
          "100baseT4 100baseTx 10baseT", "100baseT4, negotiated"),
     decoded(MICREL_JSON, True, True, ["100baseTx-FD", "100baseT4", *TEN_HUNDRED[1:]],
             ["100baseT4", "100baseTx", "10baseT"], ["100baseT4", "100baseTx", "10baseT"], True, False,
             "100baseT4")),
    ("nothing in common", {0: 0x1000, 1: 0x786D, **MICREL, 4: 0x0021, 5: 0x4100},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete", " ".join(TEN_HUNDRED),
          "10baseT", "100baseTx-FD", "none in common"),
     decoded(MICREL_JSON, True, True, TEN_HUNDRED, ["10baseT"], ["100baseTx-FD"], True, False, None)),
    # Forced modes, and every flag of registers 0 and 1 that is told when set.
    ("forced 100 Mbit/s full duplex, loopback, remote fault, jabber", {0: 0x6100, 1: 0x7812, **MICREL,
                                                                       4: 0x01E1},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation off, loopback",
          "link down, auto-negotiation not complete, remote fault, jabber", " ".join(TEN_HUNDRED),
          " ".join(TEN_HUNDRED), "none, not acknowledged", "100baseTx-FD, forced"),
     decoded(MICREL_JSON, False, False, TEN_HUNDRED, TEN_HUNDRED, [], False, False, "100baseTx-FD",
             negotiating=False, speed=100, duplex="full", loopback=True, remote_fault=True, jabber=True)),
    ("forced 10 Mbit/s half duplex, powered down and isolated", {0: 0x0C00, 1: 0x7809, **MICREL},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation off, powered down, isolated", "link down, auto-negotiation not complete",
          " ".join(TEN_HUNDRED), "none", "none, not acknowledged", "10baseT, forced"),
     decoded(MICREL_JSON, False, False, TEN_HUNDRED, [], [], False, False, "10baseT", negotiating=False,
             speed=10, duplex="half", power_down=True, isolate=True)),
    ("forced 1000 Mbit/s full duplex", {0: 0x0140, 1: 0x796D, **MARVELL, 15: 0x3000},
     ALL,
     view(MARVELL_TEXT, "auto-negotiation off", "link up, auto-negotiation complete", " ".join(GIGABIT), "none",
          "none, not acknowledged", "1000baseT-FD, forced"),
     decoded(MARVELL_JSON, True, True, GIGABIT, [], [], False, True, "1000baseT-FD", negotiating=False,
             speed=1000, duplex="full")),
    ("forced 100 Mbit/s half duplex", {0: 0x2000, 1: 0x786D, **MICREL},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation off", "link up, auto-negotiation complete", " ".join(TEN_HUNDRED), "none",
          "none, not acknowledged", "100baseTx, forced"),
     decoded(MICREL_JSON, True, True, TEN_HUNDRED, [], [], False, False, "100baseTx", negotiating=False,
             speed=100, duplex="half")),
    # The status register's second read tells the state now: a link that
    # dropped and came back is up, and a link that has gone is down.
    ("the link latched low", {0: 0x1000, 1: (0x7869, 0x786D), **MICREL, 4: 0x01E1, 5: 0x41E1},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete", " ".join(TEN_HUNDRED),
          " ".join(TEN_HUNDRED), " ".join(TEN_HUNDRED), "100baseTx-FD, negotiated"),
     decoded(MICREL_JSON, True, True, TEN_HUNDRED, TEN_HUNDRED, TEN_HUNDRED, True, False, "100baseTx-FD")),
    ("the link gone", {0: 0x1000, 1: (0x787F, 0x7849), **MICREL, 4: 0x01E1, 5: 0x41E1},
     BASIC,
     view(MICREL_TEXT, "auto-negotiation on", "link down, auto-negotiation not complete", " ".join(TEN_HUNDRED),
          " ".join(TEN_HUNDRED), " ".join(TEN_HUNDRED), "100baseTx-FD, negotiated"),
     decoded(MICREL_JSON, False, False, TEN_HUNDRED, TEN_HUNDRED, TEN_HUNDRED, True, False, "100baseTx-FD")),
    # No transceiver: the control register and the status register, twice,
    # and nothing else; it is no failure.
    ("no transceiver, all ones", {0: 0xFFFF, 1: 0xFFFF}, [0, 1, 1], "  No MII transceiver present!.\n",
     {"transceiver": False}),
    ("no transceiver, an empty status", {0: 0x1000, 2: 0x0022}, [0, 1, 1], "  No MII transceiver present!.\n",
     {"transceiver": False}),
]


def info_reads(phy=1, reads=None):
    """info's reads: the registers by clause 22, then, where they show no
    PHY or one with 1000BASE-T (registers 9 and 10 read), the questions of
    clause 45, to which the simulated bus has no MMDs to answer."""
    reads = ALL if reads is None else reads
    asks = reads == [0, 1, 1] or reads[-2:] == [9, 10]
    return [read(phy, reg) for reg in reads] + (no_clause45(phy) if asks else [])


def info_cases():
    cases = []
    for name, values, reads, text, fields in REGISTER_SETS:
        scenario = PLAIN + registers(values)
        requests = opened(COUNT, PHY, *info_reads(1, reads))
        cases.append(Case("eth0 info", scenario=scenario, stderr=text, requests=requests, name=f"info: {name}"))
        cases.append(Case("-j eth0 info", scenario=scenario, requests=requests, json=doc("info", **fields),
                          name=f"info --json: {name}"))
    return cases


GIGABIT_PHY = {0: 0x1140, 1: 0x796D, **MARVELL, 4: 0x0DE1, 5: 0x41E0, 6: 0x0005, 15: 0x3000, 9: 0x0200,
               10: 0x3C00, 17: 0xAC0C}
GIGABIT_TEXT = REGISTER_SETS[1][3]
GIGABIT_JSON = REGISTER_SETS[1][4]


def dump_text(values, first=0, last=15):
    return "".join(f"mii register {reg} is 0x{values.get(reg, 0):04x}\n" for reg in range(first, last + 1))


def dump_json(values, first=0, last=15, failed=()):
    return [{"register": reg} if reg in failed else {"register": reg, "value": values.get(reg, 0)}
            for reg in range(first, last + 1)]


def dump_reads(first=0, last=15, phy=1):
    return [read(phy, reg) for reg in range(first, last + 1)]


def refused(line, scenario=PLAIN):
    """Refused before any request of its own: the command's help, and 255."""
    return Case(line, scenario=scenario, stderr=HELP[line.split()[1]], status=255, requests=opened())


def port_refused(line, message, scenario=SWITCH):
    return Case(line, scenario=scenario, stderr=message + HELP[line.split()[1]], status=255,
                requests=opened(COUNT))


PLAIN_DUMP = PLAIN + registers(GIGABIT_PHY)
EOPNOTSUPP_COUNT = PLAIN + NO_SWITCH_SUPPORT + registers(GIGABIT_PHY)

dump_cases = [
    # Registers 0 to 15 by default: the vendor's 16 to 31 only when named.
    Case("eth0 dump", scenario=PLAIN_DUMP, stderr=dump_text(GIGABIT_PHY),
         requests=opened(COUNT, PHY, *dump_reads())),
    Case("-j eth0 dump", scenario=PLAIN_DUMP, requests=opened(COUNT, PHY, *dump_reads()),
         json=doc("dump", transceiver=True, registers=dump_json(GIGABIT_PHY))),
    # A PHY that does not answer is told as info tells it, once registers 0
    # and 1 are read: nothing on the bus, or an empty status register.
    *[Case(f"eth0 dump {span}", scenario=PLAIN + registers(missing), stderr=dump_text(missing, *bounds) + NO_PHY,
           requests=opened(COUNT, PHY, *dump_reads(*bounds)))
      for missing in [{reg: 0xFFFF for reg in range(16)}, {0: 0x1000}]
      for span, bounds in [("0-1", (0, 1)), ("0-15", (0, 15))]],
    Case("-j eth0 dump 0-1", scenario=PLAIN + registers({0: 0xFFFF, 1: 0xFFFF}),
         requests=opened(COUNT, PHY, *dump_reads(0, 1)),
         json=doc("dump", transceiver=False, registers=dump_json({0: 0xFFFF, 1: 0xFFFF}, 0, 1))),
    # A range without both can tell nothing.
    Case("-j eth0 dump 1-2", scenario=PLAIN + registers({1: 0}), requests=opened(COUNT, PHY, *dump_reads(1, 2)),
         json=doc("dump", registers=dump_json({}, 1, 2))),
    Case("eth0 dump 0-31", scenario=PLAIN_DUMP, stderr=dump_text(GIGABIT_PHY, 0, 31),
         requests=opened(COUNT, PHY, *dump_reads(0, 31))),
    Case("eth0 dump 17", scenario=PLAIN_DUMP, stderr=dump_text(GIGABIT_PHY, 17, 17),
         requests=opened(COUNT, PHY, read(1, 17))),
    Case("eth0 dump 9-10", scenario=PLAIN_DUMP, stderr=dump_text(GIGABIT_PHY, 9, 10),
         requests=opened(COUNT, PHY, *dump_reads(9, 10))),
    Case("eth0 dump 31-31", scenario=PLAIN_DUMP, stderr=dump_text(GIGABIT_PHY, 31, 31),
         requests=opened(COUNT, PHY, read(1, 31))),
    Case("eth0 dump 04-07", scenario=PLAIN_DUMP, stderr=dump_text(GIGABIT_PHY, 4, 7),
         requests=opened(COUNT, PHY, *dump_reads(4, 7))),
    # A range that is not one is named, before any request.
    *[word_refused(f"eth0 dump {text}", f"{(shlex.split(text) or [''])[0]}: {why}")
      for text, why in [("32", BEYOND), ("0-32", BEYOND), ("31-32", BEYOND), ("99-1", BEYOND),
                        ("5-3", BACKWARDS), ("6-4", BACKWARDS), ("31-0", BACKWARDS),
                        *[(text, RANGE_FORM) for text in ["-1", "1-", "-", "x", "1x", "1-2x", "001", "1--2", "' 1'",
                                                          "''", "+1", "0x1", "1-+2", "99999999999"]]]],
    # The port before the range, or after it.
    Case("eth0 dump port 2 4-6", scenario=SWITCH + registers({4: 0x01E1, 5: 0x45E1, 6: 0x0007}, phy=3),
         stderr=dump_text({4: 0x01E1, 5: 0x45E1, 6: 0x0007}, 4, 6), requests=opened(COUNT, PHY, *dump_reads(4, 6, phy=3))),
    # A read that fails has its message where it happened, and the dump goes
    # on; the run fails.
    Case("eth0 dump 2-5", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 3\n",
         stderr=dump_text(GIGABIT_PHY, 2, 2) + refusal("SIOCGMIIREG", 3) +
         dump_text(GIGABIT_PHY, 4, 5), status=255, requests=opened(COUNT, PHY, *dump_reads(2, 5))),
    Case("-j eth0 dump 2-5", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 3\n",
         stderr=refusal("SIOCGMIIREG", 3), status=255, requests=opened(COUNT, PHY, *dump_reads(2, 5)),
         json=doc("dump", errors=[refused_entry("SIOCGMIIREG", 3)], registers=dump_json(GIGABIT_PHY, 2, 5, failed=[3]))),
    # On a switch: a port, or every port, each under its header.
    Case("eth0 dump 0-1 port 2", scenario=SWITCH + registers({0: 0x3100, 1: 0x786D}, phy=3),
         stderr="mii register 0 is 0x3100\nmii register 1 is 0x786d\n",
         requests=opened(COUNT, PHY, *dump_reads(0, 1, phy=3))),
    Case("-j eth0 dump 1 port 2", scenario=SWITCH + registers({1: 0x786D}, phy=3),
         requests=opened(COUNT, PHY, read(3, 1)),
         json=doc("dump", port=2, phy=3, registers=[{"register": 1, "value": 0x786D}])),
    Case("eth0 dump 1 port all", scenario=SWITCH_AT_0 + "".join(registers({1: 0x7800 + port}, phy=port)
                                                                for port in range(4)),
         stderr="".join(f"port {port}:\nmii register 1 is 0x780{port}\n" for port in range(4)),
         requests=opened(COUNT, PHY, *(read(port, 1) for port in range(4)))),
    Case("-j eth0 dump 1 port all", scenario=SWITCH_AT_0 + "".join(registers({1: 0x7800 + port}, phy=port)
                                                                   for port in range(4)),
         requests=opened(COUNT, PHY, *(read(port, 1) for port in range(4))),
         json=[doc("dump", port=port, phy=port, registers=[{"register": 1, "value": 0x7800 + port}])
               for port in range(4)]),
    # A failed read on one port of several: its message under its header,
    # in its document's errors, and the other ports still read.
    Case("eth0 dump 1 port all", scenario=SWITCH_AT_0 + "fail SIOCGMIIREG EIO nth 2\n",
         stderr="port 0:\nmii register 1 is 0x0000\nport 1:\n" + refusal("SIOCGMIIREG", 1) +
         "port 2:\nmii register 1 is 0x0000\nport 3:\nmii register 1 is 0x0000\n", status=255,
         requests=opened(COUNT, PHY, *(read(port, 1) for port in range(4))), name="dump: a port of several fails"),
    Case("-j eth0 dump 1 port all", scenario=SWITCH_AT_0 + "fail SIOCGMIIREG EIO nth 2\n",
         stderr=refusal("SIOCGMIIREG", 1), status=255,
         requests=opened(COUNT, PHY, *(read(port, 1) for port in range(4))),
         json=[doc("dump", port=port, phy=port, errors=[refused_entry("SIOCGMIIREG", 1)] if port == 1 else [],
                   registers=[{"register": 1}] if port == 1 else [{"register": 1, "value": 0}])
               for port in range(4)], name="dump --json: a port of several fails"),
    # The port rules of media-type.
    port_refused("eth0 dump", ON_SWITCH),
    port_refused("eth0 dump 0-3", ON_SWITCH),
    port_refused("eth0 dump port 4", "Invalid port, interface eth0 Ethernet Switch port range 0 to 3\n"),
    port_refused("eth0 dump port 1", NOT_SWITCH, scenario=PLAIN),
    port_refused("eth0 dump 0-31 port all", NOT_SWITCH, scenario=PLAIN),
    word_refused("eth0 dump 0-3 foo", "foo: unexpected word", scenario=SWITCH),
    word_refused("eth0 dump 0-3 4-5", "4-5: unexpected word"),
    word_refused("eth0 dump port all 0-3 extra", "extra: unexpected word", scenario=SWITCH),
    # A driver without switch support refuses the count with EOPNOTSUPP: a
    # command that only reads then works on its one PHY, without a word.
    Case("eth0 dump", scenario=EOPNOTSUPP_COUNT, stderr=dump_text(GIGABIT_PHY),
         requests=opened(COUNT, PHY, *dump_reads())),
    Case("-j eth0 dump 17", scenario=EOPNOTSUPP_COUNT, requests=opened(COUNT, PHY, read(1, 17)),
         json=doc("dump", registers=[{"register": 17, "value": 0xAC0C}])),
    # There it has no port to name.
    port_refused("eth0 dump port 0", NOT_SWITCH, scenario=EOPNOTSUPP_COUNT),
    # Any other refusal of the count fails as it does for every command.
    port_refused("eth0 dump", COUNT_REFUSED, scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EIO\n"),
    port_refused("eth0 dump 0-31", COUNT_REFUSED, scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EIO\n"),
]

info_frame_cases = [
    # The same view on a driver without switch support, on a port, and on
    # every port, each under its header.
    Case("eth0 info", scenario=EOPNOTSUPP_COUNT, stderr=GIGABIT_TEXT,
         requests=opened(COUNT, PHY, *info_reads(1))),
    Case("eth0 info port 2", scenario=SWITCH + registers(GIGABIT_PHY, phy=3), stderr=at_address(GIGABIT_TEXT, 3),
         requests=opened(COUNT, PHY, *info_reads(3))),
    Case("-j eth0 info port 2", scenario=SWITCH + registers(GIGABIT_PHY, phy=3),
         requests=opened(COUNT, PHY, *info_reads(3)),
         json=doc("info", port=2, phy=3, **GIGABIT_JSON)),
    # Port 1 answers; the others have no transceiver.
    Case("eth0 info port all", scenario=SWITCH_AT_0 + registers(GIGABIT_PHY, phy=1),
         stderr="port 0:\n  No MII transceiver present!.\nport 1:\n" + GIGABIT_TEXT +
         "port 2:\n  No MII transceiver present!.\nport 3:\n  No MII transceiver present!.\n",
         requests=opened(COUNT, PHY, *(r for port in range(4) for r in info_reads(port, ALL if port == 1 else [0, 1, 1])))),
    Case("-j eth0 info port all", scenario=SWITCH_AT_0 + registers(GIGABIT_PHY, phy=1),
         requests=opened(COUNT, PHY, *(r for port in range(4) for r in info_reads(port, ALL if port == 1 else [0, 1, 1]))),
         json=[doc("info", port=port, phy=port, **(GIGABIT_JSON if port == 1 else {"transceiver": False}))
               for port in range(4)]),
    # A failed read ends the view of its port, after its message: nothing is
    # decoded from a register that was not read.
    Case("eth0 info", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 4\n",
         stderr=refusal("SIOCGMIIREG", 4), status=255,
         requests=opened(COUNT, PHY, *(read(1, reg) for reg in [0, 1, 1, 2, 3, 4]))),
    Case("-j eth0 info", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 2\n",
         stderr=refusal("SIOCGMIIREG", 2), status=255,
         requests=opened(COUNT, PHY, *(read(1, reg) for reg in [0, 1, 1, 2])),
         json=doc("info", errors=[refused_entry("SIOCGMIIREG", 2)])),
    # A driver that refuses register 15 (QEMU's e1000 does): the refusal is
    # told, register 9 that answers is the sign of 1000BASE-T, and the view
    # tells the rest, with the PHY's own 1000BASE-T abilities unknown.
    Case("eth0 info", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 15\n",
         stderr=refusal("SIOCGMIIREG", 15) +
         view(MARVELL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete",
              " ".join(TEN_HUNDRED) + " (1000BASE-T unknown: register 15 refused)",
              " ".join(["1000baseT-FD", *TEN_HUNDRED]) + " pause asym-pause", " ".join(GIGABIT),
              "1000baseT-FD, negotiated"),
         requests=opened(COUNT, PHY, *info_reads(1)), name="info: register 15 refused"),
    Case("-j eth0 info", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 15\n",
         stderr=refusal("SIOCGMIIREG", 15), requests=opened(COUNT, PHY, *info_reads(1)),
         json=doc("info", errors=[refused_entry("SIOCGMIIREG", 15)],
                  **decoded(MARVELL_JSON, True, True, TEN_HUNDRED,
                            ["1000baseT-FD", *TEN_HUNDRED, "pause", "asym-pause"], GIGABIT, True, True,
                            "1000baseT-FD", abilities_unknown=["1000baseT-FD", "1000baseT"])),
         name="info --json: register 15 refused"),
    # Register 9 refused too: no sign of 1000BASE-T, and a 10/100 view.
    Case("eth0 info", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 15\nfail SIOCGMIIREG EIO reg 9\n",
         stderr=refusal("SIOCGMIIREG", 15) +
         view(MARVELL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete",
              " ".join(TEN_HUNDRED) + " (1000BASE-T unknown: register 15 refused)",
              " ".join(TEN_HUNDRED) + " pause asym-pause", " ".join(TEN_HUNDRED), "100baseTx-FD, negotiated"),
         requests=opened(COUNT, PHY, *(read(1, reg) for reg in [*EXTENDED, 9])), name="info: registers 15 and 9 refused"),
    # Where register 15 tells 1000BASE-T, registers 9 and 10 are an addition:
    # without them the view goes on without 1000BASE-T, and the run fails.
    Case("-j eth0 info", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 9\n",
         stderr=refusal("SIOCGMIIREG", 9), status=255,
         requests=opened(COUNT, PHY, *(read(1, reg) for reg in [*EXTENDED, 9])),
         json=doc("info", errors=[refused_entry("SIOCGMIIREG", 9)],
                  **decoded(MARVELL_JSON, True, True, TEN_HUNDRED, [*TEN_HUNDRED, "pause", "asym-pause"],
                            TEN_HUNDRED, True, False, "100baseTx-FD")),
         name="info --json: register 9 refused"),
    Case("eth0 info", scenario=PLAIN_DUMP + "fail SIOCGMIIREG EIO reg 10\n",
         stderr=refusal("SIOCGMIIREG", 10) +
         view(MARVELL_TEXT, "auto-negotiation on", "link up, auto-negotiation complete", " ".join(TEN_HUNDRED),
              " ".join(TEN_HUNDRED) + " pause asym-pause", " ".join(TEN_HUNDRED), "100baseTx-FD, negotiated"),
         status=255, requests=opened(COUNT, PHY, *(read(1, reg) for reg in ALL)), name="info: register 10 refused"),
    # What the kernel holds, where its PHY library registered the PHY: the
    # bound driver and the identifier it read; a generic driver standing in
    # for a model that the table knows says what that means. Only for the
    # interface's own bus: nothing on a port of a switch behind it, and a PHY
    # named by its address is the device at that address.
    *[Case(f"{json}end0 info{target}", scenario=EOPNOTSUPP_COUNT.replace("eth0", "end0") +
           sysfs_tree(1, {1: (0x01410CC2, driver), 2: (0x01410CC2, "Marvell 88E1111")}, interface="end0"),
           stderr="" if json else GIGABIT_TEXT.replace(
               "PHY: Marvell 88E1111\n", f"PHY: Marvell 88E1111\nkernel: driver {driver}, identifier 0x01410cc2{note}\n"),
           requests=[r.replace("eth0", "end0") for r in opened(*prefix, *info_reads(1))],
           json={**doc("info", phy=1, **GIGABIT_JSON, kernel_driver=driver, kernel_phy_id=0x01410CC2,
                       generic_driver=driver == "Generic PHY"), "interface": "end0"} if json else None,
           name=f"info{target}: the kernel bound {driver}{' (JSON)' if json else ''}")
      for json in ("", "-j ")
      for target, prefix in [("", (COUNT, PHY)), (" phy 1", ())]
      for driver, note in [("Marvell 88E1111", ""),
                           ("Generic PHY", ", not the Marvell 88E1111's: the vendor's driver is not in this kernel or "
                                           "did not bind")]],
    Case("end0 info phy 2", scenario=EOPNOTSUPP_COUNT.replace("eth0", "end0") + registers(GIGABIT_PHY, phy=2) +
         sysfs_tree(1, {1: (0x01410CC2, "Generic PHY"), 2: (0x01410CC3, None)}, interface="end0"),
         stderr=at_address(GIGABIT_TEXT, 2).replace(
             "PHY: Marvell 88E1111\n", "PHY: Marvell 88E1111\nkernel: no driver bound, identifier 0x01410cc3\n"),
         requests=[r.replace("eth0", "end0") for r in opened(*info_reads(2))],
         name="info phy 2: the device at address 2, no driver bound"),
    # No device at the address, or a port of a switch: nothing of the kernel.
    Case("end0 info phy 3", scenario=EOPNOTSUPP_COUNT.replace("eth0", "end0") + registers(GIGABIT_PHY, phy=3) +
         sysfs_tree(1, {1: (0x01410CC2, "Generic PHY")}, interface="end0"), stderr=at_address(GIGABIT_TEXT, 3),
         requests=[r.replace("eth0", "end0") for r in opened(*info_reads(3))],
         name="info phy 3: no device of the kernel's there"),
    Case("eth0 info port 2", scenario=SWITCH + registers(GIGABIT_PHY, phy=3) +
         sysfs_tree(3, {3: (0x01410CC2, "Generic PHY")}), stderr=at_address(GIGABIT_TEXT, 3),
         requests=opened(COUNT, PHY, *info_reads(3)), name="info port 2: a switch's port"),
    # An identifier that the table does not know is told as unknown.
    Case("-j eth0 info", scenario=PLAIN_DUMP + "reg 1 2 0x7a7a\nreg 1 3 0x0020\n",
         requests=opened(COUNT, PHY, *info_reads(1)),
         json=doc("info", **{**GIGABIT_JSON, "identifier": 0x7A7A0020, "oui_ieee": "78-79-01",
                             "oui_straight": "1E-9E-80", "model": 2, "revision": 0, "vendor": None,
                             "model_name": None}), name="info --json: an unknown model"),
    port_refused("eth0 info", ON_SWITCH),
    port_refused("eth0 info port 1", NOT_SWITCH, scenario=PLAIN),
    port_refused("eth0 info port all", NOT_SWITCH, scenario=EOPNOTSUPP_COUNT),
    port_refused("eth0 info", COUNT_REFUSED, scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EIO\n"),
    word_refused("eth0 info 0-3", "0-3: unexpected word"),
    word_refused("eth0 info foo", "foo: unexpected word", scenario=SWITCH),
    word_refused("eth0 info port all extra", "extra: unexpected word", scenario=SWITCH),
    word_refused("eth0 info port 2 --json", "--json: unexpected word", scenario=SWITCH),
]

run(info_cases() + dump_cases + info_frame_cases)
