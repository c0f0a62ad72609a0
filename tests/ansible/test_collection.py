# SPDX-License-Identifier: MIT
"""The Ansible collection in contrib/ansible/, over ssh, on devices without
Python whose zorvex is the real one on the simulated driver.

The test starts an sshd of its own on the loopback address, with keys it
makes, and points Ansible at it with a Python interpreter that does not
exist, so that any task needing Python on the device fails. Each "device" is
a wrapper that runs the built zorvex on its own scenario, state file and
request log, and can put a fault in a given run. The collection is built
and installed as a user would, and the plays run in check mode, then twice
for real; beside them, on devices of their own, the failures and the table
of faults. ansible-doc, ansible-lint and ansible-test check the collection
itself, beside the plays.
"""

import argparse
import collections
import concurrent.futures
import getpass
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tarfile
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
COLLECTION = os.path.join(TOP, "contrib", "ansible")
NAMESPACE, NAME = "zorvex", "mii"
SSHD = "/usr/sbin/sshd"

# Registers of a clause-22 PHY on the simulated driver, out of reset, and
# as a forced mode leaves them (no partner, negotiation not complete).
FRESH = {0: 0x3100, 1: 0x782D, 2: 0x7A7A, 3: 0x0010, 4: 0x01E1, 5: 0x45E1}
FORCED = {**FRESH, 1: 0x780D, 5: 0}
# A gigabit PHY out of reset, with extended status and its 1000BASE-T
# registers, negotiated with a partner that has every mode.
GIGABIT = {**FRESH, 0: 0x1140, 1: 0x792D, 3: 0x0020, 9: 0x0300, 10: 0x0C00, 15: 0x3000}
PHYS_ID = {"oui_ieee": "78-79-01", "oui_straight": "1E-9E-80", "model": 1, "revision": 0}

SWITCH = "interface eth0\nports 4\nphy 0\nmodel clause22\n"
# The user ports of a DSA switch: interfaces whose names media-type,
# phy-reset and reg refuse, each PHY reached by its address. A gigabit PHY
# at 4, and two forced to 10 Mbit/s half duplex at 5 and 6.
DSA = ("interface lan1 lan2\nports 1\nphy 0\nmodel clause22\nmodel gigabit 4\n"
       + "".join(f"reg {a} 0 0x0000\nreg {a} 1 0x780d\nreg {a} 5 0\n" for a in (5, 6)))
NIC = "interface eth0\nports 1\nphy 1\nmodel clause22\nfail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"
DEVICES = {
    # A vendor register on port 3 with bits on both sides of a task's mask.
    "switch": SWITCH + "reg 3 17 0xa5c3\n",
    "plain": "interface eth0\nports 1\nphy 1\nmodel clause22\n",
    # Every port forced to 10 Mbit/s half duplex, for the README's play.
    "switch2": SWITCH + "".join(f"reg {p} 0 0x0000\nreg {p} 1 0x780d\nreg {p} 5 0\n" for p in range(4)),
    "refusing": SWITCH + "fail SIOCSMIIREG EIO\nresult SIOCSVPORTENABLE 5\nfail SIOCGMIIREG EIO reg 7\n",
    # A plain NIC whose driver has no switch support: it refuses the port
    # count with EOPNOTSUPP, as media-type and reg without a port then do.
    "nic": NIC,
    # Every port differs from the task of mixed.yml: ports 0 and 2 only by
    # being forced, ports 1 and 3 by their advertisement.
    "mixed": SWITCH + "".join(f"reg {p} 0 0x0000\nreg {p} 1 0x780d\nreg {p} 4 0x05e1\nreg {p} 5 0\n" for p in (0, 2)),
    # Some ports differ: port 0 by being forced, port 1 by its
    # advertisement; port 2 is as wanted; port 3 by both.
    "partial": SWITCH + "reg 0 0 0x0000\nreg 0 1 0x780d\nreg 0 4 0x05e1\nreg 0 5 0\nreg 2 4 0x05e1\n"
                        "reg 3 0 0x0000\nreg 3 1 0x780d\nreg 3 5 0\n",
    # For registers that do not keep what is written (unkept.yml).
    "unkept": SWITCH,
    "dsa": DSA,
    # failures.yml's, beside the plays.
    "dsa-refusing": DSA,
}
# The devices of failures.yml, whose plays run beside the others.
FAILURE_DEVICES = ("refusing", "dsa-refusing")


def write(phy, reg, value, interface="eth0"):
    return f"SIOCSMIIREG {interface} phy=0x{phy:04x} reg={reg} val=0x{value:04x}"


def mmd_write(phy, dev, reg, value):
    """A write by clause 45: the address as <linux/mdio.h>'s mdio_phy_id_c45()
    makes it."""
    return write(0x8000 | phy << 5 | dev, reg, value)


def selecting(phy, page_register, page, *between, in_use=0):
    """The writes of one run under a page: the page selected, the run's own
    writes, and the page in use put back."""
    return [write(phy, page_register, page), *between, write(phy, page_register, in_use)]


# converge.yml's paged play: a host a case, a switch of its own whose task
# (the case's options, as `case` in the inventory) reaches a register
# under a page. Each case: the switch's PHYs, the options, the first run's
# read and write command lines, and the writes of each. Every run under a
# page writes the page register, the read's too: check mode, and the
# second run, write the page's selection and its put-back.
PAGED_TASK = "A register under a page"
PAGED = {
    # Every register but 22 is paged on a Marvell PHY: its page 3's register
    # 16 is not page 0's.
    "marvell": (SWITCH + "model marvell 2\npaged 2 3 16 0x1e42\n",
                {"port": 2, "page": 3, "register": 16, "value": 0x17, "mask": 0xff},
                ["reg 16 page 3 port 2"], ["reg 16 0x0017/0x00ff page 3 port 2"],
                selecting(2, 22, 3), selecting(2, 22, 3, write(2, 16, 0x1e17))),
    # Every port read in one run, each PHY its own selection, and the ports
    # that differ (all but port 1, which holds the value) written a run
    # each, the page ahead of the port: after `port N`, zorvex takes no
    # page.
    "marvells": ("interface eth0\nports 4\nphy 0\nmodel marvell\npaged 1 5 17 0x00ff\n",
                 {"port": "all", "page": 5, "register": 17, "value": 0xff},
                 ["reg 17 page 5 port all"], [f"reg 17 0x00ff page 5 port {p}" for p in (0, 2, 3)],
                 [line for p in range(4) for line in selecting(p, 22, 5)],
                 [line for p in (0, 2, 3) for line in selecting(p, 22, 5, write(p, 17, 0x00ff))]),
    # A page register that the task names, on a PHY whose model has none:
    # zorvex selects through it, and the simulated PHY, without pages,
    # keeps the value in its one register 17.
    "page-register": (SWITCH, {"port": 1, "page": 2, "page_register": 31, "register": 17, "value": 0xa5},
                      ["reg 17 page 2 page-register 31 port 1"], ["reg 17 0x00a5 page 2 page-register 31 port 1"],
                      selecting(1, 31, 2), selecting(1, 31, 2, write(1, 17, 0x00a5))),
}
# converge.yml's advertising play: a host a case, a PHY that zorvex reads
# in more than one way, whose task advertises the case's modes. Each case:
# the PHY, the modes, the first run's command lines, its writes, and what
# zorvex told on each run and went on from, which the task warns of.
ADVERTISING_TASK = "What auto-negotiation offers"
ADVERTISING = {
    # Clauses 22 and 45, out of reset, advertising every mode. advertise
    # writes 7.16 (register 4 under another name), 7.32 for the
    # multi-gigabit modes, register 9, then restarts in 7.0.
    "multigig": ("interface eth0\nports 1\nphy 1\nmodel multigig\n", ["10000FD", "1000FD", "100FD"],
                 ["info", "advertise 1000FD,100FD,10000FD"],
                 [mmd_write(1, 7, 16, 0x0101), mmd_write(1, 7, 32, 0x1000), write(1, 9, 0x0200),
                  mmd_write(1, 7, 0, 0x1200)], []),
    # A driver that refuses register 15, as QEMU's e1000 does: zorvex tells
    # it, takes register 9 that answers for the sign of 1000BASE-T, clears
    # it there, and exits 0.
    "register15": ("interface eth0\nports 1\nphy 1\nmodel gigabit\nfail SIOCGMIIREG EIO reg 15\n", ["100FD", "10FD"],
                   ["info", "advertise 100FD,10FD"], [write(1, 4, 0x0141), write(1, 9, 0), write(1, 0, 0x1340)],
                   ["SIOCGMIIREG of register 15 on eth0 failed: Input/output error (SIOCGMIIREG: EIO)"]),
}
# The hosts whose task's options are their case's.
CASES = {**{host: case[1] for host, case in PAGED.items()},
         **{host: {"advertise": case[1]} for host, case in ADVERTISING.items()}}
DEVICES.update((host, case[0]) for host, case in [*PAGED.items(), *ADVERTISING.items()])
PLAY_DEVICES = [name for name in DEVICES if name not in FAILURE_DEVICES]


ENABLE = "SIOCSVPORTENABLE eth0"
WRITES = ("SIOCSMIIREG", "SIOCSVPORTENABLE", "SIOCSVPORTDISABLE")

# unkept.yml: registers that do not keep what is written. Each run writes
# them again and warns; the result shows what the PHY holds.
UNKEPT = [("A register that the PHY keeps read-only", write(1, 5, 0x0000)),
          ("The restart bit, which clears itself", write(2, 0, 0x3300))]

# converge.yml and the README's play: each task's status on the first run,
# and every write that run makes, device by device.
FIRST_RUN = [
    ("switch", "Ports 1 and 3 at 10 Mbit/s half duplex", "changed"),
    ("switch", "Port 0 auto-negotiates, as it does already", "ok"),
    ("switch", "Every port advertises pause", "changed"),
    ("switch", "Two bits of a vendor register on port 2", "changed"),
    ("switch", "The same bits on every port, where port 2 has them already", "changed"),
    ("switch", "The low byte of a vendor register on port 3, its high byte kept", "changed"),
    ("switch", "The VLAN port mapping on", "changed"),
    ("switch", "Facts", "ok"),
    ("plain", "Its PHY at 100 Mbit/s full duplex", "changed"),
    ("plain", "Its advertisement, as it is already", "ok"),
    ("plain", "Facts", "ok"),
    ("plain", "Facts through a terminal", "ok"),
    ("plain", "Its advertisement by its address, as it is already", "ok"),
    ("plain", "Facts by its address", "ok"),
    ("dsa", "A DSA port's PHY offers 100 Mbit/s full duplex and 10 Mbit/s, with pause", "changed"),
    ("dsa", "The same modes in another order, as they are already", "ok"),
    ("dsa", "A list without a pause mode leaves the pause bits as they are", "ok"),
    ("dsa", "The gigabit PHY offers 1000 Mbit/s at full duplex only", "changed"),
    ("dsa", "A forced PHY that advertises what is wanted gets auto-negotiation alone", "changed"),
    ("dsa", "A forced PHY that advertises more auto-negotiates after the advertisement", "changed"),
    ("dsa", "A masked write on a PHY by its address", "changed"),
    ("nic", "Its PHY at 100 Mbit/s full duplex, by the address that info reports", "changed"),
    ("nic", "Its advertisement with pause", "changed"),
    ("nic", "Two bits of a vendor register", "changed"),
    ("nic", "Facts", "ok"),
    ("mixed", "Every port advertises pause", "changed"),
    ("partial", "Every port advertises pause", "changed"),
    ("switch2", "zorvex.mii.phy", "changed"),
    ("switch2", "zorvex.mii.vport", "changed"),
    # The collection's README, after the README's play: a masked write on a
    # register whose other bits are set.
    ("switch2", "Every port auto-negotiates", "ok"),
    ("switch2", "Port 3 advertises pause", "changed"),
    ("switch2", "The VLAN port mapping on", "ok"),
    ("switch2", "What each port is", "ok"),
    # unkept.yml: written again, with a warning, every run.
    *[("unkept", task, "changed") for task, _ in UNKEPT],
    *[(host, PAGED_TASK, "changed") for host in PAGED],
    *[(host, ADVERTISING_TASK, "changed") for host in ADVERTISING],
]
# In check mode the README's play writes nothing, so the collection
# README's tasks that it would have made true have work left.
LEFT_FOR_CHECK_MODE = {("switch2", "Every port auto-negotiates"), ("switch2", "The VLAN port mapping on"),
                       ("dsa", "The same modes in another order, as they are already"),
                       ("dsa", "A list without a pause mode leaves the pause bits as they are")}
CHECK_RUN = [(host, task, "changed" if (host, task) in LEFT_FOR_CHECK_MODE else status)
             for host, task, status in FIRST_RUN]
FIRST_WRITES = {
    "switch": [write(1, 0, 0), write(3, 0, 0), *[write(p, 4, 0x05E1) for p in range(4)],
               write(2, 16, 0x0040), *[write(p, 16, 0x0040) for p in (0, 1, 3)], write(3, 17, 0xa55a), ENABLE],
    "plain": [write(1, 0, 0x2100)],
    # advertise rewrites register 4, and 9 where there is 1000BASE-T, then
    # turns auto-negotiation on and restarts it in register 0.
    "switch2": [*[write(p, 0, 0x1200) for p in range(4)], ENABLE, write(3, 4, 0x05E1), write(3, 0, 0x1200)],
    "dsa": [write(2, 4, 0x0561, "lan1"), write(2, 0, 0x3300, "lan1"),
            write(4, 4, 0x01E1, "lan2"), write(4, 9, 0x0200, "lan2"), write(4, 0, 0x1340, "lan2"),
            write(5, 0, 0x1200, "lan1"), write(6, 4, 0x0101, "lan1"), write(6, 0, 0x1200, "lan1"),
            write(7, 16, 0x0003, "lan1")],
    "nic": [write(1, 0, 0x2100), write(1, 4, 0x05E1), write(1, 16, 0x0003)],
    # One advertise for every port, which also turns auto-negotiation on
    # where that was all that differed.
    "mixed": [line for p in range(4) for line in (write(p, 4, 0x05E1), write(p, 0, 0x1200 if p % 2 == 0 else 0x3300))],
    "partial": [write(0, 0, 0x1200), write(1, 4, 0x05E1), write(1, 0, 0x3300), write(3, 4, 0x05E1), write(3, 0, 0x1200)],
    "unkept": [line for _, line in UNKEPT],
    **{host: case[4] + case[5] for host, case in PAGED.items()},
    **{host: case[3] for host, case in ADVERTISING.items()},
}
# The second run changes nothing, but the registers that do not keep what
# is written, and check mode writes nothing; both, all the same, write the
# page register of each read under a page.
SECOND_WRITES = {name: writes if name == "unkept" else PAGED[name][4] if name in PAGED else []
                 for name, writes in FIRST_WRITES.items()}
CHECK_WRITES = {name: PAGED[name][4] if name in PAGED else [] for name in FIRST_WRITES}
# zorvex's two-second pauses on the first run: one a run that restarts
# auto-negotiation, whatever the ports it names (the others pause nowhere).
FIRST_PAUSES = {"dsa": 4, "switch2": 2, "mixed": 1, "partial": 3, **{host: 1 for host in ADVERTISING}}
# The zorvex runs of some tasks, on the first run and on the second: the
# write under a mask and advertise's are one run each, after the read.
COMMANDS = {
    ("switch", "Two bits of a vendor register on port 2"):
        (["reg 16 port 2", "reg 16 0x0040/0x00c0 port 2"], ["reg 16 port 2"]),
    ("switch", "Every port advertises pause"): (["reg 4 port all", "reg 4 0x05e1 port all"], ["reg 4 port all"]),
    ("switch", "The same bits on every port, where port 2 has them already"):
        (["reg 16 port all", *[f"reg 16 0x0040/0x00c0 port {p}" for p in (0, 1, 3)]], ["reg 16 port all"]),
    ("switch2", "zorvex.mii.phy"): (["media-type port all", "media-type auto port all"], ["media-type port all"]),
    # The one PHY of a driver without switch support, by the address that
    # info reports, where media-type and reg refuse to go without a port.
    ("nic", "Its PHY at 100 Mbit/s full duplex, by the address that info reports"):
        (["media-type", "info", "media-type phy 1", "media-type 100FD phy 1"], ["media-type", "info", "media-type phy 1"]),
    ("nic", "Its advertisement with pause"):
        (["reg 4", "info", "reg 4 phy 1", "reg 4 0x05e1 phy 1"], ["reg 4", "info", "reg 4 phy 1"]),
    ("nic", "Two bits of a vendor register"):
        (["reg 16", "info", "reg 16 phy 1", "reg 16 0x0003/0x000f phy 1"], ["reg 16", "info", "reg 16 phy 1"]),
    ("mixed", "Every port advertises pause"):
        (["info port all", "advertise 100FD,100HD,10FD,10HD,pause port all"], ["info port all"]),
    ("partial", "Every port advertises pause"):
        (["info port all", "media-type auto port 0", "advertise 100FD,100HD,10FD,10HD,pause port 1",
          "advertise 100FD,100HD,10FD,10HD,pause port 3"], ["info port all"]),
    ("plain", "Its advertisement by its address, as it is already"): (["reg 4 phy 1"], ["reg 4 phy 1"]),
    ("plain", "Facts by its address"): (["media-type phy 1", "dump phy 1", "info phy 1"],) * 2,
    ("dsa", "A DSA port's PHY offers 100 Mbit/s full duplex and 10 Mbit/s, with pause"):
        (["info phy 2", "advertise 100FD,10FD,10HD,pause phy 2"], ["info phy 2"]),
    ("dsa", "A forced PHY that advertises what is wanted gets auto-negotiation alone"):
        (["info phy 5", "media-type auto phy 5"], ["info phy 5"]),
    ("dsa", "A masked write on a PHY by its address"):
        (["reg 16 phy 7", "reg 16 0x0003/0x000f phy 7"], ["reg 16 phy 7"]),
    **{(host, PAGED_TASK): (case[2] + case[3], case[2]) for host, case in PAGED.items()},
    **{(host, ADVERTISING_TASK): (case[2], case[2][:1]) for host, case in ADVERTISING.items()},
}


def registers(values):
    return [values.get(number, 0) for number in range(16)]


NEGOTIATED = {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True,
              "media": "100baseTx-FD", "link": True}


def forced(speed, duplex):
    return {"transceiver": True, "auto_negotiation": False, "speed": speed, "duplex": duplex, "link": True}


ABILITIES = ["100baseTx-FD", "100baseTx", "10baseT-FD", "10baseT"]


def port_facts(port, phy, link, values, advertised, partner):
    return {"port": port, "phy_address": phy, **link, "identifier": PHYS_ID, "registers": values,
            "advertised": advertised, "partner": partner}


FACTS = {
    "switch": {"eth0": {"switch": True, "ports": [
        port_facts(0, 0, NEGOTIATED, registers(FRESH | {4: 0x05E1}), ABILITIES + ["pause"], ABILITIES + ["pause"]),
        port_facts(1, 1, forced(10, "half"), registers(FORCED | {0: 0, 4: 0x05E1}), ABILITIES + ["pause"], []),
        port_facts(2, 2, NEGOTIATED, registers(FRESH | {4: 0x05E1}), ABILITIES + ["pause"], ABILITIES + ["pause"]),
        port_facts(3, 3, forced(10, "half"), registers(FORCED | {0: 0, 4: 0x05E1}), ABILITIES + ["pause"], []),
    ]}},
    "plain": {"eth0": {"switch": False, "ports": [
        port_facts(None, 1, forced(100, "full"), registers(FORCED | {0: 0x2100}), ABILITIES, []),
    ]}},
    "nic": {"eth0": {"switch": False, "ports": [
        port_facts(None, 1, forced(100, "full"), registers(FORCED | {0: 0x2100, 4: 0x05E1}), ABILITIES + ["pause"], []),
    ]}},
}

# failures.yml: the tasks, each failed, whether it changed the device, and
# words its message must hold.
FAILURES = [
    ("refusing", "A write that fails stops the ports after it", False,
     ["port 1: SIOCSMIIREG on eth0 failed: Input/output error (SIOCSMIIREG: EIO)"]),
    ("refusing", "A mapping the driver refuses", False, ["command return error! (SIOCSVPORTENABLE: result 5)"]),
    ("refusing", "A port out of range", False,
     ["port 7: Invalid port, interface eth0 Ethernet Switch port range 0 to 3 (exit status 255)"]),
    ("refusing", "A register out of range, refused before anything is sent", False,
     ["register: 40 is not a number from 0 to 31"]),
    ("refusing", "An option value that the task does not know", False,
     ["value of media must be one of: auto, 100FD, 100HD, 10FD, 10HD, got: 1000FD"]),
    ("refusing", "A register that cannot be read", False,
     ["SIOCGMIIREG of register 7 on eth0 failed: Input/output error", "port 3 SIOCGMIIREG: EIO"]),
    ("refusing", "No zorvex at that path", False, ["/nonexistent/zorvex", "(exit status 127)"]),
    ("refusing", "A module that needs Python on the device", False, []),
    ("refusing", "A port and a PHY address, refused before anything is sent", False,
     ["port and phy: name one of them, not both"]),
    ("refusing", "A PHY address out of range, refused before anything is sent", False,
     ["phy: 32 is not a number from 0 to 31"]),
    ("refusing", "A forced media with an advertisement, refused before anything is sent", False,
     ["advertise: auto-negotiation is what advertises, so media must be auto or left out, not 10FD"]),
    ("refusing", "An advertisement without a speed, refused before anything is sent", False,
     ["advertise: name at least one of 1000FD, 1000HD, 100FD, 100HD, 10FD, 10HD, 2500FD, 5000FD, 10000FD"]),
    ("refusing", "A task without media or an advertisement", False,
     ["one of the following is required: media, advertise"]),
    ("refusing", "A multi-gigabit mode on a 10/100 PHY stops the task before any write", False,
     ["port 1: advertise: 2500FD: the PHY at address 1 cannot do it"]),
    ("refusing", "A page register without a page, refused before anything is sent", False,
     ["page_register needs a page"]),
    ("refusing", "The page register as the register, refused before anything is sent", False,
     ["page_register 22 is the register itself"]),
    # zorvex's finding, which no errno tells, in its place.
    ("refusing", "A page on a PHY whose page register zorvex does not know", False,
     ["port 1: reg: page 2: the PHY at address 1, identifier 0x7a7a0010, selects its pages through no register "
      "that zorvex knows; name it: page-register R (SIOCGMIIREG: no page register known for the identifier)"]),
    ("dsa-refusing", "A mode that one of the PHYs cannot do stops the task before any is written", False,
     ["phy 2: advertise: 1000FD: the PHY at address 2 cannot do it"]),
]
# The failures whose tasks refuse their options: no zorvex run at all.
NOTHING_SENT = {task for _, task, _, _ in FAILURES if task.endswith("refused before anything is sent")} | {
    "A task without media or an advertisement"}
# The failures that read and write nothing but the reads they name.
READS_ONLY = {"A mode that one of the PHYs cannot do stops the task before any is written": ["info phy 4", "info phy 2"],
              "A multi-gigabit mode on a 10/100 PHY stops the task before any write": ["info port 1"],
              "A page on a PHY whose page register zorvex does not know": ["reg 17 page 2 port 1"]}
# The first task writes port 1 and fails; port 2 is never written. The
# mapping's request is sent and refused.
FAILURE_WRITES = {"refusing": [write(1, 0, 0x0100), ENABLE], "dsa-refusing": []}
# A failed task's standard error: zorvex's messages, without the help that
# it writes after the refusals of a port.
FAILURE_STDERR = {
    "A write that fails stops the ports after it": "SIOCSMIIREG on eth0 failed: Input/output error\n",
    "A mapping the driver refuses": "command return error!\n",
    "A port out of range": "Invalid port, interface eth0 Ethernet Switch port range 0 to 3\n",
}
# What Ansible prints under a task whose result carries an exception.
EXCEPTION_LINES = ("An exception occurred during task execution", "NoneType: None")

# faults.yml: the collection's failure paths, one by one. Each case is a
# switch of its own (4 ports from PHY address 0, register 17 0xa5c3 on
# each), with a task, and faults by the number of the task's zorvex run
# they hit: scenario lines for that run alone, and CUT among them for its
# report cut short. Each case gives the task's exact changed, msg, each port's
# (port, before, after, changed), and its command lines.
CUT = "cut"
FAULT_SWITCH = SWITCH + "".join(f"reg {p} 17 0xa5c3\n" for p in range(4))
# What zorvex says when each request fails with EIO.
SAID = {"SIOCGQUERYNUMPORTS": "interface eth0 ioctl SIOCGQUERYNUMPORTS error!",
        "SIOCGMIIPHY": "SIOCGMIIPHY on eth0 failed: Input/output error",
        "SIOCGMIIREG": "SIOCGMIIREG on eth0 failed: Input/output error",
        "SIOCSMIIREG": "SIOCSMIIREG on eth0 failed: Input/output error",
        "SIOCGVPORTQUERY": "command return error!", "SIOCSVPORTENABLE": "command return error!"}
CUT_SHORT = "zorvex's report came back cut short (exit status 0)"


def failing(request, *options):
    return " ".join(("fail", request, "EIO") + options)


def said(request, port=None, where=None, register=None):
    """A task's message when `request` failed: on the port of a run that
    names one (`where`), or under `port` in a run of every port. A register
    request on one of zorvex's own command lines (a run of every port or by
    a PHY's address, a write under a mask, info or advertise) names its
    `register`; on a command line of old (`media-type 10HD port 2`, `reg 17
    port 2`) it does not."""
    text = SAID[request]
    if register is not None and request in ("SIOCGMIIREG", "SIOCSMIIREG"):
        text = text.replace(f"{request} on", f"{request} of register {register} on")
    return (f"{where}: " if where else "") + f"{text} ({'' if port is None else f'port {port} '}{request}: EIO)"


def outcomes(ports, before, after, written=(), unknown=()):
    """Each port's (port, before, after, changed): the ports written hold
    `after`, the unknown ones are null and count as changed, and the rest
    are as they were."""
    return [(p, before, None if p in unknown else after if p in written else before, p in written or p in unknown)
            for p in ports]


# The tasks, each with its read and write commands, the register that each
# reads first (and reads back) and the one it writes; every one differs on
# every port it names.
Task = collections.namedtuple("Task", "module args reads writes before after first written")
MEDIA_TASK = Task("phy", {"media": "10HD"}, "media-type", "media-type 10HD", "auto", "10HD", 0, 0)
ADVERTISE_TASK = Task("phy", {"advertise": ["100FD", "10FD"]}, "info", "advertise 100FD,10FD",
                      "auto; advertise 100FD,100HD,10FD,10HD", "auto; advertise 100FD,10FD", 0, 4)
REG_TASK = Task("reg", {"register": 16, "value": 0x40}, "reg 16", "reg 16 0x0040", 0, 0x40, 16, 16)
MASK_TASK = Task("reg", {"register": 17, "value": 0x5a, "mask": 0xff}, "reg 17", "reg 17 0x005a/0x00ff", 0xa5c3,
                 0xa55a, 17, 17)
ALL, LISTED = range(4), [1, 2, 3]


def every_port(name, task, faults, msg, written=(), unknown=(), read=(), reading=True):
    """A case of a task on `port: all` that writes every port in one run
    (the second), then reads each port left unknown (`read`), or fails at
    its read (not `reading` past it)."""
    module, args, reads, writes, before, after = task[:6]
    runs = [f"{reads} port all"] + ([f"{writes} port all"] + [f"{reads} port {p}" for p in read] if reading else [])
    return {"name": name, "module": module, "args": dict(args, port="all"), "faults": faults, "msg": msg,
            "ports": outcomes(ALL, before, after, written, unknown) if reading else [], "runs": runs}


def port_by_port(name, task, faults, msg, last, written=(), unknown=(), read=()):
    """A case of a task on ports 1, 2 and 3, read in one exchange and then
    written a run each, up to port `last` (0: none)."""
    module, args, reads, writes, before, after = task[:6]
    runs = ([f"{reads} port {p}" for p in LISTED] + [f"{writes} port {p}" for p in LISTED if p <= last]
            + [f"{reads} port {p}" for p in read])
    return {"name": name, "module": module, "args": dict(args, port=LISTED), "faults": faults, "msg": msg,
            "ports": outcomes(LISTED, before, after, written, unknown) if last else [], "runs": runs}


def whole_runs(name, task, faults, msg, runs, device=FAULT_SWITCH, ports=None, **result):
    """A case of a task without ports (vport, facts), or on one port or
    PHY; `result` holds the other keys it checks."""
    module, args = task
    return {"name": name, "module": module, "args": args, "faults": faults, "msg": msg, "ports": ports, "runs": runs,
            "device": device, "result": result}


# facts' three reads, in one exchange.
EVERY_PORT_FACTS = ["media-type port all", "dump port all", "info port all"]
READ_FAULTS = [("the port count", failing("SIOCGQUERYNUMPORTS"), "SIOCGQUERYNUMPORTS", None),
               ("the PHY address", failing("SIOCGMIIPHY"), "SIOCGMIIPHY", None),
               ("port 2's first read", failing("SIOCGMIIREG", "phy 2"), "SIOCGMIIREG", 2)]
STOPS = [("the port count", failing("SIOCGQUERYNUMPORTS"), "SIOCGQUERYNUMPORTS"),
         ("the PHY address", failing("SIOCGMIIPHY"), "SIOCGMIIPHY")]
WHOLE = [("phy", MEDIA_TASK), ("reg", REG_TASK), ("masked reg", MASK_TASK)]

FAULTS = [
    # Every task that reads ports stops at a failed read, with nothing
    # written and no port in its result.
    *[every_port(f"{kind}: {what}, in the read", task, {1: line}, said(request, port, register=task.first), reading=False)
      for kind, task in WHOLE + [("advertise", ADVERTISE_TASK)] for what, line, request, port in READ_FAULTS],
    # A run of every port that stops before the ports writes none.
    *[every_port(f"{kind}: {what}, in the write", task, {2: line}, said(request))
      for kind, task in WHOLE for what, line, request in STOPS],
    # A run of every port goes on past a port whose write fails, first,
    # middle or last; zorvex reads back even a refused write.
    *[every_port(f"{kind}: port {p}'s write", task, {2: failing("SIOCSMIIREG", f"phy {p}")},
                 said("SIOCSMIIREG", p, register=task.written), written=set(ALL) - {p})
      for kind, task in WHOLE for p in (0, 2, 3)],
    # A port whose report after the write fails is written, and read again.
    *[every_port(f"{kind}: port 2's read-back", task, {2: failing("SIOCGMIIREG", "phy 2", *nth)},
                 said("SIOCGMIIREG", 2, register=task.first), written=ALL, read=[2])
      for kind, task, nth in (("phy", MEDIA_TASK, ()), ("reg", REG_TASK, ()), ("masked reg", MASK_TASK, ("nth", "2")))],
    *[every_port(f"{kind}: port 2's read-back, and the read after it", task,
                 {2: failing("SIOCGMIIREG", "phy 2", *nth), 3: failing("SIOCGMIIREG", "phy 2")},
                 said("SIOCGMIIREG", 2, register=task.first), written=set(ALL) - {2}, unknown={2},
                 read=[2])
      for kind, task, nth in (("phy", MEDIA_TASK, ()), ("reg", REG_TASK, ()), ("masked reg", MASK_TASK, ("nth", "2")))],
    # A report cut short tells nothing: every port is read again.
    *[every_port(f"{kind}: the write's report, cut short", task, {2: CUT}, CUT_SHORT, written=ALL, read=ALL)
      for kind, task in WHOLE + [("advertise", ADVERTISE_TASK)]],
    # ... and where port 2's write failed, which the report lost told: the
    # read after it does.
    *[every_port(f"{kind}: port 2's write, and the report cut short", task,
                 {2: f"{CUT}\n{failing('SIOCSMIIREG', 'phy 2')}"},
                 f"{said('SIOCSMIIREG', register=task.written).split(' (')[0]}; {CUT_SHORT.replace('status 0', 'status 255')}",
                 written={0, 1, 3}, read=ALL)
      for kind, task in WHOLE],
    # A masked write whose own first read fails writes nothing.
    every_port("masked reg: port 2's own read in the write", MASK_TASK, {2: failing("SIOCGMIIREG", "phy 2", "nth", "1")},
               said("SIOCGMIIREG", 2, register=17), written={0, 1, 3}),
    # advertise checks every port's abilities before it writes any, then
    # writes registers 4 and 0 of each; its report tells what they hold.
    every_port("advertise: port 2's abilities in the write", ADVERTISE_TASK,
               {2: failing("SIOCGMIIREG", "phy 2", "reg 1", "nth 1")}, said("SIOCGMIIREG", register=1)),
    every_port("advertise: port 2's read of register 4", ADVERTISE_TASK,
               {2: failing("SIOCGMIIREG", "phy 2", "reg 4", "nth 1")}, said("SIOCGMIIREG", 2, register=4),
               written={0, 1, 3}),
    every_port("advertise: port 2's write of register 4", ADVERTISE_TASK, {2: failing("SIOCSMIIREG", "phy 2", "reg 4")},
               said("SIOCSMIIREG", 2, register=4), written={0, 1, 3}),
    every_port("advertise: port 2's write of register 0, after register 4", ADVERTISE_TASK,
               {2: failing("SIOCSMIIREG", "phy 2", "reg 0")}, said("SIOCSMIIREG", 2, register=0), written=ALL),
    every_port("advertise: port 2's report", ADVERTISE_TASK, {2: failing("SIOCGMIIREG", "phy 2", "reg 2")},
               said("SIOCGMIIREG", 2, register=2), written=ALL, read=[2]),
    # A run a port, in order: the first that fails ends the task there.
    *[port_by_port(f"{kind}, ports 1 to 3: port 2's read", task, {2: failing("SIOCGMIIREG")},
                   said("SIOCGMIIREG", where="port 2"), 0) for kind, task in (("phy", MEDIA_TASK), ("masked reg", MASK_TASK))],
    *[port_by_port(f"phy, ports 1 to 3: port {p}'s write", MEDIA_TASK, {3 + p: failing("SIOCSMIIREG")},
                   said("SIOCSMIIREG", where=f"port {p}"), p, written=range(1, p)) for p in LISTED],
    *[port_by_port(f"masked reg, ports 1 to 3: port {p}'s own read in its write", MASK_TASK,
                   {3 + p: failing("SIOCGMIIREG", "nth 1")}, said("SIOCGMIIREG", where=f"port {p}", register=17), p,
                   written=range(1, p)) for p in LISTED],
    port_by_port("masked reg, ports 1 to 3: port 3's write", MASK_TASK, {6: failing("SIOCSMIIREG")},
                 said("SIOCSMIIREG", where="port 3", register=17), 3, written={1, 2}),
    port_by_port("phy, ports 1 to 3: the port count of port 2's write", MEDIA_TASK, {5: failing("SIOCGQUERYNUMPORTS")},
                 said("SIOCGQUERYNUMPORTS", where="port 2"), 2, written={1}),
    port_by_port("phy, ports 1 to 3: port 2's write, its report cut short", MEDIA_TASK, {5: CUT},
                 f"port 2: {CUT_SHORT}", 2, written={1, 2}, read=[2]),
    # On one port, advertise's refusal and a report that failed after its
    # writes look alike: the port is read again.
    whole_runs("advertise, port 2: its abilities in the write", ("phy", {"port": 2, "advertise": ["100FD", "10FD"]}),
               {2: failing("SIOCGMIIREG", "reg 1", "nth 1")}, said("SIOCGMIIREG", where="port 2", register=1),
               ["info port 2", "advertise 100FD,10FD port 2", "info port 2"],
               ports=outcomes([2], ADVERTISE_TASK[4], ADVERTISE_TASK[5])),
    # The mapping: its query, the request, and the query after it.
    *[whole_runs(f"vport: {what}", ("vport", {"enabled": True}), faults, msg, runs, **result)
      for what, faults, msg, runs, result in (
          ("the query", {1: failing("SIOCGVPORTQUERY")}, said("SIOCGVPORTQUERY"), ["vport query"], {}),
          ("the query, cut short", {1: CUT}, CUT_SHORT, ["vport query"], {}),
          ("the request", {2: failing("SIOCSVPORTENABLE")}, said("SIOCSVPORTENABLE"), ["vport query", "vport enable"],
           {"enabled": False, "answer": 0}),
          ("the request, refused by the driver's result", {2: "result SIOCSVPORTENABLE 5"},
           "command return error! (SIOCSVPORTENABLE: result 5)", ["vport query", "vport enable"],
           {"enabled": False, "answer": 0}),
          ("the query after the request", {3: failing("SIOCGVPORTQUERY")}, said("SIOCGVPORTQUERY"),
           ["vport query", "vport enable", "vport query"], {"changed": True, "enabled": None, "answer": None}),
          ("the request's report, cut short", {2: CUT}, CUT_SHORT, ["vport query", "vport enable", "vport query"],
           {"changed": True, "enabled": True, "answer": 1}),
          ("the request refused, its report cut short", {2: f"{CUT}\n{failing('SIOCSVPORTENABLE')}"},
           f"{SAID['SIOCSVPORTENABLE']}; {CUT_SHORT.replace('status 0', 'status 255')}",
           ["vport query", "vport enable", "vport query"], {"changed": False, "enabled": False, "answer": 0}))],
    # Facts fail at any of their reads, and a report cut short is no plain
    # interface's refusal.
    *[whole_runs(f"facts: {what}", ("facts", {}), {number: line}, msg, EVERY_PORT_FACTS)
      for what, number, line, msg in (
          *[(f"{what}, in media-type", 1, line, said(request, port, register=0))
            for what, line, request, port in READ_FAULTS],
          ("port 2's dump", 2, failing("SIOCGMIIREG", "phy 2", "nth 1"), said("SIOCGMIIREG", 2, register=0)),
          ("port 2's info", 3, failing("SIOCGMIIREG", "phy 2", "nth 1"), said("SIOCGMIIREG", 2, register=0)),
          *[(f"the report of {name}, cut short", number, CUT, CUT_SHORT)
            for number, name in ((1, "media-type"), (2, "dump"), (3, "info"))])],
    # A driver without switch support: the PHY's address from info, which
    # then names it.
    *[whole_runs(f"no switch support, {module}: info's PHY address", (module, args),
                 {len(runs): failing("SIOCGMIIPHY")}, said("SIOCGMIIPHY"), runs, device=NIC)
      for module, args, runs in (("phy", {"media": "100FD"}, ["media-type", "info"]),
                                 ("facts", {}, EVERY_PORT_FACTS + ["info"]))],
    whole_runs("no switch support, reg: the write, by its address", ("reg", {"register": 4, "value": 0x05e1}),
               {4: failing("SIOCSMIIREG")}, said("SIOCSMIIREG", where="phy 1", register=4),
               ["reg 4", "info", "reg 4 phy 1", "reg 4 0x05e1 phy 1"], device=NIC,
               ports=[(None, 0x01e1, 0x01e1, False)]),
]
# The hosts of faults.yml, a case each.
FAULT_HOSTS = {f"fault{number:02d}": case for number, case in enumerate(FAULTS)}

# The collection's authors, as galaxy.yml names them and each module's
# documentation must.
with open(os.path.join(COLLECTION, "galaxy.yml")) as galaxy:
    AUTHORS = re.findall(r"^  - (.*)$", re.search(r"^authors:\n((?:  - .*\n)+)", galaxy.read(), re.M).group(1), re.M)

# Each module's options, as its documentation must show them.
OPTIONS = {
    "phy": {"interface", "executable", "port", "phy", "media", "advertise"},
    "reg": {"interface", "executable", "port", "phy", "register", "value", "mask", "page", "page_register"},
    "vport": {"interface", "executable", "enabled"},
    "facts": {"interface", "executable", "port", "phy"},
}


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def run(argv, env, cwd=None, timeout=240):
    # No standard input: ssh makes the one it is given non-blocking while
    # it runs, and Ansible refuses to start on such a one, which a process
    # that shares it would see.
    done = subprocess.run(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=timeout)
    return done.returncode, done.stdout + done.stderr


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Lab:
    """The sshd, the devices behind it, and Ansible's settings."""

    def __init__(self, tmp, zorvex, sim):
        self.tmp = tmp
        self.zorvex = zorvex
        self.sim = sim
        self.sshd = None
        self.built = None
        self.made_privsep = False
        # Each device's state as the last task that the test saw left it.
        self.held = {}
        self.port = free_port()
        self.inventories = [os.path.join(tmp, "inventory"), os.path.join(tmp, "faults.json")]
        collections = os.path.join(tmp, "collections")
        home = os.path.join(tmp, "home")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "LANG": "C.UTF-8",
            "ANSIBLE_CONFIG": os.path.join(tmp, "ansible.cfg"),
            "ANSIBLE_HOME": os.path.join(home, ".ansible"),
            "ANSIBLE_LOCAL_TEMP": os.path.join(tmp, "local"),
            "ANSIBLE_SSH_CONTROL_PATH_DIR": os.path.join(tmp, "cp"),
            "ANSIBLE_COLLECTIONS_PATH": collections,
            "ANSIBLE_COLLECTIONS_SCAN_SYS_PATH": "false",
            "ANSIBLE_CALLBACK_PLUGINS": os.path.join(HERE, "callback_plugins"),
            "ANSIBLE_CALLBACKS_ENABLED": "record",
            "ANSIBLE_INVENTORY": ",".join(self.inventories),
            "ANSIBLE_NOCOLOR": "1",
            "ANSIBLE_PIPELINING": "true",
            # Ansible imports the recording callback from the checkout.
            "PYTHONDONTWRITEBYTECODE": "1",
            "ZORVEX_DEVICES": tmp,
        }
        os.makedirs(home)
        with open(self.env["ANSIBLE_CONFIG"], "w") as config:
            # The cases of faults.yml run side by side.
            config.write("[defaults]\nforks = 10\n")

    def copy(self, folder):
        """A copy of the collection where Ansible looks for it; the checks
        that leave files in it each have one of their own."""
        path = os.path.join(self.tmp, folder, "ansible_collections", NAMESPACE, NAME)
        shutil.copytree(COLLECTION, path)
        return path

    def install_built(self):
        """The collection as users get it: built, then installed where the
        plays and ansible-doc find it."""
        out = self.path("dist")
        code, output = run(["ansible-galaxy", "collection", "build", "--output-path", out, self.copy("build")],
                           self.env)
        check(code == 0, f"the collection does not build:\n{output}")
        check(os.listdir(out) == [f"{NAMESPACE}-{NAME}-1.0.0.tar.gz"], f"built: {os.listdir(out)}")
        self.built = os.path.join(out, os.listdir(out)[0])
        code, output = run(["ansible-galaxy", "collection", "install", "--offline", "-p",
                            self.env["ANSIBLE_COLLECTIONS_PATH"], self.built], self.env)
        check(code == 0, f"the built collection does not install:\n{output}")

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def start_sshd(self):
        for key in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", key, "-f", self.path(key)],
                           check=True)
        shutil.copy(self.path("user_key.pub"), self.path("authorized_keys"))
        user = getpass.getuser()
        with open(self.path("sshd_config"), "w") as config:
            config.write(
                f"Port {self.port}\nListenAddress 127.0.0.1\nHostKey {self.path('host_key')}\n"
                f"PidFile {self.path('sshd.pid')}\nAuthorizedKeysFile {self.path('authorized_keys')}\n"
                f"AllowUsers {user}\n"
                # Root, which CI is, only with the test's key.
                "PermitRootLogin prohibit-password\n"
                "PubkeyAuthentication yes\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                # Ansible's runs share one connection, and their forks
                # open sessions on it side by side.
                "MaxSessions 64\n"
                # The keys lie in a temporary folder under the world-writable /tmp.
                "StrictModes no\nUsePAM no\nLogLevel ERROR\n"
                # The devices' shell starts in a home of the test's own, so
                # that the startup files of the user who runs the test (a
                # ~/.bashrc that bash reads under sshd) stay out of it.
                f"SetEnv HOME={self.path('device-home')}\n")
        with open(self.path("known_hosts"), "w") as known, open(self.path("host_key.pub")) as key:
            known.write(f"[127.0.0.1]:{self.port} {key.read()}")
        # Run as root, sshd wants its privilege-separation folder, which the
        # service's start would make.
        if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
            os.makedirs("/run/sshd", mode=0o755)
            self.made_privsep = True
        code, output = run([SSHD, "-t", "-f", self.path("sshd_config")], self.env)
        check(code == 0, f"sshd refuses its configuration: {output}")
        self.sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", self.path("sshd_config")], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=open(self.path("sshd.log"), "w"))
        ssh = ["ssh", *self.ssh_options(), "-p", str(self.port), f"{user}@127.0.0.1", "echo ready"]
        deadline = time.monotonic() + 10
        while True:
            code, output = run(ssh, self.env, timeout=10)
            if code == 0 and output.strip() == "ready":
                return
            check(self.sshd.poll() is None, f"sshd ended: {self.sshd_log()}")
            check(time.monotonic() < deadline, f"no ssh login: {output}{self.sshd_log()}")
            time.sleep(0.1)

    def sshd_log(self):
        with open(self.path("sshd.log")) as log:
            return log.read()

    def ssh_options(self):
        return ["-F", "/dev/null", "-i", self.path("user_key"), "-o", "IdentitiesOnly=yes",
                "-o", f"UserKnownHostsFile={self.path('known_hosts')}", "-o", "StrictHostKeyChecking=yes",
                "-o", "BatchMode=yes"]

    def sshd_sessions(self):
        """The sshd's children: one a connection that is still open."""
        children = []
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[1]) == self.sshd.pid:
                        children.append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
        return children

    def stop(self):
        # Ansible's ssh masters outlive the plays (ControlPersist), and each
        # keeps a session of the sshd open: they are told to go first.
        cp = self.env["ANSIBLE_SSH_CONTROL_PATH_DIR"]
        for master in os.listdir(cp) if os.path.isdir(cp) else []:
            subprocess.run(["ssh", "-o", f"ControlPath={os.path.join(cp, master)}", "-O", "exit", "127.0.0.1"],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        if self.sshd is not None and self.sshd.poll() is None:
            deadline = time.monotonic() + 5
            while self.sshd_sessions() and time.monotonic() < deadline:
                time.sleep(0.05)
            self.sshd.terminate()
            try:
                self.sshd.wait(10)
            except subprocess.TimeoutExpired:
                self.sshd.kill()
                self.sshd.wait()
        if self.made_privsep:
            os.rmdir("/run/sshd")

    def make_devices(self):
        """A wrapper a device: the built zorvex with the simulated driver
        preloaded, its own scenario, state and request log. The state
        carries registers and the mapping from run to run, as a PHY does.
        The wrapper counts its runs: run N takes scenario.N where there is
        one, and cuts its report short where cut.N is."""
        hosts = []
        faults = {}
        devices = [(name, scenario, {}) for name, scenario in DEVICES.items()]
        devices += [(host, case.get("device", FAULT_SWITCH), case["faults"]) for host, case in FAULT_HOSTS.items()]
        for name, scenario, by_run in devices:
            folder = self.path(name)
            os.makedirs(folder)
            state = f"state {self.path(name, 'state')}\n"
            with open(self.path(name, "scenario"), "w") as out:
                out.write(scenario + state)
            for number, fault in by_run.items():
                lines = fault.splitlines()
                if CUT in lines:
                    open(self.path(name, f"cut.{number}"), "w").close()
                    lines.remove(CUT)
                if lines:
                    with open(self.path(name, f"scenario.{number}"), "w") as out:
                        out.write(scenario + "".join(line + "\n" for line in lines) + state)
            wrapper = self.path(name, "zorvex")
            with open(wrapper, "w") as out:
                out.write(
                    "#!/bin/sh\n"
                    f"dir={folder}\n"
                    'run=$(($(cat "$dir/runs" 2>/dev/null || echo 0) + 1))\n'
                    'echo "$run" >"$dir/runs"\n'
                    'scenario=$dir/scenario\n'
                    '[ -f "$dir/scenario.$run" ] && scenario=$dir/scenario.$run\n'
                    f'export ZSIM_SCENARIO="$scenario" ZSIM_LOG="$dir/requests" LD_PRELOAD={self.sim}\n'
                    'if [ -f "$dir/cut.$run" ]; then\n'
                    f'    report=$({self.zorvex} "$@")\n'
                    '    status=$?\n'
                    "    printf '%s\\n' \"${report%?}\"\n"
                    '    exit "$status"\n'
                    'fi\n'
                    f'exec {self.zorvex} "$@"\n')
            os.chmod(wrapper, 0o755)
            if name in FAULT_HOSTS:
                case = FAULT_HOSTS[name]
                faults.setdefault(f"faults_{case['module']}", {"hosts": {}})["hosts"][name] = {
                    "zorvex_executable": wrapper, "fault": case["args"]}
            elif name in CASES:
                group = "paged" if name in PAGED else "advertising"
                faults.setdefault(group, {"hosts": {}})["hosts"][name] = {"zorvex_executable": wrapper,
                                                                          "case": CASES[name]}
            else:
                hosts.append(f"{name} zorvex_executable={wrapper}")
        common = " ".join(self.ssh_options())
        with open(self.inventories[0], "w") as inventory:
            inventory.write(
                "[devices]\n" + "\n".join(hosts) + "\n\n[switches]\nswitch2\n\n[devices:vars]\n"
                f"ansible_host=127.0.0.1\nansible_port={self.port}\nansible_user={getpass.getuser()}\n"
                f"ansible_ssh_common_args='{common}'\n"
                "ansible_python_interpreter=/nonexistent/python\n"
                f"ansible_remote_tmp={self.path('remote')}\n")
        # The cases of faults.yml, one host each, in the group of their
        # task; and those of the paged and advertising plays.
        with open(self.inventories[1], "w") as inventory:
            json.dump({"devices": {"children": faults}}, inventory)

    def logs(self, names):
        """Each device's requests since the last call, in order."""
        found = {}
        for name in names:
            log = self.path(name, "requests")
            lines = []
            if os.path.exists(log):
                with open(log) as requests:
                    lines = [line.rstrip("\n") for line in requests]
                os.remove(log)
            found[name] = lines
        return found

    def writes(self, names=DEVICES):
        """Each device's write requests since the last call, in order."""
        return {name: [line for line in lines if line.startswith(WRITES)] for name, lines in self.logs(names).items()}

    def play(self, playbooks, *flags):
        """Runs the playbooks, and returns each task result and the output.
        Plays on devices of their own may run side by side: each run of
        ansible-playbook has a record of its own."""
        names = " ".join(os.path.basename(p) for p in playbooks)
        record = self.path(f"record-{threading.get_ident()}.jsonl")
        if os.path.exists(record):
            os.remove(record)
        started = time.monotonic()
        code, output = run(["ansible-playbook", *flags, *playbooks], dict(self.env, ZORVEX_RECORD=record))
        print(f"ansible-playbook {' '.join(flags)} {names}: {time.monotonic() - started:.1f} s", flush=True)
        results = []
        if os.path.exists(record):
            with open(record) as lines:
                results = [json.loads(line) for line in lines]
        return code, results, output


def readme_play(tmp):
    """The play in the README's section on fleets."""
    with open(os.path.join(TOP, "README.md")) as readme:
        text = readme.read()
    section = text.split("\n## Fleets\n", 1)
    check(len(section) == 2, "README.md has no Fleets section")
    block = re.search(r"```yaml\n(.*?)```", section[1], re.S)
    check(block is not None, "README.md's Fleets section has no yaml block")
    play = block.group(1)
    check(len(play.strip().splitlines()) == 5, f"the README's play is not five lines:\n{play}")
    path = os.path.join(tmp, "readme.yml")
    with open(path, "w") as out:
        out.write(play)
    return path


def collection_readme_play(lab):
    """The example play of the collection's README, on the switches, with
    the executable it names, which must be where the package installs
    zorvex, replaced by the device's."""
    with open(os.path.join(COLLECTION, "README.md")) as readme:
        block = re.search(r"\n## Example\n\n```yaml\n(.*?)```", readme.read(), re.S)
    check(block is not None, "the collection's README has no example play")
    with open(os.path.join(TOP, "CMakeLists.txt")) as cmake:
        installed = re.search(r"install\(TARGETS zorvex RUNTIME DESTINATION \$\{CMAKE_INSTALL_(\w+)DIR\}", cmake.read())
    with open(os.path.join(COLLECTION, "plugins", "plugin_utils", "zorvex.py")) as utils:
        default = re.search(r"^DEFAULT_EXECUTABLE = '(.*)'$", utils.read(), re.M)
    named = re.findall(r"^ +executable: (\S+)$", block.group(1), re.M)
    check(installed and default and named == [default.group(1)] == [f"/usr/{installed.group(1).lower()}/zorvex"],
          f"the README's example names {named}; the package installs zorvex in {installed and installed.group(1)}, "
          f"and the collection's default is {default and default.group(1)}")
    path = lab.path("collection-readme.yml")
    with open(path, "w") as out:
        out.write(block.group(1).replace(named[0], lab.path("switch2", "zorvex")))
    return path


def statuses(results):
    return [(r["host"], r["task"], r["status"]) for r in results]


def ran(record):
    """A task's zorvex command lines, each without the executable, --json
    and the interface."""
    return [re.match(r"\S+ --json \S+ (.*)$", line).group(1) for line in record["result"]["commands"]]


def facts_commands(host):
    """What facts runs: the link, the registers and the decoded view of every
    port at once, in one exchange; a plain interface refuses `port all`, and
    a driver without switch support the port count, whose PHY info then
    names."""
    if host == "plain":
        return EVERY_PORT_FACTS + ["media-type", "dump", "info"]
    if host == "nic":
        return EVERY_PORT_FACTS + ["info", "media-type phy 1", "dump phy 1", "info phy 1"]
    return EVERY_PORT_FACTS


# The simulated PHY models of the test's devices: their registers out of
# reset (the gigabit ones with the identifier of their own), and their
# MMD registers that the test reads.
MODELS = {"clause22": FRESH, "gigabit": GIGABIT, "marvell": {**GIGABIT, 2: 0x0141, 3: 0x0DD1},
          "multigig": {**GIGABIT, 3: 0x0030}}
MMD_DEFAULTS = {"multigig": {(7, 32): 0x1180}}
# A model's page register, and the registers that its pages hold: a
# Marvell PHY's every one but 22. Elsewhere a page reaches page 0's.
PAGES = {"marvell": (22, set(range(32)) - {22})}


class Held:
    """What a device's simulated driver holds: its registers (as its PHY
    model comes out of reset where nothing set them), those under a page,
    its MMD registers, and the mapping's answer, from its scenario and the
    state that the runs left."""

    def __init__(self, scenario, state):
        self.registers, self.mmd, self.vport, self.model, self.models = {}, {}, 0, "registers", {}
        self.base = int(re.search(r"^phy (\d+)$", scenario, re.M).group(1))
        for line in (scenario + (state or "")).splitlines():
            words = line.split()
            if words[:1] == ["reg"]:
                self.registers[(int(words[1], 0), 0, int(words[2], 0))] = int(words[-1], 0)
            elif words[:1] == ["paged"]:
                self.registers[tuple(int(word, 0) for word in words[1:4])] = int(words[-1], 0)
            elif words[:1] == ["mmd"]:
                self.mmd[tuple(int(word, 0) for word in words[1:4])] = int(words[-1], 0)
            elif words[:1] == ["vport"]:
                self.vport = int(words[1], 0)
            elif words[:1] == ["model"] and len(words) == 2:
                self.model = words[1]
            elif words[:1] == ["model"]:
                self.models.update((int(word, 0), words[1]) for word in words[2:])

    def address(self, port):
        return self.base if port is None else self.base | port

    def model_at(self, address):
        return self.models.get(address, self.model)

    def at(self, address, number, page=None):
        """A register of the PHY at `address`, under `page` where its model
        has pages."""
        model = self.model_at(address)
        if page and number in PAGES.get(model, (0, ()))[1]:
            return self.registers.get((address, page, number), 0)
        return self.registers.get((address, 0, number), MODELS.get(model, {}).get(number, 0))

    def mmd_at(self, address, device, number):
        return self.mmd.get((address, device, number), MMD_DEFAULTS.get(self.model_at(address), {}).get(
            (device, number), 0))

    def media_at(self, address):
        control = self.at(address, 0)
        if control & 0x1000:
            return "auto"
        return f"{100 if control & 0x2000 else 10}{'FD' if control & 0x0100 else 'HD'}"

    def advertised_at(self, address):
        """Registers 4 and 9 in advertise's words, in its order; register 9
        only where registers 1 and 15 say there is 1000BASE-T; and 7.32 on
        a multi-gigabit PHY."""
        modes = [mode for bit, mode in ADVERTISE_BITS if self.at(address, 4) & bit]
        if self.at(address, 1) & 0x0100 and self.at(address, 15) & 0x3000:
            modes = [mode for bit, mode in GIGABIT_BITS if self.at(address, 9) & bit] + modes
        if self.model_at(address) == "multigig":
            modes += [mode for bit, mode in MULTIGIG_BITS if self.mmd_at(address, 7, 32) & bit]
        return order_modes(modes)


# The bits of registers 4 and 5, best first, as info names them (the
# test's PHYs have no 1000BASE-T registers).
ABILITY_BITS = [(0x0100, "100baseTx-FD"), (0x0200, "100baseT4"), (0x0080, "100baseTx"), (0x0040, "10baseT-FD"),
                (0x0020, "10baseT"), (0x0400, "pause"), (0x0800, "asym-pause")]


def abilities(value):
    return [name for bit, name in ABILITY_BITS if value & bit]


# The bits of registers 9, 7.32 and 4 in advertise's words, and their
# order, as the collection reports a list.
GIGABIT_BITS = [(0x0200, "1000FD"), (0x0100, "1000HD")]
MULTIGIG_BITS = [(0x0080, "2500FD"), (0x0100, "5000FD"), (0x1000, "10000FD")]
ADVERTISE_BITS = [(0x0100, "100FD"), (0x0080, "100HD"), (0x0040, "10FD"), (0x0020, "10HD"), (0x0200, "100baseT4"),
                  (0x0400, "pause"), (0x0800, "asym-pause")]
MODE_ORDER = ["1000FD", "1000HD", "100FD", "100HD", "10FD", "10HD", "2500FD", "5000FD", "10000FD", "pause",
              "asym-pause", "100baseT4"]
PAUSE = ("pause", "asym-pause")


def order_modes(modes):
    return [mode for mode in MODE_ORDER if mode in modes]


def advertised_after(before, wanted):
    """What advertise makes of an advertisement: the speeds wanted, and the
    pause bits as wanted if it names one, else as they were."""
    pause = [m for m in wanted if m in PAUSE] or [m for m in before if m in PAUSE]
    return order_modes([m for m in wanted if m not in PAUSE] + pause)


def reversed_bits(byte):
    return int(f"{byte:08b}"[::-1], 2)


def held_port(held, port, address):
    """A port's facts, as the registers that the device holds give them."""
    values = [held.at(address, number) for number in range(16)]
    control, status, advertised, partner = values[0], values[1], values[4], values[5]
    oui = (values[2] << 6) | (values[3] >> 10)
    octets = [(oui >> 16) & 0xFF, (oui >> 8) & 0xFF, oui & 0xFF]
    link = {"transceiver": True, "auto_negotiation": bool(control & 0x1000)}
    if control & 0x1000:
        common = abilities(advertised & partner & 0x03E0)
        link.update(partner_acknowledged=bool(partner & 0x4000),
                    media=common[0] if common and partner & 0x4000 else None)
    else:
        link.update(speed=100 if control & 0x2000 else 10, duplex="full" if control & 0x0100 else "half")
    link["link"] = bool(status & 0x0004)
    return {"port": port, "phy_address": address, **link,
            "identifier": {"oui_ieee": "-".join(f"{reversed_bits(o):02X}" for o in octets),
                           "oui_straight": "-".join(f"{o:02X}" for o in octets),
                           "model": (values[3] >> 4) & 0x3F, "revision": values[3] & 0x0F},
            "registers": values, "advertised": abilities(advertised), "partner": abilities(partner)}


def number(value, default=None):
    if value is None:
        return default
    return int(value, 0) if isinstance(value, str) else value


def addresses(args, held, entries):
    """The PHY address of each entry: those the task named with `phy`, in
    order and once each, or its port's."""
    if args.get("phy") is None:
        return [held.address(entry["port"]) for entry in entries]
    named = []
    for value in args["phy"] if isinstance(args["phy"], list) else [args["phy"]]:
        if number(value) not in named:
            named.append(number(value))
    return named


def diff_lines(rows):
    return "".join(f"{name}: {'unknown' if value is None else value}\n" for name, value in rows)


def target_name(args, entry):
    if args.get("phy") is not None:
        return f"phy {entry['phy_address']}"
    return "eth0" if entry["port"] is None else f"port {entry['port']}"


def phy_shown(entry):
    """A phy task's diff value for a port: the media, and the advertisement
    when the task names one."""
    if "advertised_after" not in entry:
        return entry["after"]
    modes = entry["advertised_after"]
    return f"{entry['after'] or 'unknown'}; advertise {'unknown' if modes is None else ','.join(modes)}"


def check_phy(where, args, result, before, after, check_mode):
    wanted, modes = args.get("media") or "auto", args.get("advertise")
    failed = not check_mode and result.get("failed")
    for entry, address in zip(result["ports"], addresses(args, before, result["ports"])):
        media = before.media_at(address)
        expected = {"port": entry["port"], "phy_address": address, "before": media, "changed": media != wanted,
                    "after": wanted if check_mode else after.media_at(address), "link": bool(after.at(address, 1) & 4)}
        if modes is not None:
            read = before.advertised_at(address)
            expected.update(advertised_before=read,
                            advertised_after=advertised_after(read, modes) if check_mode else after.advertised_at(address),
                            changed=expected["changed"] or advertised_after(read, modes) != read)
        if failed:
            # After a failure, a port is changed where the device changed.
            expected["changed"] = (media, before.advertised_at(address)) != (after.media_at(address),
                                                                             after.advertised_at(address))
            # A write that went through, whose report failed, and the read
            # after it too.
            if entry["changed"] and entry["after"] is None:
                expected["after"] = None
            if entry["changed"] and modes is not None and entry.get("advertised_after") is None:
                expected["advertised_after"] = None
            if entry["link"] is None:
                expected["link"] = None
        check(entry == expected, f"{where}: {entry}, and the device holds {expected}")
    check(result["changed"] == any(e["changed"] for e in result["ports"]), f"{where}: changed is {result['changed']}")
    check(result["diff"]["after"] == diff_lines((target_name(args, e), phy_shown(e)) for e in result["ports"]),
          f"{where}: the diff {result['diff']} and the result {result['ports']}")


def check_reg(where, args, result, before, after, check_mode):
    register, mask = number(args["register"]), number(args.get("mask"), 0xFFFF)
    value, page = number(args["value"]) & mask, number(args.get("page"))
    written = []
    for entry, address in zip(result["ports"], addresses(args, before, result["ports"])):
        read = before.at(address, register, page)
        expected = {"port": entry["port"], "phy_address": address, "before": read, "changed": read & mask != value,
                    "after": (read & ~mask) | value if check_mode else after.at(address, register, page)}
        if not check_mode and result.get("failed"):
            # After a failure, a port is changed where the device changed;
            # a write that went through may be unknown, where its read-back
            # and the read after it failed.
            expected["changed"] = read != after.at(address, register, page)
            if entry["changed"] and entry["after"] is None:
                expected["after"] = None
        check(entry == expected, f"{where}: {entry}, and the device holds {expected}")
        if entry["changed"] and not check_mode and entry["after"] is not None and entry["after"] & mask != value:
            written.append(address)
    check(result["changed"] == any(e["changed"] for e in result["ports"]), f"{where}: changed is {result['changed']}")
    unkept = [w for w in result.get("warnings", []) if "reads back" in w]
    check(len(unkept) == len(written), f"{where}: warnings {result.get('warnings')} for the PHYs {written}")
    under = "" if page is None else f", page {page}"
    rows = [(f"{target_name(args, e)} register {register}{under}", e["after"]) for e in result["ports"]]
    check(result["diff"]["after"] == diff_lines((name, None if v is None else f"0x{v:04x}") for name, v in rows),
          f"{where}: the diff {result['diff']} and the result {result['ports']}")


def check_vport(where, args, result, before, after, check_mode):
    if "enabled" not in result:
        check(result.get("failed"), f"{where}: no state of the mapping")
        return
    held = before if check_mode else after
    if result["enabled"] is None:
        check(result.get("failed") and result["answer"] is None, f"{where}: {result}")
    else:
        check((result["enabled"], result["answer"]) == (held.vport != 0, held.vport),
              f"{where}: enabled {result['enabled']}, answer {result['answer']}; the device holds {held.vport}")
    wanted = args["enabled"] in (True, "true", "yes")
    check(result["changed"] == ((before.vport != 0) != wanted if check_mode else before.vport != after.vport),
          f"{where}: changed is {result['changed']}")
    shown = {True: "on", False: "off", None: "unknown"}[wanted if check_mode else result["enabled"]]
    check(result["diff"]["after"] == f"mapping: {shown}\n", f"{where}: the diff {result['diff']}")


def check_facts(where, args, result, before, after, check_mode):
    if result.get("failed"):
        return
    for facts in result["ansible_facts"]["zorvex"].values():
        check(facts["switch"] == (args.get("phy") is None and facts["ports"][0]["port"] is not None),
              f"{where}: switch is {facts['switch']}")
        for port, address in zip(facts["ports"], addresses(args, after, facts["ports"])):
            expected = held_port(after, port["port"], address)
            check(port == expected, f"{where}: {port}, and the device holds {expected}")


CHECKS = {"zorvex.mii.phy": check_phy, "zorvex.mii.reg": check_reg, "zorvex.mii.vport": check_vport,
          "zorvex.mii.facts": check_facts}


def check_against_devices(lab, results, check_mode=False):
    """Every result field of every zorvex task against what its device held
    before the task and holds after it, by its simulated driver's state."""
    for r in results:
        scenario = DEVICES[r["host"]] if r["host"] in DEVICES else FAULT_HOSTS[r["host"]].get("device", FAULT_SWITCH)
        before = Held(scenario, lab.held.get(r["host"]))
        lab.held[r["host"]] = r["state"]
        if r["action"] in CHECKS:
            # Callbacks get the result without its "failed", which the status tells.
            result = dict(r["result"], failed=r["status"] == "failed")
            # The record holds the options as the play spells them; a
            # case's are the case's.
            args = dict(CASES[r["host"]], interface="eth0") if r["host"] in CASES else r["args"]
            CHECKS[r["action"]](f"{r['host']}, {r['task']}", args, result, before, Held(scenario, r["state"]),
                                check_mode)


def in_host_order(rows):
    """(host, task, ...) rows, host by host, each host's in its order: the
    hosts of one play run side by side."""
    return sorted(rows, key=lambda row: row[0])


def check_told(r):
    """A task's warnings: what zorvex told and went on from, on the hosts
    whose case has it, and nothing elsewhere."""
    told = ADVERTISING[r["host"]][4] if r["host"] in ADVERTISING else []
    check(r["result"].get("warnings", []) == told, f"{r['host']}, {r['task']}: warnings {r['result'].get('warnings')}")


def check_plays(lab):
    playbooks = [os.path.join(HERE, "converge.yml"), readme_play(lab.tmp), collection_readme_play(lab),
                 os.path.join(HERE, "unkept.yml")]

    # Check mode: what would change, and no write at all but the page
    # register's under a page, put back as it was.
    code, results, output = lab.play(playbooks, "--check", "--diff")
    check(code == 0, f"check mode failed:\n{output}")
    check(in_host_order(statuses(results)) == in_host_order(CHECK_RUN), f"check mode: {statuses(results)}\n{output}")
    check_against_devices(lab, results, check_mode=True)
    for r in results:
        check_told(r)
    logs = lab.logs(PLAY_DEVICES)
    writes = {name: [line for line in lines if line.startswith(WRITES)] for name, lines in logs.items()}
    check(writes == CHECK_WRITES and not any(line.startswith("sleep") for lines in logs.values() for line in lines),
          f"check mode wrote {writes}")
    by_task = {(r["host"], r["task"]): r["result"] for r in results}
    diff = by_task[("switch", "Ports 1 and 3 at 10 Mbit/s half duplex")]["diff"]
    check(diff == {"before": "port 1: auto\nport 3: auto\n", "after": "port 1: 10HD\nport 3: 10HD\n"},
          f"phy's diff: {diff}")
    diff = by_task[("switch", "Two bits of a vendor register on port 2")]["diff"]
    check(diff == {"before": "port 2 register 16: 0x0000\n", "after": "port 2 register 16: 0x0040\n"},
          f"reg's diff: {diff}")
    diff = by_task[("marvell", PAGED_TASK)]["diff"]
    check(diff == {"before": "port 2 register 16, page 3: 0x1e42\n", "after": "port 2 register 16, page 3: 0x1e17\n"},
          f"a paged reg's diff: {diff}")
    diff = by_task[("switch", "The VLAN port mapping on")]["diff"]
    check(diff == {"before": "mapping: off\n", "after": "mapping: on\n"}, f"vport's diff: {diff}")
    check("-port 1: auto" in output and "+port 1: 10HD" in output, f"no diff shown:\n{output}")
    unkept = {task for task, _ in UNKEPT}

    # The first run changes what check mode said it would, and the second
    # changes nothing, but the registers that do not keep what is written;
    # the facts are the same both times.
    for number, expected, expected_writes, expected_pauses in (
            (1, FIRST_RUN, FIRST_WRITES, FIRST_PAUSES),
            (2, [(h, t, "changed" if t in unkept else "ok") for h, t, _ in FIRST_RUN], SECOND_WRITES, {})):
        code, results, output = lab.play(playbooks)
        check(code == 0, f"run {number} failed:\n{output}")
        check(in_host_order(statuses(results)) == in_host_order(expected), f"run {number}: {statuses(results)}\n{output}")
        logs = lab.logs(PLAY_DEVICES)
        writes = {name: [line for line in lines if line.startswith(WRITES)] for name, lines in logs.items()}
        check(writes == expected_writes, f"run {number} wrote {writes}")
        pauses = {name: sum(line.startswith("sleep") for line in lines) for name, lines in logs.items()}
        check(pauses == {name: expected_pauses.get(name, 0) for name in PLAY_DEVICES}, f"run {number} paused {pauses}")
        check_against_devices(lab, results)
        for r in results:
            where = (r["host"], r["task"])
            if r["task"].startswith("Facts"):
                facts = r["result"]["ansible_facts"]["zorvex"]
                check(facts == FACTS[r["host"]], f"{r['host']}'s facts: {facts}")
                expected = COMMANDS[where][number - 1] if where in COMMANDS else facts_commands(r["host"])
                check(ran(r) == expected, f"{r['host']}'s facts ran {ran(r)}")
            elif where in COMMANDS:
                check(ran(r) == COMMANDS[where][number - 1], f"{where} ran {ran(r)} on run {number}")
            if r["task"] in unkept:
                check(len(r["result"].get("warnings", [])) == 1, f"{where}: warnings {r['result'].get('warnings')}")
            else:
                check_told(r)


def check_plain_failure(where, r):
    """A failure that Ansible shows without an exception, and whose result
    holds zorvex's messages without its help."""
    check("exception" not in r["result"], f"{where}: an exception in the result: {r['result'].get('exception')!r}")
    message, stderr = r["result"].get("msg", ""), r["result"].get("stderr", "")
    check(not re.search(r"^(\s|Usage: )", stderr, re.M) and "\n" not in message,
          f"{where}: zorvex's help in the result: {message!r}, {stderr!r}")


def check_failures(lab):
    """failures.yml and faults.yml, in one run of ansible-playbook."""
    code, results, output = lab.play([os.path.join(HERE, "failures.yml"), os.path.join(HERE, "faults.yml")])
    check(code == 0, f"the failures' play ended:\n{output}")
    for line in EXCEPTION_LINES:
        check(line not in output, f"the failures' play shows {line!r}:\n{output}")
    faults = [r for r in results if r["host"] in FAULT_HOSTS]
    results = [r for r in results if r["host"] not in FAULT_HOSTS]
    check_faults(lab, faults, output)
    check(statuses(results) == [(host, task, "failed") for host, task, _, _ in FAILURES],
          f"failures: {statuses(results)}\n{output}")
    for (_, task, changed, words), r in zip(FAILURES, results):
        message = r["result"].get("msg", "")
        check(r["result"].get("changed", False) == changed, f"{task}: changed is {r['result'].get('changed')}")
        for word in words:
            check(word in message, f"{task}: {word!r} not in {message!r}")
        if r["action"].startswith(f"{NAMESPACE}.{NAME}."):
            check_plain_failure(task, r)
            stderr = r["result"].get("stderr", "")
            if task in FAILURE_STDERR:
                check(stderr == FAILURE_STDERR[task], f"{task}: stderr {stderr!r}")
            if task in NOTHING_SENT or task in READS_ONLY:
                check(ran(r) == READS_ONLY.get(task, []), f"{task}: ran {ran(r)}")
    check_against_devices(lab, results)
    writes = lab.writes(FAILURE_WRITES)
    check(writes == FAILURE_WRITES, f"the failures wrote {writes}")
    python = next(r["result"] for r in results if r["action"] == "ansible.builtin.ping")
    check("/nonexistent/python" in python.get("module_stderr", "") + python.get("msg", ""),
          f"the Python module failed for another reason: {python}")


def shown_port(entry, side):
    """A port's before or after in a fault case's terms: the value, or for
    an advertisement the media and the modes, as the diff shows them."""
    if "advertised_before" not in entry:
        return entry[side]
    modes = entry[f"advertised_{side}"]
    return f"{entry[side]}; advertise {'unknown' if modes is None else ','.join(modes)}"


def check_faults(lab, results, output):
    """Each case of FAULTS: its task failed, and its changed, msg, ports
    and command lines are exactly the case's; each port and the mapping as
    the device holds them."""
    check(sorted(r["host"] for r in results) == sorted(FAULT_HOSTS), f"the faults' hosts: {statuses(results)}\n{output}")
    wrong = []
    for r in sorted(results, key=lambda r: r["host"]):
        # The record holds the task's options as faults.yml spells them.
        r["args"] = dict(FAULT_HOSTS[r["host"]]["args"], interface="eth0")
        try:
            check_fault(FAULT_HOSTS[r["host"]], r)
        except Failure as failure:
            wrong.append(str(failure))
    check(not wrong, "\n".join(wrong))
    check_against_devices(lab, results)


def check_fault(case, r):
    """One case of FAULTS against its result."""
    where = f"{r['host']}, {case['name']}"
    result = r["result"]
    extra = case.get("result", {})
    ports = case["ports"] or []
    changed = extra.get("changed", any(port[3] for port in ports))
    check(r["status"] == "failed", f"{where}: {r['status']}: {result}")
    check((result.get("changed"), result.get("msg")) == (changed, case["msg"]),
          f"{where}: changed {result.get('changed')}, msg {result.get('msg')!r}; "
          f"the case has {changed}, {case['msg']!r}")
    check(ran(r) == case["runs"], f"{where}: ran {ran(r)}")
    check_plain_failure(where, r)
    if case["module"] in ("phy", "reg"):
        found = [(e["port"], shown_port(e, "before"), shown_port(e, "after"), e["changed"]) for e in result["ports"]]
        check(found == ports, f"{where}: ports {found}; the case has {ports}")
    elif case["module"] == "vport":
        found = {key: result[key] for key in ("enabled", "answer") if key in result}
        check(found == {key: value for key, value in extra.items() if key != "changed"},
              f"{where}: {found}; the case has {extra}")
    else:
        check("ansible_facts" not in result, f"{where}: facts after a failure: {result.get('ansible_facts')}")


def check_docs(lab):
    code, output = run(["ansible-doc", "--json", *[f"{NAMESPACE}.{NAME}.{m}" for m in OPTIONS]], lab.env)
    check(code == 0, f"ansible-doc failed:\n{output}")
    docs = json.loads(output)
    for module, options in OPTIONS.items():
        doc = docs[f"{NAMESPACE}.{NAME}.{module}"]["doc"]
        check(set(doc["options"]) == options, f"{module}'s documented options: {sorted(doc['options'])}")
        # The project, as galaxy.yml names it; not an unknown author.
        check(doc["author"] in (AUTHORS, AUTHORS[0]), f"{module}'s author: {doc['author']!r}")
        for part in ("examples", "return"):
            check(docs[f"{NAMESPACE}.{NAME}.{module}"].get(part), f"{module} has no {part}")
    code, output = run(["ansible-doc", f"{NAMESPACE}.{NAME}.phy"], lab.env)
    check(code == 0 and "> ZORVEX.MII.PHY " in output and "= interface" in output and "- media" in output
          and "- advertise" in output, f"ansible-doc's text:\n{output}")


def check_oldest_ansible(lab):
    """The test runs the oldest ansible-core that the collection declares."""
    with open(os.path.join(COLLECTION, "meta", "runtime.yml")) as runtime:
        oldest = re.search(r"^requires_ansible: '>=(\d+\.\d+)\.\d+'$", runtime.read(), re.M)
    code, output = run(["ansible", "--version"], lab.env)
    running = re.match(r"ansible \[core (\d+\.\d+)\.", output)
    check(oldest and running and oldest.group(1) == running.group(1),
          f"the collection declares {oldest and oldest.group(0)}, and the test runs {output.splitlines()[:1]}")


def check_build(lab):
    with tarfile.open(lab.built) as built:
        names = {member.name for member in built.getmembers() if member.isfile()}
    # Every file of the source but galaxy.yml, which becomes MANIFEST.json.
    expected = {"MANIFEST.json", "FILES.json"}
    for folder, _, files in os.walk(COLLECTION):
        if "__pycache__" not in folder:
            expected.update(os.path.relpath(os.path.join(folder, f), COLLECTION) for f in files)
    expected.discard("galaxy.yml")
    check(names == expected, f"the built collection holds {sorted(names)}, not {sorted(expected)}")


def check_lint(lab):
    code, output = run(["ansible-lint", "--offline", "--nocolor"], lab.env, cwd=lab.copy("lint"))
    check(code == 0, f"ansible-lint:\n{output}")


# ansible-test runs these in virtual environments of its own, which it
# starts by downloading pip's bootstrap script and then fills with pinned
# versions from PyPI; neither is reachable, and Debian's versions of the
# tools differ from the pins. The others need nothing but ansible-test.
# check_sanity_scripts and check_pep8 run five of these seven without it;
# ansible-doc is check_docs, and import is what every play does.
SANITY_NEEDS_PYPI = ["ansible-doc", "import", "pep8", "pylint", "runtime-metadata", "validate-modules",
                     "yamllint"]


def check_sanity(lab):
    skips = [word for test in SANITY_NEEDS_PYPI for word in ("--skip-test", test)]
    code, output = run(["ansible-test", "sanity", "--python", "3.11", "--local", *skips],
                       lab.env, cwd=lab.copy("sanity"), timeout=280)
    check(code == 0, f"ansible-test sanity:\n{output}")
    ran = re.findall(r'^Running sanity test "([^"]+)"', output, re.M)
    check(len(ran) >= 20 and not set(ran) & set(SANITY_NEEDS_PYPI), f"ansible-test sanity ran {ran}")


SANITY_SCRIPTS = "/usr/lib/python3/dist-packages/ansible_test/_util/controller/sanity"
AUTHOR_FINDING = "DOCUMENTATION.author: Invalid author for dictionary value @ data['author']. Got 'zorvex developers'"


def check_sanity_scripts(lab):
    """validate-modules, runtime-metadata, yamllint and pylint: the sanity
    tests' own scripts and settings, as ansible-test runs them, with Debian's
    voluptuous, yamllint and pylint in place of its pinned ones; the findings
    that the collection's ignore file lists are ignored, as ansible-test
    ignores them."""
    copy = lab.copy("sanity-scripts")
    env = dict(lab.env, ANSIBLE_COLLECTIONS_PATH=os.path.join(lab.tmp, "sanity-scripts"),
               PYTHONPATH=os.path.join(SANITY_SCRIPTS, "validate-modules"))
    with open(os.path.join(copy, "tests", "sanity", "ignore-2.14.txt")) as ignores:
        ignored = {tuple(line.split("#")[0].split()) for line in ignores if line.strip()}
    modules = sorted(f"plugins/modules/{name}" for name in os.listdir(os.path.join(copy, "plugins", "modules")))
    done = subprocess.run(["/usr/bin/python3", os.path.join(SANITY_SCRIPTS, "validate-modules", "validate.py"),
                           "--format", "json", "--collection", f"ansible_collections/{NAMESPACE}/{NAME}",
                           "--collection-version", "1.0.0", "--plugin-type", "module", *modules],
                          env=env, cwd=copy, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    found = [(path, f"validate-modules:{error['code']}", error["msg"])
             for path, report in (json.loads(done.stdout or "{}")).items() for error in report["errors"]]
    # ansible-test ignores a code for the whole file. The invalid-documentation
    # that the ignore file means is the author line's alone (the project, with
    # no GitHub account to name), so any other finding of that code stays one.
    found = [finding for finding in found if finding[:2] not in ignored
             or finding[1] == "validate-modules:invalid-documentation" and not finding[2].startswith(AUTHOR_FINDING)]
    check(not done.stderr and not found, f"validate-modules: {found}{done.stderr}")
    code, output = run(["/usr/bin/python3", os.path.join(SANITY_SCRIPTS, "code-smell", "runtime-metadata.py"),
                        "meta/runtime.yml"], env, cwd=copy)
    check(code == 0 and not output, f"runtime-metadata: {output}")
    paths = [os.path.relpath(os.path.join(folder, f), copy) for folder, _, files in os.walk(copy)
             for f in files if f.endswith((".yml", ".py"))]
    done = subprocess.run(["/usr/bin/python3", os.path.join(SANITY_SCRIPTS, "yamllint", "yamllinter.py")],
                          input="\n".join(paths), env=env, cwd=copy, capture_output=True, text=True)
    check(done.returncode == 0 and not done.stderr and json.loads(done.stdout)["messages"] == [],
          f"yamllint: {done.stdout}{done.stderr}")
    # pylint with the test's configuration and its own checkers, which read
    # where the plugins are from the environment.
    pylint = os.path.join(SANITY_SCRIPTS, "pylint")
    env.update(PYTHONPATH=os.pathsep.join([os.path.join(pylint, "plugins"), env["ANSIBLE_COLLECTIONS_PATH"]]),
               PYLINTHOME=lab.path("pylint"), ANSIBLE_TEST_MODULES_PATH=os.path.join(copy, "plugins", "modules", ""),
               ANSIBLE_TEST_MODULE_UTILS_PATH=os.path.join(copy, "plugins", "module_utils", ""))
    code, output = run(["/usr/bin/python3", "-m", "pylint", "--jobs", "0", "--reports", "n", "--score", "n",
                        "--max-line-length", "160", "--max-complexity", "20",
                        "--rcfile", os.path.join(pylint, "config", "collection.cfg"),
                        "--load-plugins", "deprecated,pylint.extensions.mccabe,string_format,unwanted",
                        "--collection-name", f"{NAMESPACE}.{NAME}", "--collection-version", "1.0.0",
                        *[p for p in paths if p.endswith(".py")]], env, cwd=copy)
    check(code == 0 and not output.strip(), f"pylint: {output}")


def check_pep8(lab):
    """ansible-test's pep8 test, with its settings, run by Debian's flake8
    (pycodestyle, and pyflakes besides), since ansible-test cannot run it
    here."""
    code, output = run(["flake8", "--max-line-length", "160", "--extend-ignore", "E402,W503,W504,E741",
                        lab.copy("pep8")], lab.env)
    check(code == 0, f"flake8:\n{output}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zorvex", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    tmp = tempfile.mkdtemp(prefix="zorvex-ansible-")
    lab = None
    failures = []
    try:
        lab = Lab(tmp, os.path.abspath(args.zorvex), os.path.abspath(args.sim))
        lab.start_sshd()
        lab.install_built()
        lab.make_devices()
        checks = [check_plays, check_failures, check_oldest_ansible, check_docs, check_build, check_lint,
                  check_sanity, check_sanity_scripts, check_pep8]
        # The collection's own checks beside the plays.
        with concurrent.futures.ThreadPoolExecutor(len(checks)) as pool:
            # The failures' plays, on devices of their own, beside the
            # converging ones.
            futures = {pool.submit(c, lab): c.__name__ for c in checks}
            started = time.monotonic()
            for future, name in futures.items():
                try:
                    future.result()
                    print(f"ok: {name} ({time.monotonic() - started:.1f} s)")
                except Failure as failure:
                    failures.append(f"{name}: {failure}")
    except Failure as failure:
        failures.append(str(failure))
    finally:
        if lab is not None:
            lab.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
