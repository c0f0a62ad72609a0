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
0x01e1, partner 0x45e1); a PHY address that no port has reads 0xffff.

Error texts that differ between C libraries stand as {EIO} and {EOPNOTSUPP}.
"""

from dataclasses import dataclass, field

from harness import BAD_PORT, COUNT_REFUSED, HELP, NEGOTIATED_UP, NOT_SWITCH, ON_SWITCH, forced

# What a result rests on: the module's answers, carried through the kernel;
# or the kernel alone, which refuses before the module is asked.
DRIVER = "switch driver"
KERNEL = "kernel"

CONFIG = {"ports": 4, "phy_address": 0x10, "vport_result": 0, "fail_request": 0, "fail_errno": 0}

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


# The user's line gets what root got.
SAME = None


@dataclass
class Row:
    args: str
    root: Expect
    user: object = SAME
    set: dict = field(default_factory=dict)


def value(reg, number):
    return Expect(f"mii register {reg} is 0x{number:04x}\n")


def refused(message, command="reg"):
    return Expect(message + HELP[command], 255)


# The kernel refuses every MII request to a caller without CAP_NET_ADMIN,
# reads too; the module never sees them.
def mii_refused(interface="eth0"):
    return Expect(f"SIOCGMIIPHY on {interface} failed: Operation not permitted\n", 255, KERNEL)


# The module refuses a change of the mapping to the same caller, as the
# kernel refuses a register write; the port count and the query stay open.
ERROR = "command return error!\n"
CHANGE_REFUSED = Expect(ERROR, 255)

NO_COMMON_MEDIA = ("Auto-negotiation enabled.\nNo common media type was autonegotiated!\n"
                   "This is extremely unusual and typically indicates a configuration error.\n"
                   "Perhaps the advertised capability set was intentionally limited.\nLink is up\n")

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
]


def parameters(row):
    """The parameters to write before the row, in order: every one of CONFIG,
    then the row's own state."""
    config = {**CONFIG, **{k: v for k, v in row.set.items() if k in CONFIG}}
    state = {k: v for k, v in row.set.items() if k not in CONFIG}
    return [(name, str(v)) for name, v in list(config.items()) + list(state.items())]
