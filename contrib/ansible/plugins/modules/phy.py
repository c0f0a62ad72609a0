# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: phy
short_description: Sets the media of a PHY, or of every switch port, with zorvex
description:
  - Reads the media that each port's PHY is set to (C(zorvex --json IFACE media-type port N)), and writes
    the wanted one (C(media-type OPTION port N)) only to the ports where it differs.
  - C(auto) turns auto-negotiation on and restarts it; zorvex then pauses two seconds before its report.
    The forced modes set the speed and duplex, with auto-negotiation off.
  - Every port is read before any is written. The ports are written in order, and a write that fails
    ends the task there.
version_added: 1.0.0
author: zorvex developers
options:
  media:
    description:
      - The wanted media, in zorvex's own words.
      - C(auto) is auto-negotiation; C(100FD), C(100HD), C(10FD) and C(10HD) force 100 or 10 Mbit/s at
        full or half duplex.
    type: str
    required: true
    choices: [auto, 100FD, 100HD, 10FD, 10HD]
extends_documentation_fragment:
  - zorvex.mii.device
  - zorvex.mii.device.ports
'''

EXAMPLES = r'''
- name: Every port of the switch auto-negotiates
  zorvex.mii.phy:
    interface: eth0
    port: all
    media: auto

- name: The uplinks at 100 Mbit/s full duplex
  zorvex.mii.phy:
    interface: eth0
    port: [2, 3]
    media: 100FD

- name: The one PHY of a plain interface, on an image that keeps zorvex elsewhere
  zorvex.mii.phy:
    interface: eth1
    media: auto
    executable: /opt/zorvex/sbin/zorvex
'''

RETURN = r'''
ports:
  description: One entry a port, in the order read.
  returned: always
  type: list
  elements: dict
  contains:
    port:
      description: The port; null on a plain interface.
      type: int
    before:
      description: The media the PHY was set to.
      type: str
      sample: 10HD
    after:
      description:
        - The media it is set to now, as the report after the write read it; the media read when nothing
          was written, and in check mode the media it would be set to.
        - Null when the write went through and its report failed before it read the media.
      type: str
      sample: auto
    link:
      description: Whether the link was up at the last report; null when that report failed before it read the link.
      type: bool
    changed:
      description: Whether this port differed from the wanted media.
      type: bool
commands:
  description: The zorvex command lines that were run, in order.
  returned: always
  type: list
  elements: str
  sample: ["/usr/sbin/zorvex --json eth0 media-type port all", "/usr/sbin/zorvex --json eth0 media-type auto port 2"]
'''
