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

# Names with spaces and odd characters: one candidate a name, whole, asked
# to be quoted by readline as a file name (compopt -o filenames), whatever
# the quoting of what was typed; with bash-completion's _filedir (as md5sum's
# completion has it) and without it.
mkdir "$work/sp" && : >"$work/sp/with space.txt" && : >"$work/sp/it's \$odd&(1).qfp"
whole_names() {  # COMMAND_LINE_WORDS...: the candidates, "|" after each
  local filenames=
  # shellcheck disable=SC2317
  compopt() { [[ $* == *filenames* ]] && filenames=yes; return 0; }
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _qfpsum 2>/dev/null
  unset -f compopt
  printf '%s|' "${COMPREPLY[@]}" | tr '|' '\n' | sort | tr '\n' '|'
  [[ $filenames ]] || printf 'not quoted as file names'
}
expect_whole() {
  local want=$1 got
  shift
  got=$(whole_names "$@")
  [[ $got == "$want" ]] || fail "bash ($mode): '$*' gave '$got', not '$want'"
}
odd="sp/it's \$odd&(1).qfp"
spaced="sp/with space.txt"
for mode in plain bash-completion; do
  if [[ $mode == bash-completion ]]; then
    # shellcheck source=/dev/null
    source /usr/share/bash-completion/bash_completion 2>/dev/null ||
      { fail "no /usr/share/bash-completion/bash_completion"; break; }
    # shellcheck source=/dev/null
    source "$completions/qfpsum.bash"
    declare -F _filedir >/dev/null || fail "bash-completion gives no _filedir"
  fi
  expect_whole "$spaced|" qfpsum -c --quiet sp/w
  expect_whole "$spaced|" qfpsum --audit = sp/w
  expect_whole "$spaced|" qfpsum --files-from=sp/w
  expect_whole "$odd|$spaced|" qfpsum --audit = sp/
  # Only readline undoes the quoting typed for _filedir: these cases in the
  # plain form alone here, in both forms on the terminal below.
  [[ $mode == plain ]] || continue
  expect_whole "$spaced|" qfpsum -c --quiet 'sp/with\ s'
  expect_whole "$spaced|" qfpsum -c --quiet '"sp/with s'
  expect_whole "$spaced|" qfpsum --files-from = 'sp/with\ '
  # shellcheck disable=SC1003
  expect_whole "$odd|" qfpsum -r 'sp/it\'\''s\ \$'
done

# The lines readline makes of them on a terminal (tmux), a tab pressed after
# each, with bash-completion and without.
typed=('qfpsum -c --quiet sp/w' 'qfpsum -c sp/with\ s' 'qfpsum --audit=sp/w'
  'qfpsum --files-from=sp/with\ ' 'qfpsum -r sp/it' 'qfpsum "sp/with s')
shown_lines=('qfpsum -c --quiet sp/with\ space.txt' 'qfpsum -c sp/with\ space.txt'
  'qfpsum --audit=sp/with\ space.txt' 'qfpsum --files-from=sp/with\ space.txt'
  "qfpsum -r sp/it\\'s\\ \\\$odd\\&\\(1\\).qfp" 'qfpsum "sp/with space.txt"')
on_terminal() {  # RC_FILE: the lines shown
  local server=qfpsum-completion-$$ pane='' deadline=$((SECONDS + 10)) line count=0
  # Waits until the pane shows COUNT lines marked " #" (or the prompt, for 0).
  wait_for() {
    until [[ $(grep -c '^QP>.* #$' <<<"$pane") -ge $1 ]] && grep -q '^QP>' <<<"$pane"; do
      ((SECONDS < deadline)) || return 1
      sleep 0.02
      pane=$(tmux -L "$server" capture-pane -p)
    done
  }
  tmux -L "$server" -f /dev/null new-session -d -x 200 -y 40 -c "$work" \
    "bash --rcfile $1 -i" || return
  wait_for 0
  # One line at a time: bash-completion's answer is shown before the next.
  for line in "${typed[@]}"; do
    tmux -L "$server" send-keys -l "$line"
    tmux -L "$server" send-keys Tab C-e ' #' Enter
    wait_for $((++count)) || break
  done
  tmux -L "$server" kill-server
  sed -n 's/^QP>\(.*[^ ]\)  *#$/\1/p' <<<"$pane"
}
if command -v tmux >/dev/null; then
  for mode in plain bash-completion; do
    {
      echo "PS1='QP>'"
      [[ $mode == plain ]] || echo "source /usr/share/bash-completion/bash_completion"
      echo "source '$completions/qfpsum.bash'"
    } >"$work/rc-$mode"
    if [[ $mode == bash-completion ]]; then
      # bash-completion completes nothing in an open double quote (nor for
      # md5sum): the last case is the plain form's alone.
      unset 'typed[-1]' 'shown_lines[-1]'
    fi
    got=$(on_terminal "$work/rc-$mode")
    want=$(printf '%s\n' "${shown_lines[@]}")
    [[ $got == "$want" ]] || fail "bash ($mode) on a terminal shows: $got; not: $want"
  done
else
  fail "no tmux, for the terminal's cases"
fi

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
