# SPDX-License-Identifier: MIT
"""mmd and mmd-c22: an MMD register read, written and read back, written
under a mask, and a range read, by clause-45 frames and through registers 13
and 14, in text and JSON; the rule that a clause-45 write goes only to a bus
that is seen to speak clause 45, on each kind of bus the simulated driver
stands in for; their words and target rules."""

from harness import (COUNT, HELP, ON_SWITCH, PHY, PLAIN, SWITCH, Case, not_taken_entry, opened, read, refusal,
                     refused_entry, run, word_refused, write)

GIGABIT = PLAIN + "model gigabit\n"
# A PHY whose PMA/PMD (device 1) has an identifier of its own, unlike its
# clause-22 one (0x7a7a 0x0020): a bus that answers device 1's registers 2
# and 3 so speaks clause 45.
C45_PHY = GIGABIT + "mmd 1 1 2 0x0141\nmmd 1 1 3 0x0e41\nmmd 1 1 0 0x2040\nmmd 1 7 2 0x0141\nmmd 1 7 3 0x0e41\n"
AS_C22 = GIGABIT + "c45 as-c22\n"

NOT_CLAUSE_45 = "mmd: not written: device {} of PHY {} reads as clause 22 does; the bus may not speak clause 45\n"
NO_DEVICE = "mmd: not written: device {} of PHY {} does not answer\n"


def c45_read(dev, reg, phy=1):
    return f"SIOCGMIIREG eth0 phy=0x{0x8000 | phy << 5 | dev:04x} reg={reg}"


def c45_write(dev, reg, value, phy=1):
    return f"SIOCSMIIREG eth0 phy=0x{0x8000 | phy << 5 | dev:04x} reg={reg} val=0x{value:04x}"


def shown(dev, reg, value):
    return f"mmd register {dev}.{reg} is 0x{value:04x}\n"


def checked(dev, *c22, phy=1):
    """The write rule's reads: the device's identifier by clause 45, then
    the clause-22 registers a misreading bus would answer from, as given."""
    return [c45_read(dev, 2, phy), c45_read(dev, 3, phy), *c22]


def c22_select(dev, reg, phy=1):
    return [write(phy, 13, dev), write(phy, 14, reg), write(phy, 13, 0x4000 | dev)]


def c22_read(dev, reg, phy=1):
    return [*c22_select(dev, reg, phy), read(phy, 14)]


def c22_write(dev, reg, value, phy=1):
    return [*c22_select(dev, reg, phy), write(phy, 14, value)]


def doc(command="mmd", port=None, phy=1, errors=(), **fields):
    return {"interface": "eth0", "command": command, "port": port, "phy_address": phy, "errors": list(errors),
            **fields}


def failure(request, reg, name, dev=None):
    return refused_entry(request, reg, name, dev)


def failed(request, reg, name, dev=None):
    return refusal(request, reg, name, dev)


cases = [
    # Reads: the register in decimal or hex; the clause-45 phy_id carries the
    # flag, the port address and the device.
    Case("eth0 mmd 1 0", scenario=C45_PHY, stderr=shown(1, 0, 0x2040), requests=opened(COUNT, PHY, c45_read(1, 0))),
    Case("eth0 mmd 7 0x3c", scenario=GIGABIT, stderr=shown(7, 60, 0x0006),
         requests=opened(COUNT, PHY, c45_read(7, 60))),
    Case("eth0 mmd 30 65535", scenario=GIGABIT + "mmd 1 30 65535 0xbeef\n", stderr=shown(30, 65535, 0xBEEF),
         requests=opened(COUNT, PHY, c45_read(30, 65535))),
    Case("eth0 mmd 1 0-3", scenario=C45_PHY, stderr=shown(1, 0, 0x2040) + shown(1, 1, 0) + shown(1, 2, 0x0141)
         + shown(1, 3, 0x0E41), requests=opened(COUNT, PHY, *[c45_read(1, reg) for reg in range(4)])),
    Case("eth0 mmd 3 0x8000-0x8001", scenario=GIGABIT + "mmd 1 3 32769 0x0001\n",
         stderr=shown(3, 32768, 0) + shown(3, 32769, 1), requests=opened(COUNT, PHY, c45_read(3, 32768),
                                                                         c45_read(3, 32769))),
    # 256 registers at most.
    Case("eth0 mmd 1 0xff00-0xffff", scenario=GIGABIT, stderr="".join(shown(1, reg, 0) for reg in range(0xFF00, 0x10000)),
         requests=opened(COUNT, PHY, *[c45_read(1, reg) for reg in range(0xFF00, 0x10000)])),
    # A write goes to a bus whose answer for the device is not a clause-22
    # one, and is read back; the identifier differs at register 2, so 3 is
    # not asked.
    Case("eth0 mmd 1 0 0x2000", scenario=C45_PHY, stderr=shown(1, 0, 0x2000),
         requests=opened(COUNT, PHY, *checked(1, read(1, 2)), c45_write(1, 0, 0x2000), c45_read(1, 0))),
    # VALUE/MASK: only the mask's bits change.
    Case("eth0 mmd 1 0 0x0800/0x0840", scenario=C45_PHY, stderr=shown(1, 0, 0x2800),
         requests=opened(COUNT, PHY, *checked(1, read(1, 2)), c45_read(1, 0), c45_write(1, 0, 0x2800),
                         c45_read(1, 0))),
    # As for reg: a mask of 0 writes no bit, and a value bit outside the
    # mask is asked for in vain: both refused.
    word_refused("eth0 mmd 1 0 0/0", "0/0: a mask of 0 writes no bit"),
    word_refused("eth0 mmd 1 0 0x0840/0x0800", "0x0840/0x0800: a value bit outside the mask"),
    # Another device number than the address: a driver that cuts phy_id to
    # five bits would have reached address 7, which is read too.
    Case("eth0 mmd 7 60 0x0002", scenario=C45_PHY, stderr=shown(7, 60, 0x0002),
         requests=opened(COUNT, PHY, *checked(7, read(1, 2), read(7, 2)), c45_write(7, 60, 2), c45_read(7, 60))),
    # The rule, on a bus that reads clause 45 as clause 22 (kernel 6.1's
    # bus drivers that ignore the flag): 1.0's write would have reset the
    # PHY, 7.60's would have landed in register 28. Nothing is written.
    *[Case(f"eth0 mmd {dev} {reg} {value}", scenario=AS_C22, stderr=NOT_CLAUSE_45.format(dev, 1), status=255,
           requests=opened(COUNT, PHY, *checked(dev, read(1, 2), read(1, 3))))
      for dev, reg, value in [(1, 0, "0x8000"), (7, 60, "0"), (7, 60, "0/0x0002"), (31, 0x8000, "0x1")]],
    # A device whose identifier is that of the PHY at the address its number
    # names: what a driver that cuts phy_id to five bits answers (mii.ko).
    Case("eth0 mmd 7 0 0x8000", scenario=GIGABIT + "reg 1 2 0x0141\nreg 1 3 0x0e41\nmmd 1 7 2 0x7a7a\nmmd 1 7 3 0x0020\n",
         stderr=NOT_CLAUSE_45.format(7, 1), status=255,
         requests=opened(COUNT, PHY, *checked(7, read(1, 2), read(7, 2), read(7, 3)))),
    # The rule's limit: a PHY whose MMD has the clause-22 identifier cannot be
    # told from a misreading bus, and is not written either.
    Case("eth0 mmd 1 0 0x2000", scenario=GIGABIT + "mmd 1 1 2 0x7a7a\nmmd 1 1 3 0x0020\n",
         stderr=NOT_CLAUSE_45.format(1, 1), status=255,
         requests=opened(COUNT, PHY, *checked(1, read(1, 2), read(1, 3))), name="mmd: the clause-22 identifier"),
    # One word the same is no clause-22 reading.
    Case("eth0 mmd 1 0 0x2000", scenario=GIGABIT + "mmd 1 1 2 0x7a7a\nmmd 1 1 3 0x0021\n", stderr=shown(1, 0, 0x2000),
         requests=opened(COUNT, PHY, *checked(1, read(1, 2), read(1, 3)), c45_write(1, 0, 0x2000), c45_read(1, 0)),
         name="mmd: register 2 the same, 3 not"),
    # No device: all zeros (never set), all ones, or what kernel 6.1 leaves
    # of a bus's EOPNOTSUPP (-95) in the value.
    *[Case(f"eth0 mmd 4 0 0x1", scenario=GIGABIT + f"mmd 1 4 2 {word}\nmmd 1 4 3 {word}\n",
           stderr=NO_DEVICE.format(4, 1), status=255, requests=opened(COUNT, PHY, *checked(4)),
           name=f"mmd: identifier {word}: no device") for word in ["0", "0xffff", "0xffa1"]],
    # A bus without clause 22 (EOPNOTSUPP, from kernel 6.3) refuses the
    # comparison's reads: no clause-22 answer, so the write goes, and the
    # refused reads fail nothing. Any other failure of theirs stops it.
    Case("-j eth0 mmd 7 0 0x2000", scenario=C45_PHY + "fail SIOCGMIIREG EOPNOTSUPP phy 1 phy 7\n",
         requests=opened(COUNT, PHY, *checked(7, read(1, 2), read(7, 2)), c45_write(7, 0, 0x2000), c45_read(7, 0)),
         json=doc(device=7, written=0x2000, register=0, value=0x2000)),
    *[Case(f"-j eth0 mmd 7 0 0x2000", scenario=C45_PHY + f"fail SIOCGMIIREG EIO phy {address}\n",
           stderr=failed("SIOCGMIIREG", 2, "EIO"), status=255, requests=opened(COUNT, PHY, *checked(7, *reads)),
           json=doc(errors=[failure("SIOCGMIIREG", 2, "EIO")], device=7, register=0),
           name=f"mmd: the clause-22 read at {address} fails with EIO")
      for address, reads in [(1, [read(1, 2)]), (7, [read(1, 2), read(7, 2)])]],
    # A bus that refuses clause 45 (EOPNOTSUPP from kernel 6.3, EPERM on a
    # DSA port's emulated PHY, EIO): the errno's text, and the run fails.
    *[Case("eth0 mmd 1 0", scenario=GIGABIT + f"fail SIOCGMIIREG {name} not-phy 1\n",
           stderr=failed("SIOCGMIIREG", 0, name, 1), status=255, requests=opened(COUNT, PHY, c45_read(1, 0)),
           name=f"mmd: a read refused with {name}") for name in ["EOPNOTSUPP", "EPERM", "EIO"]],
    Case("eth0 mmd 1 0 0x2000", scenario=GIGABIT + "c45 refused\n", stderr=failed("SIOCGMIIREG", 2, "EOPNOTSUPP", 1),
         status=255, requests=opened(COUNT, PHY, c45_read(1, 2))),
    Case("-j eth0 mmd 1 0-1", scenario=GIGABIT + "c45 refused\n",
         stderr=failed("SIOCGMIIREG", 0, "EOPNOTSUPP", 1) + failed("SIOCGMIIREG", 1, "EOPNOTSUPP", 1),
         status=255, requests=opened(COUNT, PHY, c45_read(1, 0), c45_read(1, 1)),
         json=doc(errors=[failure("SIOCGMIIREG", reg, "EOPNOTSUPP", 1) for reg in (0, 1)], device=1,
                  registers=[{"register": 0}, {"register": 1}])),
    # A write that fails is read back, as reg does.
    Case("eth0 mmd 1 0 0x2000", scenario=C45_PHY + "fail SIOCSMIIREG EIO\n",
         stderr=failed("SIOCSMIIREG", 0, "EIO", 1) + shown(1, 0, 0x2040), status=255,
         requests=opened(COUNT, PHY, *checked(1, read(1, 2)), c45_write(1, 0, 0x2000), c45_read(1, 0))),
    # A write that the PHY did not take: the request succeeded, the register
    # reads as before.
    Case("eth0 mmd 1 0 0x2000", scenario=C45_PHY + "result SIOCSMIIREG 0\n",
         stderr=shown(1, 0, 0x2040) + "mmd: the PHY at address 1 did not take the write: register 1.0 reads 0x2040 "
         "after 0x2000\n", status=255,
         requests=opened(COUNT, PHY, *checked(1, read(1, 2)), c45_write(1, 0, 0x2000), c45_read(1, 0)),
         name="mmd: the write not taken"),
    Case("-j eth0 mmd 1 0 0x0800/0x0800", scenario=C45_PHY + "result SIOCSMIIREG 0\n",
         stderr="mmd: the PHY at address 1 did not take the write: register 1.0 reads 0x2040 after 0x2840\n",
         status=255, requests=opened(COUNT, PHY, *checked(1, read(1, 2)), c45_read(1, 0), c45_write(1, 0, 0x2840),
                                     c45_read(1, 0)),
         json=doc(errors=[not_taken_entry(0, 1)], device=1, written=0x2840, register=0, value=0x2040),
         name="mmd: the masked write not taken, JSON"),
    # A reset clears itself once done: a read back without it is the write
    # taken.
    Case("eth0 mmd 1 0 0x8000/0x8000", scenario=C45_PHY,
         stderr=shown(1, 0, 0xA040),
         requests=opened(COUNT, PHY, *checked(1, read(1, 2)), c45_read(1, 0), c45_write(1, 0, 0xA040),
                         c45_read(1, 0)), name="mmd: a reset"),
    # JSON: the device, the register, what was written and what reads back.
    Case("-j eth0 mmd 7 60", scenario=GIGABIT, requests=opened(COUNT, PHY, c45_read(7, 60)),
         json=doc(device=7, register=60, value=6)),
    Case("-j eth0 mmd 1 0 0x0800/0x0840", scenario=C45_PHY,
         requests=opened(COUNT, PHY, *checked(1, read(1, 2)), c45_read(1, 0), c45_write(1, 0, 0x2800),
                         c45_read(1, 0)), json=doc(device=1, written=0x2800, register=0, value=0x2800)),
    Case("-j eth0 mmd 1 2-3", scenario=C45_PHY, requests=opened(COUNT, PHY, c45_read(1, 2), c45_read(1, 3)),
         json=doc(device=1, registers=[{"register": 2, "value": 0x0141}, {"register": 3, "value": 0x0E41}])),
    # The write not sent is the report's error too.
    Case("-j eth0 mmd 7 60 0", scenario=AS_C22, stderr=NOT_CLAUSE_45.format(7, 1), status=255,
         requests=opened(COUNT, PHY, *checked(7, read(1, 2), read(1, 3))),
         json=doc(errors=[{"request": "SIOCSMIIREG", "device": 7, "register": 60, "errno": None,
                           "message": "not written: the device reads as clause 22 does; the bus may not speak "
                                      "clause 45"}], device=7, register=60)),
    Case("-j eth0 mmd 4 0 0x1", scenario=GIGABIT + "mmd 1 4 2 0xffff\nmmd 1 4 3 0xffff\n",
         stderr=NO_DEVICE.format(4, 1), status=255, requests=opened(COUNT, PHY, *checked(4)),
         json=doc(errors=[{"request": "SIOCSMIIREG", "device": 4, "register": 0, "errno": None,
                           "message": "not written: the device does not answer"}], device=4, register=0)),

    # mmd-c22: the four steps of annex 22D for each access, nothing between.
    Case("eth0 mmd-c22 7 60", scenario=GIGABIT, stderr=shown(7, 60, 0x0006),
         requests=opened(COUNT, PHY, *c22_read(7, 60))),
    Case("eth0 mmd-c22 7 60 0x0002", scenario=GIGABIT, stderr=shown(7, 60, 0x0002),
         requests=opened(COUNT, PHY, *c22_write(7, 60, 2), *c22_read(7, 60))),
    Case("eth0 mmd-c22 3 20 0/2", scenario=GIGABIT, stderr=shown(3, 20, 0x0004),
         requests=opened(COUNT, PHY, *c22_read(3, 20), *c22_write(3, 20, 4), *c22_read(3, 20))),
    Case("eth0 mmd-c22 7 60-61", scenario=GIGABIT, stderr=shown(7, 60, 6) + shown(7, 61, 6),
         requests=opened(COUNT, PHY, *c22_read(7, 60), *c22_read(7, 61))),
    # It sends no clause-45 request: a bus that misreads them does not matter.
    Case("eth0 mmd-c22 7 60 0x0002", scenario=AS_C22, stderr=shown(7, 60, 0x0002),
         requests=opened(COUNT, PHY, *c22_write(7, 60, 2), *c22_read(7, 60)), name="mmd-c22 on a c45 as-c22 bus"),
    Case("-j eth0 mmd-c22 7 61 0x0004", scenario=GIGABIT,
         requests=opened(COUNT, PHY, *c22_write(7, 61, 4), *c22_read(7, 61)),
         json=doc("mmd-c22", device=7, written=4, register=61, value=4)),
    # A failed step ends the access: nothing more is written.
    Case("eth0 mmd-c22 7 60", scenario=GIGABIT + "fail SIOCSMIIREG EIO nth 2\n", stderr=failed("SIOCSMIIREG", 14, "EIO"),
         status=255, requests=opened(COUNT, PHY, *c22_select(7, 60)[:2])),
    Case("-j eth0 mmd-c22 7 60 1", scenario=GIGABIT + "fail SIOCSMIIREG EPERM\n",
         stderr=failed("SIOCSMIIREG", 13, "EPERM") * 2, status=255,
         requests=opened(COUNT, PHY, write(1, 13, 7), write(1, 13, 7)),
         json=doc("mmd-c22", errors=[failure("SIOCSMIIREG", 13, "EPERM")] * 2, device=7, register=60)),

    # Targets, as for the commands that only read: a switch needs a port,
    # or all of them, each with its own check; phy N asks nothing else.
    Case("eth0 mmd 1 0", scenario=SWITCH, stderr=ON_SWITCH + HELP["mmd"], status=255, requests=opened(COUNT)),
    Case("eth0 mmd 7 60 port 2", scenario=SWITCH + "model gigabit\n", stderr=shown(7, 60, 6),
         requests=opened(COUNT, PHY, c45_read(7, 60, phy=3))),
    Case("eth0 mmd-c22 port 1 7 60", scenario=SWITCH + "model gigabit\n", stderr=shown(7, 60, 6),
         requests=opened(COUNT, PHY, *c22_read(7, 60, phy=1))),
    Case("lan1 mmd 1 0 phy 4", scenario="interface lan1\nmodel gigabit\nmmd 4 1 0 0x1234\n", stderr=shown(1, 0, 0x1234),
         requests=[*opened(name="lan1")[:2], "SIOCGMIIREG lan1 phy=0x8081 reg=0", "close"]),
    Case("eth0 mmd 1 0", scenario=C45_PHY + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n", stderr=shown(1, 0, 0x2040),
         requests=opened(COUNT, PHY, c45_read(1, 0)), name="mmd: no switch support, one PHY"),
    Case("eth0 mmd 1 0 0x2000 port all",
         scenario="interface eth0\nports 2\nphy 0\nmodel gigabit\nmmd 0 1 2 0x0141\nmmd 0 1 3 0x0e41\n",
         stderr="port 0:\n" + shown(1, 0, 0x2000) + "port 1:\n" + NO_DEVICE.format(1, 1), status=255,
         requests=opened(COUNT, PHY, *checked(1, read(0, 2), read(1, 2), phy=0), c45_write(1, 0, 0x2000, phy=0),
                         c45_read(1, 0, phy=0), *checked(1, phy=1))),

    # Words: each refusal names the word, before any request.
    word_refused("eth0 mmd", "a device and a register must be named"),
    word_refused("eth0 mmd-c22 7 phy 1", "a device and a register must be named"),
    *[word_refused(f"eth0 mmd {dev} 1", f"{dev}: a device from 1 to 31") for dev in ["0", "32", "x", "-1", "0x7"]],
    *[word_refused(f"eth0 mmd 7 {reg}", f"{reg}: a register from 0 to 65535, or N-M")
      for reg in ["65536", "0x10000", "1-", "-1", "0x", "60a", "1-65536"]],
    word_refused("eth0 mmd 7 5-4", "5-4: a range goes from low to high"),
    word_refused("eth0 mmd-c22 7 0-256", "0-256: at most 256 registers"),
    word_refused("eth0 mmd 7 0-1 5", "5: a range is read, not written"),
    *[word_refused(f"eth0 mmd 7 1 {value}", f"{value}: {why}")
      for value, why in [("0x10000", "a value from 0 to 0xffff"), ("g", "a value from 0 to 0xffff"),
                         ("1/", "a value and a mask"), ("/1", "a value and a mask"),
                         ("0x10000/1", "a value from 0 to 0xffff"), ("1/0x10000", "a mask from 1 to 0xffff"),
                         ("1/2/3", "one slash only")]],
    word_refused("eth0 mmd 7 1 2 3", "3: unexpected word"),
    word_refused("eth0 mmd-c22 7 1 port", "port: a port number or all must follow"),
]

run(cases)
