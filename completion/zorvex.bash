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

    # The words that name the PHY: a port, or an address on the bus.
    # media-type, phy-reset and reg take an interface whose name does not
    # begin with eth only with phy N, but reg with page P, page-register R
    # or VALUE/MASK is a line of zorvex's own and takes any name and every
    # target; once a target is named, no other follows.
    local target="port phy"
    local i own=''
    for ((i = 3; i < cword; i++)); do
        [[ ${line[i]} == page || ${line[i]} == page-register || ${line[i]} == */* ]] && own=1
    done
    case $command in
        media-type | phy-reset)
            [[ ${line[1]} == eth* ]] || target="phy"
            ;;
        reg)
            [[ ${line[1]} == eth* || -n $own ]] || target="phy"
            ;;
    esac
    for ((i = 3; i < cword; i++)); do
        [[ ${line[i]} == port* || ${line[i]} == phy ]] && target=
    done

    if [[ $cword -eq 1 ]]; then
        # The options, first on the line only, and the interfaces present:
        # zorvex's own commands take any of them. lo has no PHY.
        [[ $COMP_CWORD -eq 1 ]] && words="--json -j --help -h --version"
        local path
        for path in /sys/class/net/*; do
            [[ -e $path && ${path##*/} != lo ]] && words+=" ${path##*/}"
        done
    elif [[ $cword -eq 2 ]]; then
        words="media-type phy-reset reg link watch dump info advertise mmd mmd-c22 scan"
        [[ ${line[1]} == eth* ]] && words+=" vport"
    elif [[ $previous == port* && $cword -gt 3 ]]; then
        words="all" # or a port number
    elif [[ $previous == phy && $cword -gt 3 ]]; then
        words= # an address, 0 to 31
    elif [[ $previous == wait && $command == link ]]; then
        words= # seconds
    elif [[ ( $previous == page || $previous == page-register ) && ( $command == reg || $command == dump ) ]]; then
        words= # a page, 0 to 0xffff; the register that selects it, 0 to 31
    else
        case $command in
            media-type)
                if [[ $cword -eq 3 ]]; then
                    words="auto 100FD 100HD 10FD 10HD $target"
                elif [[ $cword -eq 4 ]]; then
                    words=$target
                fi
                ;;
            phy-reset | watch | info)
                [[ $cword -eq 3 ]] && words=$target
                ;;
            advertise)
                # One mode, or the target; a list of modes is one word,
                # joined by commas.
                if [[ $cword -eq 3 ]]; then
                    words="10000FD 5000FD 2500FD 1000FD 1000HD 100FD 100HD 10FD 10HD $target"
                elif [[ $cword -eq 4 ]]; then
                    words=$target
                fi
                ;;
            mmd | mmd-c22)
                # After the device and the register: a value or the target;
                # after a value: the target.
                [[ $cword -eq 5 || $cword -eq 6 ]] && words=$target
                ;;
            reg | dump)
                # After reg's register (and its value), or dump's optional
                # range: the target, page P, and page-register R once a page
                # is named, in any order. A reg line of old ends at port N:
                # nothing after it is looked at.
                local paged='' page_register='' old_port='' seen_own=''
                for ((i = 3; i < cword; i++)); do
                    case ${line[i]} in
                        page) paged=1 seen_own=1 ;;
                        page-register) page_register=1 seen_own=1 ;;
                        phy | */*) seen_own=1 ;;
                        port*) [[ $command == reg && -z $seen_own && ${line[i + 1]} != all ]] && old_port=1 ;;
                    esac
                done
                if [[ -z $old_port ]] && [[ $cword -ge 4 || $command == dump ]]; then
                    words=$target
                    [[ -z $paged ]] && words+=" page"
                    [[ -n $paged && -z $page_register ]] && words+=" page-register"
                fi
                ;;
            vport)
                [[ $cword -eq 3 ]] && words="enable disable query"
                ;;
            link)
                if [[ $cword -eq 3 ]]; then
                    words="$target wait"
                elif [[ $cword -eq 5 && ( ${line[3]} == port* || ${line[3]} == phy ) ]]; then
                    words="wait"
                fi
                ;;
        esac
    fi
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
} &&
    complete -F _zorvex zorvex
