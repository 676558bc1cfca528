// Hex helpers shared by the digest, cipher and key-derivation tests.
#ifndef VELLOX_TESTS_OUTPUT_CRYPTO_TEST_UTIL_H
#define VELLOX_TESTS_OUTPUT_CRYPTO_TEST_UTIL_H

#include <string>
#include <vector>

namespace vtest
{

typedef std::vector<unsigned char> Bytes;

inline std::string Hex(const unsigned char *p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i)
    {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string Hex(const Bytes &b)
{
    return Hex(b.data(), b.size());
}

inline Bytes FromHex(const std::string &hex)
{
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back((unsigned char)std::stoi(hex.substr(i, 2), nullptr, 16));
    return b;
}

} // namespace vtest

#endif
