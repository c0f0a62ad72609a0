# SPDX-License-Identifier: MIT
"""info's decode, bit by bit: every flag of the view set and clear, every
ability alone in each column, every forced speed and duplex (the reserved
speed pair too), every negotiated media choice, every identifier bit, and
every read of the view refused, in JSON and (all but the abilities one by
one and the identifier) in text.

The expectations come from the register layout of IEEE 802.3 clause 22,
written out below as tables, and not from zorvex's: a row that zorvex tells
from the wrong bit, under the wrong name, or not at all, differs. Too many
runs for valgrind, which the register sets of test_dump_info.py have."""

from harness import (COUNT, PHY, PLAIN, Case, model_fields, model_text, no_clause45, opened, read, refusal, refused_entry,
                     run)

BMCR, BMSR, ID1, ID2, ADVERTISE, LPA, CTRL1000, STAT1000, ESTATUS = 0, 1, 2, 3, 4, 5, 9, 10, 15
ESTATEN = 0x0100  # register 1: register 15 is there
GIGABIT_T = 0x3000  # register 15: 1000BASE-T at full and half duplex
LPACK = 0x4000
ANENABLE = 0x1000

# The flags of registers 0, 1, 5 and 15: JSON key, register, bit, the line
# of the text, its words when set and when clear (None: nothing).
FLAGS = [
    ("auto_negotiation", BMCR, 0x1000, "control", "auto-negotiation on", "auto-negotiation off"),
    ("loopback", BMCR, 0x4000, "control", "loopback", None),
    ("power_down", BMCR, 0x0800, "control", "powered down", None),
    ("isolate", BMCR, 0x0400, "control", "isolated", None),
    ("link", BMSR, 0x0004, "status", "link up", "link down"),
    ("auto_negotiation_complete", BMSR, 0x0020, "status", "auto-negotiation complete",
     "auto-negotiation not complete"),
    ("remote_fault", BMSR, 0x0010, "status", "remote fault", None),
    ("jabber", BMSR, 0x0002, "status", "jabber", None),
    ("partner_acknowledged", LPA, LPACK, "partner", None, "not acknowledged"),
    ("gigabit", ESTATUS, GIGABIT_T, None, None, None),
]

# Abilities best first, as 802.3 ranks the media (pause is none), and their
# bit in the PHY's own status, its advertisement and its partner's.
ABILITIES = [
    ("1000baseT-FD", (ESTATUS, 0x2000), (CTRL1000, 0x0200), (STAT1000, 0x0800)),
    ("1000baseT", (ESTATUS, 0x1000), (CTRL1000, 0x0100), (STAT1000, 0x0400)),
    ("100baseTx-FD", (BMSR, 0x4000), (ADVERTISE, 0x0100), (LPA, 0x0100)),
    ("100baseT4", (BMSR, 0x8000), (ADVERTISE, 0x0200), (LPA, 0x0200)),
    ("100baseTx", (BMSR, 0x2000), (ADVERTISE, 0x0080), (LPA, 0x0080)),
    ("10baseT-FD", (BMSR, 0x1000), (ADVERTISE, 0x0040), (LPA, 0x0040)),
    ("10baseT", (BMSR, 0x0800), (ADVERTISE, 0x0020), (LPA, 0x0020)),
    ("pause", None, (ADVERTISE, 0x0400), (LPA, 0x0400)),
    ("asym-pause", None, (ADVERTISE, 0x0800), (LPA, 0x0800)),
]
MEDIA = [row[0] for row in ABILITIES[:7]]
COLUMNS = ["abilities", "advertised", "partner"]

# Register 0's speed bits (6 and 13) and what they force; both set is
# reserved, and reads as the higher.
SPEEDS = [(0x0000, 10), (0x2000, 100), (0x0040, 1000), (0x2040, 1000)]
FORCED = {(10, False): "10baseT", (10, True): "10baseT-FD", (100, False): "100baseTx",
          (100, True): "100baseTx-FD", (1000, False): "1000baseT", (1000, True): "1000baseT-FD"}



def octets(value):
    return "-".join(f"{value >> shift & 0xFF:02X}" for shift in (16, 8, 0))


def identifier(id1, id2):
    """Registers 2 and 3 hold OUI bits 3 to 24 (802.3 22.2.4.3.1), whose
    octets go least significant bit first."""
    straight = id1 << 6 | id2 >> 10
    ieee = 0
    for bit in range(24):
        if straight >> bit & 1:
            ieee |= 1 << (bit // 8 * 8 + 7 - bit % 8)
    return octets(ieee), octets(straight), id2 >> 4 & 0x3F, id2 & 0xF


def reads_of(regs, refused=()):
    """The registers info reads: register 1 twice, 15 only when register 1
    says it is there, 9 and 10 only when 15 tells 1000BASE-T; where the
    driver refuses 15, register 9 tells, and 10 follows where it answers.
    A refused read of 9 or 10 is the last."""
    reads = [BMCR, BMSR, BMSR]
    if regs.get(BMCR, 0) == 0xFFFF or regs.get(BMSR, 0) == 0:
        return reads
    reads += [ID1, ID2, ADVERTISE, LPA]
    if regs.get(BMSR, 0) & ESTATEN:
        reads.append(ESTATUS)
        if ESTATUS in refused or regs.get(ESTATUS, 0) & GIGABIT_T:
            reads.append(CTRL1000)
            if CTRL1000 not in refused:
                reads.append(STAT1000)
    return reads


def requests_of(reads, refused=()):
    """The requests of `reads`; where they show no PHY, or one whose
    registers 9 and 10 answered, then the questions of clause 45, to which
    the simulated bus has no MMDs to answer."""
    gigabit = reads[-2:] == [CTRL1000, STAT1000] and not set(refused) & {CTRL1000, STAT1000}
    return [read(1, reg) for reg in reads] + (no_clause45(1) if len(reads) == 3 or gigabit else [])


def expected(regs, refused=()):
    """The text and the JSON members of info on `regs`, where only the
    registers read count; `refused` are the 1000BASE-T registers that the
    driver refused, without which the view goes on."""
    reads = reads_of(regs, refused)
    if len(reads) == 3:
        return "  No MII transceiver present!.\n", {"transceiver": False}
    # Register 15 refused: the PHY's own 1000BASE-T abilities are unknown,
    # and 9 and 10 tell the rest. Register 9 or 10 refused: all three are
    # left out.
    left_out = {ESTATUS} if ESTATUS in refused else set()
    if CTRL1000 in refused or STAT1000 in refused:
        left_out |= {ESTATUS, CTRL1000, STAT1000}
    seen = {reg: regs.get(reg, 0) for reg in reads if reg not in left_out}

    def bit(where):
        return where is not None and seen.get(where[0], 0) & where[1] != 0

    fields = {"transceiver": True}
    ieee, straight, model, revision = identifier(seen[ID1], seen[ID2])
    fields.update(identifier=seen[ID1] << 16 | seen[ID2], oui_ieee=ieee, oui_straight=straight, model=model,
                  revision=revision, **model_fields(seen[ID1] << 16 | seen[ID2]))
    lines = {"control": [], "status": [], "partner": []}
    for key, reg, mask, line, when_set, when_clear in FLAGS:
        fields[key] = seen.get(reg, 0) & mask != 0
        words = when_set if fields[key] else when_clear
        if words is not None:
            lines[line].append(words)
    fields["gigabit"] = CTRL1000 in seen and STAT1000 in seen
    held = {column: [row[0] for row in ABILITIES if bit(row[1 + i])] for i, column in enumerate(COLUMNS)}
    fields.update(held)
    unknown = ESTATUS in refused
    if unknown:
        fields["abilities_unknown"] = ["1000baseT-FD", "1000baseT"]
    control = seen[BMCR]
    if not control & ANENABLE:
        speed = next(mbps for bits, mbps in reversed(SPEEDS) if control & bits == bits)
        full = control & 0x0100 != 0
        fields.update(media=FORCED[speed, full], speed=speed, duplex="full" if full else "half")
        media = f"{fields['media']}, forced"
    elif not fields["partner_acknowledged"]:
        fields["media"] = None
        media = "none, the partner has not acknowledged"
    else:
        common = [name for name in MEDIA if name in held["advertised"] and name in held["partner"]]
        fields["media"] = common[0] if common else None
        media = f"{common[0]}, negotiated" if common else "none in common"
    text = (f"identifier: 0x{seen[ID1] << 16 | seen[ID2]:08x} at address 1; model {model}, revision {revision}\n"
            f"PHY: {model_text(seen[ID1] << 16 | seen[ID2])}\n"
            f"OUI: {ieee} in IEEE 802.3 bit order, the standard's; {straight} read straight, as some vendors give it\n"
            f"control: {', '.join(lines['control'])}\nstatus: {', '.join(lines['status'])}\n")
    for column in COLUMNS:
        text += f"{column}: {' '.join(held[column]) or 'none'}"
        text += " (1000BASE-T unknown: register 15 refused)" if column == "abilities" and unknown else ""
        text += "".join(f", {words}" for words in lines["partner"]) if column == "partner" else ""
        text += "\n"
    return text + f"media: {media}\n", fields


def doc(errors=(), **fields):
    return {"interface": "eth0", "command": "info", "port": None, "phy_address": 1, "errors": list(errors), **fields}


def scenario(regs):
    return PLAIN + "".join(f"reg 1 {reg} {value:#x}\n" for reg, value in regs.items())


def both_forms(name, regs):
    text, fields = expected(regs)
    requests = opened(COUNT, PHY, *requests_of(reads_of(regs)))
    return [Case("eth0 info", scenario=scenario(regs), stderr=text, requests=requests, name=f"info: {name}"),
            Case("-j eth0 info", scenario=scenario(regs), requests=requests, json=doc(**fields),
                 name=f"info --json: {name}")]


# A gigabit PHY with a partner, every flag set or clear as a PHY has it:
# each case below differs from it in one thing.
MICREL = {ID1: 0x0022, ID2: 0x1622}
PHY_REGS = {BMCR: 0x1000, BMSR: 0x796D, **MICREL, ADVERTISE: 0x0DE1, LPA: 0x45E1, ESTATUS: 0x3000,
            CTRL1000: 0x0300, STAT1000: 0x0C00}
# No ability anywhere; register 1 only says that it is no empty register,
# and for the gigabit rows that register 15 is there.
BARE = {BMCR: 0x1000, BMSR: 0x0001, **MICREL}


def with_bits(regs, *places):
    changed = dict(regs)
    for reg, mask in places:
        changed[reg] = changed.get(reg, 0) | mask
    return changed


def toggled(regs, reg, mask):
    changed = dict(regs)
    changed[reg] = changed.get(reg, 0) ^ mask
    return changed


cases = both_forms("the PHY that the cases change", PHY_REGS)
# Each flag set and clear: PHY_REGS has it one way, the case the other.
for key, reg, mask, *_ in FLAGS:
    state = "clear" if PHY_REGS[reg] & mask else "set"
    cases += both_forms(f"{key} {state}", toggled(PHY_REGS, reg, mask))
# Each ability alone in each column; a gigabit one needs registers 15, 9
# and 10 read, and so 1000BASE-T in the PHY's own column besides. The text
# writes every column alike: one case has every ability in each.
for name, *places in ABILITIES:
    gigabit = places[0] is not None and places[0][0] == ESTATUS
    base = with_bits(BARE, (BMSR, ESTATEN), (ESTATUS, GIGABIT_T if gigabit else 0))
    for column, place in zip(COLUMNS, places):
        if place is not None:
            cases.append(both_forms(f"{name} alone in {column}", with_bits(
                base if column != "abilities" else with_bits(BARE, (BMSR, ESTATEN)), place))[1])
cases += both_forms("every ability in each column", {**PHY_REGS, BMSR: 0xF96D, ADVERTISE: 0x0FE1, LPA: 0x4FE1})
# Every forced speed and duplex.
for bits, mbps in SPEEDS:
    for duplex, full in (("half", 0), ("full", 0x0100)):
        cases += both_forms(f"forced: register 0 {bits | full:#06x}, {mbps} Mbit/s {duplex} duplex",
                            {**PHY_REGS, BMCR: bits | full})
# Every negotiated media: the partner offers it and all the worse ones, and
# the PHY advertises everything.
ALL_ADVERTISED = {ADVERTISE: 0x0FE1, CTRL1000: 0x0300}
for rank, name in enumerate(MEDIA):
    partner = with_bits({LPA: LPACK | 0x0001}, *(row[3] for row in ABILITIES[rank:7]))
    cases += both_forms(f"negotiated {name}", {**PHY_REGS, **ALL_ADVERTISED, STAT1000: 0, **partner})
# Pause in common is no media.
cases += both_forms("only pause in common", {**PHY_REGS, ADVERTISE: 0x0C01, CTRL1000: 0, LPA: 0x4C01, STAT1000: 0})
# Each bit of the identifier, set and clear, and told apart from every
# other: across these patterns and their complements, each of the 32 bits of
# registers 2 and 3 is set in a combination of its own.
for id1, id2 in [(0x00FF, 0x00FF), (0x0F0F, 0x0F0F), (0x3333, 0x3333), (0x5555, 0x5555), (0xFFFF, 0x0000)]:
    for flip in (0, 0xFFFF):
        regs = {**PHY_REGS, ID1: id1 ^ flip, ID2: id2 ^ flip}
        cases.append(both_forms(f"identifier {id1 ^ flip:#06x} {id2 ^ flip:#06x}", regs)[1])

# Each read refused: one of registers 0 to 5 ends the view, after its
# message. Without register 9 or 10 the view goes on without 1000BASE-T,
# and the run fails; without register 15 it goes on with register 9 for
# the sign of 1000BASE-T, the refusal told, and the run does not fail.
READS = reads_of(PHY_REGS)
for at, reg in enumerate(READS):
    nth = READS[:at + 1].count(reg)
    failing = scenario(PHY_REGS) + f"fail SIOCGMIIREG EIO reg {reg} nth {nth}\n"
    label = f"read {at + 1} (register {reg}) refused"
    reads, status = READS[:at + 1], 255
    if reg in (ESTATUS, CTRL1000, STAT1000):
        text, fields = expected(PHY_REGS, refused=[reg])
        if reg == ESTATUS:
            reads, status = reads_of(PHY_REGS, refused=[reg]), 0
    else:
        text, fields = "", {}
    requests = opened(COUNT, PHY, *(requests_of(reads, [reg]) if status == 0 else (read(1, r) for r in reads)))
    cases += [Case("eth0 info", scenario=failing, stderr=refusal("SIOCGMIIREG", reg) + text, status=status,
                   requests=requests, name=f"info: {label}"),
              Case("-j eth0 info", scenario=failing, stderr=refusal("SIOCGMIIREG", reg), status=status,
                   requests=requests, json=doc(errors=[refused_entry("SIOCGMIIREG", reg)], **fields),
                   name=f"info --json: {label}")]
# Register 15 refused where 9 is refused too: no sign of 1000BASE-T.
failing = scenario(PHY_REGS) + "fail SIOCGMIIREG EIO reg 15\nfail SIOCGMIIREG EIO reg 9\n"
text, fields = expected({**PHY_REGS, CTRL1000: 0, STAT1000: 0}, refused=[ESTATUS])
cases.append(Case("eth0 info", scenario=failing, stderr=refusal("SIOCGMIIREG", ESTATUS) + text,
                  requests=opened(COUNT, PHY, *(read(1, r) for r in reads_of(PHY_REGS, refused=[ESTATUS, CTRL1000]))),
                  name="info: registers 15 and 9 refused"))

run(cases)
