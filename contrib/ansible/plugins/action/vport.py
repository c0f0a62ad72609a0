# SPDX-License-Identifier: MIT
"""The switch's VLAN port mapping, on or off."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible.plugins.action import ActionBase
from ansible_collections.zorvex.mii.plugins.plugin_utils.zorvex import Device, RequestFailed, validated

OPTIONS = {'enabled': {'type': 'bool', 'required': True}}


def state(enabled):
    return 'mapping: %s\n' % ('on' if enabled else 'off')


class ActionModule(ActionBase):

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        args = validated(self, OPTIONS)
        device = Device(self, task_vars or {}, args)
        wanted = args['enabled']
        result['changed'] = False
        try:
            # The driver's answer is taken as the worked example gives it:
            # 0 while the mapping is off.
            answer = device.run('vport', 'query')['answer']
            before = answer != 0
            result.update(enabled=before, answer=answer, diff={'before': state(before), 'after': state(wanted)})
            if before != wanted:
                result['changed'] = self._task.check_mode
                if not self._task.check_mode:
                    action = 'enable' if wanted else 'disable'
                    device.write('SIOCSVPORT' + action.upper(), 'vport', action)
                    result['changed'] = True
                    answer = device.run('vport', 'query')['answer']
                    result.update(enabled=answer != 0, answer=answer)
                    result['diff']['after'] = state(answer != 0)
                    if (answer != 0) != wanted:
                        result['warnings'] = ['the driver took the request, but its query still answers %d'
                                              % answer]
        except RequestFailed as failure:
            result.update(failure.result, changed=result['changed'] or failure.wrote)
        result['commands'] = device.runs
        return result
