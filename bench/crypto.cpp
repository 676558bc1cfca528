// Throughput of the digests and ciphers on 64 KB buffers (MB/s through SetBytesProcessed).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "output/pdc_crypt.h"
#include "output/pdc_digest.h"
#include "output/pdc_security.h"

namespace
{

// Repeatable filler: 7, 138, 13 and so on. As 131 is odd, each run of 256 bytes holds every byte
// value once.
std::vector<unsigned char> Data(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = (unsigned char)(i * 131 + 7);
    return v;
}

// N must be the number of bytes final writes, as digest has just that size. init, update and final
// run on a new context in every iteration, so set-up and padding are timed too. That matters at 64
// bytes, where MD5 and SHA-256 need a second 64-byte block just for the padding.
template <typename Ctx, size_t N>
void Digest(benchmark::State &state, void (*init)(Ctx *),
            void (*update)(Ctx *, const void *, size_t), void (*final)(unsigned char *, Ctx *))
{
    std::vector<unsigned char> data = Data((size_t)state.range(0));
    unsigned char digest[N];
    for (auto _ : state)
    {
        Ctx ctx;
        init(&ctx);
        update(&ctx, data.data(), data.size());
        final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_MD5(benchmark::State &state)
{
    Digest<pdc_MD5_CTX, PDC_MD5_DIGEST_LEN>(state, pdc_MD5_Init, pdc_MD5_Update, pdc_MD5_Final);
}
BENCHMARK(BM_MD5)->Arg(64)->Arg(65536);

void BM_SHA256(benchmark::State &state)
{
    Digest<pdc_SHA256_CTX, PDC_SHA256_DIGEST_LEN>(state, pdc_SHA256_Init, pdc_SHA256_Update,
                                                  pdc_SHA256_Final);
}
BENCHMARK(BM_SHA256)->Arg(64)->Arg(65536);

void BM_SHA512(benchmark::State &state)
{
    Digest<pdc_SHA512_CTX, PDC_SHA512_DIGEST_LEN>(state, pdc_SHA512_Init, pdc_SHA512_Update,
                                                  pdc_SHA512_Final);
}
BENCHMARK(BM_SHA512)->Arg(65536);

void BM_AES_CBC(benchmark::State &state)
{
    // 65536 is a multiple of the 16-byte AES block, as CBC without padding requires.
    std::vector<unsigned char> data = Data(65536), out(65536);
    unsigned char key[32] = {1, 2, 3}, iv[16] = {0};
    pdc_aes_schedule ks;
    int direction = (int)state.range(1);
    // Encryption and decryption have separate key set-ups. The schedule is built once, before the
    // loop, so only the cipher itself is timed.
    if (direction == PDC_ENCRYPT)
        pdc_aes_setup_encrypt(key, (int)state.range(0), &ks);
    else
        pdc_aes_setup_decrypt(key, (int)state.range(0), &ks);
    for (auto _ : state)
    {
        pdc_aes_cbc(data.data(), out.data(), data.size(), &ks, iv, direction);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 65536);
}
BENCHMARK(BM_AES_CBC)->Args({128, PDC_ENCRYPT})->Args({256, PDC_ENCRYPT})->Args({256, PDC_DECRYPT});

void BM_RC4(benchmark::State &state)
{
    std::vector<unsigned char> data = Data(65536);
    unsigned char key[16] = {9, 8, 7};
    pdc_rc4_state st;
    // Set up once: the keystream runs on from one iteration to the next.
    pdc_rc4_setup(&st, 16, key);
    for (auto _ : state)
    {
        // Input and output are the same buffer, so each iteration works on the last one's output;
        // RC4 does the same work whatever the data.
        pdc_rc4_crypt(&st, data.size(), data.data(), data.data());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 65536);
}
BENCHMARK(BM_RC4);

// One revision 6 password check: the iterated hash of at least 64 rounds.
void BM_HashR6(benchmark::State &state)
{
    pdc_core *pdc =
        pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    // With password and salt fixed, every iteration runs the same number of rounds, though that
    // number depends on the data.
    std::string pw((size_t)state.range(0), 'p');
    pdc_byte salt[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[32];
    for (auto _ : state)
    {
        pdc_user_pwhash_r56(pdc, 6, out, pw.c_str(), pw.size(), salt);
        benchmark::DoNotOptimize(out);
    }
    pdc_delete_core(pdc);
}
// 127 bytes is the longest password revision 6 takes; every round works on repeated copies of the
// password, so length adds to the time.
BENCHMARK(BM_HashR6)->Arg(8)->Arg(127)->Unit(benchmark::kMicrosecond);

} // namespace
