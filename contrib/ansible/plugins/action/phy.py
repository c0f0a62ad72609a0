# SPDX-License-Identifier: MIT
"""The wanted media on a port, a list of ports, or every port; and what
auto-negotiation advertises there."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    MEDIA, TARGET_OPTIONS, Device, RequestFailed, TaskFailed, diff_text, label, targets, validated)

# advertise's mode words, in the order zorvex's help gives them, and info's
# name for each. A list is reported in this order whatever order it was
# given in.
SPEED_MODES = (('1000FD', '1000baseT-FD'), ('1000HD', '1000baseT'), ('100FD', '100baseTx-FD'),
               ('100HD', '100baseTx'), ('10FD', '10baseT-FD'), ('10HD', '10baseT'))
PAUSE_MODES = ('pause', 'asym-pause')
MODE_ORDER = [pair[0] for pair in SPEED_MODES] + list(PAUSE_MODES)
MODE_OF = dict((name, mode) for mode, name in SPEED_MODES)
NAME_OF = dict(SPEED_MODES)

OPTIONS = dict(TARGET_OPTIONS, media={'type': 'str', 'choices': list(MEDIA)},
               advertise={'type': 'list', 'elements': 'str', 'choices': MODE_ORDER})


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


def ordered(modes):
    """Mode words once each, in MODE_ORDER; a word that advertise has none
    for (info's 100baseT4) last, as info names it."""
    known = [mode for mode in MODE_ORDER if mode in modes]
    return known + sorted(set(modes) - set(MODE_ORDER))


def advertised(report):
    """The modes of info's `advertised`, in advertise's words; None when the
    report stopped before it told."""
    if 'advertised' not in report:
        return None
    return ordered([MODE_OF.get(name, name) for name in report['advertised']])


def speed_modes(modes):
    return [mode for mode in modes if mode not in PAUSE_MODES]


def advertisement_after(before, wanted):
    """What advertise leaves: the speed modes wanted, and the pause bits as
    wanted when the list names one of them, else as they were."""
    pause = [mode for mode in wanted if mode in PAUSE_MODES]
    if not pause:
        pause = [mode for mode in before if mode in PAUSE_MODES]
    return ordered(speed_modes(wanted) + pause)


def settle(entry, report, wrote, advertise_sent):
    """The port's media, link and (after advertise) advertisement after a
    write, from what its report read. Where the report failed before it
    told, each is unknown (None) if the write went through, and as before if
    it did not. media-type leaves registers 4 and 9 alone."""
    report = report or {}
    after = media_setting(report)
    entry.update(after=after if after is not None or wrote else entry['before'], link=report.get('link'))
    if advertise_sent:
        modes = advertised(report)
        entry['advertised_after'] = modes if modes is not None or wrote else entry['advertised_before']


def wanted_settings(args):
    """The media and the advertisement (None when not asked) that the task
    wants. An advertisement is what auto-negotiation offers, so it implies
    the media auto."""
    wanted = None
    if args.get('advertise') is not None:
        wanted = ordered(args['advertise'])
        if not speed_modes(wanted):
            raise TaskFailed('advertise: name at least one of %s' % ', '.join(MODE_ORDER[:len(SPEED_MODES)]))
        if args.get('media') not in (None, 'auto'):
            raise TaskFailed('advertise: auto-negotiation is what advertises, so media must be auto or left '
                             'out, not %s' % args['media'])
    return args.get('media') or 'auto', wanted


def shown(entry, side):
    """A diff's value: the media, and the advertisement where the task
    names one."""
    media = entry[side]
    if 'advertised_before' not in entry:
        return media
    modes = entry['advertised_' + side]
    return '%s; advertise %s' % ('unknown' if media is None else media,
                                 'unknown' if modes is None else ','.join(modes))


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        ports = []
        read = []
        result.update(changed=False, ports=ports)
        device = None
        try:
            args = validated(self, OPTIONS, required_one_of=[['media', 'advertise']])
            device = Device(self, task_vars or {}, args)
            media, modes = wanted_settings(args)
            # Every port is read before any is written, so that a port that
            # cannot be read stops the task before anything changed. info's
            # view holds the media as media-type reads it, with registers 4
            # and 9 (9 where the PHY has 1000BASE-T), in one run a port.
            for target, report in device.each_target(targets(args), 'media-type' if modes is None else 'info'):
                ports.append(self.port_entry(target, report, media, modes, device))
                read.append((target, ports[-1]))
            for target, entry in read:
                if entry['changed']:
                    self.write(result, device, target, entry, media, modes)
        except TaskFailed as failure:
            result.update(failure.result, changed=result['changed'] or failure.wrote)
        result['commands'] = device.runs if device else []
        result['diff'] = {'before': diff_text((label(t, device.interface), shown(e, 'before')) for t, e in read),
                          'after': diff_text((label(t, device.interface), shown(e, 'after')) for t, e in read)}
        return result

    @staticmethod
    def port_entry(target, report, media, modes, device):
        """A port's entry as read, and whether it differs from what is
        wanted."""
        before = media_setting(report)
        where = label(target, device.interface)
        if before is None:
            raise TaskFailed('%s: no MII transceiver present' % where)
        entry = {'port': report.get('port'), 'phy_address': report.get('phy_address'), 'before': before,
                 'after': before, 'link': report.get('link'), 'changed': before != media}
        if modes is not None:
            for mode in speed_modes(modes):
                if NAME_OF[mode] not in report.get('abilities', []):
                    raise TaskFailed('%s: advertise: %s: the PHY at address %s cannot do it'
                                     % (where, mode, report.get('phy_address')))
            current = advertised(report)
            entry.update(advertised_before=current, advertised_after=current,
                         changed=entry['changed'] or current != advertisement_after(current, modes))
        return entry

    def write(self, result, device, target, entry, media, modes):
        """Writes what differs on a port: the advertisement, which turns
        auto-negotiation on and restarts it as well, or else the media."""
        meant = None if modes is None else advertisement_after(entry['advertised_before'], modes)
        if self._task.check_mode:
            result['changed'] = True
            entry['after'] = media
            if meant is not None:
                entry['advertised_after'] = meant
            return
        advertise_sent = meant is not None and meant != entry['advertised_before']
        try:
            if advertise_sent:
                report = device.write('SIOCSMIIREG', 'advertise', ','.join(modes), *target)
            else:
                report = device.write('SIOCSMIIREG', 'media-type', media, *target)
        except RequestFailed as failure:
            settle(entry, failure.run.document, failure.wrote, advertise_sent)
            raise
        result['changed'] = True
        settle(entry, report, True, advertise_sent)
        where = label(target, device.interface)
        if entry['after'] != media:
            raise TaskFailed('%s: media-type %s was written, but the PHY reports %s' % (where, media, entry['after']))
        if meant is not None and entry['advertised_after'] != meant:
            raise TaskFailed('%s: advertise %s was written, but the PHY advertises %s'
                             % (where, ','.join(meant), ','.join(entry['advertised_after'] or ['nothing'])))
