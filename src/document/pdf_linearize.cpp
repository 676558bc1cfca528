// The second pass of a linearized or optimized document: the first pass (in memory or in an
// exclusively created temporary file, encrypted as the final file is) is read back as a source
// and written again to the real destination, which the begin step opened already.
#include "document/pdf_linearize.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "document/pdf_doc_priv.h"
#include "options/pdc_file.h"
#include "options/pdc_filename.h"
#include "output/pdc_crypt.h"
#include "pdfread/pdp_reader.h"

struct pdf_linstate
{
    pdc_outctl dest; // the real destination
    char *destname;
    char *password;  // reads the encrypted first pass back; wiped once used
    int inmemory;
    char *tempdirname;
    FILE *pass1fp;   // the first pass, when not in memory
    char *pass1name;
    FILE *bulkfp;    // the linearizer's second part, when not in memory
    char *bulkname;
    pdc_output *crypt; // encryption data and document ID of the first pass
    wex_context *ctx;
    wex_lin *lin;
    pdc_output *final;
    pdc_cosbuf *cosbuf; // the optimized file's object streams
    const char *result;
    long resultsize;
    // reading the first pass from memory
    const char *mdata;
    size_t msize, mpos;
};
static_assert(std::is_trivially_destructible_v<pdf_linstate>);

static void free_secret(pdc_core *pdc, char *&text)
{
    if (text != nullptr)
    {
        pdc_wipe(text, strlen(text));
        pdc_free(pdc, text);
        text = nullptr;
    }
}

// Removes a file the state created. Runs in cleanups, also after an error: it never raises
// (the name in its host form may need memory; without it the name is taken as it is).
static void remove_quietly(pdc_core *pdc, const char *name)
{
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_remove_file(pdc, name);
    }
    if (pdc_catch_intern(pdc))
        unlink(name);
}

static void close_temp(pdc_core *pdc, FILE *&fp, char *&name)
{
    if (fp != nullptr)
        fclose(fp);
    fp = nullptr;
    if (name != nullptr)
    {
        remove_quietly(pdc, name);
        pdc_free(pdc, name);
        name = nullptr;
    }
}

static void delete_output(pdc_core *pdc, pdc_output *&out)
{
    if (out == nullptr)
        return;
    pdc_abort_output(out);
    pdc_cleanup_output(out);
    pdc_free(pdc, out);
    out = nullptr;
}

// The state of the second pass, null none. Does not raise.
static pdf_linstate *linstate_of(PDF *p)
{
    return pdf_state_member(p->doc_state, &pdf_doc_state::linstate);
}

void pdf_cleanup_linearization(PDF *p, int full)
{
    pdf_linstate *lin = linstate_of(p);
    if (lin == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    if (lin->lin != nullptr)
    {
        // made through the service, so it is set; a cleanup tests rather than raises
        const pdf_second_pass *sp = pdf_doc_services_get(p)->second_pass;
        if (sp != nullptr)
            sp->lin_delete(lin->lin);
        pdc_free(pdc, lin->lin);
        lin->lin = nullptr;
    }
    wex_delete(lin->ctx);
    lin->ctx = nullptr;
    close_temp(pdc, lin->pass1fp, lin->pass1name);
    close_temp(pdc, lin->bulkfp, lin->bulkname);
    free_secret(pdc, lin->password);
    delete_output(pdc, lin->crypt);
    if (!full)
        return;
    // a destination never handed to the second pass: a file opened for it is removed
    if (lin->dest.fp != nullptr && lin->dest.fp_owned)
    {
        pdc_outctl_close_fp(&lin->dest);
        if (lin->destname != nullptr)
            remove_quietly(pdc, lin->destname);
    }
    if (lin->cosbuf != nullptr)
        pdc_cos_deletebuf(lin->final, lin->cosbuf);
    lin->cosbuf = nullptr;
    delete_output(pdc, lin->final);
    pdc_free(pdc, lin->destname);
    pdc_free(pdc, lin->tempdirname);
    pdc_free(pdc, lin);
    p->doc_state->linstate = nullptr;
}

void pdf_begin_linearization(PDF *p, pdc_outctl *oc, const char *userpassword, int inmemory,
                             const char *tempdirname)
{
    pdc_core *pdc = p->pdc;
    pdf_cleanup_linearization(p, 1);
    pdf_linstate *lin = (pdf_linstate *)pdc_calloc(pdc, sizeof *lin, "pdf_begin_linearization");
    pdf_doc_state_of(p)->linstate = lin;
    lin->dest = *oc;
    // the encryption of the second pass is the first pass's: no settings of its own
    lin->dest.userpassword = nullptr;
    lin->dest.masterpassword = nullptr;
    lin->dest.permissions = 0;
    lin->dest.filename = nullptr;
    if (oc->filename != nullptr && *oc->filename != 0)
    {
        lin->destname = pdc_strdup(pdc, oc->filename);
        lin->dest.filename = lin->destname;
    }
    else if (oc->filename != nullptr)
        lin->dest.filename = "";
    lin->inmemory = inmemory;
    if (tempdirname != nullptr)
        lin->tempdirname = pdc_strdup(pdc, tempdirname);
    if (userpassword != nullptr)
        lin->password = pdc_strdup(pdc, userpassword);
    // files last: the temporary one, then the destination, both owned by the state at once
    if (!inmemory)
        lin->pass1fp = pdc_tempfile_open(pdc, lin->tempdirname, &lin->pass1name);
    if (lin->dest.fp == nullptr && lin->dest.writeproc == nullptr && lin->destname != nullptr &&
        !pdc_open_outputfile(pdc, &lin->dest))
    {
        pdc_error(pdc, -1, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdc_logg_cond(pdc, 1, trc_wex, "\tfirst pass in %s\n",
                  lin->pass1fp != nullptr ? lin->pass1name : "memory");
    oc->writeproc = nullptr;
    oc->fp = lin->pass1fp;
    oc->fp_owned = 0;
    oc->filename = lin->pass1fp != nullptr ? nullptr : "";
}

void pdf_keep_linearization_crypt(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_linstate *lin = pdf_doc_state_of(p)->linstate;
    pdc_output *holder = pdc_boot_output(pdc);
    lin->crypt = holder;
    pdc_outctl oc;
    pdc_outctl_init(&oc);
    oc.nooutput = 1;
    oc.raw = 1;
    oc.id0 = pdc_get_docid(p->out, 0);
    oc.id1 = pdc_get_docid(p->out, 1);
    pdc_init_output(p, holder, p->compatibility, &oc, p->out);
}

static size_t read_pass1(void *opaque, void *buf, size_t size)
{
    pdf_linstate *lin = static_cast<pdf_linstate *>(opaque);
    if (lin->pass1fp != nullptr)
        return fread(buf, 1, size, lin->pass1fp);
    size_t left = lin->mpos < lin->msize ? lin->msize - lin->mpos : 0;
    if (size > left)
        size = left;
    memcpy(buf, lin->mdata + lin->mpos, size);
    lin->mpos += size;
    return size;
}

static int seek_pass1(void *opaque, int64_t offset)
{
    pdf_linstate *lin = static_cast<pdf_linstate *>(opaque);
    if (offset < 0)
        return -1;
    if (lin->pass1fp != nullptr)
        return fseeko(lin->pass1fp, (off_t)offset, SEEK_SET);
    lin->mpos = (size_t)offset;
    return 0;
}

// Copies source object n under a new number into the output's plain channel and queues what
// it refers to.
static int copy_plain(const pdf_second_pass *sp, pdc_output *out, wex_context *ctx, int n)
{
    int id = pdc_alloc_id(out);
    wex_xref_set_outid(ctx, n, id);
    pdc_channel_push_plain(out);
    pdc_begin_obj(out, id);
    sp->copy_output(out, ctx, n);
    pdc_channel_pop(out);
    return id;
}

// The written document under new numbers: equal objects merged; the information dictionary
// and the catalog first and outside object streams, then everything they reach, into object
// streams where the document uses them.
static void rewrite_optimized(const pdf_second_pass *sp, pdf_linstate *lin, int objstm_kinds)
{
    wex_context *ctx = lin->ctx;
    pdc_output *out = lin->final;
    sp->optimize(ctx, 6, 0);
    const wex_srcfile *sf = wex_get_srcfile(ctx);
    int info = sf->info > 0 ? copy_plain(sp, out, ctx, sf->info) : -1;
    int root = copy_plain(sp, out, ctx, sf->root);
    if (objstm_kinds & ~PDC_OBJSTM_XREF)
    {
        lin->cosbuf = pdc_cos_newbuf(out, 40000);
        pdc__channel_push_cos(out, lin->cosbuf);
    }
    while (sp->copy_pending(out, ctx) != 0)
    {
    }
    pdc_cos_flush_all(out);
    pdc_write_xref_trailer(out, info, root);
}

void pdf_finish_linearization(PDF *p)
{
    pdc_core *pdc = p->pdc;
    pdf_linstate *lin = pdf_doc_state_of(p)->linstate;
    pdf_document *doc = p->document;
    const pdf_second_pass *sp = pdf_required_service(p, pdf_doc_services_get(p)->second_pass,
                                                     doc->linearize ? "linearize" : "optimize");
    int64_t size = 0;
    if (lin->pass1fp != nullptr)
    {
        if (fflush(lin->pass1fp) != 0 || fseeko(lin->pass1fp, 0, SEEK_END) != 0)
        {
            pdc_error(pdc, 1056, lin->pass1name, nullptr, nullptr, nullptr);
            return;
        }
        size = (int64_t)ftello(lin->pass1fp);
        if (size < 0 || fseeko(lin->pass1fp, 0, SEEK_SET) != 0)
        {
            pdc_error(pdc, 1056, lin->pass1name, nullptr, nullptr, nullptr);
            return;
        }
    }
    else
    {
        pdc_off_t len = 0;
        lin->mdata = pdc_get_buffer(p->out, &len);
        lin->msize = (size_t)len;
        lin->mpos = 0;
        size = (int64_t)len;
    }
    lin->ctx = wex_new(pdc);
    wex_open_source_callback(lin->ctx, lin, size, read_pass1, seek_pass1, lin->password,
                             wex_repair_none);
    free_secret(pdc, lin->password);

    if (doc->linearize && !lin->inmemory)
        lin->bulkfp = pdc_tempfile_open(pdc, lin->tempdirname, &lin->bulkname);
    lin->final = pdc_boot_output(pdc);
    pdc_outctl oc = lin->dest;
    // the output takes the destination over from here on (also when its set-up fails)
    lin->dest.fp = nullptr;
    lin->dest.fp_owned = 0;
    oc.id0 = pdc_get_docid(lin->crypt, 0);
    oc.id1 = pdc_get_docid(lin->crypt, 1);
    if (doc->linearize)
    {
        oc.raw = 1;
        pdc_init_output(p, lin->final, p->compatibility, &oc, nullptr);
        lin->lin = sp->lin_new(pdc);
        sp->lin_init(lin->lin, lin->ctx, p->compatibility, lin->crypt, lin->bulkfp,
                     doc->optimize ? 6 : 0);
        sp->linearize(lin->lin, lin->final);
    }
    else
    {
        pdc_init_output(p, lin->final, p->compatibility, &oc, lin->crypt);
        rewrite_optimized(sp, lin, oc.objstm_kinds);
    }
    pdc_close_output(lin->final, 0);
    if (!pdf_doc_state_of(p)->doc_destination)
    {
        pdc_off_t len = 0;
        lin->result = pdc_get_buffer(lin->final, &len);
        lin->resultsize = (long)len;
    }
    pdf_cleanup_linearization(p, 0);
}

const char *pdf_linearization_result(PDF *p, long *size)
{
    pdf_linstate *lin = linstate_of(p);
    if (lin == nullptr || lin->result == nullptr)
        return nullptr;
    // handed out once: a second request gets an empty buffer, never the first pass
    *size = lin->resultsize;
    lin->resultsize = 0;
    return lin->result;
}
