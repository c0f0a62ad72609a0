# SPDX-License-Identifier: MIT
"""The wanted media on a port, a list of ports, or every port; and what
auto-negotiation advertises there."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    ALL_PORTS, MEDIA, NOT_WRITTEN, TARGET_OPTIONS, UNKNOWN, Device, TaskFailed, diff_text, label, run_failure,
    request_failed, targets, validated, with_warnings)

# advertise's mode words, in the order zorvex's help gives them, and info's
# name for each. A list is reported in this order whatever order it was
# given in.
SPEED_MODES = (('1000FD', '1000baseT-FD'), ('1000HD', '1000baseT'), ('100FD', '100baseTx-FD'),
               ('100HD', '100baseTx'), ('10FD', '10baseT-FD'), ('10HD', '10baseT'), ('2500FD', '2500baseT-FD'),
               ('5000FD', '5000baseT-FD'), ('10000FD', '10000baseT-FD'))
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


def views(report):
    """The views of the PHY in info's report: clause 22's where a
    transceiver answered there, and the clause-45 one where info read the
    PHY by clause 45 too."""
    found = [report] if report.get('transceiver') else []
    if isinstance(report.get('clause45'), dict):
        found.append(report['clause45'])
    return found


def advertised(report):
    """The modes that info's views advertise, in advertise's words; None
    when the report stopped before it told. On a PHY of both clauses, the
    two views together: the clause-45 one has 7.16, 7.32 and register 9's
    1000BASE-T full duplex, and only the clause-22 one register 9's half
    duplex, which advertise writes there all the same."""
    found = views(report)
    if not found or any('advertised' not in view for view in found):
        return None
    return ordered(set(MODE_OF.get(name, name) for view in found for name in view['advertised']))


def abilities(report):
    """What the PHY can do by either view (registers 1 and 15; 1.4, 1.11
    and 1.21), as info names the modes."""
    return set(name for view in views(report) for name in view.get('abilities', []))


def speed_modes(modes):
    return [mode for mode in modes if mode not in PAUSE_MODES]


def advertisement_after(before, wanted):
    """What advertise leaves: the speed modes wanted, and the pause bits as
    wanted when the list names one of them, else as they were."""
    pause = [mode for mode in wanted if mode in PAUSE_MODES]
    if not pause:
        pause = [mode for mode in before if mode in PAUSE_MODES]
    return ordered(speed_modes(wanted) + pause)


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


def settled(entry, report, advertise_sent, reading_both):
    """A written port's entry, from its report after the write (see
    Device.write_each). Its changed is None where no report tells whether
    anything was written: advertise may stop after register 4, and the
    ports whose reports stop short are read again (settled_again)."""
    if report == NOT_WRITTEN:
        entry['changed'] = False
        return
    if report == UNKNOWN:
        entry.update(changed=None, after=None, link=None)
        if reading_both:
            entry['advertised_after'] = None
        return
    after = media_setting(report)
    # media-type leaves registers 4 and 9 alone.
    modes = advertised(report) if advertise_sent else entry.get('advertised_before')
    if not advertise_sent:
        # media-type sends nothing before its one write.
        written = not request_failed(report, 'SIOCSMIIREG')
    elif after is not None and modes is not None:
        # Each request advertise failed at leaves the registers before it
        # written; the report tells what they hold.
        written = not report['errors'] or (after, modes) != (entry['before'], entry['advertised_before'])
    else:
        written = None
    if written is False:
        after = entry['before'] if after is None else after
        modes = entry.get('advertised_before') if modes is None else modes
    entry.update(after=after, link=report.get('link'), changed=written)
    if reading_both:
        entry['advertised_after'] = modes


def unknown(entry):
    """Whether a port's write may have gone through, and no report told what
    the port holds now."""
    return entry['changed'] is None or (entry['changed'] and (
        entry['after'] is None or ('advertised_after' in entry and entry['advertised_after'] is None)))


def settled_again(entry, report):
    """An entry that its write left unknown, from a read after it (None
    where that failed too, and the port counts as written)."""
    if report is not None:
        entry.update(after=media_setting(report), link=report.get('link'))
        if 'advertised_after' in entry:
            entry['advertised_after'] = advertised(report)
        if entry['changed'] is None:
            entry['changed'] = ((entry['after'], entry.get('advertised_after'))
                                != (entry['before'], entry.get('advertised_before')))
    if entry['changed'] is None:
        entry['changed'] = True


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
            chosen = targets(args)
            # Every port is read before any is written, so that a port that
            # cannot be read stops the task before anything changed. info's
            # view holds the media as media-type reads it, with registers 4
            # and 9 (9 where the PHY has 1000BASE-T), in one run a port.
            reading = 'media-type' if modes is None else 'info'
            differing = []
            for target, report in device.each_target(chosen, reading):
                entry, differs = self.port_entry(target, report, media, modes, device)
                ports.append(entry)
                read.append((target, entry))
                if differs:
                    differing.append((target, entry))
            if differing and self._task.check_mode:
                for target, entry in differing:
                    entry.update(changed=True, after=media)
                    if modes is not None:
                        entry['advertised_after'] = advertisement_after(entry['advertised_before'], modes)
            elif differing:
                # Every port of `port all` in one run, and its one pause;
                # where only some differ, a run each, since a run of zorvex
                # names one port or all.
                every_port = chosen == [ALL_PORTS] and len(differing) == len(read)
                self.write(device, differing, every_port, media, modes, reading)
        except TaskFailed as failure:
            result.update(failure.result)
        result['changed'] = any(entry['changed'] for entry in ports)
        result['commands'] = device.runs if device else []
        result['diff'] = {'before': diff_text((label(t, device.interface), shown(e, 'before')) for t, e in read),
                          'after': diff_text((label(t, device.interface), shown(e, 'after')) for t, e in read)}
        return with_warnings(result, device)

    @staticmethod
    def port_entry(target, report, media, modes, device):
        """A port's entry as read, unchanged, and whether it differs from
        what is wanted."""
        before = media_setting(report)
        where = label(target, device.interface)
        if before is None:
            raise TaskFailed('%s: no MII transceiver present' % where)
        entry = {'port': report.get('port'), 'phy_address': report.get('phy_address'), 'before': before,
                 'after': before, 'link': report.get('link'), 'changed': False}
        differs = before != media
        if modes is not None:
            for mode in speed_modes(modes):
                if NAME_OF[mode] not in abilities(report):
                    raise TaskFailed('%s: advertise: %s: the PHY at address %s cannot do it'
                                     % (where, mode, report.get('phy_address')))
            current = advertised(report)
            entry.update(advertised_before=current, advertised_after=current)
            differs = differs or current != advertisement_after(current, modes)
        return entry, differs

    @staticmethod
    def write(device, differing, every_port, media, modes, reading):
        """Writes the ports that differ: the advertisement, which turns
        auto-negotiation on and restarts it as well, where it differs, else
        the media."""
        def sends_advertisement(entry):
            return modes is not None and advertisement_after(entry['advertised_before'], modes) != entry['advertised_before']

        entries = dict(differing)
        # One run for every port is advertise when any port needs it: it
        # turns auto-negotiation on too, as media-type auto would.
        advertise_all = any(sends_advertisement(entry) for entry in entries.values())

        def sent(target):
            return advertise_all if target == ALL_PORTS else sends_advertisement(entries[target])

        def command(target):
            return ('advertise', ','.join(modes)) if sent(target) else ('media-type', media)

        reports, failed = device.write_each([target for target, entry in differing], command, every_port)
        for target, report in reports:
            settled(entries[target], report, sent(ALL_PORTS if every_port else target), modes is not None)
        again = [(target, entry) for target, entry in differing if unknown(entry)]
        if again:
            for (target, entry), report in zip(again, device.read_again([target for target, entry in again], reading)):
                settled_again(entry, report)
        if failed:
            raise run_failure(*failed)
        for target, entry in differing:
            where = label(target, device.interface)
            if entry['after'] != media:
                raise TaskFailed('%s: media-type %s was written, but the PHY reports %s' % (where, media, entry['after']))
            meant = None if modes is None else advertisement_after(entry['advertised_before'], modes)
            if meant is not None and entry['advertised_after'] != meant:
                raise TaskFailed('%s: advertise %s was written, but the PHY advertises %s'
                                 % (where, ','.join(meant), ','.join(entry['advertised_after'] or ['nothing'])))
