// Transparency-group records and the PDF/VT keys of form XObjects.
#include "output/pdc_output_priv.h"

#include <stdio.h>
#include <string.h>

void pdc_init_transgroup(pdc_transgroup *tg)
{
    tg->colorspace = -1;
    tg->cs_objnum = -1;
    tg->isolated = 0;
    tg->knockout = 0;
}

void pdc_write_transgroup(pdc_output *out, const pdc_transgroup *tg)
{
    static const char *const pdc_tgroup_cs_pdfkeylist[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
    if (tg == nullptr || tg->colorspace == -1 || tg->colorspace == -2)
        return;
    pdc_puts(out, "/Group");
    pdc_puts(out, "<<");
    pdc_puts(out, "/S/Transparency");
    switch (tg->colorspace)
    {
    case -3:
        break;
    case -4:
    case -5:
    case -6:
        pdc_printf(out, "/CS/%s", pdc_tgroup_cs_pdfkeylist[-4 - tg->colorspace]);
        break;
    case -7:
        pdc_objref(out, "/CS", tg->cs_objnum);
        break;
    default:
        PDC_OUT_ASSERT(out->core, 0);
        return;
    }
    if (tg->isolated)
        pdc_puts(out, "/I true");
    if (tg->knockout)
        pdc_puts(out, "/K true");
    pdc_puts(out, ">>");
}

pdc_vt_xobj_properties *pdc_vt_xobj_properties_new(pdc_output *out)
{
    return static_cast<pdc_vt_xobj_properties *>(
        pdc_calloc(out->core, sizeof(pdc_vt_xobj_properties), "pdc_vt_xobj_properties_new"));
}

void pdc_vt_xobj_properties_set(pdc_output *out, pdc_vt_xobj_properties *rec, int scope,
                                const char *environment, int encapsulated)
{
    // a C text, also when it begins like UTF-16
    char *copy = environment != nullptr ? pdc_strdup2(out->core, environment, strlen(environment))
                                        : nullptr;
    pdc_free(out->core, rec->environment);
    rec->scope = scope;
    rec->environment = copy;
    rec->encapsulated = encapsulated;
}

void pdc_vt_xobj_properties_delete(pdc_output *out, pdc_vt_xobj_properties *rec)
{
    if (rec == nullptr)
        return;
    pdc_free(out->core, rec->environment);
    pdc_free(out->core, rec);
}

void pdc_vt_set_encapsulated(pdc_vt_xobj_properties *rec, int flag)
{
    rec->encapsulated = flag;
}

int pdc_vt_get_encapsulated(const pdc_vt_xobj_properties *rec)
{
    return rec->encapsulated;
}

int pdc_vt_get_scope(const pdc_vt_xobj_properties *rec)
{
    return rec->scope;
}

pdc_byte *pdc_vt_xobj_props_xid(pdc_vt_xobj_properties *rec)
{
    return rec->xid;
}

void pdc_vt_set_xid(pdc_vt_xobj_properties *rec, const pdc_byte *xid)
{
    memcpy(rec->xid, xid, sizeof rec->xid);
}

int pdc_vt_is_plain_file_scope(const pdc_vt_xobj_properties *rec)
{
    return rec->scope == 3 && rec->environment == nullptr && rec->xid[0] == 0 && rec->xid[1] == 0 &&
           rec->xid[2] == 0 && rec->xid[3] == 0;
}

char *pdc_format_uuid(char buf[37], const pdc_byte *xid)
{
    static const char hex[] = "0123456789abcdef";
    char *p = buf;
    for (int i = 0; i < 16; i++)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *p++ = '-';
        *p++ = hex[xid[i] >> 4];
        *p++ = hex[xid[i] & 0x0F];
    }
    *p = 0;
    return buf;
}

static void uuid_string(char buf[50], const char *prefix, const pdc_byte *xid)
{
    char uuid[37];
    snprintf(buf, 50, "%s%s", prefix, pdc_format_uuid(uuid, xid));
}

char *pdc_vt_get_xid(pdc_output *out, const pdc_vt_xobj_properties *rec)
{
    char buf[50];
    uuid_string(buf, "uuid:", rec->xid);
    return pdc_strdup_ext(out->core, buf, 0, "pdc_vt_get_xid");
}

void pdc_put_uuid(pdc_output *out, const pdc_byte *xid)
{
    char buf[50];
    uuid_string(buf, "uuid:", xid);
    pdc_put_pdfstring(out, buf, strlen(buf));
}

void pdc_put_urn_uuid(pdc_output *out, const pdc_byte *xid)
{
    char buf[50];
    uuid_string(buf, "urn:uuid:", xid);
    pdc_put_pdfstring(out, buf, strlen(buf));
}

void pdc_write_vt_xobj_properties(pdc_output *out, const pdc_vt_xobj_properties *rec, int withxid,
                                  int xid_objnum)
{
    static const char *const scope_keys[] = {"/SingleUse", "/Record", "/File", "/Stream",
                                             "/Global"};
    if (rec == nullptr)
        return;
    if (rec->scope != 0)
    {
        PDC_OUT_ASSERT(out->core, rec->scope >= 1 && rec->scope <= 5);
        pdc_puts(out, "/GTS_Scope");
        pdc_puts(out, scope_keys[rec->scope - 1]);
    }
    if (rec->environment != nullptr)
    {
        pdc_puts(out, "/GTS_Env");
        pdc_put_host_textstring(out, rec->environment);
    }
    if (withxid)
    {
        if (xid_objnum == -1)
        {
            pdc_puts(out, "/GTS_XID");
            pdc_put_uuid(out, rec->xid);
        }
        else
        {
            pdc_objref(out, "/GTS_XID", xid_objnum);
        }
    }
    if (rec->encapsulated)
        pdc_puts(out, "/GTS_Encapsulated true");
}

void pdc_clear_xobj_extrec(pdc_xobj_extrec *rec)
{
    rec->word1 = 0;
    rec->word2 = 0;
    rec->word3 = 0;
}

void pdc_vt_finish_xid(pdc_vt_xobj_properties *rec, pdc_MD5_CTX *md5)
{
    pdc_MD5_Final(rec->xid, md5);
}
