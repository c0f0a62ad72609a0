# SPDX-License-Identifier: MIT
"""The cases run against tests/switch-driver's module in each of its guests:
the whole request contract of a switch, through a real kernel.

Each row sets the module's parameters, runs one command line as root and
then the same line as an unprivileged user, and states both results. The
parameters of CONFIG go back to their defaults before every row, so a row
names all of its own; the PHYs' registers and the mapping's state are the
switch's, and carry over from row to row, as they would on a device.

The module's defaults: a four-port switch whose PHY address is 0x10, so port
n's PHY is at 0x10 | n. Its PHYs come out of reset negotiated at 100 Mbit/s
full duplex (control 0x3100, status 0x782d, identifier 0x7a7a, advertisement
0x01e1, partner 0x45e1), with their links up; a PHY address that no port has
reads 0xffff. With a count of 6, ports 4 and 5 answer too: a gigabit PHY with
a page register at 0x14, and a multi-gigabit one at 0x15 (the module's top
comment).

Error texts that differ between C libraries stand as {EIO} and {EOPNOTSUPP}.

A row can run in the background (as root; the unprivileged run follows it at
once, in the foreground), while steps between the rows write the module's
parameters and wait on its output, until a step ends it.
"""

import json
from dataclasses import dataclass, field

from harness import BAD_PORT, COUNT_REFUSED, HELP, NEGOTIATED_UP, NOT_SWITCH, ON_SWITCH, forced

# What a result rests on: the module's answers, carried through the kernel;
# or the kernel alone, which refuses before the module is asked.
DRIVER = "switch driver"
KERNEL = "kernel"

CONFIG = {"ports": 4, "phy_address": 0x10, "vport_result": 0, "fail_request": 0, "fail_errno": 0, "link_down": 0}

SIOCGMIIREG = 0x8948
SIOCSMIIREG = 0x8949
SIOCGVPORTQUERY = 0x89F8
SIOCGQUERYNUMPORTS = 0x89FA
EIO = 5
EOPNOTSUPP = 95  # the same number on x86-64, 32-bit and 64-bit ARM


@dataclass
class Expect:
    stderr: str
    status: int = 0
    basis: str = DRIVER
    stdout: str = ""
    timed: bool = False  # UTC times stand as TIME, each checked for its form


# The user's line gets what root got.
SAME = None
# No unprivileged run: the kernel refuses it before the module, as the rows
# of the four 10/100 ports show, and the row is about the module's PHYs.
ROOT_ONLY = "root only"


@dataclass
class Row:
    args: str
    root: Expect
    user: object = SAME
    set: dict = field(default_factory=dict)
    start: str = ""  # a name: the row runs in the background until End(name)


# The steps between rows: they write the module's parameters, and wait on
# and end the rows in the background.
@dataclass
class Write:
    """Writes a parameter of the module."""
    name: str
    value: object


@dataclass
class Until:
    """Waits until the background row has written this many lines to its
    standard error, or its standard output."""
    name: str
    lines: int
    stream: str = "err"  # or "out"


@dataclass
class StillRunning:
    """The background row has not ended yet, before the event named."""
    name: str
    before: str


@dataclass
class End:
    """Waits for the background row to end; with a signal, sends it first."""
    name: str
    signal: str = ""


def value(reg, number):
    return Expect(f"mii register {reg} is 0x{number:04x}\n")


def refused(message, command="reg"):
    return Expect(message + HELP[command], 255)


# The kernel refuses every MII request to a caller without CAP_NET_ADMIN,
# reads too; the module never sees them.
def mii_refused(interface="eth0"):
    return Expect(f"SIOCGMIIPHY on {interface} failed: Operation not permitted\n", 255, KERNEL)


def json_text(documents):
    return json.dumps(documents, separators=(",", ":")) + "\n"


def report(command, port=None, phy=None, errors=(), interface="eth0", **fields):
    """One JSON report, its members in zorvex's order."""
    return {"interface": interface, "command": command, "port": port, "phy_address": phy, "errors": list(errors),
            **fields}


def failure(request, errno, message, register=None, device=None):
    """A JSON report's entry for a refused request, its members in zorvex's
    order: the register named (an MMD's with its device) but for
    SIOCGMIIPHY's."""
    where = {} if device is None else {"device": device}
    if register is not None:
        where["register"] = register
    return {"request": request, **where, "errno": errno, "message": message}


def refusal(request, register, text, device=None, interface="eth0"):
    """A refused request as a line of zorvex's own tells it, naming the
    register (an MMD's by clause 45 as DEVICE.REGISTER); the lines of
    media-type, phy-reset, reg and vport without phy N, port all or a
    VALUE/MASK tell it without."""
    where = register if device is None else f"{device}.{register}"
    return f"{request} of register {where} on {interface} failed: {text}\n"


def not_taken(command, phy, register, reads, written, device=None):
    """A write that the request took and the PHY did not: its read back."""
    where = register if device is None else f"{device}.{register}"
    return (f"{command}: the PHY at address {phy} did not take the write: register {where} reads 0x{reads:04x} "
            f"after 0x{written:04x}\n")


def not_taken_entry(register, device=None):
    where = {} if device is None else {"device": device}
    return {"request": "SIOCSMIIREG", **where, "register": register, "errno": None,
            "message": "the PHY did not take the write"}


def not_kept(phy, register, reads, written):
    """advertise's write, taken, that the view after the restart no longer
    shows: the driver wrote its own."""
    return (f"advertise: the PHY at address {phy} did not keep the advertisement after the restart: register "
            f"{register} reads 0x{reads:04x} after 0x{written:04x}; its driver may write its own\n")


def not_kept_entry(register):
    return {**not_taken_entry(register), "message": "the advertisement was not kept after the restart"}


def every_port(command, fields, interface="eth0"):
    """The JSON of a port all line: each port's report, its fields given by
    fields(port)."""
    return json_text([report(command, port, 0x10 | port, interface=interface, **fields(port)) for port in range(4)])


def under_headers(text):
    """The text of a port all line: each port's report, text(port), under
    its header."""
    return "".join(f"port {port}:\n" + text(port) for port in range(4))


def mii_refused_json(command, port=None, interface="eth0"):
    """What the kernel's refusal gives with --json: one document, with the
    port named (none for port all) and no PHY address."""
    return Expect(mii_refused(interface).stderr, 255, KERNEL, stdout=json_text(report(
        command, port, interface=interface, errors=[failure("SIOCGMIIPHY", "EPERM", "Operation not permitted")])))


# The vendor and the model that the table of Linux's PHY drivers names
# for an identifier; None where it names none.
MARVELL_88E1510 = ("Marvell", "88E1510")


def model_line(model):
    """info's line of the model, after the identifier's."""
    return f"PHY: {' '.join(model)}\n" if model else "PHY: unknown model\n"


def model_fields(model):
    vendor, name = model or (None, None)
    return {"vendor": vendor, "model_name": name}


def scanned(address, identifier, model=None, kernel=""):
    """scan's line for a PHY that answers, its link up; kernel: what the
    kernel registered at that address, as zorvex appends it."""
    named = " ".join(model) if model else "unknown model"
    return f"phy {address}: identifier 0x{identifier:08x}, {named}, link up{kernel}\n"


def scanned_json(address, identifier, model=None, interface="eth0", **kernel):
    return report("scan", phy=address, interface=interface, identifier=identifier, **model_fields(model), link=True,
                  **kernel)


# A line that names its PHY by address asks no PHY address: the kernel
# refuses the first register read instead, and scan's every read.
def phy_read_refused(register, device=None):
    return Expect(refusal("SIOCGMIIREG", register, "Operation not permitted", device), 255, KERNEL)


# Where clause 22 is refused, clause 45 is asked, and refused too: a line
# of its own.
SCAN_REFUSED = Expect("addresses 0-31 refused: Operation not permitted\n"
                      "clause 45: addresses 0-31 refused: Operation not permitted\n", 255, KERNEL)


# The module refuses a change of the mapping to the same caller, as the
# kernel refuses a register write; the port count and the query stay open.
ERROR = "command return error!\n"
CHANGE_REFUSED = Expect(ERROR, 255)

NO_COMMON_MEDIA = ("Auto-negotiation enabled.\nNo common media type was autonegotiated!\n"
                   "This is extremely unusual and typically indicates a configuration error.\n"
                   "Perhaps the advertised capability set was intentionally limited.\nLink is up\n")


def negotiated(media):
    return f"Auto-negotiation enabled.\nThe autonegotiated media type is {media}.\nLink is up\n"


# The link report's JSON fields, after the media-type's "option".
def negotiated_fields(media, link=True):
    return {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True, "media": media, "link": link}


def forced_fields(speed, duplex):
    return {"transceiver": True, "auto_negotiation": False, "speed": speed, "duplex": duplex, "link": True}


READ_FAILED = refusal("SIOCGMIIREG", 1, "{EIO}")
CONTROL_WRITE_FAILED = refusal("SIOCSMIIREG", 0, "{EOPNOTSUPP}")


def mmd_line(dev, reg, number):
    return f"mmd register {dev}.{reg} is 0x{number:04x}\n"


def mmd_value(dev, reg, number):
    return Expect(mmd_line(dev, reg, number))


# The write rule's refusal, for a device and a PHY address, and its JSON
# entry, for the register that was not written.
NOT_CLAUSE_45 = "mmd: not written: device {} of PHY {} reads as clause 22 does; the bus may not speak clause 45\n"


def not_clause_45_entry(device, register):
    return {"request": "SIOCSMIIREG", "device": device, "register": register, "errno": None,
            "message": "not written: the device reads as clause 22 does; the bus may not speak clause 45"}


def c45_refused(device, register):
    return refusal("SIOCGMIIREG", register, "{EOPNOTSUPP}", device)


# What a UTC time of watch's stands as.
TIME = "TIME"


def watched(*links):
    """watch port 1's lines: the link as it goes."""
    return "".join(f"{TIME} eth0 port 1: link {link}, autonegotiated 100baseTx-FD\n" for link in links)


def watched_json(*links):
    return "".join(json_text(report("watch", 1, 0x11, time=TIME, **negotiated_fields("100baseTx-FD", link)))
                   for link in links)


ROWS = [
    # The port rules, with the count the driver gives.
    Row("eth0 reg 1", refused(ON_SWITCH)),
    Row("eth0 reg 1 port 4", refused(BAD_PORT)),
    Row("eth0 reg 1 port 0", refused(NOT_SWITCH), set={"ports": 1}),
    # Counts of 1 and 0 are a plain interface; a negative count, and a refused
    # request, fail.
    Row("eth0 reg 2", value(2, 0x7a7a), mii_refused(), set={"ports": 1}),
    Row("eth0 reg 2", value(2, 0x7a7a), mii_refused(), set={"ports": 0}),
    Row("eth0 reg 2 port 0",
        refused("Invalid port, interface eth0 Ethernet Switch port range 0 to -1\n"), set={"ports": 0}),
    Row("eth0 reg 2", refused(""), set={"ports": -1}),
    Row("eth0 reg 2", refused(COUNT_REFUSED),
        set={"fail_request": SIOCGQUERYNUMPORTS, "fail_errno": EOPNOTSUPP}),
    # The port is OR-ed into the PHY address: with address 1, ports 0 and 1
    # meet at PHY 1. Added, port 1 would reach PHY 2, where nothing answers.
    Row("eth0 reg 4 0x0061 port 1", value(4, 0x0061), mii_refused(), set={"phy_address": 1}),
    Row("eth0 reg 4 port 0", value(4, 0x0061), mii_refused(), set={"phy_address": 1}),
    # Reads, and writes read back, on several ports, each its own PHY.
    Row("eth0 reg 1 port 0", value(1, 0x782d), mii_refused()),
    Row("eth0 reg 4 0x0061 port 2", value(4, 0x0061), mii_refused()),
    Row("eth0 reg 4 port 3", value(4, 0x01e1), mii_refused()),
    # The restart bit clears itself.
    Row("eth0 reg 0 0x1200 port 3", value(0, 0x1000), mii_refused()),
    # Forcing a mode drops the link; the status register shows it once, with
    # the negotiation no longer complete.
    Row("eth0 reg 0 0x0100 port 1", value(0, 0x0100), mii_refused()),
    Row("eth0 reg 1 port 1", value(1, 0x7809), mii_refused()),
    Row("eth0 reg 1 port 1", value(1, 0x780d), mii_refused()),
    # The forced modes and auto, with the report of each.
    Row("eth0 media-type 100FD port 1", Expect(forced(100, "full")), mii_refused()),
    Row("eth0 media-type 100HD port 1", Expect(forced(100, "half")), mii_refused()),
    Row("eth0 media-type 10FD port 1", Expect(forced(10, "full")), mii_refused()),
    Row("eth0 media-type 10HD port 1", Expect(forced(10, "half")), mii_refused()),
    Row("eth0 media-type auto port 1", Expect(NEGOTIATED_UP), mii_refused()),
    # Port 2 advertises only the 10 Mbit/s modes since its write above.
    Row("eth0 media-type port 2",
        Expect("Auto-negotiation enabled.\nThe autonegotiated media type is 10baseT-FD.\nLink is up\n"),
        mii_refused()),
    # A partner that acknowledges but offers nothing, set as the register
    # stands.
    Row("eth0 media-type port 3", Expect(NO_COMMON_MEDIA), mii_refused(), set={"port_reg": "3 5 0x4000"}),
    # A reset restores port 2's advertisement, and clears itself.
    Row("eth0 phy-reset port 2", Expect(NEGOTIATED_UP), mii_refused()),
    # The second interface's name has 15 characters. One more is refused,
    # not cut: cut, it would have reached that interface.
    Row("ethernet-switch reg 1 port 0", value(1, 0x782d), mii_refused("ethernet-switch")),
    Row("ethernet-switch0 reg 1 port 0",
        Expect("invalid interface name ethernet-switch0\n" + HELP["reg"], 255, KERNEL)),
    # The mapping.
    Row("eth0 vport enable", Expect(""), CHANGE_REFUSED),
    Row("eth0 vport query", Expect("1\n")),
    Row("eth0 vport disable", Expect(""), CHANGE_REFUSED),
    Row("eth0 vport query", Expect("0\n")),
    Row("eth0 vport query", Expect("2147483649\n"), set={"vport_map": 0x80000001}),
    # A positive result is a failure, and the exit status; one whose low
    # byte is 0 would read as success, and becomes 255.
    Row("eth0 vport enable", Expect(ERROR, 3), CHANGE_REFUSED, set={"vport_result": 3}),
    Row("eth0 vport disable", Expect(ERROR, 255), CHANGE_REFUSED, set={"vport_result": 256}),
    Row("eth0 vport query", Expect(ERROR, 2), set={"vport_result": 2}),
    Row("eth0 vport query", Expect(ERROR, 255), set={"fail_request": SIOCGVPORTQUERY, "fail_errno": EOPNOTSUPP}),
    # Refused register requests, with the C library's text for the errno; the
    # refused write leaves the register as it was.
    Row("eth0 reg 1 port 0", Expect("SIOCGMIIREG on eth0 failed: {EIO}\n", 255), mii_refused(),
        set={"fail_request": SIOCGMIIREG, "fail_errno": EIO}),
    Row("eth0 reg 4 0x0021 port 0",
        Expect("SIOCSMIIREG on eth0 failed: {EOPNOTSUPP}\nmii register 4 is 0x01e1\n", 255), mii_refused(),
        set={"fail_request": SIOCSMIIREG, "fail_errno": EOPNOTSUPP}),
    # Every port at once, each report under its port's header; in JSON, a
    # list. Port 3's partner still offers nothing.
    Row("eth0 media-type port all", Expect(under_headers(lambda p: NO_COMMON_MEDIA if p == 3 else NEGOTIATED_UP)),
        mii_refused()),
    Row("--json eth0 media-type port all",
        Expect("", stdout=every_port("media-type", lambda p: {"option": None, **negotiated_fields(
            None if p == 3 else "100baseTx-FD")})),
        mii_refused_json("media-type")),
    Row("eth0 reg 5 port all", Expect(under_headers(lambda p: value(5, 0x4000 if p == 3 else 0x45e1).stderr)),
        mii_refused()),
    Row("--json eth0 reg 5 port all",
        Expect("", stdout=every_port("reg", lambda p: {"register": 5, "value": 0x4000 if p == 3 else 0x45e1})),
        mii_refused_json("reg")),
    # Writes go port after port, each read back: 10 Mbit/s alone advertised.
    Row("eth0 reg 4 0x0021 port all", Expect(under_headers(lambda p: value(4, 0x0021).stderr)), mii_refused()),
    Row("--json eth0 reg 4 0x0061 port all",
        Expect("", stdout=every_port("reg", lambda p: {"register": 4, "written": 0x61, "value": 0x61})),
        mii_refused_json("reg")),
    Row("eth0 media-type 100FD port all", Expect(under_headers(lambda p: forced(100, "full"))), mii_refused()),
    Row("--json eth0 media-type 10HD port all",
        Expect("", stdout=every_port("media-type", lambda p: {"option": "10HD", **forced_fields(10, "half")})),
        mii_refused_json("media-type")),
    # The lines that pause run side by side on the switch's two interfaces,
    # text and JSON, so that the two seconds pass once for both: their writes
    # are the same, and land long before either reads. Each pauses once for
    # all four ports. Negotiated again, with the 10 Mbit/s advertisement.
    Row("eth0 media-type auto port all", Expect(under_headers(lambda p: negotiated("10baseT-FD"))), mii_refused(),
        start="text"),
    Row("--json ethernet-switch media-type auto port all",
        Expect("", stdout=every_port("media-type", lambda p: {"option": "auto", **negotiated_fields("10baseT-FD")},
                                     interface="ethernet-switch")),
        mii_refused_json("media-type", interface="ethernet-switch"), start="json"),
    End("text"),
    End("json"),
    Row("eth0 phy-reset port all", Expect(under_headers(lambda p: NEGOTIATED_UP)), mii_refused(), start="text"),
    Row("--json ethernet-switch phy-reset port all",
        Expect("", stdout=every_port("phy-reset", lambda p: negotiated_fields("100baseTx-FD"),
                                     interface="ethernet-switch")),
        mii_refused_json("phy-reset", interface="ethernet-switch"), start="json"),
    End("text"),
    End("json"),
    # A port's failures stand under its header, and the other ports still
    # run; a failed write still gets its report. In JSON, each port's errors.
    Row("eth0 reg 1 port all", Expect(under_headers(lambda p: READ_FAILED), 255), mii_refused(),
        set={"fail_request": SIOCGMIIREG, "fail_errno": EIO}),
    Row("--json eth0 reg 1 port all",
        Expect(READ_FAILED * 4, 255, stdout=every_port("reg", lambda p: {
            "errors": [failure("SIOCGMIIREG", "EIO", "{EIO}", register=1)], "register": 1})),
        mii_refused_json("reg"), set={"fail_request": SIOCGMIIREG, "fail_errno": EIO}),
    Row("eth0 media-type 10FD port all", Expect(under_headers(lambda p: CONTROL_WRITE_FAILED + NEGOTIATED_UP), 255),
        mii_refused(), set={"fail_request": SIOCSMIIREG, "fail_errno": EOPNOTSUPP}),
    Row("--json eth0 media-type 10FD port all",
        Expect(CONTROL_WRITE_FAILED * 4, 255, stdout=every_port("media-type", lambda p: {
            "errors": [failure("SIOCSMIIREG", "EOPNOTSUPP", "{EOPNOTSUPP}", register=0)], "option": "10FD",
            **negotiated_fields("100baseTx-FD")})),
        mii_refused_json("media-type"), set={"fail_request": SIOCSMIIREG, "fail_errno": EOPNOTSUPP}),
    # The link as the exit status: 3 when one is down. link_down takes the
    # ports' links down.
    Row("eth0 link", refused(ON_SWITCH, "link")),
    Row("eth0 link port all", Expect(under_headers(lambda p: f"Link is {'down' if p == 2 else 'up'}\n"), 3),
        mii_refused(), set={"link_down": 0b0100}),
    Row("--json eth0 link port all",
        Expect("", 3, stdout=every_port("link", lambda p: {"transceiver": True, "link": p in (1, 2)})),
        mii_refused_json("link"), set={"link_down": 0b1001}),
    Row("--json eth0 link port all",
        Expect("", stdout=every_port("link", lambda p: {"transceiver": True, "link": True})),
        mii_refused_json("link")),
    # The link bit latches low: a drop and a return that nobody saw still
    # read low once, and link reads past it.
    Write("link_down", 0b0010),
    Write("link_down", 0),
    Row("eth0 link port 1", Expect("Link is up\n"), mii_refused()),
    Write("link_down", 0b0010),
    Write("link_down", 0),
    Row("eth0 reg 1 port 1", value(1, 0x7829), mii_refused()),
    Row("eth0 reg 1 port 1", value(1, 0x782d), mii_refused()),
    # Two watches, in text and in JSON Lines, see port 1's link go and come
    # back, each line written at once, while two waits poll it: one of a
    # second, which ends with the link still down, and one of five, which is
    # still polling when the link comes back, after the first has ended and
    # the watches have seen the drop.
    Row("eth0 watch port 1", Expect(watched("up", "down", "up"), timed=True), mii_refused(), start="text"),
    Row("--json eth0 watch port 1", Expect("", stdout=watched_json(True, False, True), timed=True),
        mii_refused_json("watch", port=1), start="json"),
    Until("text", 1),
    Until("json", 1, "out"),
    Row("eth0 link port 1 wait 1", Expect("Link is down\n", 3), mii_refused(), set={"link_down": 0b0010},
        start="short"),
    Row("eth0 link port 1 wait 5", Expect("Link is up\n"), mii_refused(), set={"link_down": 0b0010}, start="long"),
    End("short"),
    Until("text", 2),
    Until("json", 2, "out"),
    StillRunning("long", "the link came back"),
    Write("link_down", 0),
    End("long"),
    Until("text", 3),
    Until("json", 3, "out"),
    End("text", "TERM"),
    End("json", "TERM"),
    # MMD registers, by clause 45 on the three buses of the module's top, and
    # through registers 13 and 14 on every port, which reach the same ones.
    Row("eth0 mmd 1 2-3 port 0", Expect(mmd_line(1, 2, 0x7a7a) + mmd_line(1, 3, 0x0011)), mii_refused()),
    Row("eth0 mmd 7 60 port 0", mmd_value(7, 60, 0x0002), mii_refused()),
    Row("eth0 mmd 7 60 0 port 0", mmd_value(7, 60, 0), mii_refused()),
    Row("eth0 mmd 7 60 0x0002/0x0002 port 0", mmd_value(7, 60, 0x0002), mii_refused()),
    Row("eth0 mmd-c22 7 60 port 0", mmd_value(7, 60, 0x0002), mii_refused()),
    Row("eth0 mmd-c22 7 61 0 port 1", mmd_value(7, 61, 0), mii_refused()),
    Row("eth0 mmd-c22 3 20-21 port 1", Expect(mmd_line(3, 20, 0x0002) + mmd_line(3, 21, 0)), mii_refused()),
    # Port 1's bus reads clause 45 as clause 22: 7.3 answers from register
    # 3. A write of 7.4 would land in the advertisement, which stays as it is.
    Row("eth0 mmd 7 3 port 1", mmd_value(7, 3, 0x0010), mii_refused()),
    Row("eth0 mmd 7 4 0x0021 port 1", Expect(NOT_CLAUSE_45.format(7, 0x11), 255), mii_refused()),
    Row("eth0 reg 4 port 1", value(4, 0x01e1), mii_refused()),
    # Ports 2 and 3 refuse clause 45; a write is not sent after the refusal
    # of the identifier's read.
    Row("eth0 mmd 1 0 port 2", Expect(c45_refused(1, 0), 255), mii_refused()),
    Row("eth0 mmd 1 0 0 port 3", Expect(c45_refused(1, 2), 255), mii_refused()),
    Row("eth0 mmd 9 0 1 port 0", Expect("mmd: not written: device 9 of PHY 16 does not answer\n", 255), mii_refused()),
    Row("eth0 mmd 3 20 0x0006 port all", Expect(under_headers(lambda p: [
        mmd_line(3, 20, 0x0006), NOT_CLAUSE_45.format(3, 0x11), c45_refused(3, 2), c45_refused(3, 2)][p]), 255),
        mii_refused()),
    Row("--json eth0 mmd-c22 7 60-61 port all", Expect("", stdout=every_port("mmd-c22", lambda p: {
        "device": 7, "registers": [{"register": 60, "value": 2}, {"register": 61, "value": 0 if p == 1 else 2}]})),
        mii_refused_json("mmd-c22")),
    Row("--json eth0 mmd 7 60 0x0006 port 0",
        Expect("", stdout=json_text(report("mmd", 0, 0x10, device=7, written=6, register=60, value=6))),
        mii_refused_json("mmd", port=0)),
    Row("--json eth0 mmd 7 4 0x0021 port 1",
        Expect(NOT_CLAUSE_45.format(7, 0x11), 255, stdout=json_text(report(
            "mmd", 1, 0x11, errors=[not_clause_45_entry(7, 4)], device=7, register=4))),
        mii_refused_json("mmd", port=1)),
    # phy N asks no PHY address: the kernel refuses the register read itself.
    Row("eth0 mmd 1 3 phy 16", mmd_value(1, 3, 0x0011), phy_read_refused(3, device=1)),
    # phy N: the PHY at that address of the switch's bus, without the port
    # count or the PHY address; an address that no port has reads 0xffff.
    # The kernel still refuses the caller without privileges, at the read.
    Row("eth0 reg 1 phy 17", value(1, 0x782d), phy_read_refused(1)),
    Row("eth0 reg 1 phy 5", value(1, 0xffff), phy_read_refused(1)),
    Row("eth0 media-type phy 17", Expect(NEGOTIATED_UP), phy_read_refused(0)),
    Row("--json eth0 link phy 18", Expect("", stdout=json_text(report("link", phy=18, transceiver=True, link=True))),
        Expect(phy_read_refused(0).stderr, 255, KERNEL, stdout=json_text(report(
            "link", phy=18, errors=[failure("SIOCGMIIREG", "EPERM", "Operation not permitted", register=0)])))),
    # scan: the module answers every address, and its ports' PHYs are the
    # ones there.
    Row("eth0 scan", Expect("".join(scanned(a, 0x7A7A0010) for a in range(16, 20))),
        SCAN_REFUSED),
    Row("--json eth0 scan", Expect("", stdout=json_text([scanned_json(a, 0x7A7A0010) for a in range(16, 20)])),
        Expect(SCAN_REFUSED.stderr, 255, KERNEL, stdout=json_text(report(
            "scan", errors=[failure("SIOCGMIIREG", "EPERM", "Operation not permitted", register=1)] * 32)))),
]


# The gigabit PHYs out of reset: negotiated at 1000 Mbit/s full duplex, the
# link up (registers 0 and 1).
GIGABIT = (0x1140, 0x792d)
PAGED_ID = (0x0141, 0x0dd1)  # the 88E1510's, revision 1
MULTIGIG_C22_ID = (0x7a7a, 0x0020)
MULTIGIG_ID = (0x002b, 0x09a0)  # the 88X3310's, in every MMD
IN_PACKAGE = 0x008b  # clause 22, the PMA/PMD, the PCS and auto-negotiation


def registers(values, first=0):
    return Expect("".join(f"mii register {reg} is 0x{number:04x}\n" for reg, number in enumerate(values, first)))


def mmd_registers(dev, values, first=0):
    return Expect("".join(mmd_line(dev, reg, number) for reg, number in enumerate(values, first)))


GIGABIT_MODES = ["1000baseT-FD", "1000baseT", "100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT"]


def gigabit_view(identifier, address, advertised=GIGABIT_MODES):
    """info's view of a gigabit PHY of the module, negotiated with its
    partner, as text and as JSON members. The module has no phydev: nothing
    of the kernel's."""
    oui, model = {0x01410dd1: (("00-0A-C2", "00-50-43"), MARVELL_88E1510),
                  0x7a7a0020: (("78-79-01", "1E-9E-80"), None)}[identifier]
    text = (f"identifier: 0x{identifier:08x} at address {address}; model {identifier >> 4 & 0x3F}, revision "
            f"{identifier & 0xF}\n{model_line(model)}OUI: {oui[0]} in IEEE 802.3 bit order, the standard's; {oui[1]} "
            "read straight, as some vendors give it\ncontrol: auto-negotiation on\nstatus: link up, "
            f"auto-negotiation complete\nabilities: {' '.join(GIGABIT_MODES)}\nadvertised: {' '.join(advertised)}\n"
            f"partner: {' '.join(GIGABIT_MODES)} pause\nmedia: {advertised[0]}, negotiated\n")
    fields = {"transceiver": True, "identifier": identifier, "oui_ieee": oui[0], "oui_straight": oui[1],
              "model": identifier >> 4 & 0x3F, "revision": identifier & 0xF, **model_fields(model),
              "auto_negotiation": True, "loopback": False, "power_down": False, "isolate": False, "link": True,
              "auto_negotiation_complete": True, "remote_fault": False, "jabber": False, "abilities": GIGABIT_MODES,
              "advertised": list(advertised), "partner": [*GIGABIT_MODES, "pause"], "partner_acknowledged": True,
              "gigabit": True, "media": advertised[0]}
    return text, fields


def gigabit_info(identifier, address):
    return Expect(gigabit_view(identifier, address)[0])


# Port 5's PHY by clause 45: what its MMDs can do, in zorvex's order, and
# its EEE in 3.20, 7.60 and 7.61.
MULTIGIG_MODES = ["10000baseT-FD", "5000baseT-FD", "2500baseT-FD", "1000baseT-FD", "100baseTx-FD", "100baseTx",
                  "10baseT-FD", "10baseT"]
MULTIGIG_EEE = ["10000baseT-FD", "1000baseT-FD", "100baseTx-FD"]


def multigig_view(advertised=MULTIGIG_MODES):
    """info's view of port 5's PHY by clause 45, as text and as the JSON's
    clause45 member: 1000BASE-T by clause 22's registers 9 and 10, the rest
    from the MMDs. The partner offers every mode."""
    eee = " ".join(MULTIGIG_EEE)
    text = ("clause 45:\nidentifier: 0x002b09a0 at address 21; model 26, revision 0\nPHY: Marvell 88X3310/88X3340\n"
            "devices: 1 3 7, clause 22 too\nstatus: PMA/PMD link up, PCS link up\nauto-negotiation: on, complete\n"
            f"abilities: {' '.join(MULTIGIG_MODES)}\nadvertised: {' '.join(advertised)}\n"
            f"partner: {' '.join(MULTIGIG_MODES)} pause\nmedia: {advertised[0]}, negotiated\n"
            f"EEE:\n  abilities: {eee}\n  advertised: {eee}\n  partner: {eee}\n")
    fields = {"identifier": 0x002B09A0, "vendor": "Marvell", "model_name": "88X3310/88X3340", "devices": [1, 3, 7],
              "clause22": True, "pma_link": True, "pcs_link": True, "auto_negotiation": True,
              "auto_negotiation_complete": True, "abilities": MULTIGIG_MODES, "advertised": list(advertised),
              "partner": [*MULTIGIG_MODES, "pause"], "partner_acknowledged": True, "media": advertised[0],
              "eee_abilities": MULTIGIG_EEE, "eee_advertised": MULTIGIG_EEE, "eee_partner": MULTIGIG_EEE}
    return text, fields


def both_views(c22_advertised=GIGABIT_MODES, c45_advertised=MULTIGIG_MODES):
    """Port 5's two views, each under its header, as info gives them: the
    text, and the JSON's members."""
    c22_text, c22_fields = gigabit_view(0x7a7a0020, 0x15, c22_advertised)
    c45_text, c45_fields = multigig_view(c45_advertised)
    return "clause 22:\n" + c22_text + c45_text, {**c22_fields, "clause45": c45_fields}


SIX = {"ports": 6}


def six(args, expect):
    """A row on the six-port switch, as root."""
    return Row(args, expect, ROOT_ONLY, set=SIX)


# Port 4's PHY: register 22 selects the page of every other register; page
# 0 holds the PHY's own registers, and each other page registers of its own,
# which read 0 until written. Its bus refuses clause 45, as ports 2 and 3's.
PAGED_ROWS = [
    six("eth0 dump 0-3 port 4", registers([*GIGABIT, *PAGED_ID])),
    six("eth0 info port 4", gigabit_info(0x01410dd1, 0x14)),
    # Registers 15, 9 and 10 tell the link's 1000BASE-T.
    six("eth0 media-type port 4", Expect(negotiated("1000baseT-FD"))),
    six("eth0 reg 22 port 4", value(22, 0)),
    six("eth0 reg 22 0x0002 port 4", value(22, 2)),
    # zorvex takes a status register of 0 for no PHY.
    six("eth0 dump 0-3 port 4", Expect(registers([0, 0, 0, 0]).stderr + "  No MII transceiver present!.\n")),
    # Register 0 of page 2 is no control register: its reset bit stays, and
    # resets nothing.
    six("eth0 reg 0 0x8000 port 4", value(0, 0x8000)),
    six("eth0 reg 16 0x1234 port 4", value(16, 0x1234)),
    # The page is the low byte.
    six("eth0 reg 22 0x0103 port 4", value(22, 3)),
    six("eth0 reg 16 port 4", value(16, 0)),
    six("eth0 reg 22 0x0002 port 4", value(22, 2)),
    six("eth0 reg 16 port 4", value(16, 0x1234)),
    # Page 0 again, as it was: no reset, so no drop of the link either.
    six("eth0 reg 22 0 port 4", value(22, 0)),
    six("eth0 dump 0-3 port 4", registers([*GIGABIT, *PAGED_ID])),
    six("eth0 reg 16 port 4", value(16, 0)),
    # A reset, which drops the link, leaves the other pages as they are.
    six("eth0 reg 0 0x9140 port 4", value(0, 0x1140)),
    six("eth0 reg 1 port 4", value(1, 0x7929)),
    six("eth0 reg 22 0x0002 port 4", value(22, 2)),
    six("eth0 reg 16 port 4", value(16, 0x1234)),
    six("eth0 reg 22 0 port 4", value(22, 0)),
    # EEE at 100BASE-TX and 1000BASE-T through registers 13 and 14; no
    # PMA/PMD device.
    six("eth0 mmd-c22 3 20 port 4", mmd_value(3, 20, 0x0006)),
    six("eth0 mmd-c22 1 2 port 4", mmd_value(1, 2, 0xffff)),
    six("eth0 mmd 3 20 port 4", Expect(c45_refused(3, 20), 255)),
]

# Port 5's PHY, on a bus that speaks clause 45: MMDs 1, 3 and 7 with the
# 88X3310's identifier, another than its clause-22 registers give, so that
# zorvex's write rule lets a write through.
MULTIGIG_ROWS = [
    six("eth0 mmd 1 0-11 port 5", mmd_registers(1, [0x2040, 0x0006, *MULTIGIG_ID, 0x0071, IN_PACKAGE, 0, 0x0009, 0, 0,
                                                    0, 0x41a4])),
    six("eth0 mmd 1 21 port 5", mmd_value(1, 21, 0x0003)),
    six("eth0 mmd 3 1-6 port 5", mmd_registers(3, [0x0006, *MULTIGIG_ID, 0, IN_PACKAGE, 0], 1)),
    six("eth0 mmd 3 20 port 5", mmd_value(3, 20, 0x000e)),
    six("eth0 mmd 7 0-6 port 5", mmd_registers(7, [0x3000, 0x002d, *MULTIGIG_ID, 0, IN_PACKAGE, 0])),
    six("eth0 mmd 7 16-19 port 5", mmd_registers(7, [0x01e1, 0, 0, 0x45e1], 16)),
    six("eth0 mmd 7 32-33 port 5", mmd_registers(7, [0x1180, 0x0860], 32)),
    six("eth0 mmd 7 60-61 port 5", mmd_registers(7, [0x000e, 0x000e], 60)),
    # Registers 13 and 14 reach the same MMDs.
    six("eth0 mmd-c22 1 2-3 port 5", mmd_registers(1, MULTIGIG_ID, 2)),
    # By clause 22, a gigabit PHY.
    six("eth0 dump 0-3 port 5", registers([*GIGABIT, *MULTIGIG_C22_ID])),
    six("eth0 dump 9-10 port 5", registers([0x0300, 0x3c00], 9)),
    six("eth0 reg 15 port 5", value(15, 0x3000)),
    # info: both views, each under its header. The model that the table
    # names for the MMDs' identifier; none for clause 22's.
    six("eth0 info port 5", Expect(both_views()[0])),
    six("--json eth0 info port 5", Expect("", stdout=json_text(report("info", 5, 0x15, **both_views()[1])))),
    # A forced mode clears the partner's 1000BASE-T too; back to
    # negotiation, it is there again.
    six("eth0 reg 0 0x0140 port 5", value(0, 0x0140)),
    six("eth0 dump 9-10 port 5", registers([0x0300, 0], 9)),
    six("eth0 media-type port 5", Expect(forced(1000, "full"))),
    six("eth0 reg 0 0x1140 port 5", value(0, 0x1140)),
    six("eth0 reg 10 port 5", value(10, 0x3c00)),
    # 10GBASE-T alone advertised: the partner still offers every mode.
    six("eth0 mmd 7 32 0x1000 port 5", mmd_value(7, 32, 0x1000)),
    # Auto-negotiation off: no partner, not complete, and the link drops,
    # which 7.1 shows once.
    six("eth0 mmd 7 0 0x2000 port 5", mmd_value(7, 0, 0x2000)),
    six("eth0 mmd 7 1 port 5", mmd_value(7, 1, 0x0008)),
    six("eth0 mmd 7 1 port 5", mmd_value(7, 1, 0x000c)),
    six("eth0 mmd 7 19 port 5", mmd_value(7, 19, 0)),
    six("eth0 mmd 7 32-33 port 5", mmd_registers(7, [0x1000, 0], 32)),
    # Back on with a restart, whose bit clears itself: negotiated at once,
    # and each device's link bit reads low once.
    six("eth0 mmd 7 0 0x3200 port 5", mmd_value(7, 0, 0x3000)),
    six("eth0 mmd 7 32-33 port 5", mmd_registers(7, [0x1000, 0x0860], 32)),
    six("eth0 mmd 7 19 port 5", mmd_value(7, 19, 0x45e1)),
    six("eth0 mmd 1 1 port 5", mmd_value(1, 1, 0x0002)),
    six("eth0 mmd 1 1 port 5", mmd_value(1, 1, 0x0006)),
    six("eth0 mmd 7 1 port 5", mmd_value(7, 1, 0x0029)),
    six("eth0 mmd 7 1 port 5", mmd_value(7, 1, 0x002d)),
    # A restart while negotiating.
    six("eth0 mmd 7 0 0x3200 port 5", mmd_value(7, 0, 0x3000)),
    six("eth0 mmd 3 1 port 5", mmd_value(3, 1, 0x0002)),
    six("eth0 mmd 3 1 port 5", mmd_value(3, 1, 0x0006)),
    # The partner's registers are the PHY's own: a write is lost, and the
    # read back says so.
    six("eth0 mmd 7 19 0 port 5", Expect(mmd_line(7, 19, 0x45e1) + not_taken("mmd", 0x15, 19, 0x45e1, 0, device=7),
                                         255)),
    # A device's reset bit clears itself, and brings the device's registers
    # back: 10GBASE-T alone no more.
    six("eth0 mmd 7 0 0x8000 port 5", mmd_value(7, 0, 0x3000)),
    six("eth0 mmd 7 32 port 5", mmd_value(7, 32, 0x1180)),
    # The six ports' PHYs on the bus.
    six("eth0 scan", Expect("".join(scanned(a, 0x7A7A0010) for a in range(16, 20)) +
                            scanned(20, 0x01410DD1, MARVELL_88E1510) + scanned(21, 0x7A7A0020))),
    # Its cable out: the link is down by clause 45, and by clause 22, where
    # the drop latched.
    Row("eth0 mmd 1 1 port 5", mmd_value(1, 1, 0x0002), ROOT_ONLY, set={**SIX, "link_down": 0b100000}),
    six("eth0 reg 1 port 5", value(1, 0x7929)),
    six("eth0 reg 1 port 5", value(1, 0x792d)),
]


def paged_value(reg, page, number, put_back=0):
    return f"mii register {reg}, page {page}, is 0x{number:04x}; page {put_back} put back\n"


# reg and dump with page P on port 4: the page register that the table
# names for the 88E1510's identifier (22) read, P written, the access, 22
# read again, and the page in use written back. Page 2's register 16 holds
# what PAGED_ROWS wrote there through register 22.
PAGE_ROWS = [
    six("eth0 reg 17 page 2 0x5678 port 4", Expect(paged_value(17, 2, 0x5678))),
    six("eth0 dump 16-17 page 2 port 4", Expect("mii register 16, page 2, is 0x1234\n"
                                                "mii register 17, page 2, is 0x5678\npage 0 put back\n")),
    # Page 0 in use again, and its registers untouched.
    six("eth0 dump 16-17 port 4", registers([0, 0], 16)),
    six("--json eth0 reg 17 page 2 port 4", Expect("", stdout=json_text(report(
        "reg", 4, 0x14, register=17, page=2, page_register=22, value=0x5678, page_put_back=0)))),
    # Another page left selected, as another user of the bus may leave it:
    # named, the page register needs no identifier, and that page is the one
    # put back.
    six("eth0 reg 22 0x0003 port 4", value(22, 3)),
    six("eth0 reg 17 page 2 port 4 page-register 22", Expect(paged_value(17, 2, 0x5678, put_back=3))),
    # Not named: on page 3, registers 2 and 3 read 0, an identifier of no
    # model, and nothing is written.
    six("--json eth0 dump 16-17 page 2 port 4", Expect(
        "dump: page 2: the PHY at address 20, identifier 0x00000000, selects its pages through no register that "
        "zorvex knows; name it: page-register R\n", 255, stdout=json_text(report(
            "dump", 4, 0x14, errors=[{"request": "SIOCGMIIREG", "register": 3, "errno": None,
                                      "message": "no page register known for the identifier"}],
            page=2, registers=[{"register": 16}, {"register": 17}])))),
    six("eth0 reg 22 0 port 4", value(22, 0)),
    # The page register itself is not reached under a page.
    six("eth0 reg 22 page 2 port 4",
        Expect("reg: 22: the register that selects the page of the PHY at address 20\n", 255)),
]

# Where clause 22 shows a gigabit PHY, link, advertise and scan ask clause
# 45 too, through the kernel's clause-45 phy_id: port 4's bus refuses it,
# which costs nothing, and port 5's MMDs answer.
CLAUSE45_ROWS = [
    # Port 5's link is its PCS's and PMA/PMD's: up, though its status
    # register, set so, says down.
    Row("eth0 link port all", Expect("".join(f"port {port}:\nLink is up\n" for port in range(6))), ROOT_ONLY,
        set={**SIX, "port_reg": "5 1 0x7929"}),
    # Its cable out: down by clause 45 too.
    Row("eth0 link port 5", Expect("Link is down\n", 3), ROOT_ONLY,
        set={**SIX, "link_down": 0b100000, "port_reg": "5 1 0x792d"}),
    # A 10/100 PHY is asked nothing of clause 45.
    Row("eth0 advertise 10000FD port 2", Expect(
        "advertise: 10000FD: the PHY at address 18 cannot do it: it is no clause-45 PHY\n", 255),
        mii_refused()),
    six("--json eth0 scan", Expect("", stdout=json_text(
        [scanned_json(a, 0x7A7A0010) for a in range(16, 20)] +
        [scanned_json(20, 0x01410DD1, MARVELL_88E1510), scanned_json(21, 0x7A7A0020)]))),
    # 7.16 (register 4 by clause 22) and 7.32 by clause 45, register 9 by
    # clause 22, then 7.0's restart; both views after the pause. It runs in
    # the background, while the rows of port 4 run.
    Row("eth0 advertise 2500FD,1000FD port 5",
        Expect(both_views(["1000baseT-FD"], ["2500baseT-FD", "1000baseT-FD"])[0]), ROOT_ONLY, set=SIX,
        start="advertise"),
]

# advertise's pause passes while the rows of port 4 run.
ROWS += MULTIGIG_ROWS + CLAUSE45_ROWS + PAGED_ROWS + PAGE_ROWS + [End("advertise")]


def parameters(row):
    """The parameters to write before the row, in order: every one of CONFIG,
    then the row's own state."""
    config = {**CONFIG, **{k: v for k, v in row.set.items() if k in CONFIG}}
    state = {k: v for k, v in row.set.items() if k not in CONFIG}
    return [(name, str(v)) for name, v in list(config.items()) + list(state.items())]
