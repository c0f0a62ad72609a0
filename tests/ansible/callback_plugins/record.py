# SPDX-License-Identifier: MIT
"""Writes every task result of a play as one JSON line, to the file that
ZORVEX_RECORD names, for the collection's test to read: with the task's
action and arguments, and what the host's simulated driver held as the task
ended (its state file, in the host's folder under ZORVEX_DEVICES)."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
name: record
type: aggregate
short_description: Task results as JSON lines, for the zorvex collection's test
description:
  - Writes each task result to the file named by the environment variable C(ZORVEX_RECORD).
  - Beside it, the task's action and arguments, and the state file of the host's simulated driver,
    read from the host's folder under C(ZORVEX_DEVICES).
'''

import json
import os

from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'aggregate'
    CALLBACK_NAME = 'record'
    CALLBACK_NEEDS_ENABLED = True

    def _record(self, result, status):
        host = result._host.get_name()
        # The next task of the host starts only after this callback, so the
        # state is the one that this task left.
        state = os.path.join(os.environ['ZORVEX_DEVICES'], host, 'state')
        held = None
        if os.path.exists(state):
            with open(state) as device:
                held = device.read()
        line = {'host': host, 'task': result._task.get_name(), 'status': status, 'result': result._result,
                'action': result._task.action, 'args': result._task.args, 'state': held}
        with open(os.environ['ZORVEX_RECORD'], 'a') as record:
            record.write(json.dumps(line, default=str) + '\n')

    def v2_runner_on_ok(self, result):
        self._record(result, 'changed' if result._result.get('changed') else 'ok')

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._record(result, 'failed')

    def v2_runner_on_skipped(self, result):
        self._record(result, 'skipped')

    def v2_runner_on_unreachable(self, result):
        self._record(result, 'unreachable')
