# SPDX-License-Identifier: MIT
"""advertise MODES, on the simulated driver's PHY models: the bits written
to registers 4, 9 and 0, the abilities checked before any write, the one
pause, and the report in info's words; and reg N VALUE/MASK, which writes the
mask's bits alone. Every refusal names its word."""

from harness import (no_clause45, COUNT, COUNT_REFUSED, HELP, NOT_SWITCH, ON_SWITCH, PHY, SLEEP, SOCKET, Case, not_taken_entry,
                     opened, read, refusal, refused_entry, run, word_refused, write)

PLAIN = "interface eth0\nports 1\nphy 1\n"
GIGABIT = PLAIN + "model gigabit\n"
TEN_HUNDRED = PLAIN + "model clause22\n"
# Ports 0 to 3 at PHY addresses 0 to 3.
SWITCH = "interface eth0\nports 4\nphy 0\nmodel gigabit\n"
NO_SWITCH_SUPPORT = "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"
# Writes that succeed and do nothing, as an emulated PHY behind DSA does.
DROPS_WRITES = "result SIOCSMIIREG 0\n"
NOT_KEPT = ("advertise: the PHY at address 1 did not keep the advertisement after the restart: register {reg} reads "
            "0x{now:04x} after 0x{written:04x}; its driver may write its own\n")

GIGABIT_MODES = ["1000baseT-FD", "1000baseT"]
TEN_HUNDRED_MODES = ["100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT"]
EVERY_MODE = GIGABIT_MODES + TEN_HUNDRED_MODES
# The simulated partner's defaults: every mode and symmetric pause.
PARTNER = EVERY_MODE + ["pause"]
IDENTIFIER = {model: f"identifier: 0x7a7a00{number}0 at address {{phy}}; model {number}, revision 0\n"
                     "PHY: unknown model\n"
                     "OUI: 78-79-01 in IEEE 802.3 bit order, the standard's; 1E-9E-80 read straight, as some vendors "
                     "give it\n" for model, number in (("gigabit", 2), ("clause22", 1))}
IDENTIFIER_JSON = {model: {"identifier": 0x7A7A0000 | number << 4, "oui_ieee": "78-79-01", "oui_straight": "1E-9E-80",
                           "model": number, "revision": 0, "vendor": None, "model_name": None}
                   for model, number in (("gigabit", 2), ("clause22", 1))}
# info's reads, as the report makes them.
INFO_READS = {"gigabit": [0, 1, 1, 2, 3, 4, 5, 15, 9, 10], "clause22": [0, 1, 1, 2, 3, 4, 5]}


def view(advertised, media, model="gigabit", partner=PARTNER, phy=1):
    """info's text after a negotiation that completed."""
    abilities = EVERY_MODE if model == "gigabit" else TEN_HUNDRED_MODES
    shown = partner if model == "gigabit" else [m for m in partner if m not in GIGABIT_MODES]
    return (IDENTIFIER[model].format(phy=phy) + "control: auto-negotiation on\nstatus: link up, auto-negotiation complete\n"
            f"abilities: {' '.join(abilities)}\nadvertised: {' '.join(advertised)}\npartner: {' '.join(shown)}\n"
            f"media: {media}, negotiated\n")


def doc(port=None, phy=1, errors=(), **fields):
    return {"interface": "eth0", "command": "advertise", "port": port, "phy_address": phy, "errors": list(errors),
            **fields}


def decoded(advertised, media, model="gigabit", partner=PARTNER):
    """info's JSON members after a negotiation that completed."""
    gigabit = model == "gigabit"
    return {"transceiver": True, **IDENTIFIER_JSON[model], "auto_negotiation": True, "loopback": False,
            "power_down": False, "isolate": False, "link": True, "auto_negotiation_complete": True,
            "remote_fault": False, "jabber": False, "abilities": EVERY_MODE if gigabit else TEN_HUNDRED_MODES,
            "advertised": advertised,
            "partner": partner if gigabit else [m for m in partner if m not in GIGABIT_MODES],
            "partner_acknowledged": True, "gigabit": gigabit, "media": media}


def checks(phy=1, gigabit=True):
    """Registers 1 and 15; where they tell 1000BASE-T, the questions of
    clause 45, to which the simulated bus has no MMDs to answer."""
    return [read(phy, 1), *([read(phy, 15), *no_clause45(phy)] if gigabit else [])]


def change(phy, reg, value):
    """A register read, written and read back."""
    return [read(phy, reg), write(phy, reg, value), read(phy, reg)]


def writes(phy, reg4, reg9=None, control=0x1340):
    """Registers 4, 9 and 0, each read, written and read back."""
    return [*change(phy, 4, reg4), *(change(phy, 9, reg9) if reg9 is not None else []), *change(phy, 0, control)]


def report(phy=1, model="gigabit"):
    return [read(phy, reg) for reg in INFO_READS[model]] + (no_clause45(phy) if model == "gigabit" else [])


def renamed(name, *requests):
    """The requests of a run on the interface `name`."""
    return opened(*(r.replace("eth0", name) for r in requests), name=name)


def one_port(line, reg4, reg9, advertised, media, scenario=GIGABIT, model="gigabit", name=""):
    """advertise on a plain interface's PHY at address 1, in text and in JSON."""
    gigabit = model == "gigabit"
    # Out of reset: 0x1140 (gigabit) and 0x3100, with 0x1200 added.
    control = 0x1340 if gigabit else 0x3300
    requests = opened(COUNT, PHY, *checks(gigabit=gigabit), *writes(1, reg4, reg9 if gigabit else None, control),
                      SLEEP,
                      *report(model=model))
    title = name or line
    return [Case(f"eth0 advertise {line}", scenario=scenario, stderr=view(advertised, media, model),
                 requests=requests, name=f"{title}: text"),
            # Under valgrind the text form stands for both: the JSON writer's
            # paths are the JSON suite's own.
            Case(f"-j eth0 advertise {line}", scenario=scenario, requests=requests,
                 json=doc(**decoded(advertised, media, model)), name=f"{title}: JSON", memcheck=False)]


def cannot(line, mode, scenario, reads, phy=1, prefix=(COUNT, PHY)):
    """A mode that a PHY cannot do: refused after the reads of registers 1
    and 15, before any write."""
    return Case(f"eth0 advertise {line}", scenario=scenario,
                stderr=f"advertise: {mode}: the PHY at address {phy} cannot do it\n", status=255,
                requests=opened(*prefix, *reads), name=f"cannot: {line}")


def masked(line, scenario, stderr, requests, status=0, name=""):
    return Case(f"eth0 reg {line}", scenario=scenario, stderr=stderr, status=status, requests=requests,
                name=name)


def reg_doc(port=None, phy=1, errors=(), **fields):
    return {"interface": "eth0", "command": "reg", "port": port, "phy_address": phy, "errors": list(errors),
            **fields}


cases = [
    # The 10/100 and pause bits named are set in register 4 and the others
    # cleared; register 9 takes the 1000BASE-T bits; register 0 enables and
    # restarts negotiation. A gigabit pair offered 100FD alone negotiates it.
    *one_port("100FD", 0x0101, 0x0000, ["100baseTx-FD"], "100baseTx-FD"),
    *one_port("1000FD,100FD,pause", 0x0501, 0x0200, ["1000baseT-FD", "100baseTx-FD", "pause"], "1000baseT-FD"),
    *one_port("1000HD,10HD", 0x0021, 0x0100, ["1000baseT", "10baseT"], "1000baseT"),
    *one_port("10HD,10FD,100HD,100FD,1000HD,1000FD", 0x01E1, 0x0300, EVERY_MODE, "1000baseT-FD",
              name="every mode, in any order"),
    *one_port("100FD,100FD", 0x0101, 0x0000, ["100baseTx-FD"], "100baseTx-FD", name="a mode named twice"),
    # A 10/100 PHY has no extended status: registers 15 and 9 are left alone.
    *one_port("100HD,10FD", 0x00C1, None, ["100baseTx", "10baseT-FD"], "100baseTx", scenario=TEN_HUNDRED,
              model="clause22"),
    # Pause kept when no pause word is named; with one named, the other
    # cleared. 100BASE-T4 has no word: it is cleared. The selector, next
    # page (15) and remote fault (13) bits are kept.
    *[Case(f"eth0 advertise {modes}", scenario=GIGABIT + f"reg 1 4 {old:#06x}\n",
           stderr=view(shown, media), requests=opened(COUNT, PHY, *checks(), *writes(1, new, 0x0000), SLEEP,
                                                      *report()),
           name=f"register 4 {old:#06x}, advertise {modes}")
      for old, modes, new, shown, media in [
          (0x0DE1, "10FD", 0x0C41, ["10baseT-FD", "pause", "asym-pause"], "10baseT-FD"),
          (0x0DE1, "10FD,pause", 0x0441, ["10baseT-FD", "pause"], "10baseT-FD"),
          (0x05E1, "100FD,asym-pause", 0x0901, ["100baseTx-FD", "asym-pause"], "100baseTx-FD"),
          (0x0DE1, "100FD,pause,asym-pause", 0x0D01, ["100baseTx-FD", "pause", "asym-pause"], "100baseTx-FD"),
          (0xA3E1, "100HD", 0xA081, ["100baseTx"], "100baseTx"),
          (0x0201, "10HD", 0x0021, ["10baseT"], "10baseT"),
      ]],
    # Register 9's other bits (master/slave configuration) are kept; register
    # 0's too, the speed bits of forced mode included.
    Case("eth0 advertise 100FD", scenario=GIGABIT + "reg 1 9 0x1b00\nreg 1 0 0x0140\n",
         stderr=view(["100baseTx-FD"], "100baseTx-FD"),
         requests=opened(COUNT, PHY, *checks(), *writes(1, 0x0101, 0x1800, control=0x1340), SLEEP, *report()),
         name="register 9's master/slave bits kept"),
    # A mode the PHY cannot do, by registers 1 and 15: refused before any
    # write, naming it.
    cannot("1000FD", "1000FD", TEN_HUNDRED, checks(gigabit=False)),
    cannot("100FD,1000HD", "1000HD", GIGABIT + "reg 1 15 0x2000\n", checks()),
    cannot("100FD,100HD", "100HD", TEN_HUNDRED + "reg 1 1 0x582d\n", checks(gigabit=False)),
    # Extended status that tells 1000BASE-X alone: no 1000BASE-T.
    cannot("1000FD", "1000FD", GIGABIT + "reg 1 15 0xc000\n", [read(1, 1), read(1, 15)]),
    # No PHY answers: the bus reads all ones, clause 45 has nothing either,
    # and nothing can be done.
    cannot("10HD", "10HD", PLAIN + "reg 1 1 0xffff\n", [read(1, 1), *no_clause45(1)]),
    Case("-j eth0 advertise 1000FD", scenario=TEN_HUNDRED,
         stderr="advertise: 1000FD: the PHY at address 1 cannot do it\n", status=255,
         requests=opened(COUNT, PHY, *checks(gigabit=False)), name="cannot: no JSON document"),
    # A driver that refuses register 15 (QEMU's e1000 does): register 9
    # that answers is the sign of 1000BASE-T. It is written to clear what it
    # advertises; a 1000BASE-T mode, which the PHY cannot be shown to do, is
    # refused before any write. The report tells the refusal.
    Case("eth0 advertise 100FD", scenario=GIGABIT + "fail SIOCGMIIREG EIO reg 15\n",
         stderr=refusal("SIOCGMIIREG", 15) + view(["100baseTx-FD"], "100baseTx-FD").replace(
             "abilities: " + " ".join(EVERY_MODE),
             "abilities: " + " ".join(TEN_HUNDRED_MODES) + " (1000BASE-T unknown: register 15 refused)"),
         requests=opened(COUNT, PHY, read(1, 1), read(1, 15), read(1, 9), *no_clause45(1), *writes(1, 0x0101, 0x0000), SLEEP,
                         *report()),
         name="register 15 refused"),
    Case("eth0 advertise 100FD,1000FD", scenario=GIGABIT + "fail SIOCGMIIREG EIO reg 15\n",
         stderr="advertise: 1000FD: the PHY at address 1 cannot be shown to do it: register 15 was refused\n",
         status=255, requests=opened(COUNT, PHY, read(1, 1), read(1, 15), read(1, 9), *no_clause45(1)),
         name="register 15 refused: 1000FD"),
    # Registers 15 and 9 refused: a 10/100 PHY, register 9 left alone.
    Case("eth0 advertise 100FD", scenario=GIGABIT + "fail SIOCGMIIREG EIO reg 15\nfail SIOCGMIIREG EIO reg 9\n",
         stderr=refusal("SIOCGMIIREG", 15) + view(["100baseTx-FD"], "100baseTx-FD").replace(
             "abilities: " + " ".join(EVERY_MODE),
             "abilities: " + " ".join(TEN_HUNDRED_MODES) + " (1000BASE-T unknown: register 15 refused)").replace(
             "partner: " + " ".join(PARTNER), "partner: " + " ".join(TEN_HUNDRED_MODES + ["pause"])),
         requests=opened(COUNT, PHY, read(1, 1), read(1, 15), read(1, 9), *writes(1, 0x0101), SLEEP,
                         *(read(1, reg) for reg in (0, 1, 1, 2, 3, 4, 5, 15, 9))),
         name="registers 15 and 9 refused"),
    # A PHY whose abilities cannot be read writes nothing.
    Case("-j eth0 advertise 100FD", scenario=GIGABIT + "fail SIOCGMIIREG EIO reg 1\n",
         stderr=refusal("SIOCGMIIREG", 1), status=255, requests=opened(COUNT, PHY, read(1, 1)),
         json=doc(errors=[refused_entry("SIOCGMIIREG", 1)]), name="register 1 refused: JSON"),
    # A failed write ends its port's writes, and the pause and the report
    # still come: they show the state the PHY is in.
    Case("eth0 advertise 100FD", scenario=GIGABIT + "fail SIOCSMIIREG EIO reg 9\n",
         stderr=refusal("SIOCSMIIREG", 9) +
         view(["1000baseT-FD", "1000baseT", "100baseTx-FD"], "1000baseT-FD"), status=255,
         requests=opened(COUNT, PHY, *checks(), *change(1, 4, 0x0101), read(1, 9), write(1, 9, 0), SLEEP,
                         *report()), name="register 9's write refused"),
    Case("-j eth0 advertise 100FD", scenario=GIGABIT + "fail SIOCGMIIREG EIO reg 4 nth 1\n",
         stderr=refusal("SIOCGMIIREG", 4), status=255,
         requests=opened(COUNT, PHY, *checks(), read(1, 4), SLEEP, *report()),
         json=doc(errors=[refused_entry("SIOCGMIIREG", 4)], **decoded(EVERY_MODE, "1000baseT-FD")),
         name="register 4's read refused: JSON"),
    # The read back of a write refused: the port's writes end there.
    Case("eth0 advertise 100FD", scenario=GIGABIT + "fail SIOCGMIIREG EIO reg 4 nth 2\n",
         stderr=refusal("SIOCGMIIREG", 4) + view(["1000baseT-FD", "1000baseT", "100baseTx-FD"], "1000baseT-FD"),
         status=255, requests=opened(COUNT, PHY, *checks(), *change(1, 4, 0x0101), SLEEP, *report()),
         name="register 4's read back refused"),
    # A PHY that drops the write (the request succeeds, the register reads
    # as before): the port's writes end, the run fails, and the report
    # shows the advertisement unchanged.
    Case("eth0 advertise 100FD", scenario=GIGABIT + DROPS_WRITES,
         stderr="advertise: the PHY at address 1 did not take the write: register 4 reads 0x01e1 after 0x0101\n" +
         view(EVERY_MODE, "1000baseT-FD"), status=255,
         requests=opened(COUNT, PHY, *checks(), *change(1, 4, 0x0101), SLEEP, *report()),
         name="the write of register 4 not taken"),
    Case("-j eth0 advertise 100FD", scenario=GIGABIT + DROPS_WRITES,
         stderr="advertise: the PHY at address 1 did not take the write: register 4 reads 0x01e1 after 0x0101\n",
         status=255, requests=opened(COUNT, PHY, *checks(), *change(1, 4, 0x0101), SLEEP, *report()),
         json=doc(errors=[not_taken_entry(4)], **decoded(EVERY_MODE, "1000baseT-FD")),
         name="the write of register 4 not taken: JSON"),
    # A driver that writes its own advertisement back when negotiation
    # restarts (the e1000's does): the write was taken, the view after the
    # pause shows the driver's, and the run fails, saying so.
    *[Case(f"{flag}eth0 advertise 100FD", scenario=GIGABIT + "restart-writes 1 4 0x01e1\n",
           stderr=("" if flag else view(TEN_HUNDRED_MODES, "100baseTx-FD")) + NOT_KEPT.format(reg=4, now=0x01E1,
                                                                                             written=0x0101),
           status=255, requests=opened(COUNT, PHY, *checks(), *writes(1, 0x0101, 0x0000), SLEEP, *report()),
           json=doc(errors=[{**not_taken_entry(4), "message": "the advertisement was not kept after the restart"}],
                    **decoded(TEN_HUNDRED_MODES, "100baseTx-FD")) if flag else None,
           name=f"the advertisement not kept after the restart{': JSON' if flag else ''}") for flag in ("", "-j ")],
    # Every port of several: each port's write told in its own record.
    Case("-j eth0 advertise 100FD port all", scenario=SWITCH + DROPS_WRITES,
         stderr="".join(f"advertise: the PHY at address {port} did not take the write: register 4 reads 0x01e1 after "
                        "0x0101\n" for port in range(4)), status=255,
         requests=opened(COUNT, PHY, *(r for port in range(4) for r in checks(port)),
                         *(r for port in range(4) for r in change(port, 4, 0x0101)), SLEEP,
                         *(r for port in range(4) for r in report(port))),
         json=[doc(port=port, phy=port, errors=[not_taken_entry(4)], **decoded(EVERY_MODE, "1000baseT-FD"))
               for port in range(4)],
         name="port all: no port took the write"),
    # phy N and any interface name: no port count, no SIOCGMIIPHY.
    Case("eth0 advertise phy 5 100FD", scenario=GIGABIT, stderr=view(["100baseTx-FD"], "100baseTx-FD", phy=5),
         requests=opened(*checks(5), *writes(5, 0x0101, 0x0000), SLEEP, *report(5))),
    Case("-j enp3s0 advertise 10FD phy 5", scenario="interface enp3s0\nmodel gigabit\n",
         requests=renamed("enp3s0", *checks(5), *writes(5, 0x0041, 0x0000), SLEEP, *report(5)),
         json={**doc(phy=5, **decoded(["10baseT-FD"], "10baseT-FD")), "interface": "enp3s0"}),
    # A driver without switch support has one PHY.
    Case("enp3s0 advertise 100FD", scenario="interface enp3s0\nphy 1\nmodel gigabit\n" + NO_SWITCH_SUPPORT,
         stderr=view(["100baseTx-FD"], "100baseTx-FD"),
         requests=renamed("enp3s0", COUNT, PHY, *checks(), *writes(1, 0x0101, 0x0000), SLEEP, *report())),
    # The port rules of media-type.
    Case("eth0 advertise 100FD", scenario=SWITCH, stderr=ON_SWITCH + HELP["advertise"], status=255,
         requests=opened(COUNT)),
    Case("eth0 advertise 100FD port 1", scenario=GIGABIT, stderr=NOT_SWITCH + HELP["advertise"], status=255,
         requests=opened(COUNT)),
    Case("eth0 advertise 100FD", scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EIO\n",
         stderr=COUNT_REFUSED + HELP["advertise"], status=255, requests=opened(COUNT)),
    # One port of a switch.
    Case("-j eth0 advertise port 2 100FD,1000FD", scenario=SWITCH,
         requests=opened(COUNT, PHY, *checks(2), *writes(2, 0x0101, 0x0200), SLEEP, *report(2)),
         json=doc(port=2, phy=2, **decoded(["1000baseT-FD", "100baseTx-FD"], "1000baseT-FD"))),
    # Every port: every check, every write, one pause, every report.
    Case("eth0 advertise 100FD port all", scenario=SWITCH,
         stderr="".join(f"port {port}:\n" + view(["100baseTx-FD"], "100baseTx-FD", phy=port) for port in range(4)),
         requests=opened(COUNT, PHY, *(r for port in range(4) for r in checks(port)),
                         *(r for port in range(4) for r in writes(port, 0x0101, 0x0000)), SLEEP,
                         *(r for port in range(4) for r in report(port)))),
    # A port that cannot do a mode refuses the line before any port is
    # written.
    Case("eth0 advertise 1000FD port all", scenario=SWITCH + "model clause22 2\n",
         stderr="advertise: 1000FD: the PHY at address 2 cannot do it\n", status=255,
         requests=opened(COUNT, PHY, *checks(0), *checks(1), *checks(2, gigabit=False)),
         name="port all: port 2 cannot"),
    # A failed write on one port of several: told under its header and in
    # its own document.
    Case("-j eth0 advertise 100FD port all", scenario=SWITCH + "fail SIOCSMIIREG EIO reg 4 phy 1\n",
         stderr=refusal("SIOCSMIIREG", 4), status=255,
         requests=opened(COUNT, PHY, *(r for port in range(4) for r in checks(port)),
                         *writes(0, 0x0101, 0x0000), read(1, 4), write(1, 4, 0x0101),
                         *(r for port in (2, 3) for r in writes(port, 0x0101, 0x0000)), SLEEP,
                         *(r for port in range(4) for r in report(port))),
         json=[doc(port=port, phy=port, errors=[refused_entry("SIOCSMIIREG", 4)] if port == 1 else [],
                   **decoded(EVERY_MODE if port == 1 else ["100baseTx-FD"],
                             "1000baseT-FD" if port == 1 else "100baseTx-FD")) for port in range(4)],
         name="port all: a write refused on port 1"),
    Case("eth0 advertise 100FD port all", scenario=SWITCH + "fail SIOCSMIIREG EIO reg 4 phy 1\n",
         stderr="".join(f"port {port}:\n" + (refusal("SIOCSMIIREG", 4) +
                                             view(EVERY_MODE, "1000baseT-FD", phy=1) if port == 1 else
                                             view(["100baseTx-FD"], "100baseTx-FD", phy=port)) for port in range(4)),
         status=255,
         requests=opened(COUNT, PHY, *(r for port in range(4) for r in checks(port)),
                         *writes(0, 0x0101, 0x0000), read(1, 4), write(1, 4, 0x0101),
                         *(r for port in (2, 3) for r in writes(port, 0x0101, 0x0000)), SLEEP,
                         *(r for port in range(4) for r in report(port))),
         name="port all: a write refused on port 1, text"),
    # Refused words, in text and in JSON: before any request.
    *[word_refused(f"{json}eth0 advertise {line}", why, scenario=GIGABIT)
      for json in ("", "-j ")
      for line, why in [
          ("", "a list of modes must be named"),
          ("port 0", "a list of modes must be named"),
          ("''", ": no modes"),
          ("100FD,,10FD", "100FD,,10FD: an empty item"),
          (",100FD", ",100FD: an empty item"),
          ("100FD,", "100FD,: an empty item"),
          (",", ",: an empty item"),
          ("100fd", "100fd: not a mode"),
          ("100FD,100T4", "100T4: not a mode"),
          ("auto", "auto: not a mode"),
          ("'100FD 10FD'", "100FD 10FD: not a mode"),
          ("pause", "pause: no media among the modes"),
          ("pause,asym-pause", "pause,asym-pause: no media among the modes"),
          ("100FD 10FD", "10FD: unexpected word"),
          ("100FD phy 40", "phy 40: an address from 0 to 31 must follow"),
          ("100FD port 1 port 2", "port 2: a port or PHY address is named already"),
      ]],

    # reg N VALUE/MASK: a read, the write of (old & ~MASK) | VALUE, the
    # read back.
    masked("4 0x0c00/0x0c00", PLAIN + "reg 1 4 0x01e1\n", "mii register 4 was 0x01e1, is 0x0de1\n",
           opened(COUNT, PHY, read(1, 4), write(1, 4, 0x0DE1), read(1, 4))),
    masked("4 0/0x0c00", PLAIN + "reg 1 4 0x0de1\n", "mii register 4 was 0x0de1, is 0x01e1\n",
           opened(COUNT, PHY, read(1, 4), write(1, 4, 0x01E1), read(1, 4))),
    masked("0 0X0800/0X0800", PLAIN + "reg 1 0 0x1140\n", "mii register 0 was 0x1140, is 0x1940\n",
           opened(COUNT, PHY, read(1, 0), write(1, 0, 0x1940), read(1, 0))),
    masked("9 ffff/ffff", PLAIN, "mii register 9 was 0x0000, is 0xffff\n",
           opened(COUNT, PHY, read(1, 9), write(1, 9, 0xFFFF), read(1, 9))),
    # The read back tells what the PHY kept: register 1 ignores writes, and
    # a write of some bits that the PHY did not take fails the run.
    masked("1 0/0x0004", TEN_HUNDRED, "mii register 1 was 0x782d, is 0x782d\n"
           "reg: the PHY at address 1 did not take the write: register 1 reads 0x782d after 0x7829\n",
           opened(COUNT, PHY, read(1, 1), write(1, 1, 0x7829), read(1, 1)), status=255),
    Case("-j eth0 reg 4 0x0c00/0x0c00", scenario=PLAIN + "reg 1 4 0x01e1\n" + DROPS_WRITES,
         stderr="reg: the PHY at address 1 did not take the write: register 4 reads 0x01e1 after 0x0de1\n",
         status=255, requests=opened(COUNT, PHY, read(1, 4), write(1, 4, 0x0DE1), read(1, 4)),
         json=reg_doc(errors=[not_taken_entry(4)], register=4, before=0x01E1, written=0x0DE1, value=0x01E1),
         name="masked write not taken: JSON"),
    # Of the control register, the bits that clear themselves once done do
    # not count: a restart of auto-negotiation.
    masked("0 0x1200/0x1200", TEN_HUNDRED + "reg 1 0 0x0100\n", "mii register 0 was 0x0100, is 0x1100\n",
           opened(COUNT, PHY, read(1, 0), write(1, 0, 0x1300), read(1, 0)), name="masked write: a restart"),
    Case("-j eth0 reg 4 0x0c00/0x0c00", scenario=PLAIN + "reg 1 4 0x01e1\n",
         requests=opened(COUNT, PHY, read(1, 4), write(1, 4, 0x0DE1), read(1, 4)),
         json=reg_doc(register=4, before=0x01E1, written=0x0DE1, value=0x0DE1)),
    # On a switch it names its port, as a read does; or every port, or phy N.
    Case("eth0 reg 4 0x0c00/0x0c00", scenario=SWITCH, stderr=ON_SWITCH + HELP["reg"], status=255,
         requests=opened(COUNT), name="masked write on a switch without a port"),
    masked("4 0x0c00/0x0c00 port 3", SWITCH, "mii register 4 was 0x01e1, is 0x0de1\n",
           opened(COUNT, PHY, read(3, 4), write(3, 4, 0x0DE1), read(3, 4))),
    masked("4 phy 3 0x0c00/0x0c00", SWITCH, "mii register 4 was 0x01e1, is 0x0de1\n",
           opened(read(3, 4), write(3, 4, 0x0DE1), read(3, 4))),
    # After "port N", reg of old has always ignored what follows: VALUE/MASK
    # stands where the value does, before the port.
    masked("4 port 3 0x0c00/0x0c00", SWITCH, "mii register 4 is 0x01e1\n", opened(COUNT, PHY, read(3, 4)),
           name="VALUE/MASK after port N: the line of old, a read"),
    Case("-j eth0 reg 4 0x0400/0x0c00 port all", scenario=SWITCH,
         requests=opened(COUNT, PHY, *(r for port in range(4)
                                       for r in (read(port, 4), write(port, 4, 0x05E1), read(port, 4)))),
         json=[reg_doc(port=port, phy=port, register=4, before=0x01E1, written=0x05E1, value=0x05E1)
               for port in range(4)]),
    # A driver without switch support has one PHY, whatever its name.
    masked("4 0/0x0c00", PLAIN + NO_SWITCH_SUPPORT + "reg 1 4 0x0de1\n", "mii register 4 was 0x0de1, is 0x01e1\n",
           opened(COUNT, PHY, read(1, 4), write(1, 4, 0x01E1), read(1, 4)), name="masked write: no switch support"),
    Case("enp3s0 reg 4 0/0x0c00", scenario="interface enp3s0\nphy 1\nmodel gigabit\n" + NO_SWITCH_SUPPORT,
         stderr="mii register 4 was 0x01e1, is 0x01e1\n",
         requests=[SOCKET, "SIOCGIFINDEX enp3s0", "SIOCGQUERYNUMPORTS enp3s0 data=0", "SIOCGMIIPHY enp3s0 phy=0x0000",
                   "SIOCGMIIREG enp3s0 phy=0x0001 reg=4", "SIOCSMIIREG enp3s0 phy=0x0001 reg=4 val=0x01e1",
                   "SIOCGMIIREG enp3s0 phy=0x0001 reg=4", "close"]),
    # Any other refusal of the count fails.
    Case("eth0 reg 4 0/0x0c00", scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EIO\n", stderr=COUNT_REFUSED + HELP["reg"],
         status=255, requests=opened(COUNT), name="masked write: the count refused"),
    Case("lan1 reg 9 0/0x0200 phy 7", scenario="interface lan1\nmodel gigabit\n",
         stderr="mii register 9 was 0x0300, is 0x0100\n",
         requests=[SOCKET, "SIOCGIFINDEX lan1", "SIOCGMIIREG lan1 phy=0x0007 reg=9",
                   "SIOCSMIIREG lan1 phy=0x0007 reg=9 val=0x0100", "SIOCGMIIREG lan1 phy=0x0007 reg=9", "close"]),
    # A refused read writes nothing; a refused write is still read back.
    masked("4 0x0c00/0x0c00", PLAIN + "fail SIOCGMIIREG EIO\n", refusal("SIOCGMIIREG", 4),
           opened(COUNT, PHY, read(1, 4)), status=255, name="masked write: the read refused"),
    Case("-j eth0 reg 4 0x0c00/0x0c00", scenario=PLAIN + "fail SIOCGMIIREG EIO\n",
         stderr=refusal("SIOCGMIIREG", 4), status=255, requests=opened(COUNT, PHY, read(1, 4)),
         json=reg_doc(errors=[refused_entry("SIOCGMIIREG", 4)], register=4),
         name="masked write: the read refused, JSON"),
    masked("4 0x0c00/0x0c00", PLAIN + "reg 1 4 0x01e1\nfail SIOCSMIIREG EIO\n",
           refusal("SIOCSMIIREG", 4) + "mii register 4 was 0x01e1, is 0x01e1\n",
           opened(COUNT, PHY, read(1, 4), write(1, 4, 0x0DE1), read(1, 4)), status=255,
           name="masked write: the write refused"),
    Case("-j eth0 reg 4 0x0c00/0x0c00", scenario=PLAIN + "reg 1 4 0x01e1\nfail SIOCSMIIREG EIO\n",
         stderr=refusal("SIOCSMIIREG", 4), status=255,
         requests=opened(COUNT, PHY, read(1, 4), write(1, 4, 0x0DE1), read(1, 4)),
         json=reg_doc(errors=[refused_entry("SIOCSMIIREG", 4)], register=4, before=0x01E1, written=0x0DE1,
                      value=0x01E1), name="masked write: the write refused, JSON"),
    # Each malformed VALUE/MASK says why, in text and in JSON.
    *[word_refused(f"{json}eth0 reg 4 {word}", f"{word}: {why}")
      for json in ("", "-j ")
      for word, why in [
          ("1/0", "a mask of 0 writes no bit"),
          ("0/0x0000", "a mask of 0 writes no bit"),
          ("1/2/3", "one slash only"),
          ("1//3", "one slash only"),
          ("/1", "a value and a mask"),
          ("1/", "a value and a mask"),
          ("/", "a value and a mask"),
          ("0x10000/1", "a value from 0 to 0xffff"),
          ("zz/1", "a value from 0 to 0xffff"),
          ("-1/1", "a value from 0 to 0xffff"),
          ("1/0x10000", "a mask from 1 to 0xffff"),
          ("1/0xg", "a mask from 1 to 0xffff"),
          ("0x3/0x1", "a value bit outside the mask"),
          ("0x0c00/0x0400", "a value bit outside the mask"),
      ]],
    word_refused("eth0 reg 4 1/1 extra", "extra: unexpected word"),
    word_refused("eth0 reg 40 1/1", "40: a register from 0 to 31"),
    # A port keyword where the value stands keeps the line of old, slash or
    # not: "port1/2" is a port keyword, and the port after it is missing.
    Case("eth0 reg 4 port1/2", scenario=SWITCH, stderr="Invalid port, interface eth0 Ethernet Switch port range 0 "
         "to 3\n" + HELP["reg"], status=255, requests=opened(COUNT), name="a port keyword with a slash"),
    # A plain write is as it was.
    Case("eth0 reg 4 0x0de1", scenario=PLAIN, stderr="mii register 4 is 0x0de1\n",
         requests=opened(PHY, write(1, 4, 0x0DE1), read(1, 4)), name="a plain write"),
]

run(cases)
