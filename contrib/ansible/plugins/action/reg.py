# SPDX-License-Identifier: MIT
"""A register's wanted value, or the wanted value of some of its bits."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    PORT_OPTION, Device, RequestFailed, diff_text, port_label, port_selection, port_words, validated,
    whole_number)

OPTIONS = dict(PORT_OPTION, register={'type': 'raw', 'required': True}, value={'type': 'raw', 'required': True},
               mask={'type': 'raw', 'default': 0xFFFF})


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        args = validated(self, OPTIONS)
        register = whole_number(args['register'], 'register', 31)
        mask = whole_number(args['mask'], 'mask', 0xFFFF)
        value = whole_number(args['value'], 'value', 0xFFFF) & mask
        device = Device(self, task_vars or {}, args)
        ports = []
        warnings = []
        result.update(changed=False, ports=ports)
        try:
            for report in device.each_port(port_selection(args['port']), 'reg', register):
                before = report['value']
                after = (before & ~mask) | value
                ports.append({'port': report.get('port'), 'before': before, 'after': after,
                              'changed': after != before})
            for entry in ports:
                if not entry['changed'] or self._task.check_mode:
                    result['changed'] = result['changed'] or entry['changed']
                    continue
                report = device.write('SIOCSMIIREG', 'reg', register, '0x%04x' % entry['after'],
                                      *port_words(entry['port']))
                result['changed'] = True
                if report['value'] & mask != value:
                    # A bit that clears itself, or one the PHY does not keep:
                    # the next run would write again.
                    warnings.append('%s: register %d was written 0x%04x and reads back 0x%04x; leave the '
                                    'bits that do not keep out of the mask'
                                    % (port_label(report), register, entry['after'], report['value']))
                entry['after'] = report['value']
        except RequestFailed as failure:
            result.update(failure.result, changed=result['changed'] or failure.wrote)
        if warnings:
            result['warnings'] = warnings
        result['commands'] = device.runs
        label = 'register %d' % register
        result['diff'] = {
            'before': diff_text(('%s %s' % (port_label(e), label), '0x%04x' % e['before']) for e in ports),
            'after': diff_text(('%s %s' % (port_label(e), label), '0x%04x' % e['after']) for e in ports)}
        return result
