// Document pseudo objects: file, version, mode, tagging, encryption and conformance claims.
#include "korb/korb_priv.h"

#include <string.h>

#include "options/pdc_optlist.h"
#include "vellox.h"

namespace
{

const char *const crypt_descriptions[] = {
    "No encryption",
    "40-bit RC4 (Acrobat 2-4)",
    "128-bit RC4 (Acrobat 5)",
    "128-bit RC4 (Acrobat 6)",
    "128-bit AES (Acrobat 7)",
    "Public key on top of 128-bit RC4 (Acrobat 5)",
    "Public key on top of 128-bit AES (Acrobat 7)",
    "Adobe Policy Server (Acrobat 7)",
    "Adobe Digital Editions (EBX)",
    "256-bit AES (Acrobat 9)",
    "Public key on top of 256-bit AES (Acrobat 9)",
    "256-bit AES (Acrobat X)",
};

struct perm_row
{
    const char *name;
    int bit;
};
const perm_row perm_rows[] = {
    {"encrypt/noprint", 4},       {"encrypt/nomodify", 8},     {"encrypt/nocopy", 16},
    {"encrypt/noannots", 32},     {"encrypt/noforms", 256},    {"encrypt/noaccessible", 512},
    {"encrypt/noassemble", 1024}, {"encrypt/nohiresprint", 2048},
};

int is_tagged(wex_korb *k)
{
    if (korb_getnum(k, "type:/Root/MarkInfo/Marked") == korb_t_boolean &&
        korb_getnum(k, "/Root/MarkInfo/Marked") != 0)
        return 1;
    if (korb_getnum(k, "type:/Root/StructTreeRoot") != korb_t_dict)
        return 0;
    double t = korb_getnum(k, "type:/Root/StructTreeRoot/K");
    if (t != korb_t_array && t != korb_t_dict)
        return 0;
    return korb_getnum(k, "length:/Root/StructTreeRoot/K") > 0;
}

int string_result(wex_korb *k, korb_result *r, const char *text)
{
    korb_set_text(k, r, korb_t_string, text, strlen(text));
    return korb_t_string;
}

int number_result(korb_result *r, int type, double v)
{
    korb_set_number(r, type, v);
    return type;
}

} // namespace

int korb_doc_pseudo(wex_korb *k, korb_result *r, const char *body)
{
    wex_srcfile *sf = k->sf;
    int attonly = sf->attachments_only;
    if (strcmp(body, "filename") == 0)
        return string_result(k, r, sf->filename != NULL ? sf->filename : "");
    if (strcmp(body, "filesize") == 0)
        return number_result(r, korb_t_number, (double)sf->filesize);
    if (strcmp(body, "linearized") == 0)
        return number_result(r, korb_t_boolean, sf->linearized != 0);
    if (strcmp(body, "pdfversion") == 0)
        return number_result(r, korb_t_number, sf->version / 10);
    if (strcmp(body, "extensionlevel") == 0)
        return number_result(r, korb_t_number, sf->version % 10);
    if (strcmp(body, "fullpdfversion") == 0)
        return number_result(r, korb_t_number, sf->version);
    if (strcmp(body, "pdfversionstring") == 0)
        return string_result(k, r, pdc_get_pdfversion(sf->version));
    if (strcmp(body, "korbinterface") == 0)
        return number_result(r, korb_t_number, 8);
    if (strcmp(body, "korbmode") == 0)
        return number_result(r, korb_t_number, k->mode);
    if (strcmp(body, "korbmodename") == 0)
        return string_result(k, r, k->mode == 0 ? "minimum" : "full");
    if (strcmp(body, "tagged") == 0 && k->mode != 0)
        return number_result(r, korb_t_boolean, is_tagged(k));
    if (strcmp(body, "encrypt") == 0)
        return number_result(r, korb_t_dict, 0);
    if (strcmp(body, "encrypt/algorithm") == 0)
        return number_result(r, korb_t_number, sf->cryptcode);
    if (strcmp(body, "encrypt/description") == 0)
    {
        int c = sf->cryptcode;
        return string_result(k, r, c >= 0 && c <= 11 ? crypt_descriptions[c] : "Unknown encryption");
    }
    if (strcmp(body, "encrypt/length") == 0)
        return number_result(r, korb_t_number, sf->keylen);
    if (strcmp(body, "encrypt/master") == 0)
        return number_result(r, korb_t_boolean, sf->empty_ownerpw ? 0 : !attonly && sf->cryptcode != 0);
    if (strcmp(body, "encrypt/user") == 0)
        return number_result(r, korb_t_boolean, sf->empty_userpw ? 0 : !attonly && sf->cryptcode != 0);
    if (strcmp(body, "encrypt/attachment") == 0)
        return number_result(r, korb_t_boolean, attonly != 0);
    for (const perm_row &row : perm_rows)
        if (strcmp(body, row.name) == 0)
            return number_result(r, korb_t_boolean, (sf->permissions & row.bit) == 0);
    if (strcmp(body, "encrypt/plainmetadata") == 0)
        return number_result(r, korb_t_boolean, sf->cryptcode == 0 || sf->plain_metadata != 0);
    if (k->mode != 0)
    {
        static const char *const pdfa[] = {"none",     "PDF/A-1a:2005", "PDF/A-1b:2005",
                                           "PDF/A-2a", "PDF/A-2b",      "PDF/A-2u",
                                           "PDF/A-3a", "PDF/A-3b",      "PDF/A-3u"};
        int level = 0;
        if (strcmp(body, "pdfa") == 0)
        {
            wex_get_pdfa_conformance(k->ctx, &level);
            return string_result(k, r, level >= 0 && level <= 8 ? pdfa[level] : "none");
        }
        if (strcmp(body, "pdfe") == 0)
        {
            wex_get_pdfe_conformance(k->ctx, &level);
            return string_result(k, r, level == 1 ? "PDF/E-1" : level == 2 ? "PDF/E-2" : "none");
        }
        if (strcmp(body, "pdfua") == 0)
        {
            wex_get_pdfua_conformance(k->ctx, &level);
            return string_result(k, r, level == 1 ? "PDF/UA-1" : "none");
        }
        if (strcmp(body, "pdfvt") == 0)
        {
            wex_get_pdfvt_conformance(k->ctx, &level);
            return string_result(k, r, level == 1 ? "PDF/VT-1" : level == 2 ? "PDF/VT-2" : "none");
        }
        if (strcmp(body, "pdfx") == 0)
        {
            int x[3] = {0, 0, 0};
            wex_get_pdfx_conformance(k->ctx, x);
            pdc_pdfx_claim claim = {x[0], x[1], x[2]};
            const char *id = x[0] != 0 ? pdc_get_pdfx_identifier(&claim) : NULL;
            return string_result(k, r, id != NULL ? id : "none");
        }
    }
    // the library's own version, so that internal callers always get an answer
    if (strcmp(body, "major") == 0)
        return number_result(r, korb_t_number, PDF_MAJORVERSION);
    if (strcmp(body, "minor") == 0)
        return number_result(r, korb_t_number, PDF_MINORVERSION);
    if (strcmp(body, "revision") == 0)
        return number_result(r, korb_t_number, PDF_REVISION);
    if (strcmp(body, "version") == 0)
        return string_result(k, r, PDF_VERSIONSTRING);
    return -1;
}
