# bash completion for gbhex
_gbhex() {
    local cur prev words cword split
    _init_completion -s 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        # Without bash-completion, "--opt=value" comes as three words: "--opt" "=" "value".
        [[ $cur == = ]] && cur=
    }
    # The long options, '=' after those that take a value.
    local options='--codepage= --file= --whole --replace --strict --little-endian --help --version'
    local encode_options='--lower --separator= --prefix= --units-per-line='
    local decode_options='--lenient'

    # Read the words before the cursor as gbhex does: the command is the first word that is
    # neither an option nor an option's value, and the word at the cursor may be a value.
    local i word option command='' value_of='' ended=''
    for ((i = 1; i <= cword; i++)); do
        word=${words[i]}
        option=
        if [[ $ended ]]; then
            ((i < cword)) && [[ -z $command ]] && command=$word
            continue
        fi
        case $word in
            --)
                ((i < cword)) && ended=1
                continue
                ;;
            --?*=*)
                # One word, as bash-completion joins it: the value is in it.
                _gbhex_long "${word%%=*}"
                ((i == cword)) && [[ $option == *= ]] && value_of=$option
                continue
                ;;
            --?*) ((i < cword)) && _gbhex_long "$word" ;;
            -?*) ((i < cword)) && _gbhex_short "$word" ;;
            *) ((i < cword)) && [[ -z $command && $word != - ]] && command=$word ;;
        esac
        [[ $option == *= ]] || continue
        # The value is the next word, after a lone "=" for a long option split at it.
        ((i++))
        [[ $word == --* && ${words[i]-} == = ]] && ((i < cword)) && ((i++))
        if ((i >= cword)); then
            value_of=$option
            break
        fi
    done

    local codepages='936 65001 gbk utf-8'
    case $value_of in
        --codepage=) COMPREPLY=($(compgen -W "$codepages" -- "$cur")) ;;
        --file=) _gbhex_files "$cur" ;;
        ?*) ;;
        *)
            if [[ $cur == -* && -z $ended ]]; then
                [[ $command == encode ]] && options+=" $encode_options"
                [[ $command == decode ]] && options+=" $decode_options"
                COMPREPLY=($(compgen -W "$options" -- "$cur"))
                [[ ${COMPREPLY[0]-} == *= ]] && compopt -o nospace 2>/dev/null
            elif [[ -z $command ]]; then
                COMPREPLY=($(compgen -W 'encode decode' -- "$cur"))
            fi
            ;;
    esac
} && complete -F _gbhex gbhex

# The long option that a word names, as gbhex reads it: the option of that name, or else
# the only one that the word begins. Sets `option` (ending in '=' if it takes a value), or
# leaves it empty.
_gbhex_long() {
    local candidate
    option=
    for candidate in $options $encode_options $decode_options; do
        if [[ ${candidate%=} == "$1" ]]; then
            option=$candidate
            return
        fi
        if [[ $candidate == "$1"* ]]; then
            [[ $option ]] && option=ambiguous || option=$candidate
        fi
    done
    [[ $option == ambiguous ]] && option=
}

# A group of short options ("-wc"): sets `option` to the one that takes the next word as its
# value, if the group ends with it. A short option with a value takes the rest of its group.
_gbhex_short() {
    local k
    option=
    for ((k = 1; k < ${#1}; k++)); do
        case ${1:k:1} in
            c) option=--codepage= ;;
            f) option=--file= ;;
            *) continue ;;
        esac
        ((k + 1 < ${#1})) && option=
        return
    done
}

# File names one a line, read as they are: a name with a space stays one reply, and one
# with *, ? or [ is not taken for a glob.
_gbhex_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}
