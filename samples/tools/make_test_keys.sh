#!/bin/sh
# Makes the RSA test keys of the sample scripts, once. They are test keys made
# for these samples only and guard nothing; the scripts, the enciphered PIN
# blocks and the default VERIFY key pairs are all derived from them, so run
# make_samples.py after replacing any of them.
set -eu
cd "$(dirname "$0")/keys"
make_key() {  # file bits public-exponent
    [ -e "$1" ] && { echo "keeping $1"; return; }
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:"$2" -pkeyopt rsa_keygen_pubexp:"$3" -out "$1"
}
make_key icc_pair_a.pem 512 65537   # ICC and PIN encipherment key, exponent 010001 (VerifyKeyPairA)
make_key icc_pair_b.pem 512 3       # ICC key, exponent 03 (VerifyKeyPairB)
make_key issuer.pem 768 3           # issuer key that certifies both ICC keys
make_key test_ca.pem 1024 3         # test certification authority key (index F1)
