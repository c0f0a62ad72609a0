# SPDX-License-Identifier: MIT
"""The link, the media, the PHY identifier and the register dump of every
port, as facts."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import copy

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    PORT_OPTION, Device, RequestFailed, port_selection, validated)

# The keys every document has; the rest of a media-type report is the link.
COMMON_KEYS = ('interface', 'command', 'port', 'phy_address', 'errors', 'option')
# The identifier's fields in info's report.
IDENTIFIER_KEYS = ('oui_ieee', 'oui_straight', 'model', 'revision')


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        task_vars = task_vars or {}
        args = validated(self, PORT_OPTION)
        device = Device(self, task_vars, args)
        ports = port_selection(args['port'])
        links = None
        if ports is None:
            # Every port of a switch. A plain interface refuses a port before
            # it asks anything but the port count, and then its one PHY is
            # meant.
            try:
                links = device.each_port('all', 'media-type')
                ports = 'all'
            except RequestFailed as failure:
                if failure.run is None or failure.run.document is not None or failure.run.rc == 127:
                    raise
        if links is None:
            links = device.each_port(ports, 'media-type')
        dumps = device.each_port(ports, 'dump')
        infos = device.each_port(ports, 'info')
        gathered = {'switch': ports is not None, 'ports': []}
        for link, dump, info in zip(links, dumps, infos):
            port = {'port': link.get('port'), 'phy_address': link.get('phy_address')}
            port.update((key, value) for key, value in link.items() if key not in COMMON_KEYS)
            port.update(identifier=dict((key, info.get(key)) for key in IDENTIFIER_KEYS),
                        registers=[entry['value'] for entry in dump['registers']])
            gathered['ports'].append(port)
        # Facts merge by their top key: the interfaces gathered before are
        # carried over, so that one task an interface adds up.
        known = copy.deepcopy(task_vars.get('ansible_facts', {}).get('zorvex') or {})
        known[args['interface']] = gathered
        result.update(changed=False, ansible_facts={'zorvex': known}, commands=device.runs)
        return result
