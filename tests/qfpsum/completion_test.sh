#!/usr/bin/env bash
# The completion files, loaded in bash and zsh: what each completes, and
# that they offer every long option qfpsum --help lists, and no other.
# Usage: completion_test.sh QFPSUM COMPLETION_DIR
set -uo pipefail
qfpsum=$1
completions=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/dir" && : >"$work/dir/list.qfp" && : >"$work/dir/other"
cd "$work" || exit 1

# --- bash ---------------------------------------------------------------
# shellcheck source=/dev/null
source "$completions/qfpsum.bash"
complete -p qfpsum | grep -q -- '-F _qfpsum' || fail "bash: no completion for qfpsum"

# The candidates for the command line "$@", the last word being completed,
# split as bash splits it ("=" is a word of its own).
candidates() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _qfpsum 2>/dev/null
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
  local want=$1
  shift
  local got
  got=$(candidates "$@")
  [[ $got == "$want" ]] || fail "bash: '$*' gave '$got', not '$want'"
}
expect "--audit= " qfpsum --au
expect "--one-file-system " qfpsum -r --on
expect "--files-from= --follow " qfpsum --f
expect "dir/list.qfp " qfpsum --audit = dir/l
expect "dir/list.qfp " qfpsum --files-from=dir/l
expect "dir/list.qfp dir/other " qfpsum --audit = dir/
expect "" qfpsum -j ""
expect "" qfpsum --exclude = ""
expect "dir/list.qfp dir/other " qfpsum -r dir/

# The long options of --help, and those completion offers for "--".
help_options=$("$qfpsum" --help | grep -oE '^ +(-[^ ], )?--[a-z0-9-]+=?' |
  grep -oE -- '--[a-z0-9-]+=?' | sed 's/=$/=/' | sort | tr '\n' ' ')
offered=$(candidates qfpsum --)
[[ -n $help_options && $help_options == "$offered" ]] ||
  fail "bash: --help lists '$help_options', completion offers '$offered'"

# --- zsh ----------------------------------------------------------------
# An interactive zsh on a pseudo-terminal, a tab pressed after each line.
cat >"$work/drive.zsh" <<'ZSH'
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1='QP>'; fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D; echo RE''ADY"
zpty -r z out '*READY*' || exit 1
shift
integer n=0
for line in "$@"; do
  (( ++n ))
  # Typed only at the prompt: keys typed ahead are taken before the line
  # editor shows anything.
  zpty -r z out '*QP>*' || exit 1
  zpty -w -n z $'\C-u'"$line"$'\t'
  # Keys are taken in turn: once the line is killed and a mark printed,
  # all that the tab showed came before the mark (typed as DO''NE).
  zpty -w z $'\C-u'"echo DO''NE$n"
  zpty -r z shown "*DONE$n*" || exit 1
  # The line as shown: terminal controls dropped.
  print -r -- "${${shown//$'\e'\[[0-9;?]#[a-zA-Z]/}//[$'\r\b']/}"
  print -r -- "--END--"
done
ZSH
zsh_shows() {
  timeout 20 zsh -f "$work/drive.zsh" "$completions" "$@" 2>&1
}
shown=$(zsh_shows "qfpsum --au" "qfpsum --one" "qfpsum --audit=dir/l" "qfpsum -r dir/o")
for want in "qfpsum --audit=" "qfpsum --one-file-system" \
  "qfpsum --audit=dir/list.qfp" "qfpsum -r dir/other"; do
  grep -qF -- "$want" <<<"$shown" || fail "zsh: no '$want' in: $shown"
done

[[ $failures -eq 0 ]] && echo "completion: all passed"
exit $((failures != 0))
