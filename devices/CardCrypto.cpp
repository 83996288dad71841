#include "devices/CardCrypto.h"

#include <gmp.h>
#include <nettle/des.h>
#include <nettle/sha1.h>

#include <stdexcept>

namespace TavroDevices {

Bytes RetailMac(const Bytes& key, const Bytes& data) {
    if (key.size() != 16)
        throw std::invalid_argument("the MAC key must be 16 bytes, not " + std::to_string(key.size()));
    Bytes padded = data;
    padded.push_back(0x80);
    while (padded.size() % 8) padded.push_back(0x00);
    des_ctx left, right;
    // des_set_key returns 0 for weak keys but keys the context all the same.
    des_set_key(&left, key.data());
    des_set_key(&right, key.data() + 8);
    uint8_t chain[8] = {0};
    for (std::size_t i = 0; i < padded.size(); i += 8) {
        for (int j = 0; j < 8; ++j) chain[j] ^= padded[i + j];
        des_encrypt(&left, 8, chain, chain);
    }
    des_decrypt(&right, 8, chain, chain);
    des_encrypt(&left, 8, chain, chain);
    return Bytes(chain, chain + 8);
}

Bytes RsaRaw(const Bytes& data, const Bytes& exponent, const Bytes& modulus) {
    mpz_t x, e, n, r;
    mpz_inits(x, e, n, r, nullptr);
    mpz_import(x, data.size(), 1, 1, 1, 0, data.data());
    mpz_import(e, exponent.size(), 1, 1, 1, 0, exponent.data());
    mpz_import(n, modulus.size(), 1, 1, 1, 0, modulus.data());
    Bytes out(modulus.size(), 0);
    if (mpz_sgn(n) > 0) {
        mpz_powm(r, x, e, n);
        std::size_t count = 0;
        std::size_t size = (mpz_sizeinbase(r, 2) + 7) / 8;
        if (size <= out.size() && mpz_sgn(r) != 0) mpz_export(out.data() + (out.size() - size), &count, 1, 1, 1, 0, r);
    }
    mpz_clears(x, e, n, r, nullptr);
    return out;
}

Bytes Sha1(const Bytes& data) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, data.size(), data.data());
    Bytes out(SHA1_DIGEST_SIZE);
    sha1_digest(&ctx, out.size(), out.data());
    return out;
}

}  // namespace TavroDevices
