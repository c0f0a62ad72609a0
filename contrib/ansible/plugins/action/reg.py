# SPDX-License-Identifier: MIT
"""A register's wanted value, or the wanted value of some of its bits."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    ALL_PORTS, NOT_WRITTEN, TARGET_OPTIONS, UNKNOWN, Device, TaskFailed, diff_text, label, request_failed,
    run_failure, targets, validated, whole_number, with_warnings)

OPTIONS = dict(TARGET_OPTIONS, register={'type': 'raw', 'required': True}, value={'type': 'raw', 'required': True},
               mask={'type': 'raw', 'default': 0xFFFF}, page={'type': 'raw'}, page_register={'type': 'raw'})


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


def page_words(args, register):
    """The words that put a run under the task's page: zorvex selects it,
    reaches the register and puts the page in use back, in the one run."""
    if args['page'] is None:
        if args['page_register'] is not None:
            raise TaskFailed('page_register needs a page')
        return ()
    page = whole_number(args['page'], 'page', 0xFFFF)
    if args['page_register'] is None:
        return ('page', page)
    page_register = whole_number(args['page_register'], 'page_register', 31)
    if page_register == register:
        raise TaskFailed('page_register %d is the register itself' % page_register)
    return ('page', page, 'page-register', page_register)


def hexadecimal(value):
    return None if value is None else '0x%04x' % value


def settled(entry, report, meant):
    """A written port's entry, from its report after the write (see
    Device.write_each): changed only where the write went through, None
    where no report tells, and after None where no report after it told
    the value. Returns the value written: under a mask, zorvex's own read
    sets the other bits."""
    if report == NOT_WRITTEN:
        entry['changed'] = False
    elif report == UNKNOWN:
        entry.update(changed=None, after=None)
    else:
        # "written" is the value a write was sent with: a masked write
        # whose own read failed sends none. zorvex reads the register back
        # even after a refused write.
        written = 'written' in report and not request_failed(report, 'SIOCSMIIREG')
        entry.update(changed=written, after=report.get('value', None if written else entry['before']))
        meant = report.get('written', meant)
    return meant


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        ports = []
        read = []
        warnings = []
        result.update(changed=False, ports=ports)
        device = None
        where = ''
        try:
            args = validated(self, OPTIONS)
            register = whole_number(args['register'], 'register', 31)
            mask = whole_number(args['mask'], 'mask', 0xFFFF)
            value = whole_number(args['value'], 'value', 0xFFFF) & mask
            paged = page_words(args, register)
            where = ' register %d' % register + (', page %d' % paged[1] if paged else '')
            device = Device(self, task_vars or {}, args)
            chosen = targets(args)
            differing = []
            for target, report in device.each_target(chosen, 'reg', register, *paged):
                before = report['value']
                # Changed once written (in check mode, where it would be).
                entry = {'port': report.get('port'), 'phy_address': report.get('phy_address'), 'before': before,
                         'after': before, 'changed': False}
                ports.append(entry)
                read.append((target, entry))
                if merged(before, value, mask) != before:
                    differing.append((target, entry))
            if differing and self._task.check_mode:
                for target, entry in differing:
                    entry.update(changed=True, after=merged(entry['before'], value, mask))
            elif differing:
                # Every port of `port all` in one run; where only some
                # differ, a run each, since a run of zorvex names one port
                # or all.
                every_port = chosen == [ALL_PORTS] and len(differing) == len(read)
                entries = dict(differing)
                reports, failed = device.write_each([target for target, entry in differing],
                                                    lambda target: ('reg', register, value_word(value, mask), *paged),
                                                    every_port)
                meant = dict((target, settled(entries[target], report, merged(entries[target]['before'], value, mask)))
                             for target, report in reports)
                # The ports left unknown are read again; one whose write is
                # not known to have gone through is changed where the value
                # is not what the task read, or where that read fails too.
                again = [(target, entry) for target, entry in differing if entry['changed'] is not False
                         and entry['after'] is None]
                if again:
                    for (target, entry), report in zip(again, device.read_again([target for target, entry in again],
                                                                                'reg', register, *paged)):
                        entry['after'] = None if report is None else report.get('value')
                        if entry['changed'] is None:
                            entry['changed'] = entry['after'] is None or entry['after'] != entry['before']
                for target, entry in differing:
                    if entry['changed'] and entry['after'] is not None and entry['after'] & mask != value:
                        # A bit that clears itself, or one the PHY does not
                        # keep: the next run would write again.
                        warnings.append('%s: register %d was written 0x%04x and reads back 0x%04x; leave the '
                                        'bits that do not keep out of the mask'
                                        % (label(target, device.interface), register, meant[target],
                                           entry['after']))
                if failed:
                    raise run_failure(*failed)
        except TaskFailed as failure:
            result.update(failure.result)
        result['changed'] = any(entry['changed'] for entry in ports)
        if warnings:
            result['warnings'] = warnings
        result['commands'] = device.runs if device else []
        rows = [(label(target, device.interface) + where, entry) for target, entry in read]
        result['diff'] = {'before': diff_text((name, hexadecimal(entry['before'])) for name, entry in rows),
                          'after': diff_text((name, hexadecimal(entry['after'])) for name, entry in rows)}
        return with_warnings(result, device)
