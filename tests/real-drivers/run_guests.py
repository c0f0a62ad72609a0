#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""zorvex on real Linux kernels and drivers: Debian's own kernels boot under
qemu-system (software emulation) with a small initramfs of busybox and a
static zorvex, run a list of command lines, and power off. Each line's
standard error, standard output and exit status are compared with the
expected ones, exactly.

    tests/real-drivers/run_guests.py [--cache build/guest-images]
        [--zorvex-amd64 PATH] [--zorvex-armhf PATH] [--libc glibc|musl] [-k TEXT]
        [--show]

Guests with emulated NICs, whose MII requests reach PHYs that QEMU emulates:
x86-64 with an e1000, an e1000e and a pcnet, and 32-bit ARM (vexpress-a9
with its lan9118). Each NIC sits alone on a QEMU hub: the guests have no
network beyond it.

Guests that load tests/switch-driver's module, a switch driver of our own
(switch_cases.py): x86-64, 32-bit ARM (vexpress-a9), and a 64-bit ARM kernel
(virt, cortex-a72) running the 32-bit ARM zorvex and busybox, where the
kernel converts the private requests' pointer for a 32-bit caller. These have
no NIC at all. The module counts whether its requests came from native or
32-bit callers, and each guest must have had the kind it is meant to.

A guest on a DSA switch: 32-bit ARM (vexpress-a9) with the kernel's mock
switch, dsa_loop, which Debian does not build: it is built here from the
kernel's own source (guest_images.py), and its user ports lan1 to lan4 are
interfaces of their own, each with an emulated fixed PHY. --show prints
what every line gave. -k boots only the guests whose name has TEXT, in any
case, and fails when no guest's has it.

Every line says what its expectation rests on: "emulated PHY" for register
values that QEMU's device models hold (a new QEMU may change them), "kernel"
for what the kernel and its own drivers answer or refuse (a new kernel may),
"switch driver" for the module's answers through the kernel. Each guest's
kernel release and QEMU version are printed with its results.

Without --zorvex-amd64 and --zorvex-armhf, static zorvex binaries are built
here (build-static, build-armhf-static). The error texts expected are those
of each binary's C library, told apart by glibc's ABI note, unless --libc
says which. The kernels, their headers and the armhf busybox come through
`apt-get download` and are kept in the cache. Without qemu-system it skips,
visibly; under CI it must run.
"""

import argparse
import base64
import concurrent.futures
import gzip
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
from dataclasses import dataclass, field

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "cli"))
from harness import COUNT_REFUSED, HELP, NOT_SWITCH, skip  # noqa: E402

import guest_images  # noqa: E402
import switch_cases  # noqa: E402

BOOT_TIMEOUT = 150  # seconds; a guest takes about 10 to 30 here

EMULATED_PHY = "emulated PHY"
KERNEL = switch_cases.KERNEL

# The texts of the errors whose wording differs between the C libraries.
STRERROR = {
    "glibc": {"EIO": "Input/output error", "EOPNOTSUPP": "Operation not supported"},
    "musl": {"EIO": "I/O error", "EOPNOTSUPP": "Not supported"},
}


@dataclass
class Line:
    args: str
    stderr: str  # {EIO} and {EOPNOTSUPP} stand for the C library's texts
    status: int = 0
    user: str = "root"
    basis: str = KERNEL
    setup: list = field(default_factory=list)  # (parameter, value) of the switch driver, written first
    # Standard error closed (2>&-): the control socket then takes descriptor
    # 2, and the kernel refuses writes to it; the status must stay the same.
    stderr_closed: bool = False
    stdout: str = ""  # the same stand-ins
    # A name: the line runs in the background, as root, while the steps
    # after it run, until a switch_cases.End of that name.
    background: str = ""
    timed: bool = False  # UTC times in ISO 8601 form stand as switch_cases.TIME in stderr and stdout
    # Seconds the guest sleeps first: QEMU's e1000 and e1000e complete
    # auto-negotiation on a timer of the guest's clock, 500 ms after a restart.
    pause: int = 0
    # args is a command of the guest's busybox, run as it stands: what the
    # kernel shows in sysfs, beside what zorvex reads.
    shell: bool = False

    def shown(self):
        return ("$ " if self.shell else "") + self.args + (" 2>&-" if self.stderr_closed else "")


@dataclass
class Shell:
    """A command of the guest's init, between the loads of its modules, or
    between its lines."""
    text: str


@dataclass
class Guest:
    name: str
    flavour: str  # the Debian kernel: "amd64", "armmp" or "arm64"
    userland: str  # the static zorvex and busybox: "amd64" or "armhf"
    nic: str = ""  # the emulated NIC; none when the switch driver is loaded
    # Loaded in this order: Debian's modules, or the mock DSA switch's, each
    # named with its parameters ("dummy numdummies=1"), and Shell commands.
    modules: list = field(default_factory=list)
    switch_driver: bool = False
    dsa: bool = False  # the kernel's mock DSA switch is built for it
    compat: bool = False  # the requests reach the driver from a 32-bit program on a 64-bit kernel
    lines: list = field(default_factory=list)
    # Debian's modules put into the initramfs but not loaded at boot: a Shell
    # step among the lines loads them.
    held: list = field(default_factory=list)


def identified(identifier, address, ieee, straight, model=None, kernel=""):
    """info's first lines: the 32-bit identifier, where it was read, the
    model that the table of Linux's PHY drivers names for it, what the
    kernel bound there (kernel_phy()'s text), and the OUI in both bit
    orders."""
    kernel_line = f"{kernel}\n" if kernel else ""
    return (f"identifier: 0x{identifier:08x} at address {address}; model {identifier >> 4 & 0x3F}, "
            f"revision {identifier & 0xF}\n{switch_cases.model_line(model)}{kernel_line}"
            f"OUI: {ieee} in IEEE 802.3 bit order, the standard's; {straight} read straight, as some vendors give it\n")


GENERIC_DRIVERS = ("Generic PHY", "Generic Clause 45 PHY")


def kernel_phy(driver, phy_id, model=None):
    """What info and scan tell of the PHY that the kernel registered at the
    address: the text (info's line; scan appends it after "; ") and the JSON
    members. The driver bound, the identifier the kernel read and, where a
    generic driver stands in for the model that the table names, whose
    driver that is."""
    text = f"kernel: driver {driver}, identifier 0x{phy_id:08x}"
    if driver in GENERIC_DRIVERS and model:
        text += f", not the {' '.join(model)}'s: the vendor's driver is not in this kernel or did not bind"
    return text, {"kernel_driver": driver, "kernel_phy_id": phy_id, "generic_driver": driver in GENERIC_DRIVERS}


def MMD_AS_C22(phy, id1, id2):
    """mmd on a driver that reads clause 45 as clause 22: the identifier's
    registers answer as 2 and 3 do, and a write is refused."""
    return [Line("eth0 mmd 1 2-3", f"mmd register 1.2 is 0x{id1:04x}\nmmd register 1.3 is 0x{id2:04x}\n",
                 basis=EMULATED_PHY),
            Line("eth0 mmd 1 0 0x8000", switch_cases.NOT_CLAUSE_45.format(1, phy), 255)]


def refused_count(command):
    return COUNT_REFUSED + HELP[command]


def switch_lines():
    """Each row of the switch driver's cases, as root and then unprivileged
    (unless the row is for root only), and the steps between them. The
    unprivileged run of a row in the background follows at once: the kernel
    refuses it before the PHYs."""
    lines = []
    for row in switch_cases.ROWS:
        if not isinstance(row, switch_cases.Row):
            lines.append(row)
            continue
        user = row.root if row.user is switch_cases.SAME else row.user
        lines.append(Line(row.args, row.root.stderr, row.root.status, basis=row.root.basis,
                          setup=switch_cases.parameters(row), stdout=row.root.stdout, background=row.start,
                          timed=row.root.timed))
        if row.user is switch_cases.ROOT_ONLY:
            continue
        lines.append(Line(row.args, user.stderr, user.status, user="nobody", basis=user.basis, stdout=user.stdout,
                          timed=user.timed))
    return lines


def phydev(interface, device=None, phy_id="", driver="", basis=EMULATED_PHY):
    """What sysfs shows of the PHY that phylib attached to the interface: the
    link /sys/class/net/IFACE/phydev to the PHY's device on its MDIO bus,
    the identifier that the kernel read there (phy_id, which rests on
    basis), and the driver bound to it. Without a device, that there is no
    link: a driver without phylib, or no PHY attached."""
    link = f"/sys/class/net/{interface}/phydev"
    if device is None:
        return [Line(f"readlink {link}", "", 1, shell=True)]
    return [Line(f"readlink {link}", "", stdout=device + "\n", shell=True),
            Line(f"cat {link}/phy_id", "", stdout=phy_id + "\n", shell=True, basis=basis),
            Line(f"readlink -f {link}/driver", "", stdout=f"/sys/bus/mdio_bus/drivers/{driver}\n", shell=True)]


# The lan9118's PHY on the bus that smsc911x registers, and the link to it.
LAN9118_BUS = "4e000000.ethernet-ffffffff"
LAN9118_PHY = f"{LAN9118_BUS}:01"
LAN9118_LINK = f"../../mdio_bus/{LAN9118_BUS}/{LAN9118_PHY}"


def swphy_register(reg):
    """What a DSA user port of the mock switch reads at register reg of its
    PHY: the kernel's emulated fixed PHY (swphy), at 100 Mbit/s full duplex
    with its link up, as the switch registers them. Its identifier is 0, its
    advertisement is not emulated and reads 0xffff, and its partner shows
    100baseTx-FD without the acknowledge bit. The clause-45 access registers
    13 and 14 are refused (-1 from swphy, which the ioctl returns as it is,
    EPERM); so are 30 and 31. None: refused."""
    known = {0: 0x1000, 1: 0x402c, 2: 0x0000, 3: 0x0000, 4: 0xffff, 5: 0x0100, 10: 0x0000, 15: 0x0000}
    return None if reg in (13, 14, 30, 31) else known.get(reg, 0xffff)


def swphy_dump(interface, regs):
    return "".join(f"mii register {reg} is 0x{swphy_register(reg):04x}\n" if swphy_register(reg) is not None
                   else switch_cases.refusal("SIOCGMIIREG", reg, "Operation not permitted", interface=interface)
                   for reg in regs)


def swphy_refused(register, device=None):
    """A read that lan1's fixed PHY refuses (EPERM)."""
    return switch_cases.refusal("SIOCGMIIREG", register, "Operation not permitted", device, "lan1")


def name_refused(name, command):
    """media-type, phy-reset, reg and vport keep their rule that a name
    begins with eth, when no phy N names the PHY."""
    return f"invalid interface name {name}x\n" + HELP[command]


# The view of a fixed PHY: its advertisement's 0xffff reads as every 10/100
# ability, and its partner's without the acknowledge bit as none negotiated.
# An identifier of 0 names no model; the port has no phydev, so nothing of
# the kernel's PHY is told.
SWPHY_VIEW = {
    "transceiver": True, "identifier": 0, "oui_ieee": "00-00-00", "oui_straight": "00-00-00", "model": 0, "revision": 0,
    "vendor": None, "model_name": None,
    "auto_negotiation": True, "loopback": False, "power_down": False, "isolate": False, "link": True,
    "auto_negotiation_complete": True, "remote_fault": False, "jabber": False, "abilities": ["100baseTx-FD"],
    "advertised": ["100baseTx-FD", "100baseT4", "100baseTx", "10baseT-FD", "10baseT", "pause", "asym-pause"],
    "partner": ["100baseTx-FD"], "partner_acknowledged": False, "gigabit": False, "media": None,
}
SWPHY_INFO = (identified(0, 0, "00-00-00", "00-00-00") +
              "control: auto-negotiation on\nstatus: link up, auto-negotiation complete\n"
              "abilities: 100baseTx-FD\n"
              f"advertised: {' '.join(SWPHY_VIEW['advertised'])}\n"
              "partner: 100baseTx-FD, not acknowledged\n"
              "media: none, the partner has not acknowledged\n")

# The kernel's mock DSA switch (dsa_loop): four user ports, lan1 to lan4,
# on the conduit eth0, each with its own emulated fixed PHY at addresses 0
# to 3 of the switch's MDIO bus. A port's MII requests reach that bus
# through phylink, so lan1 reaches every PHY of the switch by address.
# swphy drops every write, and a write's read-back shows the register
# unchanged: the writes that zorvex reads back fail here, and are checked
# where they stick (the e1000, the lan9118 and the switch driver's guests).
DSA_LINES = [
    # The conduit is a dummy interface, which has no MII and no private
    # requests at all.
    Line("eth0 reg 1", refused_count("reg"), 255),
    Line("eth0 link", "SIOCGMIIPHY on eth0 failed: {EOPNOTSUPP}\n", 255),
    # media-type, phy-reset, reg and vport keep to eth names; phy N lifts
    # that.
    Line("lan2 media-type", name_refused("lan2", "media-type"), 255),
    Line("lan2 media-type phy 1", "Auto-negotiation enabled.\nLink is up\n", basis=EMULATED_PHY),
    # A user port takes the port count's EOPNOTSUPP for one PHY, lan1's at
    # address 0.
    Line("lan1 link", "Link is up\n", basis=EMULATED_PHY),
    Line("lan1 link", "SIOCGMIIPHY on lan1 failed: Operation not permitted\n", 255, user="nobody"),
    # lan4's PHY is at address 3.
    Line("--json lan4 link", "", stdout=switch_cases.json_text(switch_cases.report("link", phy=3, interface="lan4",
                                                                                   transceiver=True, link=True)),
         basis=EMULATED_PHY),
    Line("lan1 info", SWPHY_INFO, basis=EMULATED_PHY),
    Line("--json lan1 info", "", stdout=switch_cases.json_text(
        switch_cases.report("info", phy=0, interface="lan1", **SWPHY_VIEW)), basis=EMULATED_PHY),
    Line("lan1 dump", swphy_dump("lan1", range(16)), 255, basis=EMULATED_PHY),
    Line("lan1 dump 16-31", swphy_dump("lan1", range(16, 32)), 255, basis=EMULATED_PHY),
    Line("lan1 watch", f"{switch_cases.TIME} lan1: link up, auto-negotiation not acknowledged\n",
         background="watch", timed=True, basis=EMULATED_PHY),
    switch_cases.Until("watch", 1),
    switch_cases.End("watch", "TERM"),
    # lan4's PHY, through lan1.
    Line("lan1 reg 1 phy 3", "mii register 1 is 0x402c\n", basis=EMULATED_PHY),
    # Dropped: BMCR reads back as it was. A plain write is only shown read
    # back; a write of some bits, and advertise's, fail when the PHY did not
    # take them (a read back of 0xffff after 0xfe3f).
    Line("lan1 reg 0 0x1340 phy 0", "mii register 0 is 0x1000\n", basis=EMULATED_PHY),
    Line("lan1 reg 4 0x0020/0x01e0 phy 0", "mii register 4 was 0xffff, is 0xffff\n" +
         switch_cases.not_taken("reg", 0, 4, 0xffff, 0xfe3f), 255, basis=EMULATED_PHY),
    Line("-j lan1 reg 4 0x0020/0x01e0 phy 0", switch_cases.not_taken("reg", 0, 4, 0xffff, 0xfe3f), 255,
         stdout=switch_cases.json_text(switch_cases.report(
             "reg", phy=0, interface="lan1", errors=[switch_cases.not_taken_entry(4)], register=4, before=0xffff,
             written=0xfe3f, value=0xffff)), basis=EMULATED_PHY),
    # Register 1 tells no extended status: register 4 alone, whose write
    # (0xfd1f: 100baseTx-FD alone of the modes) is not taken. The port's
    # writes end there; after the pause, the view as it stands.
    Line("lan1 advertise 100FD", switch_cases.not_taken("advertise", 0, 4, 0xffff, 0xfd1f) + SWPHY_INFO, 255,
         basis=EMULATED_PHY),
    # The four PHYs answer; the bus's other addresses read 0xffff. An
    # identifier of 0 names no model, and there is no phydev.
    Line("lan1 scan", "".join(switch_cases.scanned(a, 0) for a in range(4)), basis=EMULATED_PHY),
    # No PHY at address 4: register 0 reads 0xffff, which is no transceiver.
    Line("lan1 link phy 4", "  No MII transceiver present!.\n", 255),
    Line("--json lan1 link phy 4", "", 255, stdout=switch_cases.json_text(switch_cases.report(
        "link", phy=4, interface="lan1", errors=[{"request": "SIOCGMIIREG", "register": 0, "errno": None,
                                                  "message": "no MII transceiver present"}], transceiver=False))),
    # A clause-45 request (phy_id with 0x8000) at the port's own address:
    # the switch's bus refuses it, where an address with no PHY reads 0xffff.
    # A write is not sent once its identifier's read has failed; mmd-c22's
    # writes of 13 and 14 are dropped, and its read of 14 refused.
    Line("lan1 mmd 1 0 phy 0", swphy_refused(0, 1), 255),
    Line("lan1 mmd 1 0 phy 4", "mmd register 1.0 is 0xffff\n"),
    Line("lan1 mmd 1 0 0x8000", swphy_refused(2, 1), 255),
    Line("--json lan1 mmd 1 0", swphy_refused(0, 1), 255, stdout=switch_cases.json_text(switch_cases.report(
        "mmd", phy=0, interface="lan1", errors=[switch_cases.failure("SIOCGMIIREG", "EPERM", "Operation not permitted",
                                                                     register=0, device=1)], device=1, register=0))),
    Line("lan1 mmd-c22 7 60", swphy_refused(14), 255),
    # No port has a phydev link: DSA attaches a port's PHY before it
    # registers the port's interface, and phylib makes the link only for an
    # interface already registered. The PHYs are devices of the switch's
    # bus (dsa-0.0) all the same, at the ports' addresses, bound to the
    # generic driver; beside them the fixed PHYs' bus, whose PHYs they read,
    # and the switch itself, at its address 0x1f.
    *[line for port in range(1, 5) for line in phydev(f"lan{port}")],
    Line("ls /sys/bus/mdio_bus/devices", "", shell=True, stdout="".join(
        f"{bus}:{address:02x}\n" for bus, addresses in (("dsa-0.0", range(4)), ("fixed-0", [0, 1, 2, 3, 0x1f]))
        for address in addresses)),
    Line("cat /sys/bus/mdio_bus/devices/dsa-0.0:0*/phy_id", "", stdout="0x00000000\n" * 4, shell=True,
         basis=EMULATED_PHY),
    Line("for phy in /sys/bus/mdio_bus/devices/dsa-0.0:0*; do readlink -f $phy/driver; done", "",
         stdout="/sys/bus/mdio_bus/drivers/Generic PHY\n" * 4, shell=True),
]

# What the mock switch needs loaded, in order. Its board data must come
# before fixed_phy, which registers the bus that the data names: after it,
# no switch appears, and nothing says why. The switch looks its conduit up
# by the name eth0, which a dummy interface takes, with no NIC in the guest.
DSA_MODULES = ["dsa_loop_bdinfo", "libphy", "fixed_phy", "llc", "stp", "bridge", "fwnode_mdio", "of_mdio",
               "selftests", "phylink", "dsa_core", "dummy numdummies=1", Shell("ip link set dummy0 name eth0"),
               "dsa_loop",
               # The switch's ports appear as it probes, which may come after
               # the module's load has returned.
               Shell("for i in $(seq 50); do [ -e /sys/class/net/lan4 ] && break; sleep 0.1; done")]


def every_address(identifier, model=None, json=False, kernel=None):
    """scan where every address answers with the one PHY there is: a driver
    that does not pass the address on, or an emulated bus that ignores it.
    kernel: (address, kernel_phy()) where the kernel registered the PHY."""
    where, (text, fields) = kernel or (None, ("", {}))
    if json:
        return switch_cases.json_text([switch_cases.scanned_json(address, identifier, model,
                                                                 **(fields if address == where else {}))
                                       for address in range(32)])
    return "".join(switch_cases.scanned(address, identifier, model, f"; {text}" if address == where else "")
                   for address in range(32))


def nothing_read(errno, text):
    """scan's JSON where every address was refused: one document, with each
    refused request."""
    return switch_cases.json_text(switch_cases.report(
        "scan", errors=[switch_cases.failure("SIOCGMIIREG", errno, text, register=1)] * 32))


SCAN_REFUSED = switch_cases.SCAN_REFUSED.stderr


# QEMU 7.2's e1000 PHY as info shows it, negotiated with QEMU's partner:
# register 15 refused, register 9 answering with 1000baseT-FD advertised,
# register 10 with the partner's 1000BASE-T.
E1000_REFUSED_15 = switch_cases.refusal("SIOCGMIIREG", 15, "{EIO}")
E1000_REFUSED_15_ENTRY = switch_cases.failure("SIOCGMIIREG", "EIO", "{EIO}", register=15)
E1000_INFO = (E1000_REFUSED_15 + identified(0x01410C20, 0, "00-0A-C2", "00-50-43") +
              "control: auto-negotiation on\nstatus: link up, auto-negotiation complete\n"
              "abilities: 100baseTx-FD 100baseTx 10baseT-FD 10baseT (1000BASE-T unknown: register 15 refused)\n"
              "advertised: 1000baseT-FD 100baseTx-FD 100baseTx 10baseT-FD 10baseT pause asym-pause\n"
              "partner: 1000baseT-FD 1000baseT 100baseTx-FD 100baseTx 10baseT-FD 10baseT\n"
              "media: 1000baseT-FD, negotiated\n")
# advertise 100FD,10FD wrote 0x0d41 into register 4; after the restart the
# driver's 0x0de1 stands there again.
E1000_PUT_BACK = switch_cases.not_kept(0, 4, 0x0de1, 0x0d41)
E1000_VIEW = {
    "transceiver": True, "identifier": 0x01410C20, "oui_ieee": "00-0A-C2", "oui_straight": "00-50-43", "model": 2,
    "revision": 0, "vendor": None, "model_name": None, "auto_negotiation": True, "loopback": False,
    "power_down": False, "isolate": False, "link": True, "auto_negotiation_complete": True, "remote_fault": False,
    "jabber": False, "abilities": ["100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT"],
    "abilities_unknown": ["1000baseT-FD", "1000baseT"],
    "advertised": ["1000baseT-FD", "100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT", "pause", "asym-pause"],
    "partner": ["1000baseT-FD", "1000baseT", "100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT"],
    "partner_acknowledged": True, "gigabit": True, "media": "1000baseT-FD",
}

# QEMU 7.2's lan9118 PHY: SMSC's OUI in IEEE 802.3's order. Its partner's
# register never has the acknowledge bit.
SMSC_LAN911X = ("SMSC", "LAN911x")
LAN9118_ADVERTISED = ["100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT", "pause", "asym-pause"]
LAN9118_TEN_HALF_CLEARED = ["100baseTx-FD", "100baseTx", "10baseT-FD", "pause", "asym-pause"]
# What the kernel bound to it, before smsc.ko and after.
LAN9118_GENERIC = kernel_phy("Generic PHY", 0x0007C0D1, SMSC_LAN911X)
LAN9118_SMSC = kernel_phy("SMSC LAN911x Internal PHY", 0x0007C0D1, SMSC_LAN911X)


def lan9118_info(kernel, advertised=LAN9118_ADVERTISED):
    return (identified(0x0007C0D1, 1, "00-80-0F", "00-01-F0", SMSC_LAN911X, kernel) +
            "control: auto-negotiation on\nstatus: link up, auto-negotiation complete\n"
            "abilities: 100baseTx-FD 100baseTx 10baseT-FD 10baseT\n"
            f"advertised: {' '.join(advertised)}\n"
            "partner: 100baseTx-FD 100baseT4 10baseT-FD 10baseT pause asym-pause, not acknowledged\n"
            "media: none, the partner has not acknowledged\n")


def lan9118_kernel_lines(kernel):
    """info and scan, in text and JSON, with the driver that the kernel
    bound: they rest on the kernel's binding, and on the emulated PHY's
    registers as the dump shows them."""
    text, fields = kernel
    view = {"transceiver": True, "identifier": 0x0007C0D1, "oui_ieee": "00-80-0F", "oui_straight": "00-01-F0",
            "model": 13, "revision": 1, **switch_cases.model_fields(SMSC_LAN911X), **fields,
            "auto_negotiation": True, "loopback": False, "power_down": False, "isolate": False, "link": True,
            "auto_negotiation_complete": True, "remote_fault": False, "jabber": False,
            "abilities": ["100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT"], "advertised": LAN9118_ADVERTISED,
            "partner": ["100baseTx-FD", "100baseT4", "10baseT-FD", "10baseT", "pause", "asym-pause"],
            "partner_acknowledged": False, "gigabit": False, "media": None}
    scan = {"identifier": 0x0007C0D1, "model": SMSC_LAN911X, "kernel": (1, kernel)}
    return [Line("eth0 info", lan9118_info(text), basis=KERNEL),
            Line("--json eth0 info", "", stdout=switch_cases.json_text(switch_cases.report("info", phy=1, **view)),
                 basis=KERNEL),
            Line("eth0 scan", every_address(**scan), basis=KERNEL),
            Line("--json eth0 scan", "", stdout=every_address(**scan, json=True), basis=KERNEL)]


# pcnet32 refuses clause 45 as it refuses clause 22.
PCNET_SCAN = "addresses 0-31 refused: {EOPNOTSUPP}\nclause 45: addresses 0-31 refused: {EOPNOTSUPP}\n"

MARVELL_88E1121R = ("Marvell", "88E1121R")
E1000E_INFO = (identified(0x01410CB1, 1, "00-0A-C2", "00-50-43", MARVELL_88E1121R) +
               "control: auto-negotiation on\nstatus: link up, auto-negotiation complete\n"
               "abilities: 1000baseT-FD 1000baseT 100baseTx-FD 100baseTx 10baseT-FD 10baseT\n"
               "advertised: 1000baseT-FD 100baseTx-FD 100baseTx 10baseT-FD 10baseT pause asym-pause\n"
               "partner: 1000baseT-FD 1000baseT 100baseTx-FD 100baseT4 100baseTx 10baseT-FD 10baseT pause\n"
               "media: 1000baseT-FD, negotiated\n")

GUESTS = [
    Guest("x86-64 e1000", "amd64", "amd64", nic="e1000", modules=["e1000"], lines=[
        # A write reaches the PHY and reads back.
        Line("eth0 reg 4 0x01e1", "mii register 4 is 0x01e1\n", basis=EMULATED_PHY),
        # The restart bit clears itself.
        Line("eth0 reg 0 0x1200", "mii register 0 is 0x1000\n", basis=EMULATED_PHY),
        # A success, and an unknown sub-command, with standard error closed.
        # The value is the e1000 driver's own advertisement, which it wrote
        # back when register 0 was written with auto-negotiation on.
        Line("eth0 reg 4 0x0de1", "", stderr_closed=True, basis=EMULATED_PHY),
        Line("eth0 vport Enable", "", 1, stderr_closed=True),
        # No switch support: the driver refuses the port count.
        Line("eth0 reg 1", refused_count("reg"), 255),
        Line("eth0 media-type", refused_count("media-type"), 255),
        Line("eth0 phy-reset", refused_count("phy-reset"), 255),
        Line("eth0 vport query", "command return error!\n", 255),
        # The commands that only read take such a driver's interface for one
        # PHY. The restart above drops the link for a moment: wait for it.
        Line("eth0 link wait 5", "Link is up\n", basis=EMULATED_PHY),
        Line("--json eth0 link", "", stdout=switch_cases.json_text(switch_cases.report("link", phy=0, transceiver=True, link=True)),
             basis=EMULATED_PHY),
        Line("eth0 link port 0", NOT_SWITCH + HELP["link"], 255),
        Line("eth0 link", "SIOCGMIIPHY on eth0 failed: Operation not permitted\n", 255, user="nobody"),
        Line("eth9 reg 1", "invalid interface name eth9\n" + HELP["reg"], 255),
        # QEMU 7.2's e1000 PHY: Marvell's identifier (the 88E1011's, which
        # no PHY driver of Linux 6.1 names), which is Marvell's OUI only
        # when read straight. Register 1 tells extended status, but the PHY
        # has no register 15: its refusal is told, register 9 that answers
        # is the sign of 1000BASE-T, what the PHY itself can do there is
        # unknown, and the run succeeds. Registers 9 and 10 hold 1000BASE-T
        # with QEMU's partner.
        Line("eth0 info", E1000_INFO, basis=EMULATED_PHY, pause=1),
        Line("--json eth0 info", E1000_REFUSED_15, stdout=switch_cases.json_text(switch_cases.report(
            "info", phy=0, errors=[E1000_REFUSED_15_ENTRY], **E1000_VIEW)), basis=EMULATED_PHY),
        # The link report takes register 9 for the sign too, silently.
        Line("eth0 media-type phy 0", switch_cases.negotiated("1000baseT-FD"), basis=EMULATED_PHY),
        # The vendor's registers when named; every register the PHY lacks is
        # refused, and the dump goes on.
        Line("eth0 dump 0-31", "".join(f"mii register {reg} is 0x{value:04x}\n" if value is not None
                                       else switch_cases.refusal("SIOCGMIIREG", reg, "{EIO}")
                                       for reg, value in enumerate(
                                           [0x1000, 0x796D, 0x0141, 0x0C20, 0x0DE1, 0x41E0, 0x0000, None, None,
                                            0x0E00, 0x3C00, None, None, None, None, None, 0x0B60, 0xAC00, None,
                                            None, 0x0170, 0x0000] + [None] * 10)), 255, basis=EMULATED_PHY),
        # Without privileges the MII requests are refused.
        Line("eth0 reg 4 0x01e1", "SIOCGMIIPHY on eth0 failed: Operation not permitted\n", 255, user="nobody"),
        # Register 15 refused, register 9 answers: advertise writes
        # registers 4, 9 (1000BASE-T cleared) and 0, each read back as
        # written. The e1000 driver, on the write of register 0 with
        # auto-negotiation on, resets the NIC and writes its own
        # advertisement into registers 4 and 9 again, every mode but
        # 1000baseT: the view after the pause shows the driver's, as info's,
        # and the first register put back, 4, is told: the run fails.
        Line("eth0 advertise 100FD,10FD", E1000_INFO + E1000_PUT_BACK, 255, basis=KERNEL),
        Line("--json eth0 advertise 100FD,10FD", E1000_REFUSED_15 + E1000_PUT_BACK, 255,
             stdout=switch_cases.json_text(switch_cases.report(
                 "advertise", phy=0, errors=[E1000_REFUSED_15_ENTRY, switch_cases.not_kept_entry(4)], **E1000_VIEW)),
             basis=KERNEL),
        # A 1000BASE-T mode is refused before any write: with register 15
        # refused, the PHY cannot be shown to do it. No JSON document.
        *[Line(f"{json}eth0 advertise 1000FD", "advertise: 1000FD: the PHY at address 0 cannot be shown to do it: "
               "register 15 was refused\n", 255, basis=EMULATED_PHY) for json in ("", "--json ")],
        # A masked write: the pause bits alone, off and back on.
        Line("eth0 reg 4 0/0x0c00", "mii register 4 was 0x0de1, is 0x01e1\n", basis=EMULATED_PHY),
        Line("eth0 reg 4 0x0c00/0x0c00", "mii register 4 was 0x01e1, is 0x0de1\n", basis=EMULATED_PHY),
        # Clause 45 read as clause 22: the driver ignores phy_id and cuts the
        # register to five bits, so the write rule refuses.
        *MMD_AS_C22(0, 0x0141, 0x0C20),
        # The driver reads its one PHY whatever the address: phy N asks
        # neither the port count, which it refuses, nor the PHY address.
        Line("eth0 reg 2 phy 7", "mii register 2 is 0x0141\n", basis=EMULATED_PHY),
        Line("-j eth0 reg 2 phy 7", "",
             stdout=switch_cases.json_text(switch_cases.report("reg", phy=7, register=2, value=0x0141)),
             basis=EMULATED_PHY),
        Line("eth0 link phy 3", "Link is up\n", basis=EMULATED_PHY),
        Line("eth0 scan", every_address(0x01410C20), basis=EMULATED_PHY),
        Line("--json eth0 scan", "", stdout=every_address(0x01410C20, json=True), basis=EMULATED_PHY),
        Line("eth0 scan", SCAN_REFUSED, 255, user="nobody"),
        # The driver drives its PHY itself, without phylib.
        *phydev("eth0"),
    ]),
    Guest("x86-64 e1000e", "amd64", "amd64", nic="e1000e", modules=["e1000e"], lines=[
        # The driver refuses register writes; the read-back shows what stands.
        Line("eth0 reg 4 0x01e1", "SIOCSMIIREG on eth0 failed: {EOPNOTSUPP}\nmii register 4 is 0x0de1\n", 255,
             basis=EMULATED_PHY),
        # It reads only the registers it keeps a copy of.
        Line("eth0 reg 31 0", "SIOCSMIIREG on eth0 failed: {EOPNOTSUPP}\nSIOCGMIIREG on eth0 failed: {EIO}\n",
             255),
        # QEMU 7.2's e1000e PHY, the 88E1121R's identifier (revision 1),
        # which has extended status: 1000BASE-T negotiated with QEMU's
        # partner. The driver has no phylib: nothing of the kernel's.
        Line("eth0 info", E1000E_INFO, basis=EMULATED_PHY, pause=1),
        Line("eth0 media-type phy 1", switch_cases.negotiated("1000baseT-FD"), basis=EMULATED_PHY),
        Line("eth0 dump", "".join(f"mii register {reg} is 0x{value:04x}\n" if value is not None
                                  else switch_cases.refusal("SIOCGMIIREG", reg, "{EIO}") for reg, value in enumerate(
                                      [0x1140, 0x796D, 0x0141, 0x0CB1, 0x0DE1, 0x47E0, 0x0004, None, None, 0x0E00,
                                       0x3C00, None, None, None, None, 0x3000])), 255, basis=EMULATED_PHY),
        # Registers 1 and 15 read, the write of register 4 refused: the port's
        # writes end there, and info's view shows what stands.
        Line("eth0 advertise 100FD", switch_cases.refusal("SIOCSMIIREG", 4, "{EOPNOTSUPP}") + E1000E_INFO, 255,
             basis=EMULATED_PHY),
        Line("eth0 reg 4 0/0x0c00", switch_cases.refusal("SIOCSMIIREG", 4, "{EOPNOTSUPP}") +
             "mii register 4 was 0x0de1, is 0x0de1\n", 255, basis=EMULATED_PHY),
        *MMD_AS_C22(1, 0x0141, 0x0CB1),
        # Its copy of the PHY's registers stands at every address.
        Line("eth0 reg 2 phy 7", "mii register 2 is 0x0141\n", basis=EMULATED_PHY),
        Line("eth0 scan", every_address(0x01410CB1, MARVELL_88E1121R), basis=EMULATED_PHY),
        *phydev("eth0"),
    ]),
    Guest("x86-64 pcnet", "amd64", "amd64", nic="pcnet", modules=["mii", "pcnet32"], lines=[
        # No MII at all: the PHY address is refused, and nothing is written.
        Line("eth0 reg 4 0x01e1", "SIOCGMIIPHY on eth0 failed: {EOPNOTSUPP}\n", 255),
        Line("eth0 info", "SIOCGMIIPHY on eth0 failed: {EOPNOTSUPP}\n", 255),
        Line("eth0 mmd 1 0 phy 1", switch_cases.refusal("SIOCGMIIREG", 0, "{EOPNOTSUPP}", 1), 255),
        # phy N asks no PHY address: the read itself is refused, and scan's
        # every read, so that scan fails.
        Line("eth0 reg 1 phy 1", switch_cases.refusal("SIOCGMIIREG", 1, "{EOPNOTSUPP}"), 255),
        Line("eth0 scan", PCNET_SCAN, 255),
        Line("--json eth0 scan", PCNET_SCAN, 255,
             stdout=nothing_read("EOPNOTSUPP", "{EOPNOTSUPP}")),
        *phydev("eth0"),
    ]),
    # Booted without the smsc PHY driver, which a step loads later: the
    # generic one is bound first, and the other lines run with smsc's.
    Guest("armhf vexpress-a9 lan9118", "armmp", "armhf", nic="lan9118", modules=["libphy", "smsc911x"],
          held=["smsc"], lines=[
              # With no driver of its own for the PHY when the interface
              # came up, phylib bound its generic one. zorvex tells it in
              # info and, at the address the kernel registered, in scan:
              # the generic driver stands in for the model that the table
              # names.
              *phydev("eth0", LAN9118_LINK, "0x0007c0d1", "Generic PHY"),
              *lan9118_kernel_lines(LAN9118_GENERIC),
              # smsc911x lets its PHY go while the interface is down: no link
              # then, and the PHY's own driver, loaded, binds to it at once;
              # up again, the interface attaches it with that driver.
              Shell("ip link set eth0 down"),
              *phydev("eth0"),
              Shell("insmod /modules/smsc.ko"),
              Line(f"readlink -f /sys/bus/mdio_bus/devices/{LAN9118_PHY}/driver", "",
                   stdout="/sys/bus/mdio_bus/drivers/SMSC LAN911x Internal PHY\n", shell=True),
              Shell("ip link set eth0 up"),
              *phydev("eth0", LAN9118_LINK, "0x0007c0d1", "SMSC LAN911x Internal PHY"),
              # Now the vendor's driver, and nothing stands in.
              *lan9118_kernel_lines(LAN9118_SMSC),
              # The 32-bit request block reaches a real 32-bit kernel's driver.
              Line("eth0 reg 4 0x01e1", "mii register 4 is 0x01e1\n", basis=EMULATED_PHY),
              Line("eth0 reg 4 0x0de1", "mii register 4 is 0x0de1\n", basis=EMULATED_PHY),
              Line("eth0 reg 4 0x0de1", "", stderr_closed=True, basis=EMULATED_PHY),
              Line("eth0 reg 1", refused_count("reg"), 255),
              Line("eth0 link", "Link is up\n", basis=EMULATED_PHY),
              Line("eth9 reg 1", "invalid interface name eth9\n" + HELP["reg"], 255),
              Line("eth0 dump", "".join(f"mii register {reg} is 0x{value:04x}\n" for reg, value in enumerate(
                  [0x3000, 0x782D, 0x0007, 0xC0D1, 0x0DE1, 0x0F71, 0x0001] + [0] * 9)), basis=EMULATED_PHY),
              # A 10/100 PHY: register 4 alone, read back, then the restart;
              # phylib takes the write of register 4 as its own
              # advertisement.
              Line("eth0 advertise 100FD,100HD,10FD", lan9118_info(LAN9118_SMSC[0], LAN9118_TEN_HALF_CLEARED),
                   basis=EMULATED_PHY),
              # QEMU 7.2's PHY keeps 100baseTx (bit 7) set whatever is
              # written: a write that clears it is not taken, and the port's
              # writes end before zorvex's restart.
              Line("eth0 advertise 100FD,10FD", switch_cases.not_taken("advertise", 1, 4, 0x0dc1, 0x0d41) +
                   lan9118_info(LAN9118_SMSC[0], LAN9118_TEN_HALF_CLEARED), 255, basis=EMULATED_PHY),
              Line("eth0 advertise 1000FD", "advertise: 1000FD: the PHY at address 1 cannot do it\n", 255,
                   basis=EMULATED_PHY),
              # The pause bits, kept, and the modes back.
              Line("eth0 reg 4 0x01e0/0x01e0", "mii register 4 was 0x0dc1, is 0x0de1\n", basis=EMULATED_PHY),
              # phylib on kernel 6.1 hands clause 45 to a bus driver that
              # ignores the flag.
              *MMD_AS_C22(1, 0x0007, 0xC0D1),
              # The driver passes the address on, and QEMU's lan9118 answers
              # every address with its one PHY.
              Line("eth0 reg 2 phy 7", "mii register 2 is 0x0007\n", basis=EMULATED_PHY),
              Line("eth0 scan", SCAN_REFUSED, 255, user="nobody"),
          ]),
    # The module's interfaces have no phydev: it drives its PHYs itself.
    Guest("x86-64 switch driver", "amd64", "amd64", switch_driver=True, lines=switch_lines() + phydev("eth0")),
    Guest("armhf vexpress-a9 switch driver", "armmp", "armhf", switch_driver=True,
          lines=switch_lines() + phydev("eth0")),
    Guest("arm64 virt switch driver, 32-bit zorvex", "arm64", "armhf", switch_driver=True, compat=True,
          lines=switch_lines() + phydev("eth0")),
    Guest("armhf vexpress-a9 DSA switch", "armmp", "armhf", dsa=True, modules=DSA_MODULES, lines=DSA_LINES),
]


def run(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def build_switch_driver(kernel):
    return guest_images.build_switch_driver(kernel, os.path.join(TOP, "build-switch-driver", kernel.flavour))


def build_dsa_loop(kernel):
    return guest_images.build_dsa_loop(kernel, os.path.join(TOP, "build-dsa-loop", kernel.flavour))


def static_zorvex(build, toolchain=None):
    command = ["cmake", "-S", TOP, "-B", build, "-DZORVEX_STATIC=ON", "-DBUILD_TESTING=OFF"]
    if toolchain:
        command.append(f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
    run(*command, stdout=subprocess.DEVNULL)
    run("cmake", "--build", build, "--target", "zorvex", "-j", str(os.cpu_count() or 2), stdout=subprocess.DEVNULL)
    return os.path.join(build, "zorvex")


def c_library(binary):
    """glibc's start files put an ABI note into every program they link; musl
    has none."""
    notes = run("readelf", "-n", binary, capture_output=True, text=True).stdout
    return "glibc" if "NT_GNU_ABI_TAG" in notes else "musl"


def qemu_version(program):
    out = run(program, "--version", capture_output=True, text=True).stdout
    found = re.search(r"version (.*)", out)
    return found.group(1).strip() if found else out.strip()


# The initramfs --------------------------------------------------------------

def cpio_newc(entries):
    """An uncompressed cpio archive in the kernel's newc format. Each entry is
    (path, mode, data, device major, device minor)."""
    out = bytearray()

    def pad():
        out.extend(b"\0" * (-len(out) % 4))

    for number, (path, mode, data, major, minor) in enumerate(entries + [("TRAILER!!!", 0, b"", 0, 0)], 1):
        name = path.encode() + b"\0"
        fields = [number, mode, 0, 0, 1, 0, len(data), 0, 0, major, minor, len(name), 0]
        out += b"070701" + b"".join(b"%08X" % value for value in fields) + name
        pad()
        out += data
        pad()
    return bytes(out)


def module_file(modules_root, name):
    for directory, _, files in os.walk(modules_root):
        for candidate in (f"{name}.ko", f"{name.replace('_', '-')}.ko"):
            if candidate in files:
                return os.path.join(directory, candidate)
    sys.exit(f"module {name} not found under {modules_root}")


PARAMETERS = "/sys/module/zswitch/parameters"

# Waits, with builtins alone, until file $1 has $2 whole lines; fails after
# about five seconds.
LINES_AT_LEAST = """lines_at_least() {
  tries=0
  while :; do
    n=0
    while read -r _; do n=$((n + 1)); done <"$1"
    [ "$n" -ge "$2" ] && return 0
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || return 1
    sleep 0.05
  done
}"""


def step_script(step, started):
    """The shell lines of a step between the switch driver's rows; `started`
    is {background name: line number}. A step that goes wrong says so on the
    console, for the line it concerns."""
    if isinstance(step, Shell):
        return [step.text]
    if isinstance(step, switch_cases.Write):
        return [f"echo '{step.value}' >{PARAMETERS}/{step.name} || echo '@@ZWRITE {step.name} {step.value}'"]
    number = started[step.name]
    if isinstance(step, switch_cases.Until):
        return [f"lines_at_least /tmp/r/{number}.{step.stream} {step.lines} || "
                f"echo '@@ZSTEP {number} its std{step.stream} did not reach {step.lines} lines'"]
    if isinstance(step, switch_cases.StillRunning):
        return [f"kill -0 $pid{number} 2>/dev/null || echo '@@ZSTEP {number} it ended before {step.before}'"]
    kill = [f"kill -{step.signal} $pid{number}"] if step.signal else []
    # One that does not end is killed (status 137) after ten seconds, so
    # that the guest still reports.
    return kill + [f"(sleep 10; kill -KILL $pid{number}) 2>/dev/null & dog=$!",
                   f"wait $pid{number}; echo $? >/tmp/r/{number}.status; kill $dog 2>/dev/null"]


def init_script(guest):
    """The guest's /init: loads the modules, runs each line with its results
    in files of their own, sends them all over the console at the end as one
    archive, and powers off. Every program started costs time under
    emulation, so a line starts zorvex and nothing else."""
    lines = ["#!/bin/busybox sh",
             "/bin/busybox mkdir -p /proc /sys /tmp /dev",
             "/bin/busybox --install -s /bin",
             "mount -t proc proc /proc", "mount -t sysfs sys /sys", "mount -t devtmpfs dev /dev",
             "mkdir /tmp/r", "dmesg -n 1"]
    for module in guest.modules:
        if isinstance(module, Shell):
            lines.append(module.text)
        else:
            name, _, options = module.partition(" ")
            lines.append(f"insmod /modules/{name}.ko {options}".rstrip())
    if guest.switch_driver:
        lines.append("insmod /modules/zswitch.ko")
    # The echo ends the firmware's escape sequences on the console, so that the
    # first report starts a line of its own.
    lines += ["ip link set eth0 up", "echo", 'echo "@@ZKERNEL $(uname -r) $(uname -v)"',
              "read up _ </proc/uptime", 'echo "@@ZUPTIME $up"']
    if any(not isinstance(line, Line) for line in guest.lines):
        lines.append(LINES_AT_LEAST)
    started = {}
    for number, line in enumerate(guest.lines):
        if not isinstance(line, Line):
            lines += step_script(line, started)
            continue
        for name, value in line.setup:
            lines.append(f"echo '{value}' >{PARAMETERS}/{name} || echo '@@ZSETUP {number} {name}'")
        if line.pause:
            lines.append(f"sleep {line.pause}")
        errors = "2>&-" if line.stderr_closed else f"2>/tmp/r/{number}.err"
        files = f">/tmp/r/{number}.out {errors}"
        results = f"{files}; echo $? >/tmp/r/{number}.status"
        if line.background:
            started[line.background] = number
            lines.append(f"/zorvex {line.args} {files} & pid{number}=$!")
        elif line.shell:
            lines.append(f"{{ {line.args}; }} {results}")
        elif line.user == "root":
            lines.append(f"/zorvex {line.args} {results}")
        else:
            lines.append(f"su -s /bin/sh -c '/zorvex {line.args}' {line.user} {results}")
    if guest.switch_driver:
        lines.append(f'echo "@@ZCALLS $(cat {PARAMETERS}/native_calls) $(cat {PARAMETERS}/compat_calls)"')
    lines += ["read up _ </proc/uptime", 'echo "@@ZUPTIME $up"',
              "echo @@ZRESULTS", "tar -c -C /tmp/r . | gzip | base64", "echo @@ZDONE", "poweroff -f"]
    return "\n".join(lines) + "\n"


def module_names(guest):
    return [module.partition(" ")[0] for module in guest.modules + guest.held if not isinstance(module, Shell)]


def initramfs(guest, kernel, busybox, zorvex, switch_driver, path):
    def file(name):
        with open(name, "rb") as f:
            return f.read()

    entries = [(d, 0o040755, b"", 0, 0) for d in ("bin", "dev", "etc", "modules", "tmp")]
    entries += [
        ("dev/console", 0o020600, b"", 5, 1),
        ("bin/busybox", 0o100755, file(busybox), 0, 0),
        ("init", 0o100755, init_script(guest).encode(), 0, 0),
        ("zorvex", 0o100755, file(zorvex), 0, 0),
        ("etc/passwd", 0o100644, b"root:x:0:0:root:/:/bin/sh\nnobody:x:65534:65534:nobody:/:/bin/sh\n", 0, 0),
        ("etc/group", 0o100644, b"root:x:0:\nnogroup:x:65534:\n", 0, 0),
    ]
    # Ours, built here, or Debian's.
    built = switch_driver if isinstance(switch_driver, dict) else {}
    entries += [(f"modules/{name}.ko", 0o100644, file(built.get(name) or module_file(kernel.modules, name)), 0, 0)
                for name in module_names(guest)]
    if guest.switch_driver:
        entries.append(("modules/zswitch.ko", 0o100644, file(switch_driver), 0, 0))
    with open(path, "wb") as f:
        f.write(gzip.compress(cpio_newc(entries), compresslevel=1))


# Booting --------------------------------------------------------------------

QEMU = {"amd64": "qemu-system-x86_64", "armmp": "qemu-system-arm", "arm64": "qemu-system-aarch64"}


def qemu_command(guest, kernel, initrd):
    common = ["-nographic", "-no-reboot", "-kernel", kernel.image, "-initrd", initrd]
    if guest.flavour == "amd64":
        machine = ["-accel", "tcg", "-m", "256", "-append", "console=ttyS0 quiet panic=-1"]
    elif guest.flavour == "armmp":
        machine = ["-M", "vexpress-a9", "-m", "512", "-dtb", kernel.dtb, "-append", "console=ttyAMA0 quiet panic=-1"]
    else:
        # cortex-a72 runs 32-bit programs, and boots far faster than "max".
        machine = ["-M", "virt", "-cpu", "cortex-a72", "-m", "256", "-append", "console=ttyAMA0 quiet panic=-1"]
    # The NIC alone on a hub: no host network, no user-mode networking. No
    # option ROM either: nothing here boots from the network. Without a NIC,
    # none at all: QEMU's default one would reach the host.
    if not guest.nic:
        nic = ["-nic", "none"]
    elif guest.flavour == "amd64":
        nic = ["-netdev", "hubport,id=n0,hubid=0", "-device", f"{guest.nic},netdev=n0,id=nic0,romfile="]
    else:
        nic = ["-netdev", "hubport,id=n0,hubid=0", "-net", f"nic,model={guest.nic},netdev=n0"]
    return [QEMU[guest.flavour], *machine, *common, *nic]


def boot(guest, kernel, busybox, zorvex, switch_driver, workdir):
    """Boots the guest and returns (console output, seconds, timed out)."""
    slug = re.sub(r"[^a-z0-9]+", "-", guest.name.lower())
    initrd = os.path.join(workdir, f"{slug}.cpio.gz")
    initramfs(guest, kernel, busybox, zorvex, switch_driver, initrd)
    start = time.monotonic()
    with open(os.path.join(workdir, f"{slug}.console"), "wb+") as console:
        qemu = subprocess.Popen(qemu_command(guest, kernel, initrd), stdin=subprocess.DEVNULL, stdout=console,
                                stderr=subprocess.STDOUT)
        try:
            qemu.wait(timeout=BOOT_TIMEOUT)
            timed_out = False
        except subprocess.TimeoutExpired:
            qemu.kill()
            qemu.wait()
            timed_out = True
        console.seek(0)
        output = console.read().decode(errors="backslashreplace").replace("\r", "")
    return output, time.monotonic() - start, timed_out


def results(output):
    """{line number: (status, standard error, standard output)} from the
    archive that the guest sent."""
    m = re.search(r"^@@ZRESULTS\n(.*?)^@@ZDONE$", output, re.MULTILINE | re.DOTALL)
    if m is None:
        return {}
    try:
        archive = tarfile.open(fileobj=io.BytesIO(gzip.decompress(base64.b64decode(m.group(1)))))
        files = {os.path.basename(member.name): archive.extractfile(member).read()
                 for member in archive.getmembers() if member.isfile()}
    except (ValueError, OSError, EOFError, tarfile.TarError):
        return {}
    found = {}
    for name, status in files.items():
        number, _, kind = name.partition(".")
        if kind == "status" and status.strip().isdigit():
            found[int(number)] = (int(status), files.get(f"{number}.err", b""), files.get(f"{number}.out", b""))
    return found


def check(guest, output, timed_out, texts):
    """Returns the guest's problems, and (line, problems, (status, stderr,
    stdout) as given) for every line."""
    problems = []
    if timed_out:
        problems.append(f"did not power off within {BOOT_TIMEOUT} s")
    reported = results(output)
    if not reported:
        problems.append("sent no results")
    setups = {int(n): name for n, name in re.findall(r"^@@ZSETUP (\d+) (\S+)$", output, re.MULTILINE)}
    steps = {}
    for n, text in re.findall(r"^@@ZSTEP (\d+) (.*)$", output, re.MULTILINE):
        steps.setdefault(int(n), []).append(text)
    problems += [f"the switch driver refused {name}={value}"
                 for name, value in re.findall(r"^@@ZWRITE (\S+) (.*)$", output, re.MULTILINE)]
    checked = []
    for number, line in enumerate(guest.lines):
        if not isinstance(line, Line):
            continue
        if number not in reported:
            checked.append((line, ["no result reported"], None))
            continue
        status, stderr, stdout = reported[number]
        stderr = stderr.decode(errors="backslashreplace")
        stdout = stdout.decode(errors="backslashreplace")
        if line.timed:
            stderr, stdout = (re.sub(r"\b\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\b", switch_cases.TIME, text)
                              for text in (stderr, stdout))
        wrong = list(steps.get(number, []))
        if number in setups:
            wrong.append(f"the switch driver refused the parameter {setups[number]}")
        for stream, got, expected in (("stderr", stderr, line.stderr), ("stdout", stdout, line.stdout)):
            # Replaced, not formatted: a JSON report has braces of its own.
            for name, text in texts.items():
                expected = expected.replace(f"{{{name}}}", text)
            if got != expected:
                wrong.append(f"{stream}:\n    expected {expected!r}\n    got      {got!r}")
        if status != line.status:
            wrong.append(f"status: expected {line.status}, got {status}")
        checked.append((line, wrong, (status, stderr, stdout)))
    return problems, checked


def check_callers(guest, output):
    """The requests that reached the module came from the kind of program the
    guest runs: a guest that ran the wrong binary would pass every line."""
    m = re.search(r"^@@ZCALLS (\d+) (\d+)$", output, re.MULTILINE)
    if m is None:
        return "callers: not reported", False
    native, compat = int(m.group(1)), int(m.group(2))
    if guest.compat:
        ok = native == 0 and compat > 0
        expected = "32-bit callers only"
    else:
        ok = compat == 0 and native > 0
        expected = "native callers only"
    return f"callers: {native} native, {compat} 32-bit on a 64-bit kernel ({expected} expected)", ok


def phases(output):
    """The guest's own clock when its lines began and ended."""
    times = [float(t) for t in re.findall(r"^@@ZUPTIME (\d+\.\d+)$", output, re.MULTILINE)]
    if len(times) != 2:
        return ""
    return f" (booted in {times[0]:.0f} s, lines {times[1] - times[0]:.0f} s)"


def kernel_reported(output):
    m = re.search(r"^@@ZKERNEL (.*)$", output, re.MULTILINE)
    return m.group(1) if m else "(not reported)"


def report(guest, kernel, qemu, seconds, output, timed_out, texts, show=False):
    """Prints the guest's results, grouped by what they rest on, and with
    show what each line gave; returns (passed, failed)."""
    passed = failed = 0
    problems, checked = check(guest, output, timed_out, texts)
    print(f"{guest.name}: {seconds:.0f} s{phases(output)}; kernel {kernel_reported(output)}, package {kernel.package} "
          f"{kernel.version}; {QEMU[guest.flavour]} {qemu}")
    for basis in (EMULATED_PHY, switch_cases.DRIVER, KERNEL):
        group = [(line, wrong) for line, wrong, _ in checked if line.basis == basis]
        if not group:
            continue
        bad = [(line, wrong) for line, wrong in group if wrong]
        print(f"  {basis}: {len(group) - len(bad)} passed, {len(bad)} failed")
        for line, wrong in bad:
            print(f"  FAIL  {line.shown()}" + (f" (as {line.user})" if line.user != "root" else ""))
            for w in wrong:
                print("        " + w.replace("\n", "\n        "))
        passed += len(group) - len(bad)
        failed += len(bad)
    if show:
        for line, _, got in checked:
            user = f" (as {line.user})" if line.user != "root" else ""
            print(f"  GAVE  {line.shown()}{user}: " + ("nothing" if got is None else
                                                      f"status {got[0]}, stderr {got[1]!r}, stdout {got[2]!r}"))
    if guest.switch_driver:
        text, ok = check_callers(guest, output)
        print(f"  {text}" if ok else f"  FAIL {text}")
        passed, failed = passed + ok, failed + (not ok)
    if problems:
        failed += 1
        print(f"  FAIL {guest.name}: " + "; ".join(problems))
    if failed:
        console = re.sub(r"^@@ZRESULTS\n.*?^@@ZDONE$", "@@ZRESULTS ... @@ZDONE", output, flags=re.MULTILINE | re.DOTALL)
        print("  console output, without the results:\n    " + console[-3000:].replace("\n", "\n    "))
    return passed, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cache", default=os.path.join(TOP, "build", "guest-images"))
    parser.add_argument("--zorvex-amd64", help="a static x86-64 zorvex, instead of building one")
    parser.add_argument("--zorvex-armhf", help="a static 32-bit ARM zorvex, instead of building one")
    parser.add_argument("--libc", choices=sorted(STRERROR),
                        help="the binaries' C library (default: told by their ELF notes)")
    parser.add_argument("-k", dest="only", default="",
                        help="boot only the guests whose name has this text, in any case")
    parser.add_argument("--prepare", action="store_true",
                        help="only fetch the images and build the switch driver, as a run before the binaries are ready")
    parser.add_argument("--show", action="store_true",
                        help="print what every line gave, as expectations are written from")
    opts = parser.parse_args()
    # Absolute: the headers' Makefiles are pointed into the cache by path.
    opts.cache = os.path.abspath(opts.cache)
    guests = [guest for guest in GUESTS if opts.only.lower() in guest.name.lower()]
    if not guests:
        # A filter that names nothing would otherwise pass, having run nothing.
        sys.exit(f'-k "{opts.only}": no guest\'s name has it, in any case; the guests are:\n  ' +
                 "\n  ".join(guest.name for guest in GUESTS))
    for tool in sorted({QEMU[g.flavour] for g in guests}):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (apt-get install qemu-system-x86 qemu-system-arm)")
    tools = ["apt-get", "dpkg-deb", "tar", "readelf", "make", "cmake", "arm-linux-gnueabihf-g++"]
    tools += [guest_images.FLAVOURS[f]["compiler"] for f in {g.flavour for g in guests if g.switch_driver or g.dsa}]
    tools += ["xz"] if any(g.dsa for g in guests) else []
    for tool in tools:
        if shutil.which(tool) is None:
            skip(f"{tool} is missing")
    if not os.path.exists("/bin/busybox"):
        skip("busybox-static is not installed")

    started = time.monotonic()
    flavours = sorted({g.flavour for g in guests})
    dsa_flavours = sorted({g.flavour for g in guests if g.dsa})
    if opts.prepare:
        kernels, _ = guest_images.kernels(opts.cache, flavours, dsa_flavours)
        with concurrent.futures.ThreadPoolExecutor() as pool:
            builds = [pool.submit(build_switch_driver, kernels[f]) for f in {g.flavour for g in guests if g.switch_driver}]
            builds += [pool.submit(build_dsa_loop, kernels[f]) for f in dsa_flavours]
            for build in builds:
                build.result()
        print(f"images, the switch driver and dsa_loop ready in {time.monotonic() - started:.0f} s")
        return
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="zorvex-guests-") as workdir, \
            concurrent.futures.ThreadPoolExecutor(max_workers=len(guests) + 5) as pool:
        builds = {}
        if not opts.zorvex_amd64:
            builds["amd64"] = pool.submit(static_zorvex, os.path.join(TOP, "build-static"))
        if not opts.zorvex_armhf:
            builds["armhf"] = pool.submit(static_zorvex, os.path.join(TOP, "build-armhf-static"),
                                          os.path.join(TOP, "cmake", "arm-linux-gnueabihf.cmake"))
        kernels, busybox_armhf = guest_images.kernels(opts.cache, flavours, dsa_flavours)
        busybox = {"amd64": "/bin/busybox", "armhf": busybox_armhf}
        drivers = {f: pool.submit(build_switch_driver, kernels[f])
                   for f in sorted({g.flavour for g in guests if g.switch_driver})}
        dsa_modules = {f: pool.submit(build_dsa_loop, kernels[f]) for f in dsa_flavours}
        zorvex = {"amd64": opts.zorvex_amd64 or builds["amd64"].result(),
                  "armhf": opts.zorvex_armhf or builds["armhf"].result()}
        zorvex = {arch: os.path.abspath(path) for arch, path in zorvex.items()}
        libc = {arch: opts.libc or c_library(path) for arch, path in zorvex.items()}
        for arch in sorted(zorvex):
            print(f"zorvex for {arch}: {os.path.relpath(zorvex[arch], TOP)}, {libc[arch]}")
        qemu = {f: qemu_version(QEMU[f]) for f in {g.flavour for g in guests}}

        # The guests with NICs boot while the modules are still building.
        boots = {}
        for guest in sorted(guests, key=lambda g: g.switch_driver or g.dsa):
            if guest.switch_driver:
                driver = drivers[guest.flavour].result()
            elif guest.dsa:
                driver = dsa_modules[guest.flavour].result()
            else:
                driver = None
            boots[guest.name] = pool.submit(boot, guest, kernels[guest.flavour], busybox[guest.userland],
                                            zorvex[guest.userland], driver, workdir)
        print(f"images and builds ready in {time.monotonic() - started:.0f} s")
        for guest in guests:
            output, seconds, timed_out = boots[guest.name].result()
            p, f = report(guest, kernels[guest.flavour], qemu[guest.flavour], seconds, output, timed_out,
                          STRERROR[libc[guest.userland]], opts.show)
            passed, failed = passed + p, failed + f
    print(f"real-driver stage took {time.monotonic() - started:.0f} s")
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
