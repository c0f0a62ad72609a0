# SPDX-License-Identifier: MIT
"""Multi-gigabit PHYs by clause 45: info's two views (or the clause-45 one
alone), link by the PCS and the PMA/PMD, advertise's 7.16, 7.32, 9 and 7.0,
on the simulated multigig PHY (clause 22 and 45) and multigig-c45 (clause
45 alone); and the rule that takes a PHY for a clause-45 one, which no
clause-22 register read back under another name passes."""

from harness import (doc, COUNT, PHY, SLEEP, Case, c45_read, no_clause45, opened, read, refusal, refused_entry, run,
                     sysfs_tree, write)

PLAIN = "interface eth0\nports 1\nphy 1\n"
MULTIGIG = PLAIN + "model multigig\n"
C45_ONLY = PLAIN + "model multigig-c45\n"
GIGABIT = PLAIN + "model gigabit\n"

TEN_G, FIVE_G, TWO_HALF_G = "10000baseT-FD", "5000baseT-FD", "2500baseT-FD"
TEN_HUNDRED = ["100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT"]
EVERY = [TEN_G, FIVE_G, TWO_HALF_G, "1000baseT-FD", *TEN_HUNDRED]
EEE = ["1000baseT-FD", "100baseTx-FD"]


def c45_write(phy, dev, reg, value):
    return write(0x8000 | phy << 5 | dev, reg, value)


def probe(phy=1, clause22=True):
    """The questions that take the PHY for a clause-45 one: MMD 1's devices
    in package, its identifier by clause 45, clause 22's register 2 at the
    address (and register 3 where 2 is the same)."""
    return [c45_read(phy, 1, 5), c45_read(phy, 1, 6), c45_read(phy, 1, 2), c45_read(phy, 1, 3), read(phy, 2)]


def view_reads(phy=1):
    """The clause-45 view: each status register twice."""
    return [c45_read(phy, dev, reg) for dev, reg in
            [(1, 1), (1, 1), (1, 4), (1, 11), (1, 21), (3, 1), (3, 1), (7, 0), (7, 1), (7, 16), (7, 19), (7, 32),
             (7, 33), (3, 20), (7, 60), (7, 61)]]


CLAUSE22_READS = [read(1, reg) for reg in (0, 1, 1, 2, 3, 4, 5, 15, 9, 10)]


def c45_text(identifier="0x001cc840", model="model 4, revision 0", name="Realtek RTL8226B/8221B",
             devices="1 3 7, clause 22 too", advertised=EVERY, partner=(*EVERY, "pause"), media=TEN_G,
             links="PMA/PMD link up, PCS link up"):
    return (f"clause 45:\nidentifier: {identifier} at address 1; {model}\nPHY: {name}\ndevices: {devices}\n"
            f"status: {links}\nauto-negotiation: on, complete\nabilities: {' '.join(EVERY)}\n"
            f"advertised: {' '.join(advertised)}\npartner: {' '.join(partner)}\nmedia: {media}, negotiated\n"
            f"EEE:\n  abilities: {' '.join(EEE)}\n  advertised: {' '.join(EEE)}\n  partner: {' '.join(EEE)}\n")


CLAUSE22_TEXT = ("clause 22:\nidentifier: 0x7a7a0030 at address 1; model 3, revision 0\nPHY: unknown model\n"
                 "OUI: 78-79-01 in IEEE 802.3 bit order, the standard's; 1E-9E-80 read straight, as some vendors "
                 "give it\ncontrol: auto-negotiation on\nstatus: link up, auto-negotiation complete\n"
                 "abilities: 1000baseT-FD 1000baseT 100baseTx-FD 100baseTx 10baseT-FD 10baseT\n"
                 "advertised: 1000baseT-FD 1000baseT 100baseTx-FD 100baseTx 10baseT-FD 10baseT\n"
                 "partner: 1000baseT-FD 1000baseT 100baseTx-FD 100baseTx 10baseT-FD 10baseT pause\n"
                 "media: 1000baseT-FD, negotiated\n")


def c45_json(identifier=0x001CC840, vendor="Realtek", name="RTL8226B/8221B", clause22=True, advertised=EVERY,
             partner=(*EVERY, "pause"), media=TEN_G, **fields):
    return {"identifier": identifier, "vendor": vendor, "model_name": name, "devices": [1, 3, 7],
            "clause22": clause22, "pma_link": True, "pcs_link": True, "auto_negotiation": True,
            "auto_negotiation_complete": True, "abilities": EVERY, "advertised": list(advertised),
            "partner": list(partner), "partner_acknowledged": True, "media": media, "eee_abilities": EEE,
            "eee_advertised": EEE, "eee_partner": EEE, **fields}


ONLY_TEXT = c45_text("0x002b09a0", "model 26, revision 0", "Marvell 88X3310/88X3340", "1 3 7",
                     [m for m in EVERY if m != "1000baseT-FD"], [m for m in (*EVERY, "pause") if m != "1000baseT-FD"])
ONLY_JSON = c45_json(0x002B09A0, "Marvell", "88X3310/88X3340", False, [m for m in EVERY if m != "1000baseT-FD"],
                     [m for m in (*EVERY, "pause") if m != "1000baseT-FD"])
# The clause-45-only PHY reads all ones by clause 22: no transceiver there,
# so register 1 is not read again.
ONLY_PROBE = [read(1, 0), read(1, 1), read(1, 1), *probe()[:4], read(1, 2)]
# link reads register 0 alone there: all ones.
LINK_PROBE = [read(1, 0), *probe()[:4], read(1, 2)]

cases = [
    # info: a PHY of both clauses shows both views, each under its header.
    Case("eth0 info", scenario=MULTIGIG, stderr=CLAUSE22_TEXT + c45_text(),
         requests=opened(COUNT, PHY, *CLAUSE22_READS, *probe(), *view_reads())),
    Case("-j eth0 info", scenario=MULTIGIG, requests=opened(COUNT, PHY, *CLAUSE22_READS, *probe(), *view_reads()),
         json=doc("info", transceiver=True, identifier=0x7A7A0030, oui_ieee="78-79-01", oui_straight="1E-9E-80",
                  model=3, revision=0, vendor=None, model_name=None, auto_negotiation=True, loopback=False,
                  power_down=False, isolate=False, link=True, auto_negotiation_complete=True, remote_fault=False,
                  jabber=False, abilities=["1000baseT-FD", "1000baseT", *TEN_HUNDRED],
                  advertised=["1000baseT-FD", "1000baseT", *TEN_HUNDRED],
                  partner=["1000baseT-FD", "1000baseT", *TEN_HUNDRED, "pause"], partner_acknowledged=True,
                  gigabit=True, media="1000baseT-FD", clause45=c45_json())),
    # A PHY of clause 45 alone: its view alone; by clause 22 no transceiver.
    Case("eth0 info", scenario=C45_ONLY, stderr=ONLY_TEXT, requests=opened(COUNT, PHY, *ONLY_PROBE, *view_reads()),
         name="info: clause 45 alone"),
    Case("-j eth0 info", scenario=C45_ONLY, requests=opened(COUNT, PHY, *ONLY_PROBE, *view_reads()),
         json=doc("info", transceiver=False, clause45=ONLY_JSON), name="info --json: clause 45 alone"),
    # The kernel's PHY without clause 22, bound to the generic driver: told
    # in the clause-45 view, beside the model.
    Case("eth0 info", scenario=C45_ONLY + sysfs_tree(1, {1: (0x002B09AA, "Generic Clause 45 PHY")}),
         stderr=ONLY_TEXT.replace("PHY: Marvell 88X3310/88X3340\n", "PHY: Marvell 88X3310/88X3340\nkernel: driver "
                                  "Generic Clause 45 PHY, identifier 0x002b09aa, not the Marvell 88X3310/88X3340's: "
                                  "the vendor's driver is not in this kernel or did not bind\n"),
         requests=opened(COUNT, PHY, *ONLY_PROBE, *view_reads()), name="info: clause 45 alone, the kernel's driver"),
    Case("-j eth0 info", scenario=C45_ONLY + sysfs_tree(1, {1: (0x002B09AA, "Generic Clause 45 PHY")}),
         requests=opened(COUNT, PHY, *ONLY_PROBE, *view_reads()),
         json=doc("info", transceiver=False, clause45={**ONLY_JSON, "kernel_driver": "Generic Clause 45 PHY",
                                                       "kernel_phy_id": 0x002B09AA, "generic_driver": True}),
         name="info --json: clause 45 alone, the kernel's driver"),
    # A bus that refuses clause 45 costs no failure: the clause-22 view.
    Case("eth0 info", scenario=MULTIGIG + "c45 refused\n", stderr=CLAUSE22_TEXT.replace("clause 22:\n", ""),
         requests=opened(COUNT, PHY, *CLAUSE22_READS, c45_read(1, 1, 5)), name="info: clause 45 refused"),
    # A bus that reads clause 45 as clause 22: 1.5 and 1.6 are registers 5
    # and 6, here with the bits of MMD 1 and MMD 7 set, and 1.2 and 1.3 are
    # registers 2 and 3: a clause-22 echo, not taken for clause 45.
    Case("eth0 info", scenario=MULTIGIG + "c45 as-c22\nreg 1 5 0x4083\nreg 1 6 0\n",
         stderr=CLAUSE22_TEXT.replace("clause 22:\n", "").replace(
             "partner: 1000baseT-FD 1000baseT 100baseTx-FD 100baseTx 10baseT-FD 10baseT pause",
             "partner: 1000baseT-FD 1000baseT 100baseTx"),
         requests=opened(COUNT, PHY, *CLAUSE22_READS, c45_read(1, 1, 5), c45_read(1, 1, 6), c45_read(1, 1, 2),
                         c45_read(1, 1, 3), read(1, 2), read(1, 3)), name="info: a clause-22 echo is no clause 45"),
    # A read of the view refused: named, nothing of the view decoded, and
    # the run fails.
    Case("eth0 info", scenario=C45_ONLY + "fail SIOCGMIIREG EIO reg 11\n",
         stderr=refusal("SIOCGMIIREG", 11, dev=1), status=255,
         requests=opened(COUNT, PHY, *ONLY_PROBE, *view_reads()[:4]), name="info: 1.11 refused"),
    Case("-j eth0 info", scenario=C45_ONLY + "fail SIOCGMIIREG EIO reg 11\n",
         stderr=refusal("SIOCGMIIREG", 11, dev=1), status=255,
         requests=opened(COUNT, PHY, *ONLY_PROBE, *view_reads()[:4]),
         json=doc("info", errors=[refused_entry("SIOCGMIIREG", 11, dev=1)], transceiver=False),
         name="info --json: 1.11 refused"),

    # link: the PCS link twice, then the PMA/PMD link twice.
    Case("eth0 link", scenario=C45_ONLY, stderr="Link is up\n",
         requests=opened(COUNT, PHY, *LINK_PROBE, c45_read(1, 3, 1), c45_read(1, 3, 1), c45_read(1, 1, 1),
                         c45_read(1, 1, 1)), name="link: clause 45"),
    Case("-j eth0 link", scenario=MULTIGIG, requests=opened(COUNT, PHY, read(1, 0), read(1, 1), read(1, 15),
                                                             *probe(), c45_read(1, 3, 1), c45_read(1, 3, 1),
                                                             c45_read(1, 1, 1), c45_read(1, 1, 1)),
         json=doc("link", transceiver=True, link=True), name="link --json: clause 22 and 45"),
    # The PCS link down: the PMA/PMD is not asked.
    Case("eth0 link", scenario=C45_ONLY + "mmd 1 3 1 0\n", stderr="Link is down\n", status=3,
         requests=opened(COUNT, PHY, *LINK_PROBE, c45_read(1, 3, 1), c45_read(1, 3, 1)), name="link: PCS down"),
    # The PMA/PMD disagrees: down.
    Case("eth0 link", scenario=C45_ONLY + "mmd 1 1 1 0\n", stderr="Link is down\n", status=3,
         requests=opened(COUNT, PHY, *LINK_PROBE, c45_read(1, 3, 1), c45_read(1, 3, 1), c45_read(1, 1, 1),
                         c45_read(1, 1, 1)), name="link: PMA/PMD down"),
    # The PCS link latches low: the second read counts; and a wait polls
    # by clause 45, the question asked once.
    Case("eth0 link wait 1", scenario=C45_ONLY + "mmd 1 3 1 0 0 0 4\n", stderr="Link is up\n",
         requests=opened(COUNT, PHY, *LINK_PROBE, c45_read(1, 3, 1), c45_read(1, 3, 1), "pause 250 ms",
                         c45_read(1, 3, 1), c45_read(1, 3, 1), c45_read(1, 1, 1), c45_read(1, 1, 1)),
         name="link wait: polled by clause 45"),
    Case("eth0 link", scenario=C45_ONLY + "fail SIOCGMIIREG EIO reg 1 nth 1\n",
         stderr=refusal("SIOCGMIIREG", 1, dev=3), status=255,
         requests=opened(COUNT, PHY, *LINK_PROBE, c45_read(1, 3, 1)), name="link: the PCS refused"),

    # advertise by clause 45: 7.16 as register 4, 7.32 for 2.5G, 5G and 10G,
    # register 9 where clause 22 has it, then 7.0; each read, written, read
    # back; one pause; info's view.
    Case("eth0 advertise 10000FD,2500FD,1000FD,100FD", scenario=MULTIGIG,
         stderr=CLAUSE22_TEXT.replace("advertised: 1000baseT-FD 1000baseT 100baseTx-FD 100baseTx 10baseT-FD 10baseT",
                                      "advertised: 1000baseT-FD 100baseTx-FD") +
         c45_text(advertised=[TEN_G, TWO_HALF_G, "1000baseT-FD", "100baseTx-FD"]),
         requests=opened(COUNT, PHY, read(1, 1), read(1, 15), *probe(), c45_read(1, 1, 4), c45_read(1, 1, 11),
                         c45_read(1, 1, 21), c45_read(1, 7, 16), c45_write(1, 7, 16, 0x0101), c45_read(1, 7, 16),
                         c45_read(1, 7, 32), c45_write(1, 7, 32, 0x1080), c45_read(1, 7, 32), read(1, 9),
                         write(1, 9, 0x0200), read(1, 9), c45_read(1, 7, 0), c45_write(1, 7, 0, 0x1200),
                         c45_read(1, 7, 0), SLEEP, *CLAUSE22_READS, *probe(), *view_reads()),
         name="advertise by clause 45"),
    Case("-j eth0 advertise 5000FD", scenario=C45_ONLY,
         requests=opened(COUNT, PHY, read(1, 1), *probe()[:4], read(1, 2), c45_read(1, 1, 4), c45_read(1, 1, 11),
                         c45_read(1, 1, 21), c45_read(1, 7, 16), c45_write(1, 7, 16, 0x0001), c45_read(1, 7, 16),
                         c45_read(1, 7, 32), c45_write(1, 7, 32, 0x0100), c45_read(1, 7, 32), c45_read(1, 7, 0),
                         c45_write(1, 7, 0, 0x1200), c45_read(1, 7, 0), SLEEP, *ONLY_PROBE, *view_reads()),
         json=doc("advertise", transceiver=False,
                  clause45={**ONLY_JSON, "advertised": [FIVE_G], "media": FIVE_G}), name="advertise 5000FD: clause 45 alone"),
    # 1000BASE-T without clause 22 has no register of clause 45's own.
    Case("eth0 advertise 1000FD,10000FD", scenario=C45_ONLY,
         stderr="advertise: 1000FD: the PHY at address 1 cannot be offered it: the PHY keeps its 1000BASE-T "
                "advertisement in a vendor register\n", status=255,
         requests=opened(COUNT, PHY, read(1, 1), *probe()[:4], read(1, 2), c45_read(1, 1, 4), c45_read(1, 1, 11),
                         c45_read(1, 1, 21)), name="advertise: 1000FD without clause 22"),
    # A multi-gigabit word on a PHY of clause 22 alone.
    Case("eth0 advertise 2500FD", scenario=GIGABIT,
         stderr="advertise: 2500FD: the PHY at address 1 cannot do it: it is no clause-45 PHY\n",
         status=255, requests=opened(COUNT, PHY, read(1, 1), read(1, 15), *no_clause45(1)),
         name="advertise: 2500FD on a clause-22 PHY"),
    # A mode that the abilities do not list: 5G without 1.21's bit.
    Case("eth0 advertise 5000FD", scenario=C45_ONLY + "mmd 1 1 21 0x0001\n",
         stderr="advertise: 5000FD: the PHY at address 1 cannot do it\n", status=255,
         requests=opened(COUNT, PHY, read(1, 1), *probe()[:4], read(1, 2), c45_read(1, 1, 4), c45_read(1, 1, 11),
                         c45_read(1, 1, 21)), name="advertise: 5G that 1.21 does not list"),
    # A driver that writes its own advertisement back at the restart: the
    # register that no longer holds it is named by its MMD.
    Case("eth0 advertise 2500FD", scenario=MULTIGIG + "restart-writes 1 4 0x01e1\n", status=255,
         verify=lambda stderr, status, requests: [] if stderr.endswith(
             "advertise: the PHY at address 1 did not keep the advertisement after the restart: register 7.16 reads "
             "0x01e1 after 0x0001; its driver may write its own\n") else [f"not told: {stderr!r}"],
         name="advertise: 7.16 not kept after the restart"),
    # A PHY that drops the write of 7.32: the run fails, the view follows.
    Case("eth0 advertise 2500FD", scenario=C45_ONLY + "result SIOCSMIIREG 0\n",
         stderr="advertise: the PHY at address 1 did not take the write: register 7.16 reads 0x01e1 after 0x0001\n" +
         ONLY_TEXT, status=255,
         requests=opened(COUNT, PHY, read(1, 1), *probe()[:4], read(1, 2), c45_read(1, 1, 4), c45_read(1, 1, 11),
                         c45_read(1, 1, 21), c45_read(1, 7, 16), c45_write(1, 7, 16, 0x0001), c45_read(1, 7, 16),
                         SLEEP, *ONLY_PROBE, *view_reads()), name="advertise: 7.16 not taken"),
]

run(cases)
