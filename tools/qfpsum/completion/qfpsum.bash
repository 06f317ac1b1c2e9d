# bash completion for qfpsum(1): its options, and files where a name goes.

_qfpsum()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--audit=LIST" at the "=" (COMP_WORDBREAKS).
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    else
        [[ $cur == --*=* ]] && { prev=${cur%%=*}; cur=${cur#*=}; }
    fi
    COMPREPLY=()
    case $prev in
        --files-from | --audit)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        -j | --jobs | --exclude)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        local options='--recursive --files-from= --null --jobs= --zero
            --check --audit= --exclude= --one-file-system --follow --progress
            --ignore-missing --quiet --status --strict --warn --help
            --version -r -0 -j -z -c -x -L -w'
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${#COMPREPLY[@]} -eq 1 && $COMPREPLY == *= ]] &&
            compopt -o nospace 2>/dev/null
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _qfpsum qfpsum qfpsum.exe
