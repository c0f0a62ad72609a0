# SPDX-License-Identifier: MIT
# bash completion for zorvex                                 -*- shell-script -*-
# zorvex [--json] <interface> <command> [arguments...]
# zorvex --help

_zorvex()
{
    local -a line=("${COMP_WORDS[@]}")
    local cword=$COMP_CWORD
    local words=

    # A leading --json (-j) moves the rest of the line on by one word;
    # nothing follows --help.
    if [[ $cword -gt 1 && ${line[1]} == --help ]]; then
        COMPREPLY=()
        return
    fi
    if [[ $cword -gt 1 && ( ${line[1]} == --json || ${line[1]} == -j ) ]]; then
        line=("${line[0]}" "${line[@]:2}")
        cword=$((cword - 1))
    fi
    local cur=${line[cword]}
    local command=${line[2]}
    local previous=${line[cword-1]}

    if [[ $cword -eq 1 ]]; then
        # The options, first on the line only, and the eth interfaces present.
        [[ $COMP_CWORD -eq 1 ]] && words="--json -j --help"
        local path
        for path in /sys/class/net/eth*; do
            [[ -e $path ]] && words+=" ${path##*/}"
        done
    elif [[ $cword -eq 2 ]]; then
        words="media-type phy-reset reg vport link watch dump info advertise mmd mmd-c22"
    elif [[ $previous == port* && $cword -gt 3 ]]; then
        words="all" # or a port number
    elif [[ $previous == wait && $command == link ]]; then
        words= # seconds
    else
        case $command in
            media-type)
                if [[ $cword -eq 3 ]]; then
                    words="auto 100FD 100HD 10FD 10HD port"
                elif [[ $cword -eq 4 && ${line[3]} != port* ]]; then
                    words="port"
                fi
                ;;
            phy-reset)
                [[ $cword -eq 3 ]] && words="port"
                ;;
            reg)
                # After the register: a value or the port; after a value: the port.
                if [[ $cword -eq 4 ]] ||
                    [[ $cword -eq 5 && ${line[4]} != port* ]]; then
                    words="port"
                fi
                ;;
            vport)
                [[ $cword -eq 3 ]] && words="enable disable query"
                ;;
            link)
                if [[ $cword -eq 3 ]]; then
                    words="port wait"
                elif [[ $cword -eq 5 && ${line[3]} == port* ]]; then
                    words="wait"
                fi
                ;;
            watch)
                [[ $cword -eq 3 ]] && words="port"
                ;;
            advertise)
                # One mode, or the port; a list of modes is one word,
                # joined by commas.
                if [[ $cword -eq 3 ]]; then
                    words="1000FD 1000HD 100FD 100HD 10FD 10HD port"
                elif [[ $cword -eq 4 && ${line[3]} != port* ]]; then
                    words="port"
                fi
                ;;
            mmd | mmd-c22)
                # After the device and the register: a value or the port;
                # after a value: the port.
                if [[ $cword -eq 5 ]] ||
                    [[ $cword -eq 6 && ${line[5]} != port* ]]; then
                    words="port"
                fi
                ;;
            dump | info)
                # The port; for dump, also after a range of registers.
                [[ $cword -eq 3 || ($command == dump && $cword -eq 4 && ${line[3]} != port*) ]] &&
                    words="port"
                ;;
        esac
    fi
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
} &&
    complete -F _zorvex zorvex
