# SPDX-License-Identifier: MIT
"""scan: register 1 at every address of the bus, and registers 1 (again),
2 and 3 where a PHY answers; the PHYs in text and as a JSON list; the
addresses refused told once for each errno, as ranges; the run fails only
when no address could be read. No port count, no SIOCGMIIPHY, no write."""

from harness import (HELP, SOCKET, Case, error_text, model_fields, model_text, refused_entry, run, sysfs_tree,
                     word_refused)

UP, DOWN = 0x796D, 0x7969

# A NIC of any name whose driver has no switch support; scan asks nothing of
# that, so the port count's refusal never shows.
NIC = "interface {name}\nphy 1\nfail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"


def read(address, reg, name="eth0"):
    return f"SIOCGMIIREG {name} phy=0x{address:04x} reg={reg}"


def c45(address, dev, reg, name="eth0"):
    return read(0x8000 | address << 5 | dev, reg, name)


def bus_reads(phys=(), refused_at=None, name="eth0", c45_refused=(), c45_probe=None):
    """Register 1 at each address; at a PHY's, 1 again, then 2 and 3. An
    address in `refused_at` is {address: reads made before the refusal}.
    Where register 1 shows no PHY or is refused, the questions of clause
    45: the devices in the package of MMD 1, then of MMD 7, where the
    simulated bus has no MMDs; the first alone at an address in
    `c45_refused`."""
    requests = []
    for address in range(32):
        if address in phys:
            requests += [read(address, reg, name) for reg in (1, 1, 2, 3)]
            continue
        reads = (refused_at or {}).get(address, 1)
        requests += [read(address, reg, name) for reg in (1, 1, 2, 3)[:reads]]
        if reads == 1 and address in (c45_probe or {}):
            requests += c45_probe[address]
        elif reads == 1:
            asked = [c45(address, 1, 5, name), c45(address, 1, 6, name), c45(address, 7, 5, name),
                     c45(address, 7, 6, name)]
            requests += asked[:1] if c45_refused == "all" or address in c45_refused else asked
    return [SOCKET, f"SIOCGIFINDEX {name}", *requests, "close"]


def phy_at(address, id1, id2, *status):
    """A PHY as the registers model holds it: register 1 reads `status` in
    turn."""
    return (f"reg {address} 1 " + " ".join(hex(v) for v in status) + "\n"
            f"reg {address} 2 {hex(id1)}\nreg {address} 3 {hex(id2)}\n")


def doc(address, identifier, link, name="eth0", **kernel):
    return {"interface": name, "command": "scan", "port": None, "phy_address": address, "errors": [],
            "identifier": identifier, **model_fields(identifier), "link": link, **kernel}


def line(address, identifier, link, kernel=""):
    """A PHY's line: its identifier, the model that names, its link, and
    what the kernel holds of it."""
    return f"phy {address}: identifier 0x{identifier:08x}, {model_text(identifier)}, link {link}{kernel}\n"


def failure(name, reg=1):
    """The entry of a refused read, of register 1 unless told."""
    return refused_entry("SIOCGMIIREG", reg, name)


EIO = error_text("EIO")
TWO_PHYS = NIC.format(name="eth0") + phy_at(1, 0x0022, 0x1612, UP, UP) + phy_at(16, 0x0141, 0x0CC2, DOWN, DOWN)
# A driver that answers its own PHY alone, as many do.
OWN_ONLY = NIC.format(name="eth0") + phy_at(16, 0x0022, 0x1612, DOWN, UP) + "fail SIOCGMIIREG EIO not-phy 16\n"

cases = [
    # Register 1 neither 0 nor 0xffff is a PHY; the others are not listed.
    # The link is the second read's: the bit latches low.
    Case("eth0 scan", scenario=TWO_PHYS + "reg 5 1 0xffff\n",
         stderr=line(1, 0x00221612, "up") + line(16, 0x01410CC2, "down"), requests=bus_reads(phys=(1, 16))),
    Case("-j eth0 scan", scenario=TWO_PHYS, requests=bus_reads(phys=(1, 16)),
         json=[doc(1, 0x00221612, True), doc(16, 0x01410CC2, False)]),
    # Clause 45, asked where clause 22 is refused, is refused too: a line of
    # its own, no failure.
    Case("eth0 scan", scenario=OWN_ONLY,
         stderr=line(16, 0x00221612, "up") + f"addresses 0-15 and 17-31 refused: {EIO}\n"
         f"clause 45: addresses 0-15 and 17-31 refused: {EIO}\n",
         requests=bus_reads(phys=(16,), c45_refused="all"), name="a driver that refuses every address but its own"),
    Case("-j eth0 scan", scenario=OWN_ONLY,
         stderr=f"addresses 0-15 and 17-31 refused: {EIO}\nclause 45: addresses 0-15 and 17-31 refused: {EIO}\n",
         requests=bus_reads(phys=(16,), c45_refused="all"), json=[doc(16, 0x00221612, True)],
         name="-j: a driver that refuses every address but its own"),
    # A line for each errno, in the order of the first address each refused;
    # a single address, and several ranges.
    Case("eth0 scan", scenario=TWO_PHYS + "fail SIOCGMIIREG EPERM phy 9\n"
         "fail SIOCGMIIREG EIO phy 0 phy 2 phy 3 phy 4 phy 6 phy 31\n",
         stderr=line(1, 0x00221612, "up") + line(16, 0x01410CC2, "down") +
         f"addresses 0, 2-4, 6 and 31 refused: {EIO}\naddress 9 refused: {error_text('EPERM')}\n",
         requests=bus_reads(phys=(1, 16))),
    # An address whose PHY answers register 1 but refuses 2 is refused too:
    # its identifier is not known.
    Case("eth0 scan", scenario=TWO_PHYS + "fail SIOCGMIIREG EIO phy 1 reg 2\n",
         stderr=line(16, 0x01410CC2, "down") + f"address 1 refused: {EIO}\n",
         requests=bus_reads(phys=(16,), refused_at={1: 3}), name="register 2 refused where a PHY answers"),
    # No PHY, but the bus was read: no failure.
    Case("eth0 scan", scenario=NIC.format(name="eth0"), stderr="no PHY found\n", requests=bus_reads()),
    Case("-j eth0 scan", scenario=NIC.format(name="eth0"), requests=bus_reads(), json=[]),
    Case("eth0 scan", scenario=NIC.format(name="eth0") + "fail SIOCGMIIREG EIO not-phy 4\n",
         stderr=f"no PHY found\naddresses 0-3 and 5-31 refused: {EIO}\nclause 45: addresses 0-31 refused: {EIO}\n",
         requests=bus_reads(c45_refused="all"), name="no PHY at the one address read"),
    # Nothing could be read: the run fails; in JSON one object, without an
    # address, with every refused request.
    Case("eth0 scan", scenario=NIC.format(name="eth0") + "fail SIOCGMIIREG EOPNOTSUPP\n",
         stderr=f"addresses 0-31 refused: {error_text('EOPNOTSUPP')}\nclause 45: addresses 0-31 refused: "
         f"{error_text('EOPNOTSUPP')}\n", status=255, requests=bus_reads(c45_refused="all")),
    Case("-j eth0 scan", scenario=NIC.format(name="eth0") + "fail SIOCGMIIREG EPERM\n",
         stderr=f"addresses 0-31 refused: {error_text('EPERM')}\nclause 45: addresses 0-31 refused: "
         f"{error_text('EPERM')}\n", status=255, requests=bus_reads(c45_refused="all"),
         json={"interface": "eth0", "command": "scan", "port": None, "phy_address": None,
               "errors": [failure("EPERM")] * 32}),
    # Any name the kernel knows, and a switch's driver alike: the port count
    # is not asked.
    *[Case(f"{name} scan", scenario=NIC.format(name=name) + phy_at(0, 0x0007, 0xC0D1, UP, UP),
           stderr=line(0, 0x0007C0D1, "up"), requests=bus_reads(phys=(0,), name=name))
      for name in ["enp3s0", "lan1", "end0"]],
    Case("-j lan1 scan", scenario=NIC.format(name="lan1") + phy_at(0, 0x0007, 0xC0D1, UP, UP),
         requests=bus_reads(phys=(0,), name="lan1"), json=[doc(0, 0x0007C0D1, True, name="lan1")]),
    Case("eth0 scan", scenario="interface eth0\nports 4\nphy 0x10\nmodel clause22 16 17 18 19\n",
         stderr="".join(line(a, 0x7A7A0010, "up") for a in range(16, 20)),
         requests=bus_reads(phys=(16, 17, 18, 19)), name="a switch: its ports' PHYs"),
    # What the kernel holds, where its PHY library registered the PHYs on
    # the interface's bus: the bound driver and the identifier it read, at
    # each address it has a device for; and where a generic driver stands in
    # for a model that the table knows, what that means.
    Case("end0 scan", scenario=NIC.format(name="end0") + phy_at(1, 0x001C, 0xC916, UP, UP) +
         phy_at(2, 0x0141, 0x0DD1, UP, UP) + phy_at(3, 0x0022, 0x1612, DOWN, DOWN) +
         sysfs_tree(1, {1: (0x001CC916, "RTL8211F Gigabit Ethernet"), 2: (0x01410DD1, "Generic PHY"), 5: (0, None)},
                    interface="end0"),
         stderr=line(1, 0x001CC916, "up", "; kernel: driver RTL8211F Gigabit Ethernet, identifier 0x001cc916") +
         line(2, 0x01410DD1, "up", "; kernel: driver Generic PHY, identifier 0x01410dd1, not the Marvell 88E1510's: "
              "the vendor's driver is not in this kernel or did not bind") + line(3, 0x00221612, "down"),
         requests=bus_reads(phys=(1, 2, 3), name="end0"), name="scan: what the kernel bound"),
    Case("-j end0 scan", scenario=NIC.format(name="end0") + phy_at(1, 0x001C, 0xC916, UP, UP) +
         phy_at(2, 0x7A7A, 0x0010, UP, UP) +
         sysfs_tree(1, {1: (0x001CC916, "RTL8211F Gigabit Ethernet"), 2: (0x7A7A0010, "Generic PHY")},
                    interface="end0"),
         requests=bus_reads(phys=(1, 2), name="end0"),
         json=[doc(1, 0x001CC916, True, name="end0", kernel_driver="RTL8211F Gigabit Ethernet",
                   kernel_phy_id=0x001CC916, generic_driver=False),
               doc(2, 0x7A7A0010, True, name="end0", kernel_driver="Generic PHY", kernel_phy_id=0x7A7A0010,
                   generic_driver=True)], name="scan --json: what the kernel bound"),
    # Clause 45 where clause 22 shows nothing: a multi-gigabit PHY without
    # clause 22 is found, its link the PCS's and the PMA/PMD's; one with
    # clause 22 is listed by it. A bus that refuses clause 45 costs no
    # failure.
    Case("eth0 scan", scenario=NIC.format(name="eth0") + "model multigig-c45 4\nmodel multigig 6\n",
         stderr=line(4, 0x002B09A0, "up").replace(", link", ", by clause 45, link") + line(6, 0x7A7A0030, "up"),
         requests=bus_reads(phys=(6,), c45_probe={4: [c45(4, 1, 5), c45(4, 1, 6), c45(4, 1, 2), c45(4, 1, 3),
                                                       read(4, 2), read(1, 2), c45(4, 3, 1), c45(4, 3, 1), c45(4, 1, 1),
                                                       c45(4, 1, 1)]}),
         name="scan: a clause-45 PHY without clause 22"),
    Case("-j eth0 scan", scenario=NIC.format(name="eth0") + "model multigig-c45 4\n",
         requests=bus_reads(c45_probe={4: [c45(4, 1, 5), c45(4, 1, 6), c45(4, 1, 2), c45(4, 1, 3), read(4, 2),
                                           read(1, 2), c45(4, 3, 1), c45(4, 3, 1), c45(4, 1, 1), c45(4, 1, 1)]}),
         json=[{**doc(4, 0x002B09A0, True), "clause45": True}], name="scan --json: a clause-45 PHY"),
    Case("eth0 scan", scenario=NIC.format(name="eth0") + "model multigig-c45 4\nc45 refused\n",
         stderr=f"no PHY found\nclause 45: addresses 0-31 refused: {error_text('EOPNOTSUPP')}\n",
         requests=bus_reads(c45_refused="all"), name="scan: a bus that refuses clause 45"),
    # A bus that reads clause 45 as clause 22 shows no clause-45 PHY.
    Case("eth0 scan", scenario=NIC.format(name="eth0") + "c45 as-c22\n", stderr="no PHY found\n",
         requests=bus_reads(c45_probe={a: [c45(a, 1, 5), c45(a, 1, 6), c45(a, 7, 5), c45(a, 7, 6)]
                                       for a in range(32)}), name="scan: a bus that reads clause 45 as clause 22"),
    # The name is checked as for every command of zorvex's own.
    Case("wlan9 scan", scenario=NIC.format(name="eth0"), stderr="invalid interface name wlan9\n" + HELP["scan"],
         status=255, requests=[SOCKET, "SIOCGIFINDEX wlan9", "close"]),
    Case("-j abcdefghijklmnop scan", stderr="invalid interface name abcdefghijklmnop\n" + HELP["scan"], status=255,
         requests=[SOCKET, "close"]),
    # It takes no word: the bus is read whole.
    *[word_refused(f"{option}eth0 scan {rest}", why)
      for option in ["", "-j "]
      for rest, why in [("phy 3", "phy 3: scan reads every address, 0 to 31"),
                        ("phy 40", "phy 40: scan reads every address, 0 to 31"),
                        ("port 1", "port 1: scan reads every address, 0 to 31"),
                        ("port all", "port all: scan reads every address, 0 to 31"),
                        ("port", "port: scan reads every address, 0 to 31"),
                        ("all", "all: unexpected word"),
                        ("0-31", "0-31: unexpected word")]],
]

run(cases)
