# SPDX-License-Identifier: MIT
"""The link status report, shown by media-type alone on a plain interface."""

from harness import COUNT, PHY, PLAIN, Case, opened, read, report_reads, run
from harness import error_text

READ_FAILED = f"SIOCGMIIREG on eth0 failed: {error_text('EIO')}\n"


def report(registers, stderr, status=0, reads=None):
    """The report for registers 0, 1, 4 and 5 given as a dict."""
    scenario = PLAIN + "".join(
        f"reg 1 {reg} {' '.join(hex(v) for v in (value if isinstance(value, tuple) else (value,)))}\n"
        for reg, value in registers.items())
    return Case("eth0 media-type", scenario=scenario, stderr=stderr, status=status,
                requests=opened(COUNT, PHY, *(reads if reads is not None else report_reads())),
                name=f"report {registers} {stderr[:40]!r}")


def negotiated(advertised, partner, stderr_media):
    """A 10/100 PHY's negotiated media: register 1 without extended status."""
    return report({0: 0x1000, 1: 0x786D, 4: advertised, 5: partner},
                  "Auto-negotiation enabled.\n" + stderr_media + "Link is up\n")


# A gigabit PHY that negotiated with a partner: register 1 tells extended
# status, register 15 1000BASE-T, and 9 and 10 what each side offers.
GIGABIT = {0: 0x1000, 1: 0x796D, 4: 0x01E1, 5: 0x45E1, 15: 0x3000, 9: 0x0300, 10: 0x0C00}
GIGABIT_READS = [read(1, reg) for reg in (0, 1, 4, 5, 15, 9, 10, 1, 1)]


def gigabit(changes, stderr_media, reads=GIGABIT_READS, fails="", status=0, name="", failed_read=""):
    """A gigabit PHY's report; failed_read: a read of the mode failed, whose
    message is then the whole report."""
    stderr = failed_read or "Auto-negotiation enabled.\n" + stderr_media
    case = report({**GIGABIT, **changes}, stderr, status=status, reads=reads)
    case.scenario += fails
    case.name = name or case.name
    return case


def media(name):
    return f"The autonegotiated media type is {name}.\n"


NO_COMMON = ("No common media type was autonegotiated!\n"
             "This is extremely unusual and typically indicates a configuration error.\n"
             "Perhaps the advertised capability set was intentionally limited.\n")

cases = [
    # The media, in order of preference, among what both sides can do.
    negotiated(0x01E1, 0x45E1, media("100baseTx-FD")),
    negotiated(0x03E1, 0x43E1, media("100baseTx-FD")),
    negotiated(0x0241, 0x4241, media("100baseT4")),
    negotiated(0x00A1, 0x40E1, media("100baseTx")),
    negotiated(0x0061, 0x4041, media("10baseT-FD")),
    negotiated(0x0021, 0x41E1, media("10baseT")),
    negotiated(0x0101, 0x40E1, NO_COMMON),
    # No acknowledge from the partner: nothing about the media.
    negotiated(0x01E1, 0x01E1, ""),
    # Forced modes.
    *[report({0: control, 1: 0x786D}, f"Auto-negotiation disabled, with\n Speed fixed at {speed} mbps, "
             f"{duplex}-duplex.\nLink is up\n")
      for control, speed, duplex in [(0x2000, 100, "half"), (0x0100, 10, "full"), (0x2100, 100, "full"),
                                     (0x0000, 10, "half")]],
    # No transceiver: only registers 0 and 1 are read, and it is no failure.
    report({0: 0xFFFF, 1: 0x796D}, "  No MII transceiver present!.\n", reads=[read(1, 0), read(1, 1)]),
    report({0: 0x1000, 1: 0}, "  No MII transceiver present!.\n", reads=[read(1, 0), read(1, 1)]),
    # The link bit latches low: only the last of the two final reads counts.
    report({0: 0x1000, 1: (0x796D, 0x7969, 0x796D), 5: 0x01E1}, "Auto-negotiation enabled.\nLink is up\n"),
    report({0: 0x1000, 1: (0x796D, 0x796D, 0x7969), 5: 0x01E1}, "Auto-negotiation enabled.\nLink is down\n"),
]

# 1000BASE-T is the best media, where register 1 says that register 15 is
# there, 15 tells 1000BASE-T, and registers 9 and 10 share it.
UP = "Link is up\n"
cases += [
    gigabit({}, media("1000baseT-FD") + UP),
    gigabit({9: 0x0100}, media("1000baseT") + UP),
    gigabit({10: 0x0400}, media("1000baseT") + UP),
    # Nothing shared at 1000: the 10/100 media, as before.
    gigabit({10: 0x0000}, media("100baseTx-FD") + UP),
    gigabit({9: 0x0200, 10: 0x0400}, media("100baseTx-FD") + UP),
    # Register 15 without 1000BASE-T: registers 9 and 10 are not read.
    gigabit({15: 0xC000}, media("100baseTx-FD") + UP,
            reads=[read(1, reg) for reg in (0, 1, 4, 5, 15, 1, 1)]),
    # The driver refuses register 15 (QEMU's e1000 does): register 9 that
    # answers is the sign of 1000BASE-T, and the refusal no failure.
    gigabit({}, media("1000baseT-FD") + UP, fails="fail SIOCGMIIREG EIO reg 15\n", name="register 15 refused"),
    gigabit({}, media("100baseTx-FD") + UP, fails="fail SIOCGMIIREG EIO reg 15\nfail SIOCGMIIREG EIO reg 9\n",
            reads=[read(1, reg) for reg in (0, 1, 4, 5, 15, 9, 1, 1)], name="registers 15 and 9 refused"),
    # Where the PHY has 1000BASE-T, a refused 9 or 10 leaves the media
    # unknown: the report ends there.
    gigabit({}, "", failed_read=READ_FAILED, fails="fail SIOCGMIIREG EIO reg 9\n", status=255,
            reads=[read(1, reg) for reg in (0, 1, 4, 5, 15, 9)], name="register 9 refused"),
    gigabit({}, "", failed_read=READ_FAILED, fails="fail SIOCGMIIREG EIO reg 10\n", status=255,
            reads=[read(1, reg) for reg in (0, 1, 4, 5, 15, 9, 10)], name="register 10 refused"),
    gigabit({}, "", failed_read=READ_FAILED, fails="fail SIOCGMIIREG EIO reg 15\nfail SIOCGMIIREG EIO reg 10\n", status=255,
            reads=[read(1, reg) for reg in (0, 1, 4, 5, 15, 9, 10)], name="registers 15 and 10 refused"),
    # Without an acknowledged partner the media is not told, and the
    # 1000BASE-T registers are not read.
    gigabit({5: 0x05E1}, UP, reads=report_reads()),
    # Forced 1000 Mbit/s is bit 6, which 10%s tells as 1000; with bit 13 as
    # well (the reserved pair of speed bits) it reads as 1000 too.
    *[report({**GIGABIT, 0: control}, f"Auto-negotiation disabled, with\n Speed fixed at 1000 mbps, {duplex}-duplex.\n"
             "Link is up\n", reads=report_reads())
      for control, duplex in ((0x0140, "full"), (0x0040, "half"), (0x2040, "half"))],
]

# A failed read ends the report at once: nothing is built from a value that
# was never read.
for reg, nth, done_before, reads in [
    (0, 1, "", 1),
    (1, 1, "", 2),
    (4, 1, "", 3),
    (5, 1, "", 4),
    (1, 2, "Auto-negotiation enabled.\n", 5),
    (1, 3, "Auto-negotiation enabled.\n", 6),
]:
    case = report({0: 0x1000, 1: 0x796D, 5: 0x01E1}, done_before + READ_FAILED, status=255,
                  reads=report_reads()[:reads])
    case.scenario += f"fail SIOCGMIIREG EIO reg {reg} nth {nth}\n"
    case.name = f"read {nth} of register {reg} fails"
    cases.append(case)

run(cases)
