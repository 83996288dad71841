#include "devices/CardCrypto.h"

#include <stdexcept>

#include "core/CipherLibraries.h"

namespace TavroDevices {

Bytes RetailMac(const Bytes& key, const Bytes& data) {
    if (key.size() != 16)
        throw std::invalid_argument("the MAC key must be 16 bytes, not " + std::to_string(key.size()));
    Bytes padded = data;
    padded.push_back(0x80);
    while (padded.size() % 8) padded.push_back(0x00);
    const Tavro::NettleFunctions& nettle = Tavro::Nettle();
    des_ctx left, right;
    // des_set_key returns 0 for weak keys but keys the context all the same.
    nettle.desSetKey(&left, key.data());
    nettle.desSetKey(&right, key.data() + 8);
    uint8_t chain[8] = {0};
    for (std::size_t i = 0; i < padded.size(); i += 8) {
        for (int j = 0; j < 8; ++j) chain[j] ^= padded[i + j];
        nettle.desEncrypt(&left, 8, chain, chain);
    }
    nettle.desDecrypt(&right, 8, chain, chain);
    nettle.desEncrypt(&left, 8, chain, chain);
    return Bytes(chain, chain + 8);
}

Bytes RsaRaw(const Bytes& data, const Bytes& exponent, const Bytes& modulus) {
    const Tavro::GmpFunctions& gmp = Tavro::Gmp();
    mpz_t x, e, n, r;
    gmp.inits(x, e, n, r, nullptr);
    gmp.import(x, data.size(), 1, 1, 1, 0, data.data());
    gmp.import(e, exponent.size(), 1, 1, 1, 0, exponent.data());
    gmp.import(n, modulus.size(), 1, 1, 1, 0, modulus.data());
    Bytes out(modulus.size(), 0);
    if (mpz_sgn(n) > 0) {
        gmp.powm(r, x, e, n);
        std::size_t count = 0;
        std::size_t size = (gmp.sizeInBase(r, 2) + 7) / 8;
        if (size <= out.size() && mpz_sgn(r) != 0)
            gmp.exportTo(out.data() + (out.size() - size), &count, 1, 1, 1, 0, r);
    }
    gmp.clears(x, e, n, r, nullptr);
    return out;
}

Bytes Sha1(const Bytes& data) {
    const Tavro::NettleFunctions& nettle = Tavro::Nettle();
    sha1_ctx ctx;
    nettle.sha1Init(&ctx);
    nettle.sha1Update(&ctx, data.size(), data.data());
    Bytes out(SHA1_DIGEST_SIZE);
    nettle.sha1Digest(&ctx, out.size(), out.data());
    return out;
}

}  // namespace TavroDevices
