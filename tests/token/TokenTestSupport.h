#pragma once
// Hex helpers and the outside raw RSA vectors shared by the token tests.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace TokenTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// n - 1 zero bytes and then last.
inline Bytes Small(std::size_t n, std::uint8_t last) {
    Bytes b(n, 0);
    b.back() = last;
    return b;
}

struct RawRsaVector {
    Bytes modulus, exponent, data, result;
};

// Made with Python's pow() by make_raw_rsa_vectors.py.
inline std::vector<RawRsaVector> LoadRawRsaVectors() {
    std::ifstream in(TAVRO_SOURCE_DIR "/tests/token/raw_rsa_vectors.txt");
    std::vector<RawRsaVector> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string n, e, d, r;
        f >> n >> e >> d >> r;
        rows.push_back({FromHex(n), FromHex(e), FromHex(d), FromHex(r)});
    }
    return rows;
}

// The k-th vector whose modulus has size bytes (the file has three of each size).
inline RawRsaVector VectorOfSize(std::size_t size, std::size_t k = 0) {
    for (const auto& v : LoadRawRsaVectors())
        if (v.modulus.size() == size && k-- == 0) return v;
    throw std::out_of_range("no raw RSA vector of " + std::to_string(size) + " bytes");
}

}  // namespace TokenTest
