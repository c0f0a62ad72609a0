# SPDX-License-Identifier: MIT
"""The switch's VLAN port mapping, on or off."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import Device, TaskFailed, validated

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
            if before != wanted:
                if self._task.check_mode:
                    result['changed'] = True
                    result['diff']['after'] = state(wanted)
                else:
                    action = 'enable' if wanted else 'disable'
                    device.write('SIOCSVPORT' + action.upper(), 'vport', action)
                    result['changed'] = True
                    # Until the query answers, the mapping is not known.
                    result.update(enabled=None, answer=None)
                    result['diff']['after'] = state(None)
                    answer = device.run('vport', 'query')['answer']
                    result.update(enabled=answer != 0, answer=answer)
                    result['diff']['after'] = state(answer != 0)
                    if (answer != 0) != wanted:
                        result['warnings'] = ['the driver took the request, but its query still answers %d'
                                              % answer]
        except TaskFailed as failure:
            result.update(failure.result, changed=result['changed'] or failure.wrote)
        result['commands'] = device.runs if device else []
        return result
