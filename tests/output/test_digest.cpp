/*
 * Checks MD5, SHA-256, SHA-384 and SHA-512 against known digests, whole and in pieces. A message
 * passes through one helper that starts a context, feeds the pieces and then the rest, and turns
 * the final bytes into hex, so the tests differ in message and split rather than in calling code.
 * The expected digest depends on the message alone, which makes any change caused by the split a
 * failure. The later tests work on the MD5 context directly: that finishing wipes it, and that the
 * typed updates feed a fixed byte sequence.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "crypto_test_util.h"
#include "output/pdc_digest.h"

namespace
{

enum class Algo
{
    md5,
    sha256,
    sha384,
    sha512
};

using vtest::Hex;

// The context type is deduced from the three function pointers, so they must all belong to the
// same algorithm. `n` is the digest length in bytes and decides how much of the output is
// converted to hex.
template <typename Ctx>
std::string Run(void (*init)(Ctx *), void (*update)(Ctx *, const void *, size_t),
                void (*final)(unsigned char *, Ctx *), size_t n, const std::string &data,
                const std::vector<size_t> &pieces)
{
    Ctx c;
    init(&c);
    size_t pos = 0;
    for (size_t len : pieces)
    {
        // Lengths may be zero, but together they must not exceed the message: `pos` would pass the
        // end and the unsigned subtraction after the loop would wrap to a huge length.
        update(&c, data.data() + pos, len);
        pos += len;
    }
    // Feeds what the pieces left over. With no pieces this is the whole message; with pieces that
    // cover it exactly, it is an update of zero bytes.
    update(&c, data.data() + pos, data.size() - pos);
    // Sized for SHA-512, the longest digest here; the shorter ones fill the front part.
    unsigned char out[64];
    final(out, &c);
    return Hex(out, n);
}

// Digest of `data` fed in pieces of the given lengths (the rest in one last piece).
std::string Digest(Algo algo, const std::string &data, const std::vector<size_t> &pieces = {})
{
    switch (algo)
    {
    case Algo::md5:
        return Run(pdc_MD5_Init, pdc_MD5_Update, pdc_MD5_Final, 16, data, pieces);
    case Algo::sha256:
        return Run(pdc_SHA256_Init, pdc_SHA256_Update, pdc_SHA256_Final, 32, data, pieces);
    case Algo::sha384:
        return Run(pdc_SHA384_Init, pdc_SHA384_Update, pdc_SHA384_Final, 48, data, pieces);
    case Algo::sha512:
        return Run(pdc_SHA512_Init, pdc_SHA512_Update, pdc_SHA512_Final, 64, data, pieces);
    }
    // Each enumerator returns from inside the switch, so this is reached just for a value outside
    // the enumeration, and the empty text then matches no expected digest.
    return "";
}

struct Vector
{
    Algo algo;
    const char *msg;
    // How many times `msg` is joined to itself to form the message: \"1234567890\" with 8 gives 80
    // bytes, and \"a\" with 1000000 gives the million-byte message without storing it in the
    // table.
    int repeat;
    const char *hex;
};

// 56 bytes: with the 0x80 padding byte and the 8-byte length that makes 65, one more than a
// 64-byte block, so a second block is needed. The next string does the same for 128-byte blocks:
// 112 + 1 + 16 = 129.
const char *const kTwoBlock256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const char *const kTwoBlock512 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmn"
                                 "oijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

// The published vectors of the digest standards, including the multi-block and
// million-'a' messages.
const Vector kVectors[] = {
    {Algo::md5, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
    {Algo::md5, "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
    {Algo::md5, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
    {Algo::md5, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
    {Algo::md5, "abcdefghijklmnopqrstuvwxyz", 1, "c3fcd3d76192e4007dfb496cca67e13b"},
    {Algo::md5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1,
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {Algo::md5, "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
    {Algo::md5, "a", 1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    {Algo::sha256, "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {Algo::sha256, "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {Algo::sha256, kTwoBlock256, 1,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {Algo::sha256, "a", 1000000,
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {Algo::sha384, "", 1,
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f"
     "14898b95b"},
    {Algo::sha384, "abc", 1,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca"
     "134c825a7"},
    {Algo::sha384, kTwoBlock512, 1,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9f"
     "a91746039"},
    {Algo::sha384, "a", 1000000,
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd"
     "87f3d8985"},
    {Algo::sha512, "", 1,
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d"
     "2877eec2f63b931bd47417a81a538327af927da3e"},
    {Algo::sha512, "abc", 1,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c2"
     "3a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {Algo::sha512, kTwoBlock512, 1,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99d"
     "ec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    {Algo::sha512, "a", 1000000,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432"
     "ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
};

std::string Repeat(const char *s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

TEST(Digest, PublishedVectors)
{
    for (const Vector &v : kVectors)
    {
        std::string msg = Repeat(v.msg, v.repeat);
        // Reports the size instead of the text, since a message can be a million bytes long.
        EXPECT_EQ(Digest(v.algo, msg), v.hex) << "message of " << msg.size() << " bytes";
    }
}

TEST(Digest, MillionAInUnevenPiecesMatchesOneUpdate)
{
    // Pieces that keep the buffered part at every offset of a block.
    std::string msg(1000000, 'a');
    std::vector<size_t> pieces;
    size_t total = 0;
    // Lengths run 1, 2, ... 197 and start again at 1. One round adds up to 19503 bytes, which is
    // 47 more than a multiple of both 64 and 128, so each round starts at another block offset.
    // The loop stops short of the end: after 51 rounds and the lengths 1 to 102 the total is
    // 999906, and the last 94 bytes go out in the closing update of Run.
    for (size_t len = 1; total + len < msg.size(); len = len % 197 + 1)
    {
        pieces.push_back(len);
        total += len;
    }
    for (const Vector &v : kVectors)
    {
        // Picks the million-'a' rows, one for each algorithm, and relies on no other message
        // having this repeat count.
        if (v.repeat == 1000000)
        {
            EXPECT_EQ(Digest(v.algo, msg, pieces), v.hex);
        }
    }
}

// Lengths around the padding boundaries (a length field that needs one more block).
struct BoundaryCase
{
    // Number of bytes taken from the front of the pattern that the test below builds; the four
    // digests are all of that same message.
    size_t len;
    const char *md5, *sha256, *sha384, *sha512;
};
// MD5 and SHA-256 pad with one byte and an 8-byte length in 64-byte blocks: 55 + 1 + 8 = 64 just
// fits, while 56 spills into another block. SHA-384 and SHA-512 use a 16-byte length and 128-byte
// blocks, so there the step lies between 111 and 112. The lengths 63 to 65, 127 and 128 surround
// the block ends themselves.
const BoundaryCase kBoundaries[] = {
    {55, "52c0e574e1198de5fe3f8f11440dcb1b",
     "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b",
     "fc2728f452750d08b5dbad1aea53202e7fc19c06894d13e36c433b0444a899277c49f16e0577c03db0f0605578"
     "836ef6",
     "14fd424b1fcadee624da946ab03f7e1def7c0d6e00f689594319881a26ff30b875ba4c622ac13100c8cc784c9c"
     "2eb23159aecbb4a02e3999062f551193e2b256"},
    {56, "46c9907fc908ee68b1e7b8e71286a518",
     "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27",
     "6c969a865f38d2eaac60b7963a84c97ba27bcb76e589cbe1e2e89ead6aee4ad0337a4268f054be49c604ddd996"
     "92036d",
     "480fa85be41ef55a41208ca28ffc8743c91cf7d24758defe6f95bfb16de614fc86b701034896b047dd571de431"
     "8853d80e0809df162f1752cb26da6ddb94a0dd"},
    {63, "a62f6d59e837867693f042f5b8f5a236",
     "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055",
     "be67a9a1162c1d97f183980dc811f4f4f835b8b850eb32ecbf87397b26369bc6646a8f2234940dcff142b627c8"
     "e21ebb",
     "ecd42a703a4e93e163d60d55e3785b1a763838b0351bc2e6f7c94b4bfb24f9aa15da5d744ebcebe11f0fc4315d"
     "45ba3a047b6e60e07448357f2795bf34b73502"},
    {64, "7160b8fb5e9e4023d549c3971fbaeead",
     "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241",
     "99d26430f561864c2f7d90b68650b960c86c85d6bf7f54ceeee404bdd59663a7f05588b5c750b862a2a24f6a9a"
     "d4c050",
     "8f3cc30b3fb5bf963688a46488249248ac2c67f0f85a145233c6c1e3c16dcd1df634c07d1d31da02576f65b9cf"
     "64e1c3fdb318b689b8a14e2e9552bcf30fb133"},
    {65, "70bd662e7aefbda85a0f7244167b7897",
     "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e",
     "cada16d798ec25243470f7827eb89a2402d52680b092dffc0f59f5a919e5058aebf7ad79dba85c61b179d23534"
     "d7c855",
     "22050d1b2c5bd016c4b04c3e84f513ffbbbc057f83dc9ab196fee6684e5ee19d98b84c6538b3c5e1fc67dbc484"
     "e9d0a198254e41d0fa0cf5106991e106632419"},
    {111, "13f00cb15f0c3fe588d1c17cde14b38f",
     "67d9492e628fd376e0b2efec8ca2b99b123e202cf620deb270728df979b2f73e",
     "341388a9dc2275074e90cf394323761919761c805fd9e370977c9966a0e8c81a52135f02577670b0071638a4a2"
     "6dbc31",
     "68cffa6d0d76f309c9ce0d35280939f8e25990c43b7b086ccdf709be35b07d4ddba599541ff2b1c19d34ea49ae"
     "afb9659adb7ac3c0b078bb30a22d57fc6687ef"},
    {112, "5fe6a9f76b541ec645559589da9a088a",
     "96b928cff8528dbb99602c709a65b846cb6467acb8b722f0d758e4dc27bfc508",
     "619cc5d06138526d70659eccf602d197e63e1050e22039a7feb40a30a5b2b08fb03729e291df12f8c576e6f1cd"
     "8af22a",
     "d0865c524d1dddf7c23b799c413f5adcd7caefd3f66a9b49750ec81066012c25a8bcf94ddea6dc525691673097"
     "ca40e0101e897fc97218cfdb0704084e2bef4b"},
    {127, "acce2474d6cc8302120d09c818d17ef7",
     "a8d23e75d936f303d248888d9b165ee543f4cbafcad3c9dd2a79bd84faa11d07",
     "f8234ab81f5f9641c656680825a9bbb3c2616bcc80b65d5e479a4d96742e1b8742330c9e8256ef5f03caa93248"
     "7044ca",
     "e0b6a20f1c0c88970a9340152cd5a1c1ecf3d3b8de55102741879438079473540133b812706e5dbec322c8c952"
     "3b6fc8c6d16ee626e87ad5fe3d2916afedc369"},
    {128, "10b2da1a82f16d99a81a7203fe9f02cb",
     "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6",
     "e8480e9c4dd90f88104a79cbaccec48edbd798a142b4f241d726dc252f1502350e824c7d18dadd59d7d716919f"
     "b8f9bf",
     "99b16f17aa0b969a5b8f08f367719d516e330ccd2660b6f0688ec031dbc783de50a1cd185a2568dba75070a240"
     "3d17d4741d163578515dfd2ff756ddfe4d47b1"},
    {200, "4c79b81ac94bad7a875519ce6b964c66",
     "2c7e18c942ef065b526a2d4e5546283749cd3ddfb51d8fc71f42717363685f46",
     "8deb83535fa35d2f493c6c3695b1057b19232d2f531a0d398d2b958413855aa1594b6bcca0ddcbd24a981330a7"
     "ff1cc1",
     "cca3c0276046ef9f2897bdfc3ec330f77f4959914b1462bd581b232ddb3e9aa98acf5f5a2b21c7f49d2e43721d"
     "aa61a2b5cee6af6052dfeb766e66ddb0d1719c"},
};

TEST(Digest, PaddingBoundariesAndSplitUpdates)
{
    // The bytes go 3, 10, 17 and so on modulo 256. As 7 is odd, no value repeats within 256 bytes,
    // so a block buffered at the wrong place or in the wrong order changes the digest, which a run
    // of equal letters would not show. The expected digests depend on this formula, and 300 bytes
    // cover the longest case of 200.
    std::string pat;
    for (int i = 0; i < 300; ++i)
        pat += (char)((i * 7 + 3) & 255);
    // Updates of 0, 1, 63, 64 and 65 bytes must not change the digest.
    const std::vector<std::vector<size_t>> splits = {{},   {0, 0},         {1},       {63}, {64},
                                                     {65}, {1, 63, 0, 64}, {65, 0, 1}};
    for (const BoundaryCase &c : kBoundaries)
    {
        std::string msg = pat.substr(0, c.len);
        for (const auto &split : splits)
        {
            size_t used = 0;
            for (size_t s : split)
                used += s;
            // Keeps the precondition of Run: {63} is skipped for the 55-byte message, and {1, 63,
            // 0, 64}, 128 bytes in all, runs for the lengths 128 and 200. A sum equal to the
            // length is allowed and leaves an empty last update.
            if (used > msg.size())
                continue;
            // The first split is empty, so its first element must not be read; it is shown as 0.
            SCOPED_TRACE("length " + std::to_string(c.len) + ", first piece " +
                         std::to_string(split.empty() ? 0 : split[0]));
            EXPECT_EQ(Digest(Algo::md5, msg, split), c.md5);
            EXPECT_EQ(Digest(Algo::sha256, msg, split), c.sha256);
            EXPECT_EQ(Digest(Algo::sha384, msg, split), c.sha384);
            EXPECT_EQ(Digest(Algo::sha512, msg, split), c.sha512);
        }
    }
}

TEST(Digest, Md5FinalClearsContext)
{
    pdc_MD5_CTX c;
    pdc_MD5_Init(&c);
    // 29 bytes are less than one 64-byte block, so they are still waiting in the context when the
    // final call pads and processes them.
    pdc_MD5_Update(&c, "some bytes left in the buffer", 29);
    unsigned char d[16];
    pdc_MD5_Final(d, &c);
    // Looks at the context as raw bytes, so the check covers the message buffer as well as the
    // running state and the length, and does not depend on the field names.
    const unsigned char *raw = reinterpret_cast<const unsigned char *>(&c);
    for (size_t i = 0; i < sizeof c; ++i)
        ASSERT_EQ(raw[i], 0) << "byte " << i;
}

// The reference side for the typed updates: the expected bytes go through the plain update, which
// the published vectors already check.
std::string Md5Of(const std::vector<unsigned char> &bytes)
{
    std::string s(bytes.begin(), bytes.end());
    return Digest(Algo::md5, s);
}

// `feed` receives the context between init and final and may update it any number of times,
// including not at all.
template <typename Fn> std::string Md5With(Fn feed)
{
    pdc_MD5_CTX c;
    pdc_MD5_Init(&c);
    feed(&c);
    unsigned char d[16];
    pdc_MD5_Final(d, &c);
    return Hex(d, 16);
}

// The typed updates feed fixed byte forms whatever the host byte order.
TEST(Digest, TypedUpdatesFeedFixedBytes)
{
    struct Case
    {
        const char *what;
        // Digest after the typed update, computed while the table is being built; the loop below
        // compares it with the digest of `bytes`.
        std::string got;
        std::vector<unsigned char> bytes;
    };
    // Integers arrive as four bytes, highest first, with negatives in two's complement. Doubles
    // are multiplied by 10000, cut toward zero and fed the same way: 2.5 becomes 25000, or 0x61a8,
    // and -1.5 becomes -15000, or 0xffffc568. The value 1e12 is too large after scaling and ends
    // at the highest signed value, 0x7fffffff.
    const Case cases[] = {
        {"int 1", Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_int(1, c); }), {0, 0, 0, 1}},
        {"int -2",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_int(-2, c); }),
         {0xff, 0xff, 0xff, 0xfe}},
        {"uint",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_uint(0x01020304u, c); }),
         {1, 2, 3, 4}},
        {"double 1.23456 scales to 12345",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_double(1.23456, c); }),
         {0x00, 0x00, 0x30, 0x39}},
        {"double -0.00005 truncates to 0",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_double(-0.00005, c); }),
         {0, 0, 0, 0}},
        {"double 2.5",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_double(2.5, c); }),
         {0x00, 0x00, 0x61, 0xa8}},
        {"double -1.5",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_double(-1.5, c); }),
         {0xff, 0xff, 0xc5, 0x68}},
        {"double beyond 32 bits clamps",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_double(1e12, c); }),
         {0x7f, 0xff, 0xff, 0xff}},
        {"double NaN feeds 0",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_double(__builtin_nan(""), c); }),
         {0, 0, 0, 0}},
        {"string without terminator",
         Md5With([](pdc_MD5_CTX *c) { pdc_MD5_Update_string(nullptr, "ab", c); }),
         {'a', 'b'}},
        {"empty and null strings feed nothing",
         Md5With(
             [](pdc_MD5_CTX *c)
             {
                 // Both calls go into one context, so the digest equals that of an empty message
                 // just when neither of them adds a byte.
                 pdc_MD5_Update_string(nullptr, "", c);
                 pdc_MD5_Update_string(nullptr, nullptr, c);
             }),
         {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, Md5Of(c.bytes)) << c.what;

    // Gives 0x00, 0x11, 0x22 up to 0xff (15 * 17 = 255): sixteen different bytes, so a changed
    // order would show.
    unsigned char inner[16];
    for (int i = 0; i < 16; ++i)
        inner[i] = (unsigned char)(i * 17);
    // A digest is fed as its 16 raw bytes, neither as hex text nor with a length in front.
    EXPECT_EQ(Md5With([&](pdc_MD5_CTX *c) { pdc_MD5_Update_digest(inner, c); }),
              Md5Of(std::vector<unsigned char>(inner, inner + 16)));
}

} // namespace
