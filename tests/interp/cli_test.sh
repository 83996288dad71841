#!/bin/sh
# tavro lookup and tavro tlv from the outside: exact output with its line
# feed, exit status, one-line reasons, and the definition-file options.
# Usage: cli_test.sh TAVRO DATA_DIR
set -u
TAVRO=$1
DATA=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export KESTRIX50_HOME="$WORK/home"
# A settings store of its own: the user's would decide the data root and its checks.
export XDG_CONFIG_HOME="$WORK/config"
failures=0

# expect NAME STATUS EXPECTED_STDOUT -- ARGS...   (EXPECTED_STDOUT as printf format)
expect() {
    name=$1 status=$2 want=$3
    shift 4
    "$TAVRO" "$@" >"$WORK/out" 2>"$WORK/err"
    got=$?
    printf "$want" >"$WORK/want"
    if [ "$got" -ne "$status" ] || ! cmp -s "$WORK/out" "$WORK/want"; then
        echo "FAIL $name: status $got (want $status)"; echo "--- got:"; cat "$WORK/out"; echo "--- stderr:"; cat "$WORK/err"
        failures=$((failures + 1))
    fi
}

# fails NAME WORDS -- ARGS...: non-zero status, nothing on stdout, one stderr line holding WORDS
fails() {
    name=$1 words=$2
    shift 3
    "$TAVRO" "$@" >"$WORK/out" 2>"$WORK/err"
    got=$?
    if [ "$got" -eq 0 ] || [ -s "$WORK/out" ] || [ "$(wc -l <"$WORK/err")" -ne 1 ] || ! grep -q -- "$words" "$WORK/err"; then
        echo "FAIL $name: status $got"; cat "$WORK/out" "$WORK/err"
        failures=$((failures + 1))
    fi
}

D="--defs-dir=$DATA"
expect "read record name" 0 'READ RECORD SFI 1 Record 1\n' -- lookup "$D" command 00B2010C00
expect "lower-case hex" 0 'SELECT PSE\n' -- lookup "$D" command 00a404000e315041592e5359532e444446303100
expect "generate ac count" 0 'GENERATE AC - Third issuance\n' -- lookup "$D" --genac-count 2 command 80AE800000
expect "status word" 0 'File or application not found\n' -- lookup "$D" sw 6A82
expect "unknown status word" 0 '\n' -- lookup "$D" sw 6F00
expect "tag" 0 '9F26 Application Cryptogram\n' -- lookup "$D" tag 9F26
expect "undefined tag" 0 '9F99 * UNDEFINED TAG *\n' -- lookup "$D" tag 9F99
expect "part name" 0 'CVR0 Card Verification Results\n' -- lookup "$D" tag CVR0
expect "description" 0 'Tag Description Not Found\n' -- lookup "$D" desc 9F99
expect "tlv" 0 '\n* Tag 9F36 Application Transaction Counter (ATC)\n*\t- Len\t02\n*\t- Value\t00 1A \n' -- tlv "$D" 9F3602001A
expect "get challenge" 0 '\n* Response from Get Challenge command\n*\t- Len\t02\n*\t- Value\t01 02 \n' -- tlv "$D" --command 0084000000 0102
expect "get response after generate ac" 0 '\n* Tag 80 Response Message Template Format 1\n*\t- Len\t03\n* Tag 9F27 Cryptogram Information Data\n*\t- Len\t01\n*\t- Value\t40 \n*\t- Inter\tTCTransaction Certificate (TC) returned; \n* Tag 9F36 Application Transaction Counter (ATC)\n*\t- Len\t02\n*\t- Value\t00 1A \n*** TLV Parse Failure - Insufficient data to extract 9F26\n' -- tlv "$D" --command 00C0000005 --previous 80AE400000 800340001A
expect "failure text" 0 '\n* Tag 9F36 Application Transaction Counter (ATC) Failed to interpret TLV message\n' -- tlv "$D" 9F3602
expect "empty data" 0 '\n' -- tlv "$D" ""
# The selected application chooses the scheme's readings (the starter set has
# one rule: 9F36 of Mastercard applications as text).
expect "scheme reading" 0 '\n* Tag 9F36 Application Transaction Counter (ATC)\n*\t- Len\t02\n*\t- Value\t41 42 \n*\t- Inter\tAB\n' -- tlv "$D" --aid A0000000041010 9F36024142
expect "another scheme" 0 '\n* Tag 9F36 Application Transaction Counter (ATC)\n*\t- Len\t02\n*\t- Value\t41 42 \n' -- tlv "$D" --aid a0000000031010 9F36024142
fails "aid not hex" "--aid" -- tlv "$D" --aid A0Z 9F36024142
expect "empty element last in a template" 0 '\n* Tag 70 READ RECORD Response Message Template\n*\t- Len\t02 ( Constructed Data Object :- )\n* Tag 92 Issuer Public Key Remainder\n*\t- Len\t00\n*\t- Value\t\n' -- tlv "$D" 70029200

fails "short status word" "four hex digits" -- lookup "$D" sw 90
fails "bad command" "command" -- lookup "$D" command 00B
fails "unknown lookup" "unknown lookup" -- lookup "$D" name 82
fails "missing key" "missing" -- lookup "$D" tag
fails "not hex data" "not a hex digit" -- tlv "$D" 9F36ZZ
fails "no such folder" "not a folder" -- lookup --defs-dir "$WORK/none" tag 82
fails "no such list" "definition list" -- lookup "$D" --defs "$WORK/none.txt" tag 82
mkdir "$WORK/partial" && cp "$DATA/Tags.def" "$DATA/SW1SW2.def" "$WORK/partial/"
fails "missing TagsDesc.def" "TagsDesc.def not found" -- lookup --defs-dir "$WORK/partial" tag 82

"$TAVRO" lookup --help >"$WORK/out" 2>&1 && grep -q "Usage: tavro lookup" "$WORK/out" || { echo "FAIL lookup --help"; failures=$((failures + 1)); }
"$TAVRO" tlv --help >"$WORK/out" 2>&1 && grep -q "Usage: tavro tlv" "$WORK/out" || { echo "FAIL tlv --help"; failures=$((failures + 1)); }

# A SetDefFiles list: the listed path, the others from the folder.
printf 'Tags.def=%s\n' "$WORK/Tags.def" >"$WORK/list.txt"
printf '9F26 Cryptogram from the list\n' >"$WORK/Tags.def"
expect "list file" 0 '9F26 Cryptogram from the list\n' -- lookup "$D" --defs "$WORK/list.txt" tag 9F26
expect "list file, other files" 0 'Command successfully executed\n' -- lookup "$D" --defs "$WORK/list.txt" sw 9000

# --verbose: the skipped lines on standard error, file and line.
mkdir "$WORK/bad" && cp "$DATA"/*.def "$WORK/bad/" && printf '9F99_without_space\n' >>"$WORK/bad/Tags.def"
"$TAVRO" lookup --defs-dir "$WORK/bad" --verbose tag 9F26 >"$WORK/out" 2>"$WORK/err"
grep -q "Tags.def:$(wc -l <"$WORK/bad/Tags.def"): no space" "$WORK/err" || { echo "FAIL verbose"; cat "$WORK/err"; failures=$((failures + 1)); }
"$TAVRO" lookup --defs-dir "$WORK/bad" tag 9F26 >"$WORK/out" 2>"$WORK/err"
[ -s "$WORK/err" ] && { echo "FAIL quiet without --verbose"; failures=$((failures + 1)); }

# Batch decoding: one response a line from a file or standard input, each
# analysis under a header naming its line.
ATC='* Tag 9F36 Application Transaction Counter (ATC)\n*\t- Len\t02\n*\t- Value\t00 1A \n'
CHALLENGE='* Response from Get Challenge command\n*\t- Len\t02\n*\t- Value\t01 02 \n'
printf '9F3602001A\n\n9f 36 02 00 1a\r\n' >"$WORK/plain.txt"
"$TAVRO" tlv "$D" - <"$WORK/plain.txt" >"$WORK/out" 2>"$WORK/err"
printf "== stdin:1: 9F3602001A\n$ATC== stdin:3: 9f 36 02 00 1a\n$ATC" >"$WORK/want"
cmp -s "$WORK/out" "$WORK/want" && [ ! -s "$WORK/err" ] ||
    { echo "FAIL batch from standard input"; cat "$WORK/out" "$WORK/err"; failures=$((failures + 1)); }
# A trace: R: is data and SW1 SW2 and answers the C: before it, which a
# session line forgets; --command applies to plain lines only.
cat >"$WORK/trace.txt" <<'TRACE'
# a trace
## first session
C: 0084000000    # GET CHALLENGE
R: 01029000
## second session
R: 9F3602001A9000    # no command before it
0102
TRACE
expect "batch trace" 0 "== $WORK/trace.txt:4: R: 01029000\n$CHALLENGE== $WORK/trace.txt:6: R: 9F3602001A9000\n$ATC== $WORK/trace.txt:7: 0102\n$CHALLENGE" -- tlv "$D" --command 0084000000 "$WORK/trace.txt"
# A line that is not hex is named with its column; the others are decoded.
printf '9F3602001A\nR: 9F36 02 0Z\n9F3602001A\n' >"$WORK/bad.txt"
expect "batch with a bad line" 1 "== $WORK/bad.txt:1: 9F3602001A\n$ATC== $WORK/bad.txt:3: 9F3602001A\n$ATC" -- tlv "$D" "$WORK/bad.txt"
grep -qx "tavro tlv: $WORK/bad.txt:2: 'Z' at column 13 is not a hex digit" "$WORK/err" ||
    { echo "FAIL batch bad line reason"; cat "$WORK/err"; failures=$((failures + 1)); }
# Every response of the real traces gets its header.
for trace in "$DATA"/../../fixtures/emv-traces/*.txt; do
    "$TAVRO" tlv "$D" "$trace" >"$WORK/out" 2>"$WORK/err"
    [ "$?" -eq 0 ] && [ "$(grep -c '^== ' "$WORK/out")" -eq "$(grep -c '^R: ' "$trace")" ] ||
        { echo "FAIL batch of $trace"; head -5 "$WORK/err"; failures=$((failures + 1)); }
done
fails "batch, no such file" "no file $WORK/none.txt" -- tlv "$D" "$WORK/none.txt"
chmod 000 "$WORK/plain.txt"
[ "$(id -u)" -ne 0 ] && fails "batch, unreadable file" "cannot read" -- tlv "$D" "$WORK/plain.txt"

# No options: the data root's TermDef/, seeded from the default files.
"$TAVRO" lookup tag 9F26 >"$WORK/out" 2>"$WORK/err" && [ -f "$KESTRIX50_HOME/TermDef/Tags.def" ] ||
    { echo "FAIL default TermDef"; cat "$WORK/err"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
