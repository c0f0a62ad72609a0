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
PORT_OPTION = {'port': {'type': 'raw'}}


class RequestFailed(AnsibleActionFail):
    """A run of zorvex that did not do all it was asked, with what it said."""

    def __init__(self, message, run=None):
        result = {'failed': True, 'msg': message}
        self.run = run
        self.wrote = False
        if run is not None:
            result.update(run.summary())
        super(RequestFailed, self).__init__(message, result=result)


class Run:
    """One zorvex command line and what came back."""

    def __init__(self, rc, document, diagnostics):
        self.line = None
        self.rc = rc
        self.document = document
        self.diagnostics = diagnostics

    def documents(self):
        return [d for d in (self.document if isinstance(self.document, list) else [self.document])
                if isinstance(d, dict)]

    def errors(self):
        return [error for document in self.documents() for error in document.get('errors', [])]

    def failed(self):
        return self.rc != 0 or self.document is None or bool(self.errors())

    def reason(self):
        """zorvex's own message, and the errno name of each failed request
        (or the driver's own result, where it gave one instead)."""
        # The help that follows a refusal is indented, under a heading.
        parts = [line for line in self.diagnostics.splitlines()
                 if line.strip() and not line[0].isspace() and line != 'commands:'
                 and not line.startswith('Usage: ')]
        # Under `port all`, each failure under its port.
        every_port = isinstance(self.document, list)
        names = ['%s%s: %s' % ('port %s ' % document.get('port') if every_port else '', error.get('request'),
                               error.get('errno') or 'result %s' % document.get('result'))
                 for document in self.documents() for error in document.get('errors', [])]
        text = '; '.join(parts) or 'zorvex said nothing'
        return '%s (%s)' % (text, ', '.join(names) if names else 'exit status %d' % self.rc)

    def summary(self):
        return {'command': self.line, 'rc': self.rc, 'stderr': self.diagnostics,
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
        # A run without a status: the shell never got to it.
        status = statuses[number] if number < len(statuses) else rc or 255
        document = None
        if lines and lines[-1].lstrip()[:1] in ('{', '['):
            try:
                document = json.loads(lines[-1])
                lines = lines[:-1]
            except ValueError:
                document = None
        reports.append(Run(status, document, ''.join(line + '\n' for line in lines)))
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
        for line, run in zip(lines, runs):
            run.line = line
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

    def write(self, request, *words):
        """Runs a command line that writes with `request`. When the run
        fails, the failure tells whether that request went through: a write
        whose report could not be read has changed the device all the same."""
        try:
            return self.run(*words)
        except RequestFailed as failure:
            failure.wrote = failure.run.document is not None and all(
                error.get('request') != request for error in failure.run.errors())
            raise

    def each_port(self, ports, *words):
        """One document a port: for "all" every port of the switch, in one run
        with `port all`; for a list one run a port; and for no port the
        interface's one PHY."""
        if ports is None:
            return [self.run(*words)]
        if ports == 'all':
            documents = self.run(*(words + ('port', 'all')))
            return documents if isinstance(documents, list) else [documents]
        return self.run_all([words + ('port', port) for port in ports])


def fail(run, words):
    where = ''
    if 'port' in words and words[-1] != 'all':
        where = 'port %s: ' % words[list(words).index('port') + 1]
    raise RequestFailed(where + run.reason(), run)


def whole_number(value, name, highest):
    """An integer from 0 to `highest`: as a number, or as text in any base
    Python reads ("0x01e1", "481")."""
    if isinstance(value, bool):
        raise AnsibleActionFail('%s: %r is not a number' % (name, value))
    if isinstance(value, str):
        try:
            value = int(value.strip(), 0)
        except ValueError:
            raise AnsibleActionFail('%s: %r is not a number' % (name, value))
    if not isinstance(value, int) or not 0 <= value <= highest:
        raise AnsibleActionFail('%s: %r is not a number from 0 to %d' % (name, value, highest))
    return value


def port_selection(value):
    """None (the interface's one PHY), "all", or a list of port numbers in the
    order given, each once."""
    if value is None or value == 'all':
        return value
    values = value if isinstance(value, list) else [value]
    ports = []
    for item in values:
        port = whole_number(item, 'port', 0x7fffffff)
        if port not in ports:
            ports.append(port)
    if not ports:
        raise AnsibleActionFail('port: the list is empty')
    return ports


def validated(action, options):
    """The task's options checked against `options`, with the shared ones."""
    argument_spec = dict(DEVICE_OPTIONS)
    argument_spec.update(options)
    return action.validate_argument_spec(argument_spec=argument_spec)[1]


def port_words(port):
    """The words that name a port on zorvex's command line."""
    return () if port is None else ('port', port)


def port_label(document):
    port = document.get('port')
    return 'port %d' % port if port is not None else document.get('interface', '')


def diff_text(rows):
    return ''.join('%s: %s\n' % row for row in rows)
