# SPDX-License-Identifier: MIT

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: vport
short_description: Turns a switch's VLAN port mapping on or off with zorvex
description:
  - Queries the mapping (C(zorvex --json IFACE vport query)), and enables or disables it only when it
    differs from the wanted state; then queries it again.
  - A query that answers 0 is taken as a mapping that is off, and any other answer as on, as the
    switch driver of zorvex's tests answers.
version_added: 1.0.0
author: zorvex developers
options:
  enabled:
    description:
      - Whether the mapping is wanted on.
    type: bool
    required: true
extends_documentation_fragment:
  - zorvex.mii.device
'''

EXAMPLES = r'''
- name: The VLAN port mapping is on
  zorvex.mii.vport:
    interface: eth0
    enabled: true
'''

RETURN = r'''
enabled:
  description:
    - Whether the mapping is on, by the last query (in check mode, the first).
    - Null when the driver took the request, or its report was lost, and the query after it failed.
  returned: when the first query answered
  type: bool
answer:
  description: The driver's answer to the last query; null when the query after the request failed.
  returned: when the first query answered
  type: int
  sample: 1
commands:
  description: The zorvex command lines that were run, in order.
  returned: always
  type: list
  elements: str
'''
