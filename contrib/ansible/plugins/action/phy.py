# SPDX-License-Identifier: MIT
"""The wanted media on a port, a list of ports, or every port."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    MEDIA, TARGET_OPTIONS, Device, RequestFailed, TaskFailed, diff_text, label, targets, validated)

OPTIONS = dict(TARGET_OPTIONS, media={'type': 'str', 'required': True, 'choices': list(MEDIA)})


def media_setting(report):
    """What the PHY is set to, in media-type's own option words; None when no
    transceiver answered, or the report stopped before it told."""
    if not report.get('transceiver') or 'auto_negotiation' not in report:
        return None
    if report['auto_negotiation']:
        return 'auto'
    if 'speed' not in report or 'duplex' not in report:
        return None
    return '%d%s' % (report['speed'], 'FD' if report['duplex'] == 'full' else 'HD')


def settle(entry, report, wrote):
    """The port's media and link after a write, from what its report read.
    Where the report failed before it told, the media is unknown (None) if
    the write went through, and as before if it did not."""
    after = media_setting(report or {})
    entry.update(after=after if after is not None or wrote else entry['before'],
                 link=(report or {}).get('link'))


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        ports = []
        read = []
        result.update(changed=False, ports=ports)
        device = None
        try:
            args = validated(self, OPTIONS)
            device = Device(self, task_vars or {}, args)
            wanted = args['media']
            # Every port is read before any is written, so that a port that
            # cannot be read stops the task before anything changed.
            for target, report in device.each_target(targets(args), 'media-type'):
                before = media_setting(report)
                if before is None:
                    raise TaskFailed('%s: no MII transceiver present' % label(target, device.interface))
                entry = {'port': report.get('port'), 'before': before, 'after': before,
                         'link': report.get('link'), 'changed': before != wanted}
                ports.append(entry)
                read.append((target, entry))
            for target, entry in read:
                if not entry['changed']:
                    continue
                if self._task.check_mode:
                    result['changed'] = True
                    entry['after'] = wanted
                    continue
                try:
                    report = device.write('SIOCSMIIREG', 'media-type', wanted, *target)
                except RequestFailed as failure:
                    settle(entry, failure.run.document, failure.wrote)
                    raise
                result['changed'] = True
                settle(entry, report, True)
                if entry['after'] != wanted:
                    raise TaskFailed('%s: media-type %s was written, but the PHY reports %s'
                                     % (label(target, device.interface), wanted, entry['after']))
        except TaskFailed as failure:
            result.update(failure.result, changed=result['changed'] or failure.wrote)
        result['commands'] = device.runs if device else []
        result['diff'] = {'before': diff_text((label(t, device.interface), e['before']) for t, e in read),
                          'after': diff_text((label(t, device.interface), e['after']) for t, e in read)}
        return result
