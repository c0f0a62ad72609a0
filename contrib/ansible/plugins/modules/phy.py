# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: phy
short_description: Sets the media and the advertisement of a PHY, or of every switch port, with zorvex
description:
  - Reads the media that each port's PHY is set to (C(zorvex --json IFACE media-type port N)), and writes
    the wanted one (C(media-type OPTION port N)) only to the ports where it differs.
  - C(auto) turns auto-negotiation on and restarts it; zorvex then pauses two seconds before its report.
    The forced modes set the speed and duplex, with auto-negotiation off.
  - With I(advertise), each port is read with C(info), whose view holds the media and the advertisement
    (registers 4 and 9) in one run, and a port whose advertisement differs is written with
    C(advertise MODES port N), which sets registers 4 and 9, turns auto-negotiation on and restarts it,
    then pauses two seconds. A port whose advertisement is as wanted and whose auto-negotiation is off
    gets C(media-type auto) alone. A port where both are as wanted is not written.
  - Every port is read before any is written. With I(port=all), where every port differs, they are
    written in one zorvex run (C(media-type OPTION port all) or C(advertise MODES port all)), with one
    pause; where only some differ, a run each, in order, and a run that fails ends the task there.
  - After a failure, a port is changed only where its write went through. A port whose report after the
    write does not tell what it holds is read once more.
version_added: 1.0.0
author: zorvex developers
options:
  media:
    description:
      - The wanted media, in zorvex's own words.
      - C(auto) is auto-negotiation; C(100FD), C(100HD), C(10FD) and C(10HD) force 100 or 10 Mbit/s at
        full or half duplex.
      - Required unless I(advertise) is given; an advertisement is what auto-negotiation offers, so with
        I(advertise) it is C(auto), and may be left out.
    type: str
    choices: [auto, 100FD, 100HD, 10FD, 10HD]
  advertise:
    description:
      - The modes that auto-negotiation offers, in zorvex's words, in any order; at least one of speed
        and duplex.
      - C(1000FD), C(1000HD), C(100FD), C(100HD), C(10FD) and C(10HD) are the speeds and duplexes; the ones
        left out are cleared (100BASE-T4 among them). A mode the PHY cannot do (registers 1 and 15) fails
        the task before any port is written.
      - C(2500FD), C(5000FD) and C(10000FD) are the multi-gigabit modes of a PHY that zorvex reaches by
        clause 45 (7.32). On a PHY of both clauses the list is compared with what info's two views
        advertise together (7.16, 7.32 and register 9's 1000BASE-T full duplex by clause 45, register 9's
        half duplex by clause 22 alone), and a mode that neither view's abilities list (registers 1 and 15;
        1.4, 1.11 and 1.21) fails the task before any port is written. A PHY of clause 45 alone has no
        transceiver by clause 22, where media-type reads, and fails the task.
      - C(pause) and C(asym-pause) are the flow-control bits. When the list names one of them, both are set
        as named; when it names neither, they are kept as they stand and not compared, since flow control is
        the MAC driver's to offer. To clear both, use M(zorvex.mii.reg) on register 4 with mask C(0x0c00).
    type: list
    elements: str
    choices: [1000FD, 1000HD, 100FD, 100HD, 10FD, 10HD, 2500FD, 5000FD, 10000FD, pause, asym-pause]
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

- name: Every port offers 10 and 100 Mbit/s at full duplex only, with pause
  zorvex.mii.phy:
    interface: eth0
    port: all
    advertise: [100FD, 10FD, pause]

- name: The PHY at address 4 behind the DSA port lan3 offers 1000BASE-T too
  zorvex.mii.phy:
    interface: lan3
    phy: 4
    advertise: [1000FD, 100FD, 10FD]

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
      description: The port; null on a plain interface, and for a PHY named by I(phy).
      type: int
    phy_address:
      description: The PHY address that zorvex read.
      type: int
    before:
      description: The media the PHY was set to.
      type: str
      sample: 10HD
    after:
      description:
        - The media it is set to now, as the report after the write read it; the media read when nothing
          was written, and in check mode the media it would be set to.
        - Null when the write may have gone through, and neither its report nor the read after it told the
          media.
      type: str
      sample: auto
    advertised_before:
      description:
        - The modes the PHY advertised, in the order of the option's choices; C(100baseT4), which I(advertise)
          has no word for, as C(info) names it.
      returned: when I(advertise) is given
      type: list
      elements: str
      sample: [100FD, 100HD, 10FD, 10HD]
    advertised_after:
      description:
        - The modes it advertises now, as the report after the write read them; those read when nothing was
          written, and in check mode those it would advertise.
        - Null when the advertisement may have been written, and neither its report nor the read after it
          told them.
      returned: when I(advertise) is given
      type: list
      elements: str
      sample: [100FD, 10FD, pause]
    link:
      description: Whether the link was up at the last report; null when that report failed before it read the link.
      type: bool
    changed:
      description:
        - Whether this port was written (in check mode, whether it would be); after a failure, true only
          where its write went through, or may have and nothing read since tells otherwise.
      type: bool
commands:
  description: The zorvex command lines that were run, in order.
  returned: always
  type: list
  elements: str
  sample: ["/usr/sbin/zorvex --json eth0 media-type port all", "/usr/sbin/zorvex --json eth0 media-type auto port all"]
'''
