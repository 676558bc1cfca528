// Text-converter throughput: UTF-8 and winansi bytes to UTF-16, for short API strings and for
// long texts.
#include <benchmark/benchmark.h>

#include <string>

#include "options/pdc_convert.h"

namespace
{

pdc_core *NewCore()
{
    return pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
}

// Mixed text: ASCII with accented letters, the euro sign and now and then a supplementary
// character, the way invoices and reports look.
std::string Utf8Text(size_t n)
{
    // The literal is broken after \x9F because a hex escape takes in every hex digit that follows,
    // and the e would become part of it.
    static const char *const words[] = {"Rechnung ",
                                        "caf\xC3\xA9 ",
                                        "Stra\xC3\x9F"
                                        "e ",
                                        "12,50 \xE2\x82\xAC ",
                                        "na\xC3\xAFve ",
                                        "total ",
                                        "\xF0\x9F\x98\x80 "};
    std::string s;
    for (size_t i = 0; s.size() < n; ++i)
        s += words[i % 7];
    // The last word may overshoot n; cutting at exactly n bytes can split a character.
    s.resize(n);
    // Continuation bytes (10xxxxxx) go first, then the lead byte. If the cut leaves E2 82 of the
    // euro sign, 82 is dropped here and E2 below. A complete multi-byte character at the end goes
    // as well, so the text can be up to four bytes shorter than n.
    while (!s.empty() && ((unsigned char)s.back() & 0xC0) == 0x80)
        s.pop_back();
    if (!s.empty() && (unsigned char)s.back() >= 0xC0)
        s.pop_back();
    return s;
}

// One byte is one character here, so cutting at n needs no repair and the length is exactly n.
std::string WinansiText(size_t n)
{
    static const char *const words[] = {"Rechnung ",
                                        "caf\xE9 ",
                                        "Stra\xDF"
                                        "e ",
                                        "12,50 \x80 ",
                                        "na\xEFve ",
                                        "total "};
    std::string s;
    for (size_t i = 0; s.size() < n; ++i)
        s += words[i % 6];
    s.resize(n);
    return s;
}

void Run(benchmark::State &state, int inutf, const std::string &text, pdc_encoding_vector *ev,
         pdc_core *pdc)
{
    for (auto _ : state)
    {
        // The format, the output pointer and the length go in by address, so they are set afresh
        // for every call.
        int fmt = pdc_tf_utf16;
        pdc_byte *out = nullptr;
        int outlen = 0;
        pdc_convert_string(pdc, inutf, 0, ev, nullptr,
                           reinterpret_cast<const pdc_byte *>(text.data()), (int)text.size(), &fmt,
                           nullptr, &out, &outlen, 0, pdc_true);
        benchmark::DoNotOptimize(out);
        // Freeing inside the loop keeps memory level over the iterations and counts towards the
        // time.
        pdc_free(pdc, out);
    }
    // Counts input bytes, so a euro sign weighs three in UTF-8 and one in winansi.
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

void BM_Utf8ToUtf16(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    Run(state, pdc_tf_utf8, Utf8Text((size_t)state.range(0)), nullptr, pdc);
    pdc_delete_core(pdc);
}
BENCHMARK(BM_Utf8ToUtf16)->Arg(32)->Arg(1 << 12)->Arg(1 << 20);

void BM_WinansiToUtf16(benchmark::State &state)
{
    pdc_core *pdc = NewCore();
    // The encoding is looked up before Run, outside the timed loop.
    pdc_encoding_vector *ev =
        pdc_get_encoding_vector(pdc, pdc_get_encoding(pdc, "winansi", nullptr, pdc_true));
    Run(state, pdc_tf_bytes, WinansiText((size_t)state.range(0)), ev, pdc);
    pdc_delete_core(pdc);
}
BENCHMARK(BM_WinansiToUtf16)->Arg(32)->Arg(1 << 12)->Arg(1 << 20);

} // namespace
