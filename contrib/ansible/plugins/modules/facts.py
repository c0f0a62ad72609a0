# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: facts
short_description: Gathers the link, media, PHY identifier and registers of every port with zorvex
description:
  - Reads, for each port, the link report (C(zorvex --json IFACE media-type port all)), the standard
    registers 0 to 15 (C(dump)), and the decoded identifier and abilities (C(info)), in one exchange, and
    sets them as the fact C(zorvex), keyed by interface.
  - Without I(port) or I(phy), a switch gives every port, and a plain interface, which refuses C(port all)
    before asking anything, its one PHY. Such an interface needs a name beginning with C(eth); name any
    other (C(lan1), C(enp1s0)) with I(phy), the PHY's address.
  - A driver without switch support refuses the port count with C(EOPNOTSUPP), and so does C(media-type)
    without a port; the task then asks C(info) for the PHY's address and reads it with C(phy N).
  - Only reads; it never reports a change.
version_added: 1.0.0
author: zorvex developers
extends_documentation_fragment:
  - zorvex.mii.device
  - zorvex.mii.device.ports
attributes:
  diff_mode:
    support: none
  facts:
    description: Sets the fact C(zorvex), which keeps the interfaces gathered before.
    support: full
'''

EXAMPLES = r'''
- name: Every port of eth0
  zorvex.mii.facts:
    interface: eth0

- name: The PHY at address 4 behind a DSA port
  zorvex.mii.facts:
    interface: lan2
    phy: 4

- name: Ports that have no link
  ansible.builtin.debug:
    msg: "{{ ansible_facts.zorvex.eth0.ports | rejectattr('link') | map(attribute='port') | list }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts set.
  returned: success
  type: complex
  contains:
    zorvex:
      description: One entry an interface gathered, keyed by its name.
      type: dict
      contains:
        switch:
          description: Whether the interface is a switch, whose ports were gathered by their numbers; false
            for a plain interface and for PHYs named by I(phy).
          type: bool
        ports:
          description: One entry a port, in port order; one entry for a plain interface.
          type: list
          elements: dict
          contains:
            port:
              description: The port; null on a plain interface, and for a PHY named by I(phy).
              type: int
            phy_address:
              description: The PHY address zorvex sent.
              type: int
            transceiver:
              description: Whether a transceiver answered.
              type: bool
            auto_negotiation:
              description: Whether auto-negotiation is on.
              type: bool
            partner_acknowledged:
              description: Whether the link partner acknowledged, when auto-negotiation is on.
              type: bool
            media:
              description: The negotiated media, when auto-negotiation is on; null when none is common or
                the partner has not acknowledged.
              type: str
              sample: 100baseTx-FD
            speed:
              description: The forced speed in Mbit/s, when auto-negotiation is off.
              type: int
            duplex:
              description: The forced duplex, C(full) or C(half), when auto-negotiation is off.
              type: str
            link:
              description: Whether the link is up.
              type: bool
            identifier:
              description: The PHY identifier from registers 2 and 3, as zorvex's C(info) decodes it.
              type: dict
              sample: {"oui_ieee": "00-10-A1", "oui_straight": "00-08-85", "model": 33, "revision": 2}
            advertised:
              description: The abilities the PHY advertises, best first, as zorvex's C(info) names them.
              type: list
              elements: str
              sample: [100baseTx-FD, 100baseTx, 10baseT-FD, 10baseT, pause]
            partner:
              description: The abilities the link partner advertised, as zorvex's C(info) names them; empty while
                there is none, or auto-negotiation is off.
              type: list
              elements: str
              sample: [100baseTx-FD, 100baseTx, 10baseT-FD, 10baseT]
            registers:
              description: The values of registers 0 to 15, by register number.
              type: list
              elements: int
commands:
  description: The zorvex command lines that were run, in order.
  returned: always
  type: list
  elements: str
'''
