/*
 * Checks the AES and RC4 routines against published vectors, comparing results as lowercase hex
 * text. AES goes from key setup to single blocks, then to CBC, where one chaining value is carried
 * through consecutive calls. RC4 keeps its position in a state object, so the tests read the
 * keystream at far offsets and compare one call with several. Encryption and decryption use
 * separate AES schedules, each set up from the same key. Buffers are prefilled or reused on
 * purpose, to expose bytes that a call leaves unwritten or wrongly touches.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "crypto_test_util.h"
#include "output/pdc_crypt.h"

namespace
{

using vtest::Bytes;
using vtest::FromHex;
using vtest::Hex;

struct BlockVector
{
    const char *what, *key, *plain, *cipher;
};

// FIPS-197 appendices B and C.
const BlockVector kBlocks[] = {
    {"appendix B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"C.1 AES-128", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"C.2 AES-192", "000102030405060708090a0b0c0d0e0f1011121314151617",
     "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"C.3 AES-256", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(Aes, StandardBlocksBothDirectionsAndEcb)
{
    for (const BlockVector &v : kBlocks)
    {
        SCOPED_TRACE(v.what);
        Bytes key = FromHex(v.key), plain = FromHex(v.plain);
        pdc_aes_schedule enc, dec;
        // ASSERT rather than EXPECT: if setup fails, the schedule holds nothing usable and the
        // block calls below must not run.
        ASSERT_EQ(pdc_aes_setup_encrypt(key.data(), (int)key.size() * 8, &enc), 0);
        ASSERT_EQ(pdc_aes_setup_decrypt(key.data(), (int)key.size() * 8, &dec), 0);
        // AES runs key words + 6 rounds: 16 bytes give 16 / 4 + 6 = 10, 24 bytes give 12 and 32
        // bytes give 14.
        EXPECT_EQ(enc.rounds, (int)key.size() / 4 + 6);

        unsigned char out[16], back[16];
        pdc_aes_encrypt_block(plain.data(), out, &enc);
        EXPECT_EQ(Hex(out, 16), v.cipher);
        pdc_aes_decrypt_block(out, back, &dec);
        EXPECT_EQ(Hex(back, 16), v.plain);

        // The buffer still holds the right ciphertext from the block call, so without clearing it
        // an ECB call that wrote nothing would pass.
        memset(out, 0, 16);
        pdc_aes_ecb(plain.data(), out, &enc, PDC_ENCRYPT);
        EXPECT_EQ(Hex(out, 16), v.cipher);
        // The input is the ciphertext the ECB call just produced; source and destination are the
        // same 16 bytes.
        pdc_aes_ecb(out, out, &dec, PDC_DECRYPT); // in place
        EXPECT_EQ(Hex(out, 16), v.plain);
    }
}

TEST(Aes, SetupRejectsBadArguments)
{
    unsigned char key[32] = {0};
    pdc_aes_schedule ks;
    // 129 and 255 sit next to valid sizes, while 0, 64 and 512 are whole multiples of 64 bits that
    // AES does not define. With 512 the rejection has to come before the key is read, since the
    // buffer holds just 32 bytes.
    for (int bits : {0, 64, 129, 255, 512})
    {
        EXPECT_EQ(pdc_aes_setup_encrypt(key, bits, &ks), -2) << bits;
        EXPECT_EQ(pdc_aes_setup_decrypt(key, bits, &ks), -2) << bits;
    }
    // The bit counts are valid here, so the -1 comes from the null pointer and stays distinct from
    // the -2 for a bad size.
    EXPECT_EQ(pdc_aes_setup_encrypt(nullptr, 128, &ks), -1);
    EXPECT_EQ(pdc_aes_setup_decrypt(nullptr, 256, &ks), -1);
    EXPECT_EQ(pdc_aes_setup_encrypt(key, 128, nullptr), -1);
}

// NIST SP 800-38A, F.2.1/F.2.2 and F.2.5/F.2.6.
struct CbcVector
{
    const char *what, *key;
    const char *cipher;
};
// Both CBC vectors share this starting value and the 64-byte, four-block plaintext below; they
// differ in key and ciphertext.
const char *const kCbcIv = "000102030405060708090a0b0c0d0e0f";
const char *const kCbcPlain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const CbcVector kCbc[] = {
    {"CBC-AES128", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"CBC-AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

// Runs CBC over `data` in consecutive calls of the given lengths on one chaining value.
Bytes CbcPieces(const pdc_aes_schedule &ks, Bytes data, const std::vector<size_t> &pieces,
                int direction, bool in_place, Bytes *iv_out)
{
    // A fresh copy for each run, because the cipher calls overwrite it with the chaining value for
    // the next piece.
    Bytes iv = FromHex(kCbcIv);
    // The 0xee fill makes output bytes that no call wrote show up as a mismatch.
    Bytes out(data.size(), 0xee);
    size_t pos = 0;
    for (size_t len : pieces)
    {
        // `data` is a by-value copy, so working in place changes this function's buffer and leaves
        // the caller's vector intact for the next split.
        unsigned char *dst = in_place ? data.data() + pos : out.data() + pos;
        pdc_aes_cbc(data.data() + pos, dst, len, &ks, iv.data(), direction);
        pos += len;
    }
    *iv_out = iv;
    return in_place ? data : out;
}

TEST(Aes, CbcVectorsInPiecesAndInPlace)
{
    // Each split adds up to the 64 bytes of the message in whole 16-byte blocks. The zero lengths
    // check that an empty call in mid-message leaves the chain undisturbed.
    const std::vector<std::vector<size_t>> splits = {
        {64}, {16, 16, 16, 16}, {48, 16}, {0, 32, 0, 32}};
    for (const CbcVector &v : kCbc)
    {
        SCOPED_TRACE(v.what);
        Bytes key = FromHex(v.key);
        pdc_aes_schedule enc, dec;
        pdc_aes_setup_encrypt(key.data(), (int)key.size() * 8, &enc);
        pdc_aes_setup_decrypt(key.data(), (int)key.size() * 8, &dec);
        Bytes plain = FromHex(kCbcPlain), cipher = FromHex(v.cipher);
        // Bytes 48 to 63 are the fourth and last ciphertext block. CBC chains on ciphertext in
        // both directions, so this is the expected chaining value after decryption as well as
        // after encryption.
        std::string last_block = Hex(cipher.data() + 48, 16);

        for (const auto &split : splits)
        {
            for (bool in_place : {false, true})
            {
                SCOPED_TRACE(std::to_string(split.size()) + " pieces" +
                             (in_place ? ", in place" : ""));
                Bytes iv;
                EXPECT_EQ(Hex(CbcPieces(enc, plain, split, PDC_ENCRYPT, in_place, &iv)), v.cipher);
                EXPECT_EQ(Hex(iv), last_block) << "chaining value after encryption";
                // In place, each ciphertext block is overwritten by its plaintext, yet the next
                // block still needs it for chaining; a routine that fails to save it first breaks
                // from the second block on.
                EXPECT_EQ(Hex(CbcPieces(dec, cipher, split, PDC_DECRYPT, in_place, &iv)),
                          kCbcPlain);
                EXPECT_EQ(Hex(iv), last_block) << "chaining value after decryption";
            }
        }
    }
}

TEST(Aes, CbcZeroLengthAndRemainderTouchNothing)
{
    Bytes key = FromHex(kCbc[0].key);
    pdc_aes_schedule enc;
    pdc_aes_setup_encrypt(key.data(), 128, &enc);
    Bytes iv = FromHex(kCbcIv);
    unsigned char in[40], out[40];
    memset(in, 0x11, sizeof in);
    // The fill value marks untouched output: any byte that is no longer 0x5a was written by a
    // call.
    memset(out, 0x5a, sizeof out);

    pdc_aes_cbc(in, out, 0, &enc, iv.data(), PDC_ENCRYPT);
    EXPECT_EQ(Hex(iv), kCbcIv);
    for (unsigned char c : out)
        ASSERT_EQ(c, 0x5a);

    // 40 bytes: two whole blocks, the 8 remaining bytes of the output stay as they were.
    pdc_aes_cbc(in, out, sizeof in, &enc, iv.data(), PDC_ENCRYPT);
    // The chaining value is the second block, bytes 16 to 31, so the partial block did not enter
    // the chain either.
    EXPECT_EQ(Hex(iv), Hex(out + 16, 16));
    for (int i = 32; i < 40; ++i)
        EXPECT_EQ(out[i], 0x5a);
}

// RFC 6229 keystream samples (encrypting zero bytes shows the keystream).
struct Rc4Vector
{
    const char *key;
    struct
    {
        // Position in the keystream of the first of the 16 bytes listed beside it.
        size_t offset;
        const char *hex;
    } at[8];
};
const Rc4Vector kRc4[] = {
    {"0102030405",
     {{0, "b2396305f03dc027ccc3524a0a1118a8"},
      {16, "6982944f18fc82d589c403a47a0d0919"},
      {240, "28cb1132c96ce286421dcaadb8b69eae"},
      {256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {496, "42b7d0cdd918a8a33dd51781c81f4041"},
      {512, "6459844432a7da923cfb3eb4980661f6"},
      {4080, "068326a2118416d21f9d04b2cd1ca050"},
      {4096, "ff25b58995996707e51fbdf08b34d875"}}},
    {"0102030405060708090a0b0c0d0e0f10",
     {{0, "9ac7cc9a609d1ef7b2932899cde41b97"},
      {16, "5248c4959014126a6e8a84f11d1a9e1c"},
      {240, "065902e4b620f6cc36c8589f66432f2b"},
      {256, "d39d566bc6bce3010768151549f3873f"},
      {496, "b6d1e6c4a5e4771cad79538df295fb11"},
      {512, "c68c1d5c559a974123df1dbc52a43b89"},
      {4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
      {4096, "a36a4c301ae8ac13610ccbc12256cacc"}}},
};

TEST(Rc4, Rfc6229Keystream)
{
    for (const Rc4Vector &v : kRc4)
    {
        SCOPED_TRACE(v.key);
        Bytes key = FromHex(v.key);
        pdc_rc4_state st;
        pdc_rc4_setup(&st, (int)key.size(), key.data());
        // The furthest sample starts at 4096 and is 16 bytes long, hence 4112. One call produces
        // the whole stream, and the samples are then cut out of it.
        Bytes zero(4112, 0), ks(4112);
        pdc_rc4_crypt(&st, zero.size(), zero.data(), ks.data());
        for (const auto &at : v.at)
            EXPECT_EQ(Hex(ks.data() + at.offset, 16), at.hex) << "offset " << at.offset;
    }
}

TEST(Rc4, KeystreamContinuesAcrossCallsAndRoundTrips)
{
    const unsigned char key[5] = {1, 2, 3, 4, 5};
    const char msg[] = "Attack at dawn"; // 14 bytes: an 8-byte run and a tail
    pdc_rc4_state whole, pieces;
    pdc_rc4_setup(&whole, 5, key);
    pdc_rc4_setup(&pieces, 5, key);

    // 13 bytes go through the cipher, so the last letter of the message takes part neither here
    // nor in the final comparison.
    unsigned char a[13], b[13];
    pdc_rc4_crypt(&whole, 13, (const unsigned char *)msg, a);
    pdc_rc4_crypt(&pieces, 5, (const unsigned char *)msg, b);
    // The second call resumes at keystream byte 5, so input and output both move on by 5; 5 + 8
    // covers the same 13 bytes as the single call.
    pdc_rc4_crypt(&pieces, 8, (const unsigned char *)msg + 5, b + 5);
    EXPECT_EQ(Hex(a, 13), Hex(b, 13));
    // Equal output shows that the past bytes agree; equal indices also show that both states stand
    // at the same place for whatever comes next.
    EXPECT_EQ(whole.x, pieces.x);
    EXPECT_EQ(whole.y, pieces.y);

    pdc_rc4_state again;
    // RC4 decrypts by XORing the same keystream again, which needs a state set up anew: `whole`
    // has already moved 13 bytes on.
    pdc_rc4_setup(&again, 5, key);
    pdc_rc4_crypt(&again, 13, a, a); // in place
    EXPECT_EQ(std::string((const char *)a, 13), std::string(msg, 13));
}

} // namespace
