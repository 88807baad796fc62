# bash completion for quorlen-dump and quorlen. The options are read from the program's own
# --help, so that a new option completes without a change here.

# The options of `$1 --help`, one a line: "--name" or "--name ARG".
_quorlen_options() {
    "$1" --help 2>/dev/null |
        sed -n -E 's/^ +(-[[:alnum:]], )?(--[[:alnum:]-]+)( [A-Z.]+)?.*/\2\3/p'
}

_quorlen_complete() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options argument
    options=$(_quorlen_options "$1")
    argument=$(printf '%s\n' "$options" | sed -n "s/^$prev \(.*\)/\1/p")
    COMPREPLY=()
    if [[ -n $prev && $prev == --* && -n $argument ]]; then
        case $argument in
            DIR) mapfile -t COMPREPLY < <(compgen -d -- "$cur") ;;
            NAME)
                mapfile -t COMPREPLY < <(compgen -W "utf-8 iso-8859-1 iso-8859-2 iso-8859-15
                    windows-1250 windows-1251 windows-1252 koi8-r koi8-u cp866 shift_jis
                    euc-jp iso-2022-jp gb2312 gbk gb18030 big5 euc-kr" -- "${cur,,}")
                ;;
            *) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        esac
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(printf '%s\n' "$options" | cut -d' ' -f1)" -- "$cur")
        return
    fi
    # Message files, and folders on the way to them.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _quorlen_complete quorlen-dump quorlen
