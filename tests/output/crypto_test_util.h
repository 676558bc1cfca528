// Hex helpers shared by the digest, cipher and key-derivation tests, and the reading of
// strings qpdf lists.
#ifndef VELLOX_TESTS_OUTPUT_CRYPTO_TEST_UTIL_H
#define VELLOX_TESTS_OUTPUT_CRYPTO_TEST_UTIL_H

#include <string.h>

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

// The bytes of the PDF string after `key` in a listing of qpdf's (the first one of an array).
// qpdf writes a string as hexadecimal or, when its bytes are mostly printable, as a literal:
// random bytes (a file ID, /O, /U) come either way, so both are read.
inline Bytes PdfStringAfter(const std::string &text, const std::string &key)
{
    size_t p = text.find(key);
    if (p == std::string::npos)
        return Bytes();
    p += key.size();
    while (p < text.size() && (text[p] == ' ' || text[p] == '['))
        ++p;
    if (p < text.size() && text[p] == '<')
    {
        ++p;
        return FromHex(text.substr(p, text.find('>', p) - p));
    }
    Bytes b;
    if (p >= text.size() || text[p] != '(')
        return b;
    int depth = 1;
    for (++p; p < text.size(); ++p)
    {
        unsigned char c = (unsigned char)text[p];
        if (c == '\\' && p + 1 < text.size())
        {
            c = (unsigned char)text[++p];
            static const char escaped[] = "nrtbf", meant[] = "\n\r\t\b\f";
            if (c >= '0' && c <= '7')
            {
                int v = 0;
                for (int k = 0; k < 3 && p < text.size() && text[p] >= '0' && text[p] <= '7'; ++k)
                    v = 8 * v + (text[p++] - '0');
                --p;
                b.push_back((unsigned char)v);
            }
            else if (c == '\r' || c == '\n')
            {
                // a line continued: nothing
                if (c == '\r' && p + 1 < text.size() && text[p + 1] == '\n')
                    ++p;
            }
            else if (const char *e = c != 0 ? strchr(escaped, c) : nullptr)
                b.push_back((unsigned char)meant[e - escaped]);
            else
                b.push_back(c);
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            break;
        else if (c == '\r')
        {
            // an end of line in a literal reads as a line feed
            if (p + 1 < text.size() && text[p + 1] == '\n')
                ++p;
            c = '\n';
        }
        b.push_back(c);
    }
    return b;
}

} // namespace vtest

#endif
