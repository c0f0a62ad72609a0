# SPDX-License-Identifier: MIT
"""The link, the media, the PHY identifier and the register dump of every
port, as facts."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import copy

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    PORT_OPTION, Device, RequestFailed, port_selection, port_words, validated)

# The keys every document has; the rest of a media-type report is the link.
COMMON_KEYS = ('interface', 'command', 'port', 'phy_address', 'errors', 'option')
STANDARD_REGISTERS = 16
# The identifier's fields in info's report.
IDENTIFIER_KEYS = ('oui_ieee', 'oui_straight', 'model', 'revision')


def oui_text(oui):
    return '-'.join('%02X' % (oui >> shift & 0xFF) for shift in (16, 8, 0))


def identifier(id1, id2):
    """The OUI in IEEE 802.3's bit order and read straight, the model and the
    revision, as zorvex's info names them."""
    # IEEE: the identifier holds the OUI's bits 3 to 24, each octet's least
    # significant bit first.
    bits = (id1 << 6) | (id2 >> 10)
    oui = 0
    for number in range(3, 25):
        if bits >> (24 - number) & 1:
            octet, position = divmod(number - 1, 8)
            oui |= 1 << (8 * (2 - octet) + position)
    return {'oui_ieee': oui_text(oui), 'oui_straight': oui_text(bits),
            'model': id2 >> 4 & 0x3F, 'revision': id2 & 0xF}


def unknown_command(failure):
    """A zorvex that refused the command line itself, after the link reads
    showed the interface and its ports to be good: one without the command.
    Its registers are read one by one, and its identifier decoded here."""
    return failure.run is not None and failure.run.document is None and failure.run.rc != 127


def registers(device, ports, links):
    try:
        dumps = device.each_port(ports, 'dump')
        return [[entry.get('value') for entry in dump['registers']] for dump in dumps]
    except RequestFailed as failure:
        if not unknown_command(failure):
            raise
    reads = device.run_all([('reg', number) + port_words(link.get('port'))
                            for link in links for number in range(STANDARD_REGISTERS)])
    values = [read['value'] for read in reads]
    return [values[start:start + STANDARD_REGISTERS] for start in range(0, len(values), STANDARD_REGISTERS)]


def identifiers(device, ports, dumps):
    try:
        return [dict((key, info.get(key)) for key in IDENTIFIER_KEYS) for info in device.each_port(ports, 'info')]
    except RequestFailed as failure:
        if not unknown_command(failure):
            raise
    return [identifier(values[2], values[3]) for values in dumps]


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
        dumps = registers(device, ports, links)
        gathered = {'switch': ports is not None, 'ports': []}
        for link, values, ident in zip(links, dumps, identifiers(device, ports, dumps)):
            port = {'port': link.get('port'), 'phy_address': link.get('phy_address')}
            port.update((key, value) for key, value in link.items() if key not in COMMON_KEYS)
            port.update(identifier=ident, registers=values)
            gathered['ports'].append(port)
        # Facts merge by their top key: the interfaces gathered before are
        # carried over, so that one task an interface adds up.
        known = copy.deepcopy(task_vars.get('ansible_facts', {}).get('zorvex') or {})
        known[args['interface']] = gathered
        result.update(changed=False, ansible_facts={'zorvex': known}, commands=device.runs)
        return result
