# SPDX-License-Identifier: MIT
"""A register's wanted value, or the wanted value of some of its bits."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    TARGET_OPTIONS, Device, RequestFailed, TaskFailed, diff_text, label, targets, validated, whole_number)

OPTIONS = dict(TARGET_OPTIONS, register={'type': 'raw', 'required': True}, value={'type': 'raw', 'required': True},
               mask={'type': 'raw', 'default': 0xFFFF})


def merged(before, value, mask):
    """The register as the task wants it: the bits under the mask from the
    value, the others as they were read."""
    return (before & ~mask) | (value & mask)


def value_word(value, mask):
    """What `reg N` is given to write: under a mask, VALUE/MASK, so that zorvex
    reads the register, merges and writes it in one run, and the bits outside
    the mask are those of that read, not of the task's earlier one. The whole
    register is written in the plain form, which reads nothing first."""
    return '0x%04x' % value if mask == 0xFFFF else '0x%04x/0x%04x' % (value, mask)


def hexadecimal(value):
    return None if value is None else '0x%04x' % value


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        ports = []
        read = []
        warnings = []
        result.update(changed=False, ports=ports)
        device = None
        register = None
        try:
            args = validated(self, OPTIONS)
            register = whole_number(args['register'], 'register', 31)
            mask = whole_number(args['mask'], 'mask', 0xFFFF)
            value = whole_number(args['value'], 'value', 0xFFFF) & mask
            device = Device(self, task_vars or {}, args)
            for target, report in device.each_target(targets(args), 'reg', register):
                before = report['value']
                entry = {'port': report.get('port'), 'phy_address': report.get('phy_address'), 'before': before,
                         'after': before,
                         'changed': merged(before, value, mask) != before}
                ports.append(entry)
                read.append((target, entry))
            for target, entry in read:
                if not entry['changed']:
                    continue
                meant = merged(entry['before'], value, mask)
                if self._task.check_mode:
                    result['changed'] = True
                    entry['after'] = meant
                    continue
                try:
                    report = device.write('SIOCSMIIREG', 'reg', register, value_word(value, mask), *target)
                except RequestFailed as failure:
                    document = failure.run.document or {}
                    # A masked write whose own first read failed wrote
                    # nothing: only a read gives its report "before".
                    failure.wrote = failure.wrote and (mask == 0xFFFF or 'before' in document)
                    # zorvex reads the register back even after a refused
                    # write; without that read, the value is unknown once
                    # the write went through.
                    entry['after'] = document.get('value', None if failure.wrote else entry['before'])
                    raise
                result['changed'] = True
                entry['after'] = report['value']
                meant = report.get('written', meant)
                if entry['after'] & mask != value:
                    # A bit that clears itself, or one the PHY does not keep:
                    # the next run would write again.
                    warnings.append('%s: register %d was written 0x%04x and reads back 0x%04x; leave the '
                                    'bits that do not keep out of the mask'
                                    % (label(target, device.interface), register, meant, entry['after']))
        except TaskFailed as failure:
            result.update(failure.result, changed=result['changed'] or failure.wrote)
        if warnings:
            result['warnings'] = warnings
        result['commands'] = device.runs if device else []
        rows = [('%s register %d' % (label(target, device.interface), register), entry) for target, entry in read]
        result['diff'] = {'before': diff_text((name, hexadecimal(entry['before'])) for name, entry in rows),
                          'after': diff_text((name, hexadecimal(entry['after'])) for name, entry in rows)}
        return result
