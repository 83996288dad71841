#!/bin/sh
# tavro interpret from the outside: the card log file saved by a whole cycle
# (sample 2, older record layout) read offline gives that cycle's golden log;
# a plain card record text gives the same; bad input is named.
# Usage: interpret_cli_test.sh TAVRO SOURCE_DIR
set -u
TAVRO=$1
SRC=$2
# Short and of its own: a script's path becomes its test file name, which the
# card limits to 63 characters, and TMPDIR may be long.
WORK=$(mktemp -d /tmp/tt-XXXXXX) || exit 1
trap 'rm -rf "$WORK"' EXIT
export KESTRIX50_HOME="$WORK/home"
export XDG_CONFIG_HOME="$WORK/config"
export HOME="$WORK"
unset TAVRO_SCRIPT_KEY
failures=0
D="--defs-dir=$SRC/defs/TermDef"
GOLDEN="$SRC/tests/simcard/golden/sample2-t0-enciphered-pin.07.09.T0"
SCRIPT="$SRC/samples/scripts/sample2-t0-enciphered-pin.txt"

fail() { echo "FAIL $1"; head -20 "$WORK/out" "$WORK/err"; failures=$((failures + 1)); }

"$TAVRO" interpret --help >"$WORK/out" 2>"$WORK/err" || fail "help"
grep -q "^Usage: tavro interpret" "$WORK/out" || fail "help text"

"$TAVRO" interpret "$D" --script "$SCRIPT" --record "$GOLDEN.CardLogFile.txt" --card-log-file --version 07.09 \
    --atr 3B600000 >"$WORK/out" 2>"$WORK/err" || fail "card log file"
cmp -s "$WORK/out" "$GOLDEN.log" || { fail "card log file: not the golden log"; diff "$WORK/out" "$GOLDEN.log" | head; }

# The same record as a card record text, with blanks, CR LF and lower case.
# The card log file key's default, for tavro decrypt.
(umask 077; echo 5B19E0C3A4D87F62 >"$WORK/key")
"$TAVRO" decrypt --key-file "$WORK/key" --strip-fill "$GOLDEN.CardLogFile.txt" >"$WORK/plain" 2>"$WORK/err" ||
    fail "decrypt the card log file"
sed -e 's/\(..\)/\1 /g' -e 's/$/\r/' "$WORK/plain" | tr 'A-F' 'a-f' >"$WORK/record.txt"
"$TAVRO" interpret "$D" --script "$SCRIPT" --record "$WORK/record.txt" --old-logging --version 07.09 --atr 3b600000 \
    --t0 >"$WORK/out" 2>"$WORK/err" || fail "record text"
cmp -s "$WORK/out" "$GOLDEN.log" || { fail "record text: not the golden log"; diff "$WORK/out" "$GOLDEN.log" | head; }

# Bad input: each a one-line reason and a non-zero exit.
printf '00A4040007A0000000043060\n00B2GG\n' >"$WORK/bad.txt"
expect_error() {
    what=$1
    text=$2
    shift 2
    "$TAVRO" interpret "$D" "$@" >"$WORK/out" 2>"$WORK/err"
    [ $? -ne 0 ] || fail "$what: exit status 0"
    grep -q -F -- "$text" "$WORK/err" || fail "$what: no '$text'"
    [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "$what: not one line"
}
expect_error "no record" "missing --record" --script "$SCRIPT"
expect_error "bad line" "line 2 is not a command in hex: 00B2GG" --script "$SCRIPT" --record "$WORK/bad.txt"
expect_error "protocols" "--t0 and --t1 exclude each other" --script "$SCRIPT" --record "$WORK/bad.txt" --t0 --t1
expect_error "not a card log file" "not a card log file under the setting CardLogFileKey" --script "$SCRIPT" \
    --record "$WORK/bad.txt" --card-log-file
expect_error "missing script" "Test Script file not found" --script "$WORK/none.txt" --record "$WORK/bad.txt"
expect_error "atr" "--atr" --script "$SCRIPT" --record "$WORK/bad.txt" --atr 3B6
printf '***** Kestrix Terminal Test Script\n* > EXPECT TERMINAL COMMAND DATA > 00A4040007A0000000031010\n*** End of Terminal Test Script ***\n' \
    >"$WORK/noanswer.txt"
printf '00A4040007A0000000031010\n' >"$WORK/one.txt"
expect_error "no response line" "has no response line" \
    --script "$WORK/noanswer.txt" --record "$WORK/one.txt"

# Two adjacent expected commands share the next response line: a SELECT with
# and without Le, both answered by it.
printf '***** Kestrix Terminal Test Script\n* > EXPECT TERMINAL COMMAND DATA > 00A4040007A0000000031010\n* > EXPECT TERMINAL COMMAND DATA > 00A4040007A000000003101000\n6F0A8407A00000000310109000\n*** End of Terminal Test Script ***\n' \
    >"$WORK/shared.txt"
printf '00A4040007A000000003101000\n00A4040007A0000000031010\n' >"$WORK/two.txt"
"$TAVRO" interpret "$D" --script "$WORK/shared.txt" --record "$WORK/two.txt" >"$WORK/out" 2>"$WORK/err" ||
    fail "shared response"
[ "$(grep -c '^C - 6F 0A 84 07 A0 00 00 00 03 10 10 90 00 $' "$WORK/out")" -eq 2 ] || fail "shared response: both answered"

# A whole cycle on the virtual reader, then its log made again from what the
# upload kept: the same bytes, from the data root's last upload or a copy.
TAVRO_READER_BACKEND=virtual "$TAVRO" cycle "$D" "$SRC/samples/scripts/sample1-pse-dda-online.txt" \
    >"$WORK/cycle.log" 2>"$WORK/err" || fail "cycle"
"$TAVRO" interpret "$D" --upload >"$WORK/out" 2>"$WORK/err" || fail "upload"
cmp -s "$WORK/out" "$WORK/cycle.log" || { fail "upload: not the uploaded log"; diff "$WORK/out" "$WORK/cycle.log" | head; }
[ "$(stat -c %a "$KESTRIX50_HOME/CardUpload.txt")" = 600 ] || fail "upload file: not owner-only"
cp "$KESTRIX50_HOME/CardUpload.txt" "$WORK/kept.txt"
"$TAVRO" interpret "$D" --upload "$WORK/kept.txt" >"$WORK/out" 2>"$WORK/err" || fail "upload FILE"
cmp -s "$WORK/out" "$WORK/cycle.log" || fail "upload FILE: not the uploaded log"
expect_error "upload and script" "does not go with it" --upload --script "$SCRIPT"
expect_error "upload of a card log file" "not a card upload file" --upload "$GOLDEN.CardLogFile.txt"
expect_error "upload of a text file" "not a card upload file" --upload "$WORK/bad.txt"

[ "$failures" -eq 0 ] && echo "interpret CLI: all passed"
exit "$failures"
