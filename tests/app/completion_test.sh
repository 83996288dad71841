#!/usr/bin/env bash
# tavro's bash completion, as bash calls it: COMP_WORDS and COMP_CWORD set,
# the function run, COMPREPLY read. The program is the built tavro on the
# virtual reader, in a data root of the test's own.
set -euo pipefail
tavro=$1 completion=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KESTRIX50_HOME="$work/data" XDG_CONFIG_HOME="$work/config" TAVRO_READER_BACKEND=virtual
# shellcheck source=/dev/null
source "$completion"
mkdir "$work/scripts" && touch "$work/scripts/sample1.txt" "$work/scripts/sample2.txt"
failures=0

# expect "WORDS..." -- "EXPECTED REPLIES..." (the last word is the one completed)
expect() {
    local words=() replies=()
    while [[ $1 != -- ]]; do words+=("$1"); shift; done
    shift
    replies=("$@")
    COMP_WORDS=("$tavro" "${words[@]}")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tavro || true  # compopt fails outside a real completion; what it sets is not looked at here
    local got expected
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    expected=$(printf '%s\n' "${replies[@]}" | sort)
    if [[ "$got" != "$expected" ]]; then
        echo "FAIL: tavro ${words[*]} gave:"; printf '  [%s]\n' "${COMPREPLY[@]}"; echo "expected:"; printf '  [%s]\n' "${replies[@]}"
        failures=$((failures + 1))
    fi
}

expect rea -- readers
expect enc -- encode encrypt
expect --ver -- --version
expect lookup --defs -- --defs --defs-dir
expect decrypt --st -- --strip-fill
expect decrypt --script-k -- --script-key-file
expect atr --reader Kes -- "Kestrix Virtual Reader 0"
expect atr --reader "" -- "Kestrix Virtual Reader 0"
expect cycle --backend v -- virtual
expect decrypt "$work/scripts/sam" -- "$work/scripts/sample1.txt" "$work/scripts/sample2.txt"
((failures == 0)) || exit 1
echo "completion: commands, options, readers and files complete"
