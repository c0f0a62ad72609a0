# SPDX-License-Identifier: MIT
"""The controller's side of every task: zorvex command lines sent through the
connection as the raw action sends them, and their JSON reports read back.

The device needs a shell and zorvex, nothing else: no module is copied
there, no temporary folder is made, and no Python is looked for.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import shlex

from ansible.errors import AnsibleActionFail

DEFAULT_EXECUTABLE = '/usr/sbin/zorvex'
MEDIA = ('auto', '100FD', '100HD', '10FD', '10HD')

# The options every task shares. The executable has no default here, so that
# a host variable can stand in for a task that names none.
DEVICE_OPTIONS = {
    'interface': {'type': 'str', 'required': True},
    'executable': {'type': 'path'},
}
# The options that choose the PHYs a task addresses (see targets()).
TARGET_OPTIONS = {'port': {'type': 'raw'}, 'phy': {'type': 'raw'}}
# The highest PHY address on an MDIO bus.
HIGHEST_ADDRESS = 31


class TaskFailed(Exception):
    """The task's failure, as the result that the action returns.

    Not an AnsibleActionFail: that one puts the traceback of the exception
    being handled into the result, which is none here, and Ansible then
    prints "An exception occurred during task execution" with "NoneType:
    None" under every failed task, as if the collection had crashed.
    """

    def __init__(self, message, result=None):
        super(TaskFailed, self).__init__(message)
        self.result = dict(result or {}, failed=True, msg=message)


class RequestFailed(TaskFailed):
    """A run of zorvex that did not do all it was asked, with what it said."""

    def __init__(self, message, run=None):
        self.run = run
        super(RequestFailed, self).__init__(message, run.summary() if run is not None else None)


class Run:
    """One zorvex command line and what came back."""

    def __init__(self, rc, document, diagnostics, reached=True, cut=False):
        self.line = None
        self.rc = rc
        self.document = document
        self.diagnostics = diagnostics
        # Whether the run's exit status came back, and whether its report
        # came back cut short.
        self.reached = reached
        self.cut = cut

    def documents(self):
        return [d for d in (self.document if isinstance(self.document, list) else [self.document])
                if isinstance(d, dict)]

    def errors(self):
        return [error for document in self.documents() for error in document.get('errors', [])]

    def failed(self):
        """Whether the run failed. A report with errors from a run that
        exited 0 is zorvex's telling of a request refused that it could do
        without (a register 15 that the driver refuses, where register 9
        answers), not a failure: see told()."""
        return self.rc != 0 or self.document is None

    def told(self):
        return not self.failed() and bool(self.errors())

    def refused(self):
        """zorvex refused the command line before any request failed, so
        it wrote no report, and nothing was written: a request that fails
        always gets one."""
        return self.reached and not self.cut and self.document is None and self.rc == 255

    def wrote_nothing(self):
        """Whether the run certainly wrote nothing: refused, or never run
        (the shell found no zorvex, 127, or could not run it, 126)."""
        return self.reached and not self.cut and self.document is None and self.rc in (126, 127, 255)

    def count_unsupported(self):
        """The driver has no switch support: it refused the port count with
        EOPNOTSUPP, and that was all that failed."""
        errors = self.errors()
        return (isinstance(self.document, dict) and len(errors) == 1
                and (errors[0].get('request'), errors[0].get('errno')) == ('SIOCGQUERYNUMPORTS', 'EOPNOTSUPP'))

    def messages(self):
        """What zorvex (or the shell) said, without the help that zorvex
        writes after some refusals: that help is indented, and the whole
        usage starts with its "Usage:" line and a "commands:" heading."""
        return [line for line in self.diagnostics.splitlines()
                if line.strip() and not line[0].isspace() and line != 'commands:'
                and not line.startswith('Usage: ')]

    def reason(self):
        """zorvex's own message, and the errno name of each failed request
        (or the driver's own result, where it gave one instead)."""
        parts = self.messages()
        # Under `port all`, each failure under its port. A failure that no
        # errno tells is the driver's own result (vport), or zorvex's
        # finding (a write the PHY did not take, a page it cannot select).
        every_port = isinstance(self.document, list)
        names = ['%s%s: %s' % ('port %s ' % document.get('port') if every_port else '', error.get('request'),
                               error.get('errno') or ('result %s' % document['result'] if 'result' in document
                                                      else error.get('message')))
                 for document in self.documents() for error in document.get('errors', [])]
        if self.cut:
            parts.append("zorvex's report came back cut short")
        elif not self.reached:
            parts.append("zorvex's exit status did not come back")
        elif self.document is None and self.rc == 0:
            parts.append('zorvex wrote no report')
        text = '; '.join(parts) or 'zorvex said nothing'
        return '%s (%s)' % (text, ', '.join(names) if names else 'exit status %d' % self.rc)

    def summary(self):
        return {'command': self.line, 'rc': self.rc, 'stderr': ''.join(line + '\n' for line in self.messages()),
                'errors': self.errors()}


def split_reports(stdout, stderr, count, rc):
    """What each of `count` runs sent in one command line gave.

    Each run's standard error is sent to its standard output, and its exit
    status follows as a line of its own, written by the shell: ssh's own
    status 255 means that the connection failed, and zorvex exits 255 for a
    failed request. zorvex writes its document when every request is done,
    so a run's lines are its diagnostics, then its document, then its
    status; through a terminal too, which would merge the streams anyway.
    """
    groups, statuses = [[]], []
    for line in stdout.replace('\r\n', '\n').split('\n'):
        if line.strip().isdigit() and len(statuses) < count:
            statuses.append(int(line))
            groups.append([])
        elif line.strip():
            groups[-1].append(line)
    reports = []
    for number in range(count):
        lines = groups[number] if number < len(groups) else []
        # A run without a status: the shell never got to it, or the
        # connection ended while it ran.
        reached = number < len(statuses)
        status = statuses[number] if reached else rc or 255
        document = None
        cut = False
        # The document starts its line; the help's lines are indented.
        if lines and lines[-1][:1] in ('{', '['):
            try:
                document = json.loads(lines[-1])
            except ValueError:
                cut = True
            lines = lines[:-1]
        reports.append(Run(status, document, ''.join(line + '\n' for line in lines), reached, cut))
    # What the shell itself said goes with the first run that failed.
    failed = [run for run in reports if run.failed()] or reports
    failed[0].diagnostics += stderr.replace('\r\n', '\n')
    return reports


class Device:
    """zorvex on one host, for one interface."""

    def __init__(self, action, task_vars, args):
        self.action = action
        self.interface = args['interface']
        self.executable = (args.get('executable') or task_vars.get('zorvex_executable')
                           or DEFAULT_EXECUTABLE)
        self.runs = []
        # What runs that did not fail told of the requests refused.
        self.warnings = []
        # The words that name the interface's one PHY, once a driver without
        # switch support has made them ('phy', N) (see one_phy()).
        self.own_phy = ()

    def command_line(self, words):
        argv = [self.executable, '--json', self.interface] + [str(word) for word in words]
        return ' '.join(shlex.quote(word) for word in argv)

    def try_runs(self, commands):
        """Runs the command lines one after the other, in one exchange with
        the device, and returns what each gave."""
        lines = [self.command_line(words) for words in commands]
        # A terminal only when become needs one for its prompt.
        sudoable = bool(getattr(self.action._connection, 'become', None))
        script = ''.join('%s 2>&1; echo "$?"; ' % line for line in lines)
        result = self.action._low_level_execute_command(script, sudoable=sudoable, executable=False)
        runs = split_reports(result.get('stdout', ''), result.get('stderr', ''), len(lines),
                             result.get('rc', 0))
        for words, line, run in zip(commands, lines, runs):
            run.line = line
            if run.told():
                warning = run_failure(run, words).result['msg']
                if warning not in self.warnings:
                    self.warnings.append(warning)
        self.runs.extend(lines)
        return runs

    def try_run(self, *words):
        return self.try_runs([words])[0]

    def run_all(self, commands):
        """The documents of the command lines; the first run that failed ends
        the task."""
        documents = []
        for words, run in zip(commands, self.try_runs(commands)):
            if run.failed():
                fail(run, words)
            documents.append(run.document)
        return documents

    def run(self, *words):
        """Runs one command line; a run that failed ends the task."""
        return self.run_all([words])[0]

    def words_of(self, target):
        """The words that name a target on a command line."""
        return target or self.own_phy

    def one_phy(self):
        """A driver without switch support refuses the port count with
        EOPNOTSUPP, and so do media-type, phy-reset and reg without a port,
        where info and dump take the interface's one PHY. From then on that
        PHY is named by the address that info reports."""
        self.own_phy = ('phy', self.run('info')['phy_address'])

    def each_target(self, targets, *words):
        """(target, document) for each target of `targets()`: a run each,
        but `port all` is one run, and gives every port of the switch."""
        return self.each_targets(targets, [words])[0]

    def each_targets(self, targets, commands):
        """each_target()'s pairs for each of the commands, whose runs all go
        in one exchange."""
        if targets == [ALL_PORTS]:
            documents = self.run_all([words + ALL_PORTS for words in commands])
            return [[(target_of(document), document) for document in (found if isinstance(found, list) else [found])]
                    for found in documents]
        lines = [words + self.words_of(target) for words in commands for target in targets]
        if targets == [()] and not self.own_phy:
            runs = self.try_runs(lines)
            if not runs[0].count_unsupported():
                for line, run in zip(lines, runs):
                    if run.failed():
                        fail(run, line)
                return [[((), run.document)] for run in runs]
            self.one_phy()
            lines = [words + self.own_phy for words in commands]
        documents = self.run_all(lines)
        return [list(zip(targets, documents[number * len(targets):(number + 1) * len(targets)]))
                for number in range(len(commands))]

    def write_each(self, targets, words_of_target, every_port):
        """Writes the targets: with `every_port`, in one `port all` run;
        else a run each, in order, until one fails. words_of_target(target)
        gives a target's command without the target's words. Returns
        (target, report) for each target written or tried, its report being
        its own document, NOT_WRITTEN where the run wrote nothing to it, or
        UNKNOWN where no report tells; and the run that failed, or None."""
        if every_port:
            run = self.try_run(*(words_of_target(ALL_PORTS) + ALL_PORTS))
            by_port = {}
            if isinstance(run.document, list):
                by_port = dict((document.get('port'), document) for document in run.documents())
            # A report that is one document, not a list, is a run that
            # stopped before the ports: at the port count, the PHY address,
            # or a check of every port before any write.
            stopped = isinstance(run.document, dict) or run.wrote_nothing()
            reports = [(target, NOT_WRITTEN if stopped else by_port.get(target[1], UNKNOWN))
                       for target in targets]
            return reports, (run, words_of_target(ALL_PORTS) + ALL_PORTS) if run.failed() else None
        reports = []
        for target in targets:
            words = words_of_target(target) + self.words_of(target)
            run = self.try_run(*words)
            document = run.document if isinstance(run.document, dict) else None
            if run.wrote_nothing() or (document is not None and document.get('phy_address') is None):
                # Refused, or stopped at the port count or the PHY address.
                reports.append((target, NOT_WRITTEN))
            else:
                reports.append((target, UNKNOWN if document is None else document))
            if run.failed():
                return reports, (run, words)
        return reports, None

    def read_again(self, targets, *words):
        """Each target's document from a run of `words` that did not fail, or
        None: for ports that a failed write left unknown."""
        runs = self.try_runs([words + self.words_of(target) for target in targets])
        return [None if run.failed() or not isinstance(run.document, dict) else run.document for run in runs]


# What write_each() reports for a port that the run did not write, and for
# one whose state no report tells.
NOT_WRITTEN = 'not written'
UNKNOWN = 'unknown'


# The words that lead a target, and the target of `port all`.
TARGET_WORDS = ('port', 'phy')
ALL_PORTS = ('port', 'all')


def targets(args):
    """What a task addresses, as the words that name each target at the end
    of a zorvex command line: [()] for the interface's one PHY, [ALL_PORTS],
    ('port', N) for each port of a list, or ('phy', N) for each PHY address
    of a list."""
    if args.get('port') is not None and args.get('phy') is not None:
        # A port is OR-ed into the address that the driver reports; with an
        # address named, no address is asked, so the two never combine.
        raise TaskFailed('port and phy: name one of them, not both')
    if args.get('phy') is not None:
        return [('phy', address) for address in number_list(args['phy'], 'phy', HIGHEST_ADDRESS)]
    ports = port_selection(args.get('port'))
    if ports is None:
        return [()]
    if ports == 'all':
        return [ALL_PORTS]
    return [('port', port) for port in ports]


def target_of(document):
    """The words that name the target a report is about."""
    return () if document.get('port') is None else ('port', document['port'])


def run_failure(run, words):
    """The failure of a run: the target leads the message, unless it is
    the interface's one PHY, or every port, whose reason names each port
    that failed."""
    where = ''
    if len(words) > 2 and words[-2] in TARGET_WORDS and words[-1] != 'all':
        where = '%s %s: ' % tuple(words[-2:])
    return RequestFailed(where + run.reason(), run)


def fail(run, words):
    raise run_failure(run, words)


def with_warnings(result, device):
    """The task's result with what zorvex told and went on from, as
    warnings after the task's own."""
    if device is not None and device.warnings:
        result['warnings'] = result.get('warnings', []) + device.warnings
    return result


def request_failed(document, request):
    """Whether the document's errors name the request."""
    return any(error.get('request') == request for error in document.get('errors', []))


def whole_number(value, name, highest):
    """An integer from 0 to `highest`: as a number, or as text in any base
    Python reads ("0x01e1", "481")."""
    number = value
    if isinstance(value, str):
        try:
            number = int(value.strip(), 0)
        except ValueError:
            number = None
    if isinstance(number, bool) or not isinstance(number, int):
        raise TaskFailed('%s: %r is not a number' % (name, value))
    if not 0 <= number <= highest:
        raise TaskFailed('%s: %r is not a number from 0 to %d' % (name, value, highest))
    return number


def number_list(value, name, highest):
    """A number or a list of them, each from 0 to `highest`, in the order
    given, each once."""
    values = value if isinstance(value, list) else [value]
    numbers = []
    for item in values:
        number = whole_number(item, name, highest)
        if number not in numbers:
            numbers.append(number)
    if not numbers:
        raise TaskFailed('%s: the list is empty' % name)
    return numbers


def port_selection(value):
    """None (the interface's one PHY), "all", or a list of port numbers in the
    order given, each once."""
    if value is None or value == 'all':
        return value
    return number_list(value, 'port', 0x7fffffff)


def validated(action, options, **constraints):
    """The task's options checked against `options`, with the shared ones,
    and the constraints that validate_argument_spec takes (required_one_of,
    ...)."""
    argument_spec = dict(DEVICE_OPTIONS)
    argument_spec.update(options)
    try:
        return action.validate_argument_spec(argument_spec=argument_spec, **constraints)[1]
    except AnsibleActionFail as refusal:
        # Raised outside any handler, with the same empty traceback.
        raise TaskFailed(refusal.result.get('msg') or str(refusal))


def label(target, interface):
    """A target as diffs and messages name it: "port 2", "phy 5", or the
    interface."""
    return '%s %s' % target if target else interface


def diff_text(rows):
    """A diff's side: a line a target. A value that no report told (a write
    went through, and its report failed) is unknown."""
    return ''.join('%s: %s\n' % (name, 'unknown' if value is None else value) for name, value in rows)
