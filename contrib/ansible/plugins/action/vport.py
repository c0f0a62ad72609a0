# SPDX-License-Identifier: MIT
"""The switch's VLAN port mapping, on or off."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import (
    Device, TaskFailed, fail, request_failed, validated, with_warnings)

OPTIONS = {'enabled': {'type': 'bool', 'required': True}}


def state(enabled):
    return 'mapping: %s\n' % {True: 'on', False: 'off', None: 'unknown'}[enabled]


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        result['changed'] = False
        device = None
        try:
            args = validated(self, OPTIONS)
            device = Device(self, task_vars or {}, args)
            wanted = args['enabled']
            # The driver's answer is taken as the worked example gives it:
            # 0 while the mapping is off.
            answer = device.run('vport', 'query')['answer']
            before = answer != 0
            result.update(enabled=before, answer=answer, diff={'before': state(before), 'after': state(before)})
            if before != wanted and self._task.check_mode:
                result['changed'] = True
                result['diff']['after'] = state(wanted)
            elif before != wanted:
                action = 'enable' if wanted else 'disable'
                run = device.try_run('vport', action)
                written = not run.failed()
                if run.failed() and not run.wrote_nothing():
                    # The driver's refusal names the request; where no
                    # report came back, the query tells.
                    written = None if run.document is None else not request_failed(run.document, 'SIOCSVPORT' + action.upper())
                if written is not False:
                    # Until the query answers, the mapping is not known.
                    result.update(changed=True, enabled=None, answer=None)
                    result['diff']['after'] = state(None)
                    query = device.try_run('vport', 'query')
                    if not query.failed():
                        answer = query.document['answer']
                        result.update(enabled=answer != 0, answer=answer, changed=written or (answer != 0) != before)
                        result['diff']['after'] = state(answer != 0)
                        if (answer != 0) != wanted and written:
                            result['warnings'] = ['the driver took the request, but its query still answers %d'
                                                  % answer]
                    elif not run.failed():
                        fail(query, ('vport', 'query'))
                if run.failed():
                    fail(run, ('vport', action))
        except TaskFailed as failure:
            result.update(failure.result)
        result['commands'] = device.runs if device else []
        return with_warnings(result, device)
