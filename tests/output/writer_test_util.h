// Drives the internal PDF writer: a core with an output record, small complete documents
// on every destination, and raw fragments for byte-level checks.
#ifndef VELLOX_TESTS_WRITER_TEST_UTIL_H
#define VELLOX_TESTS_WRITER_TEST_UTIL_H

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "../core/core_test_util.h"
#include "output/pdc_output.h"
#include "output/pdc_output_priv.h"
#include "support/pdf_check.h"

namespace vtest
{

struct WriterEnv
{
    CoreEnv env;
    pdc_core *pdc = nullptr;
    pdc_output *out = nullptr;
    std::string sink; // bytes received by SinkProc

    WriterEnv()
    {
        pdc = env.NewCore();
        out = pdc_boot_output(pdc);
    }
    ~WriterEnv()
    {
        pdc_cleanup_output(out);
        pdc_free(pdc, out);
        pdc_delete_core(pdc);
    }

    // A write procedure that appends to `sink` of the WriterEnv given as opaque.
    static size_t SinkProc(pdc_output *out, void *data, size_t size)
    {
        WriterEnv *w = static_cast<WriterEnv *>(pdc_get_output_opaque(out));
        w->sink.append(static_cast<const char *>(data), size);
        return size;
    }

    // Everything still in the main buffer of an in-memory output.
    std::string Fetch()
    {
        pdc_off_t size = 0;
        const char *p = pdc_get_buffer(out, &size);
        return std::string(p, (size_t)size);
    }

    // Opens a raw in-memory output: no header, no bookkeeping, flush mode none.
    void OpenRaw(int compatibility = 170)
    {
        pdc_outctl oc;
        pdc_outctl_init(&oc);
        oc.raw = 1;
        oc.flush = 0;
        pdc_init_output(this, out, compatibility, &oc, nullptr);
    }
};

struct DocOptions
{
    int compatibility = 170;
    int objstm = 0;          // collect the non-stream objects into object streams
    int cosbuf_size = 40000; // size of the collecting buffer
    int compress = 6;        // document compression level
    int memstream = 0;       // collect the content stream in memory
    const char *text = "Hello Vellox";
    int extra_objects = 0; // small objects added to the document
};

// Writes the page tree of one page and the page, whose font F1 is `font` (a reference or a
// dictionary) and whose contents are object `contents`.
inline void WriteOnePageTree(pdc_output *out, int pages, int page, int contents, const char *font)
{
    pdc_begin_obj(out, pages);
    pdc_printf(out, "<</Type/Pages/Kids[%d 0 R]/Count 1>>", page);
    pdc_end_obj(out);

    pdc_begin_obj(out, page);
    pdc_puts(out, "<</Type/Page");
    pdc_objref(out, "/Parent", pages);
    pdc_puts(out, "/MediaBox[0 0 595 842]/Resources<</Font<</F1");
    pdc_puts(out, font);
    pdc_puts(out, ">>>>");
    pdc_objref(out, "/Contents", contents);
    pdc_puts(out, ">>");
    pdc_end_obj(out);
}

// Writes catalog, page tree, one page with a Helvetica text content stream, a font and the
// information dictionary, then the cross-reference section, and closes the output. The
// output must be open. Returns the catalog's object number.
inline int WriteSmallDoc(pdc_output *out, const DocOptions &o)
{
    pdc_cosbuf *cos = nullptr;
    if (o.objstm)
    {
        cos = pdc_cos_newbuf(out, o.cosbuf_size);
        pdc__channel_push_cos(out, cos);
    }
    pdc_set_compresslevel(out, o.compress);
    int catalog = pdc_alloc_id(out);
    int pages = pdc_alloc_id(out);
    int page = pdc_alloc_id(out);
    int font = pdc_alloc_id(out);
    int contents = pdc_alloc_id(out);

    pdc_begin_obj(out, catalog);
    pdc_puts(out, "<</Type/Catalog");
    pdc_objref(out, "/Pages", pages);
    pdc_write_extensions(out, o.compatibility);
    pdc_puts(out, ">>");
    pdc_end_obj(out);

    // The content stream first when collected in memory: it reaches the file after the
    // objects written while it is open.
    int flags = PDC_STREAM_COMPRESS | (o.memstream ? PDC_STREAM_INMEMORY : 0);
    pdc_begin_stream_dict(out, contents, 0, flags);
    pdc_begin_stream_data(out);
    pdc_puts(out, "BT /F1 24 Tf 72 700 Td ");
    pdc_put_pdfstring(out, o.text, 0);
    pdc_puts(out, " Tj ET\n");
    if (!o.memstream)
        pdc_end_stream_object(out, nullptr);
    else if (cos != nullptr)
        pdc__channel_push_cos(out, cos); // other objects go around the open stream
    else
        pdc_channel_push_plain(out);

    char fontref[32];
    snprintf(fontref, sizeof fontref, " %d 0 R", font);
    WriteOnePageTree(out, pages, page, contents, fontref);

    pdc_begin_obj(out, font);
    pdc_puts(out, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
    pdc_end_obj(out);

    for (int i = 0; i < o.extra_objects; i++)
    {
        pdc_begin_obj(out, 0);
        pdc_printf(out, "%d", i);
        pdc_end_obj(out);
    }

    if (o.memstream)
    {
        pdc_channel_pop(out);
        pdc_end_stream_object(out, nullptr);
    }

    int info = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Producer");
    pdc_put_pdfstring(out, "Vellox writer test", 0);
    pdc_puts(out, ">>");
    pdc_end_obj(out);

    if (o.objstm)
        pdc_cos_flush_all(out);
    pdc_write_xref_trailer(out, info, catalog);
    pdc_close_output(out, 0);
    if (cos != nullptr)
        pdc_cos_deletebuf(out, cos);
    return catalog;
}

// Writes the small document into memory on a new core whose allocation number `fail`
// fails, with the output opened on a copy of `ctl`. Returns the error number raised, 0 with
// the file in `pdf`, or -1 when the core itself could not be made; every block must be
// released afterwards.
inline int SmallDocFailingAt(long fail, const pdc_outctl &ctl, int compatibility,
                             const DocOptions &o, std::string *pdf)
{
    CoreEnv env;
    env.fail_at = fail;
    pdc_core *pdc = env.NewCore();
    if (pdc == nullptr)
        return -1;
    pdc_output *out = nullptr;
    int errnum = VTEST_ERRNUM(pdc, {
        out = pdc_boot_output(pdc);
        pdc_outctl oc = ctl;
        pdc_init_output(nullptr, out, compatibility, &oc, nullptr);
        WriteSmallDoc(out, o);
        pdc_off_t size = 0;
        const char *p = pdc_get_buffer(out, &size);
        pdf->assign(p, (size_t)size);
    });
    if (out != nullptr)
    {
        pdc_cleanup_output(out);
        // Collecting buffers belong to the writer of the document, here the test.
        while (out->cos_list != nullptr)
            pdc_cos_deletebuf(out, out->cos_list);
        pdc_free(pdc, out);
    }
    pdc_tmlist_cleanup(pdc);
    pdc_delete_core(pdc);
    EXPECT_EQ(0, env.live) << "allocation " << fail;
    return errnum;
}

// Opens `w.out` on the destination in `oc`, with a digest over `seed` so that the ID is
// fixed in test-run mode, and writes the small document.
inline void WriteDocTo(WriterEnv &w, pdc_outctl &oc, const DocOptions &o,
                       const std::string &seed = "seed")
{
    if (o.objstm)
        oc.objstm_kinds = PDC_OBJSTM_PAGES;
    pdc_init_digest(w.out);
    pdc_update_digest(w.out, seed.data(), seed.size());
    pdc_finish_digest(w.out, !w.pdc->ptfrun);
    pdc_init_output(&w, w.out, o.compatibility, &oc, nullptr);
    WriteSmallDoc(w.out, o);
}

// The whole small document in memory.
inline std::string SmallDocInMemory(WriterEnv &w, const DocOptions &o,
                                    const std::string &seed = "seed")
{
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    WriteDocTo(w, oc, o, seed);
    return w.Fetch();
}

// Opens an in-memory document (unless `oc` names another destination).
inline void OpenDoc(WriterEnv &w, pdc_outctl &oc, int compatibility = 170)
{
    pdc_init_digest(w.out);
    pdc_update_digest(w.out, "doc", 3);
    pdc_finish_digest(w.out, !w.pdc->ptfrun);
    pdc_init_output(&w, w.out, compatibility, &oc, nullptr);
}

inline void OpenDoc(WriterEnv &w, int compatibility = 170)
{
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    OpenDoc(w, oc, compatibility);
}

// Writes an empty page tree and the catalog (with `catalog_keys`), flushes the object
// streams, ends the file and returns the document.
inline std::string FinishDoc(WriterEnv &w, const std::string &catalog_keys = "", int info = -1)
{
    int catalog = pdc_begin_obj(w.out, 0);
    int pages = pdc_alloc_id(w.out);
    pdc_printf(w.out, "<</Type/Catalog/Pages %d 0 R", pages);
    pdc_puts(w.out, catalog_keys.c_str());
    pdc_puts(w.out, ">>");
    pdc_end_obj(w.out);
    pdc_begin_obj(w.out, pages);
    pdc_puts(w.out, "<</Type/Pages/Kids[]/Count 0>>");
    pdc_end_obj(w.out);
    pdc_cos_flush_all(w.out);
    pdc_write_xref_trailer(w.out, info, catalog);
    pdc_close_output(w.out, 0);
    // a document written through SinkProc is in the sink
    return w.sink.empty() ? w.Fetch() : w.sink;
}

inline std::string WriteTemp(const std::string &name, const std::string &data)
{
    std::string path = TempPath(name);
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp != nullptr)
    {
        fwrite(data.data(), 1, data.size(), fp);
        fclose(fp);
    }
    return path;
}

struct ShellResult
{
    int rc;
    std::string out; // standard output and standard error
};

inline ShellResult Shell(const std::string &cmd)
{
    ShellResult r;
    r.rc = RunCommand(cmd, &r.out);
    return r;
}

// qpdf with a password (none when empty) on `path`.
inline ShellResult QpdfWith(const std::string &password, const std::string &args,
                            const std::string &path)
{
    std::string pw = password.empty() ? "" : " --password=" + ShellQuote(password);
    return Shell("qpdf" + pw + " " + args + " " + ShellQuote(path));
}

// The output of `qpdf` with the given arguments on a file.
inline std::string Qpdf(const std::string &args, const std::string &path)
{
    return QpdfWith("", args, path).out;
}

} // namespace vtest

#endif
