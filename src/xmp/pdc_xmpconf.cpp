// Conformance identification: the word of the standards a document claims and the PDF/A
// extension-schema descriptions the library embeds for its own identification schemas.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

namespace
{

// Supplies PDF/A extension-schema descriptions for the identification properties of other
// standards and for pdf:Trapped. The macros join string literals into complete RDF packets at
// compile time: a head, one or more schema blocks with their property entries, and a tail.
// pdc_xmp_set_conformance and pdc_xmp_describe_trapped send these packets through invoke into
// pdc_xmp_add_packet. A flag in the state for each packet keeps them from adding it again.
#define EXT_HEAD                                                                                   \
    "<rdf:RDF xmlns:rdf='" XMP_NS_RDF "' xmlns:iX='" XMP_NS_IX "'>\n"                              \
    "<rdf:Description rdf:about='' xmlns:pdfaExtension='" XMP_NS_PDFAEXT                           \
    "' xmlns:pdfaSchema='" XMP_NS_PDFASCHEMA "' xmlns:pdfaProperty='" XMP_NS_PDFAPROPERTY "'>\n"   \
    "<pdfaExtension:schemas>\n<rdf:Bag>\n"
#define EXT_TAIL "</rdf:Bag>\n</pdfaExtension:schemas>\n</rdf:Description>\n</rdf:RDF>\n"
// The arguments land in the XML unescaped, so they must be string literals without & or <. The
// block stays open inside a Seq that takes EXT_PROPERTY entries until EXT_SCHEMA_END closes it.
#define EXT_SCHEMA_BEGIN(uri, prefix, name)                                                        \
    "<rdf:li rdf:parseType='Resource'>\n"                                                          \
    "<pdfaSchema:namespaceURI>" uri "</pdfaSchema:namespaceURI>\n"                                 \
    "<pdfaSchema:prefix>" prefix "</pdfaSchema:prefix>\n"                                          \
    "<pdfaSchema:schema>" name "</pdfaSchema:schema>\n"                                            \
    "<pdfaSchema:property>\n<rdf:Seq>\n"
#define EXT_SCHEMA_END "</rdf:Seq>\n</pdfaSchema:property>\n</rdf:li>\n"
#define EXT_PROPERTY(description, name, type)                                                      \
    "<rdf:li rdf:parseType='Resource'>\n"                                                          \
    "<pdfaProperty:category>internal</pdfaProperty:category>\n"                                    \
    "<pdfaProperty:description>" description "</pdfaProperty:description>\n"                       \
    "<pdfaProperty:name>" name "</pdfaProperty:name>\n"                                            \
    "<pdfaProperty:valueType>" type "</pdfaProperty:valueType>\n"                                  \
    "</rdf:li>\n"

// pdf:Trapped is no property of the PDF schema that PDF/A-1 knows
#define EXT_TRAPPED_SCHEMA                                                                         \
    EXT_SCHEMA_BEGIN(XMP_NS_PDF, "pdf", "Adobe PDF schema")                                        \
    EXT_PROPERTY("Indicates whether the document includes trapping information", "Trapped",        \
                 "Text")                                                                           \
    EXT_SCHEMA_END

// Two schemas share one Bag: this packet also describes pdf:Trapped, which is why
// pdc_xmp_describe_trapped does nothing once it has been added.
constexpr const char pdfxid_description[] = EXT_HEAD EXT_TRAPPED_SCHEMA EXT_SCHEMA_BEGIN(
    XMP_NS_PDFXID, "pdfxid", "PDF/X identification schema")
    EXT_PROPERTY("PDF/X conformance level identifier", "GTS_PDFXVersion", "Text")
        EXT_SCHEMA_END EXT_TAIL;

constexpr const char trapped_description[] = EXT_HEAD EXT_TRAPPED_SCHEMA EXT_TAIL;

constexpr const char pdfvtid_description[] =
    EXT_HEAD EXT_SCHEMA_BEGIN(XMP_NS_PDFVTID, "pdfvtid", "PDF/VT identification schema")
        EXT_PROPERTY("PDF/VT conformance level identifier", "GTS_PDFVTVersion", "Text")
            EXT_PROPERTY("The date and time at which the PDF/VT file was last written",
                         "GTS_PDFVTModDate", "Date") EXT_SCHEMA_END EXT_TAIL;

constexpr const char pdfuaid_description[] =
    EXT_HEAD EXT_SCHEMA_BEGIN(XMP_NS_PDFUAID, "pdfuaid", "PDF/UA identification schema")
        EXT_PROPERTY("PDF/UA version identifier", "part", "Integer")
            EXT_PROPERTY("PDF/UA amendment identifier", "amd", "Text")
                EXT_PROPERTY("PDF/UA corrigenda identifier", "corr", "Text")
                    EXT_SCHEMA_END EXT_TAIL;

} // namespace

// The callers pass sizeof minus one as the length, which leaves out the closing zero byte. This
// works because the descriptions are arrays; for a pointer, sizeof would give the size of the
// pointer.
static void invoke(pdc_xmp *xmp, const char *text, size_t len, const char *name)
{
    pdc_xmp_add_packet(xmp, xmp->origin, text, len, name);
}

void pdc_xmp_set_conformance(pdc_xmp *xmp, pdc_uint32 word)
{
    // Stored before the test below, so pdc_xmp_get_conformance returns the word for documents
    // without PDF/A too.
    xmp->conformance = word;
    // PDF/A and PDF/X count only when all bits of their masks are set, whereas one bit is enough
    // for PDF/VT and PDF/UA.
    if ((word & PDC_XMP_CONF_PDFA) != PDC_XMP_CONF_PDFA)
        return;
    if ((word & PDC_XMP_CONF_PDFX) == PDC_XMP_CONF_PDFX && !xmp->ext_pdfxid)
    {
        invoke(xmp, pdfxid_description, sizeof pdfxid_description - 1,
               "pdc_xmp_invoke_pdfa_pdfxid_extension_schema");
        // Set only after the packet went in: if invoke leaves by an error jump, the flag stays
        // clear and a later call tries again.
        xmp->ext_pdfxid = pdc_true;
    }
    if ((word & PDC_XMP_CONF_PDFVT) && !xmp->ext_pdfvtid)
    {
        invoke(xmp, pdfvtid_description, sizeof pdfvtid_description - 1,
               "pdc_xmp_invoke_pdfa_pdfvtid_extension_schema");
        xmp->ext_pdfvtid = pdc_true;
    }
    if ((word & PDC_XMP_CONF_PDFUA) && !xmp->ext_pdfuaid)
    {
        invoke(xmp, pdfuaid_description, sizeof pdfuaid_description - 1,
               "pdc_xmp_invoke_pdfa_pdfuaid_extension_schema");
        xmp->ext_pdfuaid = pdc_true;
    }
}

// Adds the pdf:Trapped schema alone. No conformance word is tested here, so the caller decides
// whether the document needs it.
void pdc_xmp_describe_trapped(pdc_xmp *xmp)
{
    if (xmp->ext_pdfxid || xmp->ext_trapped)
        return;
    invoke(xmp, trapped_description, sizeof trapped_description - 1,
           "pdc_xmp_invoke_pdfa_trapped_extension_schema");
    xmp->ext_trapped = pdc_true;
}

pdc_uint32 pdc_xmp_get_conformance(pdc_xmp *xmp)
{
    return xmp->conformance;
}
