#pragma once
// The card's own cryptography during a transaction.
#include "devices/Bytes.h"

namespace TavroDevices {

// ISO/IEC 9797-1 MAC algorithm 3 (the "retail MAC") with padding method 2,
// under a double-length DES key: single DES CBC under the left half over every
// block, then the last block deciphered under the right half and enciphered
// under the left again. 8 bytes. Throws std::invalid_argument for a key that is
// not 16 bytes.
Bytes RetailMac(const Bytes& key, const Bytes& data);

// data^exponent mod modulus, as many bytes as the modulus (big-endian).
Bytes RsaRaw(const Bytes& data, const Bytes& exponent, const Bytes& modulus);

Bytes Sha1(const Bytes& data);

}  // namespace TavroDevices
