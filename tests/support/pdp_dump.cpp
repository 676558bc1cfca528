// Test-only dump of a source document through the reader: every object's value and every
// stream's decoded data as JSON in the shape of qpdf's JSON output, so that a script can
// compare the two. Not installed.
//
//   pdp_dump [--password PW] [--repair force|auto|none] [--callback] [--raw] FILE
//
// Prints {"info": {...}, "objects": {"obj:N G R": {"value": V} | {"stream": {"dict": D,
// "data": HEX | null}} | {"error": TEXT}}}; an open that fails prints "error N: message" on
// stderr and exits 1.
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "core/pdc_core.h"
#include "options/pdc_file.h"
#include "pdfread/pdp_reader.h"

namespace
{

// The four callbacks below are handed to pdc_new_core in main. Their unnamed parameters, the
// opaque pointer and the caller's name, are ignored, so the core's memory comes straight from the
// C heap.
void *Alloc(void *, size_t size, const char *)
{
    return malloc(size);
}
void *Realloc(void *, void *mem, size_t size, const char *)
{
    return realloc(mem, size);
}
void Free(void *, void *mem)
{
    free(mem);
}
// Messages handed to this callback go to stderr only, so the JSON on stdout stays parseable.
void Handler(void *, int, const char *msg)
{
    fprintf(stderr, "%s\n", msg);
}

// Output of one object, kept until it is complete (a raise drops it).
struct Out
{
    // The buffer only grows and is reused from object to object: setting len to 0 drops the text
    // but keeps the allocation, which main frees at the very end.
    char *p = nullptr;
    size_t len = 0, cap = 0;
    // Appends n bytes and keeps a terminating zero that len does not count. Growth doubles the
    // needed size: a first write of 10 bytes needs 11, so cap becomes 22.
    void Put(const char *s, size_t n)
    {
        if (len + n + 1 > cap)
        {
            cap = (len + n + 1) * 2;
            p = (char *)realloc(p, cap);
        }
        memcpy(p + len, s, n);
        len += n;
        p[len] = 0;
    }
    void Puts(const char *s) { Put(s, strlen(s)); }
};
Out out;

// Each byte gives two digits, high half first, so 0x4f becomes "4f". Digits are collected in buf
// and passed on 512 at a time: 300 bytes make one flush of 512 digits and a last one of 88.
void PutHex(const unsigned char *b, size_t n)
{
    static const char hex[] = "0123456789abcdef";
    char buf[512];
    size_t k = 0;
    for (size_t i = 0; i < n; ++i)
    {
        buf[k++] = hex[b[i] >> 4];
        buf[k++] = hex[b[i] & 15];
        // The test for equality is enough because k grows by two and the buffer size is even.
        if (k == sizeof buf)
        {
            out.Put(buf, k);
            k = 0;
        }
    }
    out.Put(buf, k);
}

// A name as its bytes (JSON-escaped, bytes above 127 as the code points of the same value).
void PutName(const unsigned char *b, int n)
{
    out.Puts("\"/");
    for (int i = 0; i < n; ++i)
    {
        unsigned c = b[i];
        char buf[8];
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\')
            snprintf(buf, sizeof buf, "\\u%04x", c);
        else
            snprintf(buf, sizeof buf, "%c", c);
        out.Puts(buf);
    }
    out.Puts("\"");
}

// Recursive descent over the token stream. On entry the current token must be the first one of the
// value; on return it is the one after the value. The loops for arrays and dictionaries below rely
// on this and do not advance after an element.
void DumpValue(wex_context *ctx, int depth)
{
    // Bounds the recursion for deeply nested input. The raise jumps to the setjmp in main's loop,
    // which replaces the partial text with an error entry.
    if (depth > 200)
        wex_error(ctx, 4302, "pdp_dump", "1");
    char buf[64];
    int len;
    switch (wex_tok_type(ctx))
    {
    case wex_t_integer:
        snprintf(buf, sizeof buf, "%lld", (long long)wex_tok_int64(ctx));
        out.Puts(buf);
        break;
    case wex_t_real:
        // Ten significant digits; a real without a fraction loses its point, so 3.0 is written as
        // 3 and looks like an integer.
        snprintf(buf, sizeof buf, "%.10g", wex_tok_real(ctx));
        out.Puts(buf);
        break;
    case wex_t_stringv:
    {
        const pdc_byte *b = wex_tok_bytes(ctx, &len);
        // Strings are written in hex whether or not they hold readable text: the bytes AB become
        // "b:4142".
        out.Puts("\"b:");
        PutHex(b, (size_t)len);
        out.Puts("\"");
        break;
    }
    case wex_t_name:
    {
        const pdc_byte *b = wex_tok_bytes(ctx, &len);
        PutName(b, len);
        break;
    }
    case wex_t_true: out.Puts("true"); break;
    case wex_t_false: out.Puts("false"); break;
    case wex_t_null: out.Puts("null"); break;
    case wex_t_ref:
        snprintf(buf, sizeof buf, "\"%d %d R\"", wex_tok_int(ctx), wex_tok_refgen(ctx));
        out.Puts(buf);
        break;
    case wex_t_arr_open:
    {
        out.Puts("[");
        // Steps past the bracket, so the current token is either the first element or the end of
        // an empty array.
        wex_next_token(ctx);
        int first = 1;
        while (!wex_at_array_end(ctx))
        {
            if (!first)
                out.Puts(",");
            first = 0;
            DumpValue(ctx, depth + 1);
        }
        out.Puts("]");
        break;
    }
    case wex_t_dict_open:
    {
        out.Puts("{");
        wex_next_token(ctx);
        int first = 1;
        // Keys are written in file order as they are read. The loop ends at the first token that
        // is not a name, and the check after it tells a proper end from a broken dictionary.
        while (wex_tok_type(ctx) == wex_t_name)
        {
            if (!first)
                out.Puts(",");
            first = 0;
            const pdc_byte *b = wex_tok_bytes(ctx, &len);
            PutName(b, len);
            out.Puts(":");
            wex_next_token(ctx);
            DumpValue(ctx, depth + 1);
        }
        if (wex_tok_type(ctx) != wex_t_dict_close)
            wex_token_error(ctx, wex_t_dict_close);
        out.Puts("}");
        break;
    }
    default:
        wex_unexpected_token(ctx);
        return;
    }
    // Moves past the scalar or the closing bracket, which fulfils the promise about the token
    // after the value.
    wex_next_token(ctx);
}

// Appends one complete "obj:N G R" entry to out. When the object cannot be reached nothing is
// written, and main recognizes that by the length still being 0.
void DumpObject(wex_context *ctx, int n, int raw)
{
    if (!wex_goto_object(ctx, n))
        return;
    // Only entries of type 1 carry a generation of their own; objects kept in object streams have
    // generation 0 by the PDF standard.
    int gen = wex_xref_get_type(ctx, n, -1) == 1 ? wex_xref_get_gen(ctx, n) : 0;
    char head[64];
    snprintf(head, sizeof head, "\"obj:%d %d R\":", n, gen);
    out.Puts(head);
    // The place of the value's first token, needed because a stream's dictionary is read twice and
    // the data is opened from the same place.
    fileloc start;
    wex_get_fileloc(ctx, &start);
    // Lies after the object's key, so cutting back to it drops the "value" wrapper but keeps the
    // key.
    size_t mark = out.len;
    out.Puts("{\"value\":");
    // Whether the object is a stream shows only in the token after its dictionary, so it is first
    // written as a plain value.
    DumpValue(ctx, 0);
    if (wex_tok_type(ctx) != wex_t_stream)
    {
        out.Puts("}");
        return;
    }
    // a stream: the dictionary again, then the data
    out.len = mark;
    out.Puts("{\"stream\":{\"dict\":");
    // Both rewinds are needed: DumpValue has moved past the dictionary each time, while the second
    // pass and the opening of the data start from the dictionary.
    wex_set_fileloc(ctx, &start);
    DumpValue(ctx, 0);
    out.Puts(",\"data\":");
    wex_set_fileloc(ctx, &start);
    wex_istr *s = raw ? wex_istr_native(ctx) : wex_istr_open(ctx, 0);
    // JSON null marks data that could not be opened and stays distinct from an empty stream, which
    // gives "".
    if (s == nullptr)
    {
        out.Puts("null}}");
        return;
    }
    out.Puts("\"");
    unsigned char buf[8192];
    for (;;)
    {
        int got = wex_istr_read(s, buf, (int)sizeof buf);
        if (got <= 0)
            break;
        PutHex(buf, (size_t)got);
    }
    wex_istr_delete(s);
    out.Puts("\"}}");
}

struct CallbackFile
{
    FILE *fp;
};
// With an element size of 1, fread returns a byte count, also for a short read at the end of the
// file.
size_t CbRead(void *opaque, void *buf, size_t size)
{
    return fread(buf, 1, size, ((CallbackFile *)opaque)->fp);
}
// Offsets are absolute, and the result is that of fseeko: 0 for success.
int CbSeek(void *opaque, int64_t offset)
{
    return fseeko(((CallbackFile *)opaque)->fp, (off_t)offset, SEEK_SET);
}

} // namespace

int main(int argc, char **argv)
{
    // Static storage keeps these values defined after a longjmp back into main, where an automatic
    // variable changed since setjmp would be indeterminate.
    static const char *password = nullptr, *file = nullptr;
    static int repair = wex_repair_auto, callback = 0, raw = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--password") == 0 && i + 1 < argc)
            password = argv[++i];
        else if (strcmp(argv[i], "--repair") == 0 && i + 1 < argc)
        {
            const char *m = argv[++i];
            // Any word other than force and none selects the automatic mode.
            repair = strcmp(m, "force") == 0  ? wex_repair_force
                     : strcmp(m, "none") == 0 ? wex_repair_none
                                              : wex_repair_auto;
        }
        else if (strcmp(argv[i], "--callback") == 0)
            callback = 1;
        else if (strcmp(argv[i], "--raw") == 0)
            raw = 1;
        else
            file = argv[i];
    }
    if (file == nullptr)
    {
        fprintf(stderr, "usage: pdp_dump [--password PW] [--repair MODE] [--callback] FILE\n");
        return 2;
    }
    pdc_core *pdc = pdc_new_core(Handler, Alloc, Realloc, Free, nullptr, "Vellox", "9", "9.0.5");
    if (pdc == nullptr)
        return 3;
    CallbackFile cb{nullptr};
    // Volatile because it is assigned after setjmp and read in the error branch after a longjmp.
    wex_context *volatile ctx = nullptr;
    int volatile rc = 0;
    // A raise during the open returns here with a nonzero value, skips the block and reaches the
    // catch below, which prints the error and releases what exists.
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdf_register_errtab(pdc);
        ctx = wex_new(pdc);
        if (callback)
        {
            cb.fp = fopen(file, "rb");
            if (cb.fp == nullptr)
                pdc_error(pdc, 1010, file, "", nullptr, nullptr);
            // The callback interface wants the total size up front, so it is measured by seeking
            // to the end, and the file is then rewound.
            fseeko(cb.fp, 0, SEEK_END);
            int64_t size = (int64_t)ftello(cb.fp);
            fseeko(cb.fp, 0, SEEK_SET);
            wex_open_source_callback(ctx, &cb, size, CbRead, CbSeek, password, repair);
        }
        else
        {
            pdc_file *f = pdc_fopen(pdc, file, nullptr, nullptr, 0, PDC_FILE_BINARY);
            if (f == nullptr)
                pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
            wex_open_source(ctx, f, password, repair);
        }
        // An open that returns may still leave a document that is not to be dumped. These checks
        // raise, so such cases end in the same error output and exit code 1.
        wex_srcfile *sf = wex_get_srcfile(ctx);
        if (sf->cryptcode == -1 || sf->foreign_handler)
            pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr); // the recorded 4388
        if (sf->access == 0)
            pdc_error(pdc, 3204, sf->filename, nullptr, nullptr, nullptr);
    }
    if (pdc_catch_intern(pdc))
    {
        fprintf(stderr, "error %d: %s\n", pdc_get_errnum(pdc), pdc_get_errmsg(pdc));
        wex_delete(ctx);
        pdc_tmlist_cleanup(pdc);
        pdc_delete_core(pdc);
        if (cb.fp != nullptr)
            fclose(cb.fp);
        return 1;
    }
    wex_srcfile *sf = wex_get_srcfile(ctx);
    printf("{\"info\":{\"version\":%d,\"size\":%d,\"root\":%d,\"info\":%d,\"pages\":%d,"
           "\"access\":%d,\"crypt\":%d,\"linearized\":%d,\"xrefstream\":%d},\n\"objects\":{",
           sf->version, sf->size, sf->root, sf->info, sf->pagecount, sf->access, sf->cryptcode,
           sf->linearized, sf->xrefstream);
    int count = wex_xref_count(ctx);
    // Counts as true until an object has been written; like n, it is static so that it survives
    // the jumps out of DumpObject.
    static int first = 1;
    static int n;
    // Starts at 1 because object 0 is the head of the free list in a PDF and never a real object.
    for (n = 1; n < count; ++n)
    {
        int type = wex_xref_get_type(ctx, n, -1);
        if (type != 1 && type != 2)
            continue;
        out.len = 0;
        // The jump target is set anew for each object, so a broken one costs only its own entry
        // and the dump goes on.
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            DumpObject(ctx, n, raw);
        }
        if (pdc_catch_intern(pdc))
        {
            // Throws away the half-written text. If object 7 raises 4302, its entry becomes "obj:7
            // 0 R":{"error":"4302"}, with generation 0 whatever the real one is.
            out.len = 0;
            char head[64];
            snprintf(head, sizeof head, "\"obj:%d 0 R\":{\"error\":\"%d\"}", n, pdc_get_errnum(pdc));
            out.Puts(head);
        }
        if (out.len == 0)
            continue;
        // The comma goes before an entry and not after it, so skipped objects leave no stray
        // separator.
        if (!first)
            fputs(",\n", stdout);
        first = 0;
        fwrite(out.p, 1, out.len, stdout);
        pdc_tmlist_cleanup(pdc);
    }
    fputs("}}\n", stdout);
    wex_delete(ctx);
    pdc_tmlist_cleanup(pdc);
    pdc_delete_core(pdc);
    if (cb.fp != nullptr)
        fclose(cb.fp);
    free(out.p);
    return rc;
}
