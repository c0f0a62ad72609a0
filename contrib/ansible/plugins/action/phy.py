# SPDX-License-Identifier: MIT
"""The wanted media on a port, a list of ports, or every port."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    MEDIA, PORT_OPTION, Device, RequestFailed, diff_text, port_label, port_selection, port_words, validated)

OPTIONS = dict(PORT_OPTION, media={'type': 'str', 'required': True, 'choices': list(MEDIA)})


def media_setting(report):
    """What the PHY is set to, in media-type's own option words; None when no
    transceiver answered."""
    if not report.get('transceiver'):
        return None
    if report.get('auto_negotiation'):
        return 'auto'
    return '%d%s' % (report.get('speed', 0), 'FD' if report.get('duplex') == 'full' else 'HD')


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        args = validated(self, OPTIONS)
        device = Device(self, task_vars or {}, args)
        wanted = args['media']
        ports = []
        result.update(changed=False, ports=ports)
        try:
            # Every port is read before any is written, so that a port that
            # cannot be read stops the task before anything changed.
            for report in device.each_port(port_selection(args['port']), 'media-type'):
                before = media_setting(report)
                if before is None:
                    raise RequestFailed('%s: no MII transceiver present' % port_label(report))
                ports.append({'port': report.get('port'), 'before': before, 'after': before,
                              'link': report.get('link'), 'changed': before != wanted})
            for entry in ports:
                if not entry['changed']:
                    continue
                if self._task.check_mode:
                    entry['after'] = wanted
                    result['changed'] = True
                    continue
                report = device.write('SIOCSMIIREG', 'media-type', wanted, *port_words(entry['port']))
                result['changed'] = True
                entry.update(after=media_setting(report), link=report.get('link'))
                if entry['after'] != wanted:
                    raise RequestFailed('%s: media-type %s was written, but the PHY reports %s'
                                        % (port_label(report), wanted, entry['after']))
        except RequestFailed as failure:
            result.update(failure.result, changed=result['changed'] or failure.wrote)
        result['commands'] = device.runs
        result['diff'] = {'before': diff_text((port_label(entry), entry['before']) for entry in ports),
                          'after': diff_text((port_label(entry), entry['after']) for entry in ports)}
        return result
