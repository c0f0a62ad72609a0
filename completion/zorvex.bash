# SPDX-License-Identifier: MIT
# bash completion for zorvex                                 -*- shell-script -*-
# zorvex <interface> <command> [arguments...]

_zorvex()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local command=${COMP_WORDS[2]}
    local previous=${COMP_WORDS[COMP_CWORD-1]}
    local words=

    if [[ $COMP_CWORD -eq 1 ]]; then
        # The eth interfaces present.
        local path
        for path in /sys/class/net/eth*; do
            [[ -e $path ]] && words+=" ${path##*/}"
        done
    elif [[ $COMP_CWORD -eq 2 ]]; then
        words="media-type phy-reset reg vport dump info"
    elif [[ $previous == port* && $COMP_CWORD -gt 3 ]]; then
        words= # a port number
    else
        case $command in
            media-type)
                if [[ $COMP_CWORD -eq 3 ]]; then
                    words="auto 100FD 100HD 10FD 10HD port"
                elif [[ $COMP_CWORD -eq 4 && ${COMP_WORDS[3]} != port* ]]; then
                    words="port"
                fi
                ;;
            phy-reset)
                [[ $COMP_CWORD -eq 3 ]] && words="port"
                ;;
            reg)
                # After the register: a value or the port; after a value: the port.
                if [[ $COMP_CWORD -eq 4 ]] ||
                    [[ $COMP_CWORD -eq 5 && ${COMP_WORDS[4]} != port* ]]; then
                    words="port"
                fi
                ;;
            vport)
                [[ $COMP_CWORD -eq 3 ]] && words="enable disable query"
                ;;
            dump | info)
                # The port; for dump, also after a range of registers.
                [[ $COMP_CWORD -eq 3 || ($command == dump && $COMP_CWORD -eq 4 && ${COMP_WORDS[3]} != port*) ]] &&
                    words="port"
                ;;
        esac
    fi
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
} &&
    complete -F _zorvex zorvex
