#!/bin/sh
# tavro encode from the outside: a sample script plain and enciphered, the
# first failure of a script a download would refuse, usage errors.
# Usage: encode_cli_test.sh TAVRO SOURCE_DIR
set -u
TAVRO=$1
SRC=$2
# Short and of its own: a script's path becomes its test file name, which the
# card limits to 63 characters, and TMPDIR may be long.
WORK=$(mktemp -d /tmp/tt-XXXXXX) || exit 1
trap 'rm -rf "$WORK"' EXIT
export KESTRIX50_HOME="$WORK/home"
export XDG_CONFIG_HOME="$WORK/config"
unset TAVRO_SCRIPT_KEY
failures=0
D="--defs-dir=$SRC/defs/TermDef"

fail() { echo "FAIL $1"; cat "$WORK/out" "$WORK/err"; failures=$((failures + 1)); }
has() { grep -q -F -- "$2" "$WORK/out" || fail "$1: no line '$2'"; }

# Key files are refused when others can read them; the checkout's copy is readable by all.
install -m 600 "$SRC/samples/scripts/sample-script-key.txt" "$WORK/script.key"
cd "$SRC/samples/scripts" || exit 1
"$TAVRO" encode "$D" sample1-pse-dda-online.txt >"$WORK/out" 2>"$WORK/err" || fail "sample 1 plain"
has "name" "Test file name: sample1-pse-dda-online.txt (26 of 63 characters)"
has "pse" "PSE byte (127): 1F"
has "entry" "line 18    input  00A404000E315041592E5359532E4444463031  first response at 0080"
has "des" "DES data: unique DEA key (16 bytes, hidden), AIP 3C00, ATC 0012, CVR 03A00000, CVR2 (not given)"
grep -q 9E15204313F7318ACB79B90BD986AD29 "$WORK/out" && fail "the DEA key is shown"
grep -q D60BA06B7AA6DC112F47604BD306F2CC "$WORK/out" && fail "an ICC key is shown"
grep -v '^Test file name' "$WORK/out" >"$WORK/plain"

"$TAVRO" encode "$D" --enciphered --key-file "$WORK/script.key" sample1-pse-dda-online.enc.txt >"$WORK/out" 2>"$WORK/err" ||
    fail "sample 1 enciphered"
grep -v '^Test file name' "$WORK/out" | cmp -s - "$WORK/plain" || fail "enciphered and plain differ"

TAVRO_SCRIPT_KEY=0000000000000000 "$TAVRO" encode "$D" --enciphered sample1-pse-dda-online.enc.txt >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] && grep -q "Script failed decryption" "$WORK/err" || fail "wrong key"
"$TAVRO" encode "$D" sample1-pse-dda-online.enc.txt >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] && grep -q "Script failed decryption" "$WORK/err" || fail "enciphered without --enciphered"

# Fifteen expected output commands: more than the card's index holds.
{
    echo "***** Kestrix Terminal Test Script"
    for i in 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F; do
        echo "* > EXPECT TERMINAL COMMAND DATA > 00B2${i}0C00"
        echo 9000
    done
    echo "*** End of Terminal Test Script ***"
} >"$WORK/big.txt"
"$TAVRO" encode "$D" "$WORK/big.txt" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] && [ ! -s "$WORK/out" ] &&
    [ "$(cat "$WORK/err")" = "tavro encode: Test File is too large; Too many expected output commands" ] ||
    fail "fifteen output commands"

# A response line with a NUL, an escape sequence and two megabytes: the one
# line of the reason shows the bytes written out and is cut, so nothing of the
# line reaches the terminal as it is.
{
    echo "***** Kestrix Terminal Test Script"
    echo "* > EXPECT TERMINAL COMMAND DATA > 00B2010C00"
    printf '61\000ZZ\033[31mRED'
    head -c 2000000 /dev/zero | tr '\0' 'A'
    echo
    echo "*** End of Terminal Test Script ***"
} >"$WORK/hostile.txt"
"$TAVRO" encode "$D" "$WORK/hostile.txt" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] && [ "$(wc -c <"$WORK/err")" -lt 300 ] &&
    grep -q 'response "61\\x00ZZ\\x1B\[31mREDAAAA.*\.\.\." (2000013 bytes) is not hex' "$WORK/err" &&
    ! tr -d '\n' <"$WORK/err" | grep -q '[[:cntrl:]]' || { fail "hostile line"; head -c 300 "$WORK/err"; }

"$TAVRO" encode "$D" "$WORK/missing.txt" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] && grep -q "Test Script file not found" "$WORK/err" || fail "missing file"
"$TAVRO" encode "$D" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 2 ] || fail "no script"
"$TAVRO" encode --help >"$WORK/out" 2>"$WORK/err" && grep -q "Usage: tavro encode" "$WORK/out" || fail "help"

[ "$failures" -eq 0 ] && echo "encode cli: all passed"
exit "$failures"
