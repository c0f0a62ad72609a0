# SPDX-License-Identifier: MIT
"""--json: the same requests and exit status as the text form, the report as
one JSON document on standard output, the diagnostics unchanged on standard
error. Each document is parsed, checked against the schema and compared
whole.

Every row that starts with the option (and not with two) is also run without it: that run must
make the same requests, end with the same status, and write the same
diagnostics once its report lines are taken out."""

import re

from harness import (doc, refused_entry, BAD_PORT, CLAUSE22, COUNT, COUNT_REFUSED, HELP, NOT_SWITCH, ON_SWITCH, OWN_COMMANDS, PHY, PLAIN,
                     SLEEP, SOCKET, SWITCH, USAGE, VERSION, Case, error_text, opened, read, refused_interface,
                     report_reads, run, write)

PLAIN_PHY = PLAIN + CLAUSE22
SWITCH_PHY = SWITCH + CLAUSE22
ENABLE = "SIOCSVPORTENABLE eth0"
DISABLE = "SIOCSVPORTDISABLE eth0"
QUERY = "SIOCGVPORTQUERY eth0 data=0"
VPORT_ERROR = "command return error!\n"


def failure(request, name, known=True, reg=None):
    """An errors entry, with the register of a MII request; an errno that
    zorvex has no name for is null."""
    return refused_entry(request, reg, name, known=known)


def positive(request):
    """The errors entry of a vport request that the driver answered with a
    positive result."""
    return {"request": request, "errno": None, "message": "command return error!"}


def failed(request, name):
    """The diagnostic of a refused MII request."""
    return f"{request} on eth0 failed: {error_text(name)}\n"


def vport(action, result=0, errors=(), **fields):
    return doc("vport", phy=None, errors=errors, action=action, result=result, **fields)


NEGOTIATED = {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True, "media": "100baseTx-FD"}
UP = {**NEGOTIATED, "link": True}
NO_PHY = {"transceiver": False}


def forced(speed, duplex):
    return {"transceiver": True, "auto_negotiation": False, "speed": speed, "duplex": duplex, "link": True}


def registers(values):
    """Register lines for the PHY at address 1: {reg: value or (values...)}."""
    return "".join(f"reg 1 {reg} {' '.join(hex(v) for v in (value if isinstance(value, tuple) else (value,)))}\n"
                   for reg, value in values.items())


def report(values, fields, reads=None):
    """media-type alone on registers 0, 1, 4 and 5 as given."""
    return Case("-j eth0 media-type", scenario=PLAIN + registers(values),
                requests=opened(COUNT, PHY, *(reads if reads is not None else report_reads())),
                json=doc("media-type", option=None, **fields), name=f"-j eth0 media-type on {values}")


def read_fails(reg, nth, fields, reads):
    """media-type alone, whose nth read of register `reg` fails."""
    return Case("-j eth0 media-type", scenario=PLAIN_PHY + f"fail SIOCGMIIREG EIO reg {reg} nth {nth}\n",
                stderr=failed("SIOCGMIIREG", "EIO"), status=255, requests=opened(COUNT, PHY, *report_reads()[:reads]),
                json=doc("media-type", option=None, errors=[failure("SIOCGMIIREG", "EIO", reg=reg)], **fields),
                name=f"-j eth0 media-type: read {nth} of register {reg} fails")


def no_json(line, stderr, status=255, requests=(), scenario=PLAIN):
    """A line refused without a failed request: its text as ever, no JSON."""
    return Case(line, scenario=scenario, stderr=stderr, status=status, requests=list(requests))


OPTIONS = [("auto", 0x1200, [SLEEP], UP), ("100FD", 0x2100, [], forced(100, "full")),
           ("100HD", 0x2000, [], forced(100, "half")), ("10FD", 0x0100, [], forced(10, "full")),
           ("10HD", 0x0000, [], forced(10, "half"))]

COUNT_FAILS = PLAIN_PHY + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"
COUNT_FAILED = [failure("SIOCGQUERYNUMPORTS", "EOPNOTSUPP")]
PHY_FAILED = [failure("SIOCGMIIPHY", "EOPNOTSUPP")]

cases = [
    # reg: a read, a write and its read-back, on a plain interface and a port.
    Case("--json eth0 reg 1", scenario=PLAIN + "reg 1 1 0x796d\n", requests=opened(COUNT, PHY, read(1, 1)),
         json=doc("reg", register=1, value=0x796D)),
    Case("--json eth0 reg 1 port 2", scenario=SWITCH + "reg 3 1 0x796d\n", requests=opened(COUNT, PHY, read(3, 1)),
         json=doc("reg", port=2, phy=3, register=1, value=0x796D)),
    Case("-j eth0 reg 4 0x1e9", scenario=PLAIN_PHY, requests=opened(PHY, write(1, 4, 0x1E9), read(1, 4)),
         json=doc("reg", register=4, written=0x1E9, value=0x1E9)),
    Case("-j eth0 reg 4 0x1e1 port 2", scenario=SWITCH_PHY, requests=opened(COUNT, PHY, write(3, 4, 0x1E1), read(3, 4)),
         json=doc("reg", port=2, phy=3, register=4, written=0x1E1, value=0x1E1)),
    # A write without a port goes to port 0 of a switch, unasked: no port.
    Case("-j eth0 reg 4 ffff", scenario=SWITCH_PHY, requests=opened(PHY, write(1, 4, 0xFFFF), read(1, 4)),
         json=doc("reg", register=4, written=0xFFFF, value=0xFFFF)),
    # The value read back is what the PHY holds, not what was written.
    Case("-j eth0 reg 0 0x1200", scenario=PLAIN_PHY, requests=opened(PHY, write(1, 0, 0x1200), read(1, 0)),
         json=doc("reg", register=0, written=0x1200, value=0x1000)),
    Case("-j eth0 reg 31 port 3", scenario="interface eth0\nports 4\nphy 0x11\nreg 0x13 31 0\n",
         requests=opened(COUNT, PHY, read(0x13, 31)), json=doc("reg", port=3, phy=0x13, register=31, value=0)),
    # reg's failed requests: what was read stays, what was not is absent.
    Case("-j eth0 reg 4 0x1e1", scenario=PLAIN + "reg 1 4 0x05e1\nfail SIOCSMIIREG EOPNOTSUPP\n",
         stderr=failed("SIOCSMIIREG", "EOPNOTSUPP"), status=255, requests=opened(PHY, write(1, 4, 0x1E1), read(1, 4)),
         json=doc("reg", errors=[failure("SIOCSMIIREG", "EOPNOTSUPP", reg=4)], register=4, written=0x1E1, value=0x5E1)),
    Case("-j eth0 reg 1", scenario=PLAIN + "fail SIOCGMIIREG EIO\n", stderr=failed("SIOCGMIIREG", "EIO"),
         status=255, requests=opened(COUNT, PHY, read(1, 1)),
         json=doc("reg", errors=[failure("SIOCGMIIREG", "EIO", reg=1)], register=1)),
    Case("-j eth0 reg 4 0x1e1 port 1", scenario=SWITCH + "fail SIOCGMIIREG EIO\n",
         stderr=failed("SIOCGMIIREG", "EIO"), status=255, requests=opened(COUNT, PHY, write(1, 4, 0x1E1), read(1, 4)),
         json=doc("reg", port=1, errors=[failure("SIOCGMIIREG", "EIO", reg=4)], register=4, written=0x1E1)),
    Case("-j eth0 reg 4 0x1e1", scenario=PLAIN + "fail SIOCSMIIREG EIO\nfail SIOCGMIIREG EPERM\n",
         stderr=failed("SIOCSMIIREG", "EIO") + failed("SIOCGMIIREG", "EPERM"), status=255,
         requests=opened(PHY, write(1, 4, 0x1E1), read(1, 4)),
         json=doc("reg", errors=[failure("SIOCSMIIREG", "EIO", reg=4), failure("SIOCGMIIREG", "EPERM", reg=4)],
                  register=4,
                  written=0x1E1)),
    # An errno that zorvex has no name for: null, with the C library's text.
    Case("-j eth0 reg 1", scenario=PLAIN + "fail SIOCGMIIREG EMFILE\n", stderr=failed("SIOCGMIIREG", "EMFILE"),
         status=255, requests=opened(COUNT, PHY, read(1, 1)),
         json=doc("reg", errors=[failure("SIOCGMIIREG", "EMFILE", known=False, reg=1)], register=1)),
    # A refused SIOCGMIIPHY: no address, and no register request; the shared
    # members and the error, as for a refused count.
    Case("-j eth0 reg 1", scenario=PLAIN + "fail SIOCGMIIPHY EOPNOTSUPP\n", stderr=failed("SIOCGMIIPHY", "EOPNOTSUPP"),
         status=255, requests=opened(COUNT, PHY), json=doc("reg", phy=None, errors=PHY_FAILED)),
    Case("-j eth0 reg 4 0x1e1 port 2", scenario=SWITCH + "fail SIOCGMIIPHY EPERM\n",
         stderr=failed("SIOCGMIIPHY", "EPERM"), status=255, requests=opened(COUNT, PHY),
         json=doc("reg", port=2, phy=None, errors=[failure("SIOCGMIIPHY", "EPERM")])),
    # A refused count: the shared members and the error, with the port rule's
    # help as ever. The port was not settled, so there is none.
    Case("-j eth0 reg 1", scenario=COUNT_FAILS, stderr=COUNT_REFUSED + HELP["reg"], status=255,
         requests=opened(COUNT), json=doc("reg", phy=None, errors=COUNT_FAILED)),
    Case("-j eth0 reg 4 port 1", scenario=COUNT_FAILS, stderr=COUNT_REFUSED + HELP["reg"], status=255,
         requests=opened(COUNT), json=doc("reg", phy=None, errors=COUNT_FAILED)),

    # media-type: alone, each option, on a port.
    Case("-j eth0 media-type", scenario=PLAIN_PHY, requests=opened(COUNT, PHY, *report_reads()),
         json=doc("media-type", option=None, **UP)),
    *[Case(f"-j eth0 media-type {option}", scenario=PLAIN_PHY,
           requests=opened(COUNT, PHY, write(1, 0, value), *pause, *report_reads()),
           json=doc("media-type", option=option, **fields))
      for option, value, pause, fields in OPTIONS],
    *[Case(f"--json eth0 media-type {option} port 2", scenario=SWITCH_PHY,
           requests=opened(COUNT, PHY, write(3, 0, value), *pause, *report_reads(3)),
           json=doc("media-type", port=2, phy=3, option=option, **fields))
      for option, value, pause, fields in OPTIONS],
    Case("-j eth0 media-type port 0", scenario=SWITCH_PHY, requests=opened(COUNT, PHY, *report_reads(1)),
         json=doc("media-type", port=0, option=None, **UP)),
    # What the report can find.
    report({0: 0x1000, 1: 0x786D, 4: 0x0101, 5: 0x40E1},
           {**NEGOTIATED, "media": None, "link": True}),  # acknowledged, nothing in common
    report({0: 0x1000, 1: 0x786D, 4: 0x0021, 5: 0x41E1}, {**NEGOTIATED, "media": "10baseT", "link": True}),
    # A gigabit PHY: 1000BASE-T, where registers 9 and 10 share it.
    report({0: 0x1000, 1: 0x796D, 4: 0x01E1, 5: 0x45E1, 15: 0x3000, 9: 0x0200, 10: 0x0C00},
           {**NEGOTIATED, "media": "1000baseT-FD", "link": True},
           reads=[read(1, reg) for reg in (0, 1, 4, 5, 15, 9, 10, 1, 1)]),
    report({0: 0x0140, 1: 0x796D}, forced(1000, "full")),
    report({0: 0x1000, 1: 0x796D, 4: 0x01E1, 5: 0x01E1},
           {**NEGOTIATED, "partner_acknowledged": False, "media": None, "link": True}),
    report({0: 0x1000, 1: (0x786D, 0x786D, 0x7869), 4: 0x01E1, 5: 0x45E1}, {**NEGOTIATED, "link": False}),
    report({0: 0x0100, 1: 0x786D}, forced(10, "full")),
    # No transceiver: no failure, and nothing after the first two reads.
    report({0: 0xFFFF, 1: 0x796D}, NO_PHY, reads=[read(1, 0), read(1, 1)]),
    report({0: 0x1000, 1: 0}, NO_PHY, reads=[read(1, 0), read(1, 1)]),
    Case("-j eth0 media-type 10HD port 1", scenario=SWITCH + "reg 1 0 0xffff\n",
         requests=opened(COUNT, PHY, write(1, 0, 0), read(1, 0), read(1, 1)),
         json=doc("media-type", port=1, option="10HD", **NO_PHY)),
    # A failed read ends the report: its fields are absent from there on.
    *[read_fails(reg, nth, fields, reads) for reg, nth, fields, reads in [
        (0, 1, {}, 1), (4, 1, {}, 3), (5, 1, {}, 4), (1, 2, NEGOTIATED, 5), (1, 3, NEGOTIATED, 6)]],
    # A failed write still gets its pause and the report.
    Case("-j eth0 media-type auto", scenario=PLAIN_PHY + "fail SIOCSMIIREG EOPNOTSUPP\n",
         stderr=failed("SIOCSMIIREG", "EOPNOTSUPP"), status=255,
         requests=opened(COUNT, PHY, write(1, 0, 0x1200), SLEEP, *report_reads()),
         json=doc("media-type", errors=[failure("SIOCSMIIREG", "EOPNOTSUPP", reg=0)], option="auto", **UP)),
    Case("-j eth0 media-type 100FD port 3", scenario=SWITCH_PHY + "fail SIOCSMIIREG EIO\nfail SIOCGMIIREG EIO reg 5\n",
         stderr=failed("SIOCSMIIREG", "EIO") + failed("SIOCGMIIREG", "EIO"), status=255,
         requests=opened(COUNT, PHY, write(3, 0, 0x2100), *report_reads(3)[:4]),
         json=doc("media-type", port=3, phy=3,
                  errors=[failure("SIOCSMIIREG", "EIO", reg=0), failure("SIOCGMIIREG", "EIO", reg=5)],
                  option="100FD")),
    Case("-j eth0 media-type auto", scenario=PLAIN_PHY + "fail SIOCGMIIPHY EOPNOTSUPP\n",
         stderr=failed("SIOCGMIIPHY", "EOPNOTSUPP"), status=255, requests=opened(COUNT, PHY),
         json=doc("media-type", phy=None, errors=PHY_FAILED)),
    Case("-j eth0 media-type auto", scenario=COUNT_FAILS, stderr=COUNT_REFUSED + HELP["media-type"], status=255,
         requests=opened(COUNT), json=doc("media-type", phy=None, errors=COUNT_FAILED)),

    # phy-reset.
    Case("-j eth0 phy-reset", scenario=PLAIN_PHY, requests=opened(COUNT, PHY, write(1, 0, 0x8000), SLEEP,
                                                                  *report_reads()),
         json=doc("phy-reset", **UP)),
    Case("-j eth0 phy-reset port 3", scenario=SWITCH_PHY,
         requests=opened(COUNT, PHY, write(3, 0, 0x8000), SLEEP, *report_reads(3)),
         json=doc("phy-reset", port=3, phy=3, **UP)),
    Case("-j eth0 phy-reset", scenario=PLAIN + "reg 1 1 0\n",
         requests=opened(COUNT, PHY, write(1, 0, 0x8000), SLEEP, read(1, 0), read(1, 1)),
         json=doc("phy-reset", **NO_PHY)),
    Case("-j eth0 phy-reset", scenario=PLAIN_PHY + "fail SIOCSMIIREG EOPNOTSUPP\n",
         stderr=failed("SIOCSMIIREG", "EOPNOTSUPP"), status=255,
         requests=opened(COUNT, PHY, write(1, 0, 0x8000), SLEEP, *report_reads()),
         json=doc("phy-reset", errors=[failure("SIOCSMIIREG", "EOPNOTSUPP", reg=0)], **UP)),
    Case("-j eth0 phy-reset port 1", scenario=SWITCH_PHY + "fail SIOCGMIIREG EIO reg 4\n",
         stderr=failed("SIOCGMIIREG", "EIO"), status=255,
         requests=opened(COUNT, PHY, write(1, 0, 0x8000), SLEEP, *report_reads()[:3]),
         json=doc("phy-reset", port=1, errors=[failure("SIOCGMIIREG", "EIO", reg=4)])),
    Case("-j eth0 phy-reset", scenario=PLAIN_PHY + "fail SIOCGMIIPHY EPERM\n", stderr=failed("SIOCGMIIPHY", "EPERM"),
         status=255, requests=opened(COUNT, PHY),
         json=doc("phy-reset", phy=None, errors=[failure("SIOCGMIIPHY", "EPERM")])),
    Case("-j eth0 phy-reset", scenario=COUNT_FAILS, stderr=COUNT_REFUSED + HELP["phy-reset"], status=255,
         requests=opened(COUNT), json=doc("phy-reset", phy=None, errors=COUNT_FAILED)),

    # vport: no port and no PHY address, on a switch or not.
    Case("-j eth0 vport enable", scenario=SWITCH, requests=opened(ENABLE), json=vport("enable")),
    Case("-j eth0 vport disable", scenario=PLAIN, requests=opened(DISABLE), json=vport("disable")),
    Case("-j eth0 vport query", scenario=SWITCH + "vport 5\n", requests=opened(QUERY), json=vport("query", answer=5)),
    Case("-j eth0 vport query", scenario=SWITCH + "vport 0xffffffff\n", requests=opened(QUERY),
         json=vport("query", answer=0xFFFFFFFF)),
    # A positive result: no errno, and no answer; the status passes through.
    Case("-j eth0 vport enable", scenario=SWITCH + "result SIOCSVPORTENABLE 3\n", stderr=VPORT_ERROR, status=3,
         requests=opened(ENABLE), json=vport("enable", 3, [positive("SIOCSVPORTENABLE")])),
    Case("-j eth0 vport query", scenario=SWITCH + "vport 7\nresult SIOCGVPORTQUERY 2\n", stderr=VPORT_ERROR, status=2,
         requests=opened(QUERY), json=vport("query", 2, [positive("SIOCGVPORTQUERY")])),
    Case("-j eth0 vport disable", scenario=SWITCH + "result SIOCSVPORTDISABLE 256\n", stderr=VPORT_ERROR,
         status=255, requests=opened(DISABLE), json=vport("disable", 256, [positive("SIOCSVPORTDISABLE")])),
    # A refused request.
    *[Case(f"-j eth0 vport {word}", scenario=PLAIN + f"fail {request} EOPNOTSUPP\n", stderr=VPORT_ERROR, status=255,
           requests=opened(logged), json=vport(word, -1, [failure(request, "EOPNOTSUPP")]))
      for word, request, logged in [("enable", "SIOCSVPORTENABLE", ENABLE), ("disable", "SIOCSVPORTDISABLE", DISABLE),
                                    ("query", "SIOCGVPORTQUERY", QUERY)]],

    # Refused without a failed request: the text as ever, and no JSON.
    no_json("--json", USAGE),
    no_json("-j", USAGE),
    no_json("--json eth0", USAGE),
    no_json("-j eth0", USAGE),
    no_json("--json eth0 foo", "invalid command [foo]\n" + USAGE),
    no_json("-j eth0 reg", "incorrect number of arguments for command\n" + HELP["reg"]),
    no_json("-j eth0 vport", "incorrect number of arguments for command\n" + HELP["vport"]),
    no_json("-j eth0 reg 1", "socket open error\n", requests=[SOCKET], scenario=PLAIN + "fail socket EMFILE\n"),
    no_json("-j wlan0 reg 1", "invalid interface name wlan0x\n" + HELP["reg"], requests=refused_interface()),
    no_json("-j eth0123456789abc reg 1", "invalid interface name eth0123456789abc\n" + HELP["reg"],
            requests=refused_interface()),
    # The kernel's refusal of the name fails a request, but before the
    # interface is confirmed.
    no_json("-j eth7 media-type", "invalid interface name eth7\n" + HELP["media-type"],
            requests=[SOCKET, "SIOCGIFINDEX eth7", "close"]),
    *[no_json(f"-j eth0 {rest}", HELP[rest.split()[0]], requests=opened())
      for rest in ["reg 32", "reg 4 zz", "reg 4 0x1e1 foo", "media-type 100fd", "media-type auto 2", "phy-reset foo"]],
    no_json("-j eth0 vport Enable", HELP["vport"], status=1, requests=opened()),
    no_json("-j eth0 reg 4 port 4", BAD_PORT + HELP["reg"], requests=opened(COUNT), scenario=SWITCH),
    no_json("-j eth0 media-type auto port", BAD_PORT + HELP["media-type"], requests=opened(COUNT), scenario=SWITCH),
    no_json("-j eth0 phy-reset port -1", HELP["phy-reset"], requests=opened(COUNT), scenario=SWITCH),
    no_json("-j eth0 phy-reset port 1", NOT_SWITCH + HELP["phy-reset"], requests=opened(COUNT)),
    no_json("-j eth0 media-type", ON_SWITCH + HELP["media-type"], requests=opened(COUNT), scenario=SWITCH),
    no_json("-j eth0 reg 1", HELP["reg"], requests=opened(COUNT), scenario=PLAIN + "ports -2\n"),
    # An option is one exact word before the interface; a word there that
    # begins with "-" and is no option is named, before any request.
    no_json("eth0 --json reg 1", "invalid command [--json]\n" + USAGE),
    *[no_json(f"{option} eth0 reg 1", f"unknown option {option.split()[-1]}\n" + USAGE)
      for option in ["--JSON", "-J", "-json", "--json --JSON", "-", "--", "-j -x"]],
    no_json("--json", USAGE),
]


def shown(name):
    """A name as the simulated driver records it."""
    return "".join(chr(b) if 0x20 < b < 0x7F else f"\\x{b:02x}" for b in name)


def renamed(requests, name):
    return [r.replace(" eth0", " " + shown(name)) for r in requests]


# Interface names with bytes that JSON must escape, or may not: a quote, a
# backslash, control bytes, DEL, UTF-8 and bytes that are not. Each byte
# above 0x7F stands for the code point of its value. The longest name fits
# only in several of the writer's chunks.
NAMES = [b'eth"0', b"eth\\0", b"eth\\\"", b"eth\x01\x1f\x08", b"eth\x1b[0m", b"eth\x7f", b"eth\xc3\xa9",
         b"eth\xff\x80", b"eth%s%n", b"eth\\u0000", b"eth" + bytes(range(0x80, 0x8C))]
for name in NAMES:
    scenario = b"interface " + name + b"\nports 4\nphy 1\nreg 3 1 0x796d\nvport 9\n"
    label = repr(name)
    cases += [
        Case(["-j", name, "reg", "1", "port", "2"], scenario=scenario, requests=renamed(opened(COUNT, PHY, read(3, 1)),
                                                                                          name),
             json={**doc("reg", port=2, phy=3, register=1, value=0x796D), "interface": name.decode("latin-1")},
             name=f"-j {label} reg 1 port 2"),
        Case(["-j", name, "vport", "query"], scenario=scenario, requests=renamed(opened(QUERY), name),
             json={**vport("query", answer=9), "interface": name.decode("latin-1")}, name=f"-j {label} vport query"),
    ]

# --help: the usage with the commands that only read, then the options, on
# standard output.
HELP_TEXT = (USAGE + "".join(HELP[command] for command in OWN_COMMANDS) + "options, before the interface:\n"
             "  -j, --json\t\t\twrite the report as one JSON document on standard output\n"
             "  -h, --help\t\t\tshow this help on standard output\n"
             "  --version\t\t\tshow the version on standard output\n"
             "\n"
             "Wherever port N may stand, phy N names the PHY at address N (0-31) of the interface's bus.\n"
             "media-type, phy-reset and reg need an interface named eth..., but with phy N, port all,\n"
             "page P or VALUE/MASK; vport always does. The others take any interface, and its one PHY\n"
             "where the driver has no switch support.\n")
cases += [Case(line, stdout=HELP_TEXT, requests=[])
          for line in ["--help", "--help eth0 reg 1", "--help --json", "-h", "-j --help", "-j -h eth0 info"]]
# The version of the build, and nothing asked.
cases += [Case(line, stdout=f"zorvex {VERSION}\n", requests=[]) for line in ["--version", "-j --version eth0 info"]]
# A repeated option is the same option.
cases.append(Case("-j --json eth0 reg 1", scenario=PLAIN + "reg 1 1 0x796d\n", requests=opened(COUNT, PHY, read(1, 1)),
                  json=doc("reg", register=1, value=0x796D)))

# The text form of every row that starts with the option.
REPORT_LINE = re.compile(r"mii register \d+ is 0x[0-9a-f]{4}|Auto-negotiation enabled\.|"
                         r"Auto-negotiation disabled, with| Speed fixed at 10{1,3} mbps, (full|half)-duplex\.|"
                         r"The autonegotiated media type is [0-9a-zA-Z-]+\.|No common media type was autonegotiated!|"
                         r"This is extremely unusual .*|Perhaps the advertised .*|Link is (up|down)|"
                         r"  No MII transceiver present!\.|\d+")


def same_as(json_case):
    def verify(stderr, status, requests):
        problems = []
        diagnostics = "".join(line for line in stderr.splitlines(keepends=True)
                              if not REPORT_LINE.fullmatch(line.rstrip("\n")))
        if diagnostics != json_case.stderr:
            problems.append(f"diagnostics:\n  with --json {json_case.stderr!r}\n  without     {diagnostics!r}")
        if status != json_case.status:
            problems.append(f"status: {json_case.status} with --json, {status} without")
        if requests != json_case.requests:
            problems.append("requests:\n  with --json " + "\n              ".join(json_case.requests or ["(none)"])
                            + "\n  without     " + "\n              ".join(requests or ["(none)"]))
        return problems
    return verify


OPTION = (["--json"], ["-j"], ["--help"], ["-h"], ["--version"])
# Under valgrind they would take the text paths that the other suites take.
cases += [Case(case.args()[1:], scenario=case.scenario, verify=same_as(case), name=f"{case.title()} [text form]",
               memcheck=False)
          for case in list(cases) if case.args()[:1] in OPTION[:2] and case.args()[1:2] not in OPTION]

run(cases)
