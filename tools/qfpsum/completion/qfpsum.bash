# bash completion for qfpsum(1): its options, and files where a name goes,
# quoted as readline quotes file names (with\ space.txt), as md5sum's are.

# Candidates for the file name being typed, $cur of the caller: through
# bash-completion's _filedir where it is loaded, which undoes the quoting of
# what was typed and marks the candidates as file names for readline to
# quote; else the same with compgen, one name a line.
_qfpsum_files()
{
    if declare -F _filedir >/dev/null; then
        _filedir
        return
    fi
    compopt -o filenames 2>/dev/null
    local typed=$cur word='' i
    case $typed in
        \"*) typed=${typed#\"} ;;
        \'*) word=${typed#\'} typed= ;;
    esac
    for ((i = 0; i < ${#typed}; i++)); do
        if [[ ${typed:i:1} == \\ ]]; then
            ((++i))
        fi
        word+=${typed:i:1}
    done
    mapfile -t COMPREPLY < <(compgen -f -- "$word")
}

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
            _qfpsum_files
            return
            ;;
        --directory | -C)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        -j | --jobs | --exclude)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        local options='--recursive --relative --directory= --files-from= --null --jobs= --zero
            --json --check --audit= --update --exclude= --one-file-system --follow --progress
            --ignore-missing --quiet --status --strict --warn --help
            --version -r -C -0 -j -z -c -x -L -w'
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] &&
            compopt -o nospace 2>/dev/null
        return
    fi
    _qfpsum_files
}
complete -F _qfpsum qfpsum qfpsum.exe
