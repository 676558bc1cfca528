// Helpers of the encryption and decryption tests, which hand every file to qpdf: a small
// document written through the writer, encrypted or not.
#ifndef VELLOX_TESTS_OUTPUT_SECURITY_TEST_UTIL_H
#define VELLOX_TESTS_OUTPUT_SECURITY_TEST_UTIL_H

#include <string>

#include "support/pdf_check.h"
#include "writer_test_util.h"

namespace vtest
{

// ---- a small encrypted document written through the writer ----------------------------------

constexpr char kContent[] = "BT /F1 24 Tf 72 700 Td (Hello Vellox) Tj ET\n";
constexpr char kAttachment[] = "attached text, encrypted in every mode\n";

// Bytes that exercise every value and the string escapes once encrypted.
inline std::string DataBytes(size_t n)
{
    std::string s(n, '\0');
    unsigned x = 12345;
    for (size_t i = 0; i < n; ++i)
    {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 16);
    }
    return s;
}

struct EncDoc
{
    int compatibility = 170;
    const char *user = "user";
    const char *master = "master";
    int permissions = 0;
    int plainmetadata = 0;
    int attachmentsonly = 0;
    int compress = 6;
    int objstm = 0;
    int attachment = 0; // add an embedded file
};

// Object numbers of what the document holds.
struct EncDocObjects
{
    int contents, data, info, embedded;
};

constexpr size_t kDataLen = 150000; // several pieces of the writer's windows

// Writes a one-page document with a compressed content stream, a large data stream, an
// information dictionary with strings and, when asked, an embedded file.
inline EncDocObjects WriteEncDoc(WriterEnv &w, const EncDoc &d, const std::string &path)
{
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.filename = path.c_str();
    oc.userpassword = d.user;
    oc.masterpassword = d.master;
    oc.permissions = d.permissions;
    oc.plainmetadata = d.plainmetadata;
    oc.attachmentsonly = d.attachmentsonly;
    if (d.objstm)
        oc.objstm_kinds = PDC_OBJSTM_PAGES | PDC_OBJSTM_DOCINFO;
    w.pdc->compatibility = d.compatibility;
    EXPECT_EQ(1, pdc_open_outputfile(w.pdc, &oc));
    vtest::OpenDoc(w, oc, d.compatibility);

    pdc_output *out = w.out;
    pdc_cosbuf *cos = nullptr;
    if (d.objstm)
    {
        cos = pdc_cos_newbuf(out, 40000);
        pdc__channel_push_cos(out, cos);
    }
    pdc_set_compresslevel(out, d.compress);

    EncDocObjects o;
    int catalog = pdc_alloc_id(out);
    int pages = pdc_alloc_id(out);
    int page = pdc_alloc_id(out);
    o.contents = pdc_alloc_id(out);
    o.data = pdc_alloc_id(out);
    o.embedded = d.attachment ? pdc_alloc_id(out) : -1;

    pdc_begin_obj(out, catalog);
    pdc_puts(out, "<</Type/Catalog");
    pdc_objref(out, "/Pages", pages);
    pdc_objref(out, "/PieceInfo", o.data);
    if (d.attachment)
    {
        pdc_puts(out, "/Names<</EmbeddedFiles<</Names[");
        pdc_put_pdfstring(out, "a.txt", 0);
        pdc_puts(out, "<</Type/Filespec/F");
        pdc_put_pdfstring(out, "a.txt", 0);
        pdc_puts(out, "/UF");
        pdc_put_pdfstring(out, "a.txt", 0);
        pdc_printf(out, "/EF<</F %d 0 R>>>>]>>>>", o.embedded);
    }
    pdc_write_extensions(out, d.compatibility);
    pdc_puts(out, ">>");
    pdc_end_obj(out);

    WriteOnePageTree(out, pages, page, o.contents,
                     "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");

    if (d.objstm)
        pdc_channel_push_plain(out); // streams never go into object streams

    pdc_begin_stream_dict(out, o.contents, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_puts(out, "/VelloxTag/content");
    pdc_begin_stream_data(out);
    // A string inside stream data is encrypted with the stream, not on its own.
    pdc_puts(out, "BT /F1 24 Tf 72 700 Td ");
    pdc_put_pdfstring(out, "Hello Vellox", 0);
    pdc_puts(out, " Tj ET\n");
    pdc_end_stream_object(out, nullptr);

    std::string data = DataBytes(kDataLen);
    pdc_begin_stream_dict(out, o.data, 0, PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT);
    pdc_puts(out, "/VelloxTag/data");
    pdc_begin_stream_data(out);
    // Pieces of uneven sizes, so that AES keeps remainders between them.
    for (size_t pos = 0, step = 1; pos < data.size(); pos += step, step = step * 3 + 1)
        pdc_write(out, data.data() + pos, std::min(step, data.size() - pos));
    pdc_end_stream_object(out, nullptr);

    if (d.attachment)
    {
        pdc_begin_stream_dict(out, o.embedded, 0,
                              PDC_STREAM_COMPRESS | PDC_STREAM_ENCRYPT | PDC_STREAM_ATTACHMENT);
        pdc_puts(out, "/Type/EmbeddedFile");
        pdc_begin_stream_data(out);
        pdc_puts(out, kAttachment);
        pdc_end_stream_object(out, nullptr);
    }

    if (d.objstm)
        pdc_channel_pop(out);

    o.info = pdc_begin_obj(out, 0);
    pdc_puts(out, "<</Producer");
    pdc_put_pdfstring(out, "Vellox (encryption) test\\", 0);
    pdc_puts(out, "/Title");
    std::string title = DataBytes(40);
    pdc_put_pdfstring(out, title.data(), title.size());
    pdc_puts(out, ">>");
    pdc_end_obj(out);

    if (d.objstm)
        pdc_cos_flush_all(out);
    pdc_write_xref_trailer(out, o.info, catalog);
    pdc_close_output(out, 0);
    if (cos != nullptr)
        pdc_cos_deletebuf(out, cos);
    return o;
}

} // namespace vtest

#endif
