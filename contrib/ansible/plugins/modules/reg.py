# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: reg
short_description: Sets an MII register, or some of its bits, with zorvex
description:
  - Reads the register on each port (C(zorvex --json IFACE reg N port P)), and writes it only on the ports
    where the bits under the mask differ from the wanted value.
  - Under a mask, the write is C(reg N 0xVALUE/0xMASK port P), one zorvex run that reads the register, writes
    the bits under the mask, keeps the others as that read found them, and reads it back. A whole
    register (no mask, or C(0xFFFF)) is written as C(reg N 0xVALUE port P).
  - The task's value is taken under the mask, so bits of it outside the mask are dropped; a mask of 0
    sets nothing.
  - Every port is read before any is written. With I(port=all), where every port differs, they are
    written in one zorvex run (C(reg N 0xVALUE port all)); where only some differ, a run each, in order,
    and a run that fails ends the task there.
  - After a failure, a port is changed only where its write went through. A port whose read-back failed
    is read once more.
  - A register whose read-back differs from what was written, under the mask, gets a warning, since the
    next run would write it again. Self-clearing bits, such as the reset and restart bits of the control
    register, belong outside the mask.
  - With I(page), the register is one of the vendor's page I(page) (C(reg N page P port P)). Each zorvex
    run, the read included, selects the page through the page register of the PHY's model (or
    I(page_register)), reaches the register, and puts the page in use back. In check mode too, then, the
    page register is written, and put back as it was.
version_added: 1.0.0
author: zorvex developers
options:
  register:
    description:
      - The register number, from 0 to 31.
    type: raw
    required: true
  value:
    description:
      - The wanted value, from 0 to 0xFFFF, as a number or as text (C("0x01e1")).
    type: raw
    required: true
  mask:
    description:
      - The bits of the register that the task sets, from 0 to 0xFFFF; the others are left as they are.
    type: raw
    default: 0xFFFF
  page:
    description:
      - The page of the vendor's registers, from 0 to 0xFFFF, that the register is reached under.
    type: raw
  page_register:
    description:
      - The register, from 0 to 31, that selects the page, for a PHY whose model zorvex does not know;
        needs I(page).
    type: raw
extends_documentation_fragment:
  - zorvex.mii.device
  - zorvex.mii.device.ports
'''

EXAMPLES = r'''
- name: Every port advertises 10/100 in both duplexes, with pause
  zorvex.mii.reg:
    interface: eth0
    port: all
    register: 4
    value: "0x05e1"

- name: The pause bits of the PHY at address 5, by its address, on a DSA port
  zorvex.mii.reg:
    interface: lan1
    phy: 5
    register: 4
    value: "0x0400"
    mask: "0x0c00"

- name: The LED function of every port's Marvell PHY, on page 3 of its registers
  zorvex.mii.reg:
    interface: eth0
    port: all
    page: 3
    register: 16
    value: "0x0017"
    mask: "0x00ff"

- name: Port 1 stops advertising 100BASE-TX full duplex, and keeps the rest
  zorvex.mii.reg:
    interface: eth0
    port: 1
    register: 4
    value: 0
    mask: "0x0100"
'''

RETURN = r'''
ports:
  description: One entry a port, in the order read.
  returned: always
  type: list
  elements: dict
  contains:
    port:
      description: The port; null on a plain interface, and for a PHY named by I(phy).
      type: int
    phy_address:
      description: The PHY address that zorvex read.
      type: int
    before:
      description: The value read.
      type: int
      sample: 481
    after:
      description:
        - The value read back after the write; the value read when nothing was written, and in check mode
          the value that the task's read gives with the bits under the mask set.
        - Null when the write may have gone through, and neither its read-back nor the read after it
          answered.
      type: int
      sample: 1505
    changed:
      description:
        - Whether this port's register was written (in check mode, whether it would be); after a failure,
          true only where its write went through, or may have and nothing read since tells otherwise.
      type: bool
commands:
  description: The zorvex command lines that were run, in order.
  returned: always
  type: list
  elements: str
'''
