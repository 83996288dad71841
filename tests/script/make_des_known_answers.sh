#!/bin/sh
# Regenerates des_known_answers.txt with OpenSSL's DES-CBC (legacy provider),
# an implementation apart from ours. Each line: key, the text as hex, and the
# cipher of that text after the zero fill EncryptText adds (16 - (hex length
# mod 16) "0" digits), under a zero IV.
set -eu
out="$(dirname "$0")/des_known_answers.txt"
row() {
    key=$1 text=$2
    fill=$(( 16 - ${#text} % 16 ))
    plain="$text$(printf '%0*d' "$fill" 0)"
    cipher=$(printf '%s' "$plain" | xxd -r -p |
        openssl enc -des-cbc -provider legacy -provider default -K "$key" -iv 0000000000000000 -nopad |
        xxd -p -u | tr -d '\n')
    echo "$key ${text:--} $cipher"
}
hex() { printf '%s' "$1" | xxd -p -u | tr -d '\n'; }
{
    echo "# key text-hex (\"-\" for none) cipher-hex (made by make_des_known_answers.sh with OpenSSL)"
    row 0123456789ABCDEF "$(hex 'Now is the time')"
    row 0123456789ABCDEF "$(hex 'Now is the time for all ')"
    row 133457799BBCDFF1 ""
    row 133457799BBCDFF1 "$(hex 'ABCDEFG')"
    row 133457799BBCDFF1 "$(hex 'ABCDEFGH')"
    row 0E329232EA6D0D73 "$(hex '***** Kestrix Terminal Test Script')0A"
    row 0E329232EA6D0D73 00FF80017F0A41C3
    # Weak and semi-weak keys: DES takes them like any other key.
    row 0101010101010101 "$(hex 'weak key')"
    row FEFEFEFEFEFEFEFE "$(hex 'weak key')"
    row 01FE01FE01FE01FE "$(hex 'semi-weak')"
    row 1FE01FE00EF10EF1 "$(hex 'semi-weak')"
    # Parity bits do not count: this key differs from the first only in them.
    row 0022446688AACCEE "$(hex 'parity')"
    row 0123456789ABCDEF "$(hex 'parity')"
} > "$out"
