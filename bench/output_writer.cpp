// The writer's hot path: many small indirect objects, and many compressed content streams,
// into memory output fetched as it grows.
#include <benchmark/benchmark.h>

#include <string>

#include "core/pdc_core.h"
#include "output/pdc_output.h"

namespace
{

// Builds a complete document in memory per iteration and counts the bytes it yields. Writer owns
// the core and the output: Open must come before any writing, Drain may run between objects, and
// Close comes last with the id of the catalog. One benchmark stresses object bookkeeping with and
// without object streams, the other feeds compressed streams at two levels. Construction and
// destruction of the Writer fall inside the timed loop.
struct Writer
{
    // Must stay declared before out, whose initialiser uses it; members are initialised in
    // declaration order.
    pdc_core *pdc =
        pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr, "Vellox", "9", "9.0.5");
    pdc_output *out = pdc_boot_output(pdc);
    size_t produced = 0;

    void Open(int objstm)
    {
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.objstm_kinds = objstm ? PDC_OBJSTM_PAGES : 0;
        pdc_init_output(this, out, 170, &oc, nullptr);
    }
    // Fetches the pending output and keeps only its size; the data itself is ignored.
    void Drain()
    {
        pdc_off_t size = 0;
        pdc_get_buffer(out, &size);
        produced += (size_t)size;
    }
    void Close(int root)
    {
        // Objects still held in buffers go out before the cross-reference data that has to locate
        // them. The Drain at the end picks up what closing wrote.
        pdc_cos_flush_all(out);
        pdc_write_xref_trailer(out, -1, root);
        pdc_close_output(out, 0);
        Drain();
    }
    // Releases in reverse order of creation, as both calls for out still need the core.
    ~Writer()
    {
        pdc_cleanup_output(out);
        pdc_free(pdc, out);
        pdc_delete_core(pdc);
    }
};

void BM_SmallObjects(benchmark::State &state)
{
    const int count = 10000;
    const int objstm = (int)state.range(0);
    size_t bytes = 0;
    for (auto _ : state)
    {
        Writer w;
        w.Open(objstm);
        pdc_cosbuf *cos = nullptr;
        if (objstm)
        {
            cos = pdc_cos_newbuf(w.out, 40000);
            pdc__channel_push_cos(w.out, cos);
        }
        // The catalog is written first because each annotation below names its id after /P.
        int root = pdc_begin_obj(w.out, 0);
        pdc_puts(w.out, "<</Type/Catalog>>");
        pdc_end_obj(w.out);
        for (int i = 0; i < count; i++)
        {
            pdc_begin_obj(w.out, 0);
            pdc_puts(w.out, "<</Type/Annot/Subtype/Link");
            pdc_put_pdfname(w.out, "Name With Blank", 0);
            pdc_put_pdfstring(w.out, "(a string)", 0);
            pdc_printf(w.out, "/Rect[%d %d %d %d]/P %d 0 R>>", i, i + 1, i + 2, i + 3, root);
            pdc_end_obj(w.out);
            // True for i = 0, 256, ... 9984, so 40 drains happen here and one more in Close.
            if ((i & 255) == 0)
                w.Drain();
        }
        w.Close(root);
        pdc_cos_deletebuf(w.out, cos);
        bytes += w.produced;
    }
    state.SetBytesProcessed((int64_t)bytes);
}
BENCHMARK(BM_SmallObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CompressedContentStreams(benchmark::State &state)
{
    const int streams = 200;
    const int level = (int)state.range(0);
    std::string ops;
    for (int i = 0; i < 400; i++)
        ops += std::to_string(i % 500) + " " + std::to_string(700 - i % 600) + " m " +
               std::to_string(i % 97) + ".5 0 l S\n";
    size_t input = 0;
    for (auto _ : state)
    {
        Writer w;
        w.Open(0);
        pdc_set_compresslevel(w.out, level);
        // Only the id is reserved here; the catalog object itself follows after the streams, under
        // this id.
        int root = pdc_alloc_id(w.out);
        for (int s = 0; s < streams; s++)
        {
            pdc_begin_stream_dict(w.out, 0, 0, PDC_STREAM_COMPRESS);
            pdc_begin_stream_data(w.out);
            // Content is written operator by operator, as the graphics layer does.
            size_t pos = 0;
            while (pos < ops.size())
            {
                // The +1 keeps the newline with its operator line. ops has to end with a newline:
                // otherwise find returns npos, end wraps to 0 and the loop never finishes.
                size_t end = ops.find('\n', pos) + 1;
                pdc_write(w.out, ops.data() + pos, end - pos);
                pos = end;
            }
            pdc_end_stream_object(w.out, nullptr);
            input += ops.size();
            w.Drain();
        }
        pdc_begin_obj(w.out, root);
        pdc_puts(w.out, "<</Type/Catalog>>");
        pdc_end_obj(w.out);
        w.Close(root);
    }
    // Counts the bytes before compression, whereas BM_SmallObjects counts the bytes produced.
    state.SetBytesProcessed((int64_t)input);
}
BENCHMARK(BM_CompressedContentStreams)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace
