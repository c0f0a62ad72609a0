# SPDX-License-Identifier: MIT
"""The options and attributes that every zorvex task shares."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r'''
options:
  interface:
    description:
      - The device's interface whose PHYs are meant, as zorvex names it (C(eth0)).
    type: str
    required: true
  executable:
    description:
      - The path of zorvex on the device.
      - When the task names none, the host variable C(zorvex_executable) gives it, and without that
        it is C(/usr/sbin/zorvex).
    type: path
notes:
  - The work is done on the controller. The device gets only C(zorvex --json) command lines, sent
    through the connection as M(ansible.builtin.raw) sends them, so it needs a shell and zorvex,
    and no Python. Set C(gather_facts) to false for such devices.
  - A run of zorvex that fails, or any of whose requests fails, fails the task with zorvex's own
    message and the name of each failed request's errno; no write is sent after it.
  - I(become) works as for any command; the devices of such fleets are often reached as root instead.
requirements:
  - zorvex with C(--json) on the device
attributes:
  check_mode:
    description: Can run in check mode and report what would change, without writing anything.
    support: full
  diff_mode:
    description: Shows the values before and after, in diff mode.
    support: full
  platform:
    description: Devices with a POSIX shell and zorvex, reached through any connection.
    support: full
    platforms: posix
'''

    PORTS = r'''
options:
  port:
    description:
      - The switch ports meant, numbered from 0 as zorvex numbers them.
      - A port number, a list of port numbers, or C(all) for every port of the switch.
      - Leave it out on a plain interface, whose one PHY is then meant. On a switch, zorvex refuses
        a command line without a port.
      - A plain NIC whose driver has no switch support refuses the port count with C(EOPNOTSUPP), and
        zorvex's C(media-type) and C(reg) without a port refuse to go on; the task then asks C(info)
        for the address of the NIC's one PHY, and names it with C(phy N) in its runs.
      - Mutually exclusive with I(phy).
    type: raw
  phy:
    description:
      - The PHYs meant by their MDIO address, from 0 to 31, in place of I(port). An address, or a list
        of them. zorvex then asks the driver neither for a port count nor for its PHY's address
        (C(phy N) on its command lines).
      - It serves any interface name, such as the ports of a DSA switch (C(lan1)) and ordinary NICs,
        where zorvex's commands without it need a name beginning with C(eth).
      - Mutually exclusive with I(port).
    type: raw
'''
