# bash completion for gbhex
_gbhex() {
    local cur prev words cword
    _init_completion -s 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        # Without bash-completion, "--opt=value" comes as three words: "--opt" "=" "value".
        if [[ $cur == = ]]; then
            cur=
        elif [[ $prev == = ]]; then
            prev=${COMP_WORDS[COMP_CWORD-2]}
        fi
    }
    local codepages='936 65001 gbk utf-8'

    case $prev in
        --codepage | -c)
            COMPREPLY=($(compgen -W "$codepages" -- "$cur"))
            return
            ;;
        --file | -f)
            _gbhex_files "$cur"
            return
            ;;
        --separator | --prefix | --units-per-line)
            return
            ;;
    esac
    case $cur in
        --codepage=*)
            COMPREPLY=($(compgen -W "$codepages" -- "${cur#*=}"))
            return
            ;;
        --file=*)
            _gbhex_files "${cur#*=}"
            return
            ;;
    esac

    # The command is the first word that is neither an option nor an option's value.
    local i command=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --codepage | --file | --separator | --prefix | --units-per-line | -c | -f)
                [[ ${words[i+1]-} == = ]] && ((i++))
                ((i++))
                ;;
            --) break ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    if [[ $cur == -* ]]; then
        local options='--codepage= --file= --whole --replace --strict --little-endian --help --version'
        [[ $command == encode ]] && options+=' --lower --separator= --prefix= --units-per-line='
        [[ $command == decode ]] && options+=' --lenient'
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace 2>/dev/null
    elif [[ -z $command ]]; then
        COMPREPLY=($(compgen -W 'encode decode' -- "$cur"))
    fi
} && complete -F _gbhex gbhex

# File names one a line, read as they are: a name with a space stays one reply, and one
# with *, ? or [ is not taken for a glob.
_gbhex_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}
