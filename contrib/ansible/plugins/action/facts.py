# SPDX-License-Identifier: MIT
"""The link, the media, the PHY identifier and the register dump of every
port, as facts."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import copy

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    ALL_PORTS, TARGET_OPTIONS, Device, TaskFailed, fail, target_of, targets, validated, with_warnings)

# The keys every document has; the rest of a media-type report is the link.
COMMON_KEYS = ('interface', 'command', 'port', 'phy_address', 'errors', 'option')
# The identifier's fields in info's report.
IDENTIFIER_KEYS = ('oui_ieee', 'oui_straight', 'model', 'revision')
# The abilities that info's report lists and a port's facts carry.
ABILITY_KEYS = ('advertised', 'partner')


# The reads of every port, in one exchange: the link, the registers, and
# the decoded view.
READS = [('media-type',), ('dump',), ('info',)]


def documents(reports):
    """The documents of each_target's (target, document) pairs."""
    return [report[1] for report in reports]


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        task_vars = task_vars or {}
        result['changed'] = False
        device = None
        try:
            args = validated(self, TARGET_OPTIONS)
            device = Device(self, task_vars, args)
            result['ansible_facts'] = {'zorvex': self.gathered(device, args, task_vars)}
        except TaskFailed as failure:
            result.update(failure.result)
        result['commands'] = device.runs if device else []
        return with_warnings(result, device)

    @staticmethod
    def gathered(device, args, task_vars):
        chosen = targets(args)
        reports = None
        if chosen == [()]:
            # Every port of a switch. A plain interface refuses a port before
            # it asks anything but the port count, and then its one PHY is
            # meant; so does a driver without switch support, which refuses
            # the count itself.
            probes = device.try_runs([words + ALL_PORTS for words in READS])
            if not any(probe.failed() for probe in probes):
                reports = [[(target_of(document), document) for document in probe.documents()] for probe in probes]
                chosen = [ALL_PORTS]
            elif probes[0].count_unsupported():
                device.one_phy()
            elif not probes[0].refused():
                for words, probe in zip(READS, probes):
                    if probe.failed():
                        fail(probe, words + ALL_PORTS)
        if reports is None:
            reports = device.each_targets(chosen, READS)
        links, dumps, infos = reports
        # PHYs named by their address say nothing of the interface.
        gathered = {'switch': chosen == [ALL_PORTS] or chosen[0][:1] == ('port',), 'ports': []}
        for link, dump, info in zip(documents(links), documents(dumps), documents(infos)):
            port = {'port': link.get('port'), 'phy_address': link.get('phy_address')}
            port.update((key, value) for key, value in link.items() if key not in COMMON_KEYS)
            port.update(identifier=dict((key, info.get(key)) for key in IDENTIFIER_KEYS),
                        registers=[entry['value'] for entry in dump['registers']])
            port.update((key, info.get(key)) for key in ABILITY_KEYS)
            gathered['ports'].append(port)
        # Facts merge by their top key: the interfaces gathered before are
        # carried over, so that one task an interface adds up.
        known = copy.deepcopy(task_vars.get('ansible_facts', {}).get('zorvex') or {})
        known[args['interface']] = gathered
        return known
