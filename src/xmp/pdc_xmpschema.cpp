// The predefined XMP schemas with their properties, the document-information mapping, the
// run-time schema lists of a state and the map from namespace URIs to prefixes.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

// ---- static tables -----------------------------------------------------------------------------

namespace
{

// Type words are bit sets, so several can be combined by OR. The ordered, unordered and
// alternative lists share 0x1000 and differ in 0x10, 0x20 and 0x40. T_LANGALT is T_ALT plus 0x800,
// T_SEQDATE is T_SEQ plus the T_DATE bit, T_TEXTKEEP is T_TEXT plus 0x100000 and T_BAGADD is T_BAG
// plus 0x800000. pdc_xmp_find_standard_property relies on this when it merges the types of several
// rows.
constexpr pdc_uint32 T_TEXT = 0x8, T_DATE = 0x100, T_URI = 0x200, T_MIME = 0x400, T_SEQ = 0x1010,
                     T_BAG = 0x1020, T_ALT = 0x1040, T_LANGALT = 0x1840, T_SEQDATE = 0x1110,
                     T_TEXTKEEP = 0x100008, T_BAGADD = 0x801020;

// The columns of a row are name, type, usage and part mask. Mask 3 has the bits of both part 1 and
// part 2, so the test (partmask & part) == part accepts the row for either.
#define P(name, type)                                                                              \
    {                                                                                              \
        name, type, 1, 3                                                                           \
    }
// Mask 2 leaves out part 1. In a part 1 packet the exact test fails (2 & 1 is 0), but 2 >= 1
// holds, so pdc_xmp_find_standard_property still reports the type, with 0x10 added to the usage.
#define P2(name, type)                                                                             \
    {                                                                                              \
        name, type, 2, 2                                                                           \
    }
// For rows that carry their own usage bits but count for both parts.
#define PU(name, type, usage)                                                                      \
    {                                                                                              \
        name, type, usage, 3                                                                       \
    }
// The loops over a property list stop at the empty name and know no length, so each list must end
// with this row.
#define PEND                                                                                       \
    {                                                                                              \
        "", 0, 0, 0                                                                                \
    }

// Property names are stored with a prefix, but the lookup compares just the text after the colon.
// The schema is chosen beforehand through its prefix list.
constexpr pdc_xmp_property_def dc_props[] = {P("dc:contributor", T_BAG),
                                             P("dc:coverage", T_TEXT),
                                             P("dc:creator", T_SEQ),
                                             P("dc:date", T_SEQDATE),
                                             P("dc:description", T_LANGALT),
                                             P("dc:format", T_MIME),
                                             P("dc:identifier", T_TEXT),
                                             P("dc:language", T_BAG),
                                             P("dc:publisher", T_BAG),
                                             P("dc:relation", T_BAG),
                                             P("dc:rights", T_LANGALT),
                                             P("dc:source", T_TEXT),
                                             P("dc:subject", T_BAG),
                                             P("dc:title", T_LANGALT),
                                             P("dc:type", T_BAG),
                                             PEND};
constexpr pdc_xmp_property_def pdf_props[] = {
    P("pdf:Keywords", T_TEXT), P("pdf:PDFVersion", T_TEXT), P("pdf:Producer", T_TEXT), PEND};
constexpr pdc_xmp_property_def xmp_props[] = {
    P("xmp:Advisory", T_BAG),     P("xmp:BaseURL", T_TEXT),   P("xmp:CreateDate", T_DATE),
    P("xmp:CreatorTool", T_TEXT), P("xmp:Identifier", T_BAG), P("xmp:MetadataDate", T_DATE),
    P("xmp:ModifyDate", T_DATE),  P("xmp:Nickname", T_TEXT),  P("xmp:Thumbnails", T_ALT),
    P2("xmp:Label", T_TEXT),      P2("xmp:Rating", T_TEXT),   PEND};
constexpr pdc_xmp_property_def xmpMM_props[] = {P("xmpMM:DerivedFrom", T_TEXT),
                                                P("xmpMM:DocumentID", T_URI),
                                                P("xmpMM:History", T_SEQ),
                                                P("xmpMM:ManageTo", T_URI),
                                                P("xmpMM:ManageUI", T_URI),
                                                P("xmpMM:ManagedFrom", T_TEXT),
                                                P("xmpMM:Manager", T_TEXT),
                                                P("xmpMM:ManagerVariant", T_TEXT),
                                                PU("xmpMM:RenditionClass", T_TEXTKEEP, 0x102),
                                                P("xmpMM:RenditionParams", T_TEXT),
                                                PU("xmpMM:VersionID", T_TEXTKEEP, 0x102),
                                                P("xmpMM:Versions", T_SEQ),
                                                P("xmpMM:InstanceID", T_URI),
                                                PEND};
constexpr pdc_xmp_property_def xmpBJ_props[] = {P("xmpBJ:JobRef", T_BAG), PEND};
constexpr pdc_xmp_property_def xmpRights_props[] = {
    P("xmpRights:Certificate", T_TEXT),  P("xmpRights:Marked", T_TEXT),
    P("xmpRights:Owner", T_BAG),         P("xmpRights:UsageTerms", T_LANGALT),
    P("xmpRights:WebStatement", T_TEXT), PEND};
// The rows are spelled with xapG although the schema's prefix is xmpG. This does not disturb the
// lookup, since it skips everything up to the colon: "cyan" matches "xapG:cyan".
constexpr pdc_xmp_property_def xmpG_props[] = {
    P2("xapG:A", T_TEXT),          P2("xapG:B", T_TEXT),
    P2("xapG:L", T_TEXT),          P2("xapG:cyan", T_TEXT),
    P2("xapG:magenta", T_TEXT),    P2("xapG:yellow", T_TEXT),
    P2("xapG:black", T_TEXT),      P2("xapG:red", T_TEXT),
    P2("xapG:green", T_TEXT),      P2("xapG:blue", T_TEXT),
    P2("xapG:swatchName", T_TEXT), P2("xapG:mode", T_TEXT),
    P2("xapG:type", T_TEXT),       PEND};
constexpr pdc_xmp_property_def stFnt_props[] = {P2("stFnt:childFontFiles", T_SEQ),
                                                P2("stFnt:composite", 0x10),
                                                P2("stFnt:fontFace", T_TEXT),
                                                P2("stFnt:fontFamily", T_TEXT),
                                                P2("stFnt:fontFileName", T_TEXT),
                                                P2("stFnt:fontName", T_TEXT),
                                                P2("stFnt:fontType", T_TEXT),
                                                P2("stFnt:versionString", T_TEXT),
                                                PEND};
constexpr pdc_xmp_property_def xmpTPg_props[] = {
    P("xmpTPg:MaxPageSize", T_TEXT), P("xmpTPg:NPages", T_TEXT),     P2("xmpTPg:Colorants", T_SEQ),
    P2("xmpTPg:Fonts", T_BAG),       P2("xmpTPg:PlateNames", T_SEQ), PEND};
constexpr pdc_xmp_property_def xmpDM_props[] = {P2("xmpDM:comment", T_TEXT),
                                                P2("xmpDM:duration", T_TEXT),
                                                P2("xmpDM:frameOverlappingPercentage", T_TEXT),
                                                P2("xmpDM:frameSize", T_TEXT),
                                                P2("xmpDM:location", T_TEXT),
                                                P2("xmpDM:managed", T_TEXT),
                                                P2("xmpDM:name", T_TEXT),
                                                P2("xmpDM:path", T_TEXT),
                                                P2("xmpDM:quality", T_TEXT),
                                                P2("xmpDM:riseInDecibel", T_TEXT),
                                                P2("xmpDM:riseInTimeDuration", T_TEXT),
                                                P2("xmpDM:scale", T_TEXT),
                                                P2("xmpDM:startTime", T_TEXT),
                                                P2("xmpDM:target", T_TEXT),
                                                P2("xmpDM:timeFormat", T_TEXT),
                                                P2("xmpDM:timeValue", T_TEXT),
                                                P2("xmpDM:track", T_TEXT),
                                                P2("xmpDM:type", T_TEXT),
                                                P2("xmpDM:useFileBeatsMarker", T_TEXT),
                                                P2("xmpDM:value", T_TEXT),
                                                P2("xmpDM:webStatement", T_TEXT),
                                                PEND};
constexpr pdc_xmp_property_def pdfe_props[] = {PU("pdfe:ISOPDFEVersion", T_TEXT, 0xC00), PEND};
constexpr pdc_xmp_property_def pdfuaid_props[] = {PU("pdfuaid:part", T_TEXT, 0xC002),
                                                  PU("pdfuaid:corr", T_TEXT, 0xC002),
                                                  PU("pdfuaid:amd", T_TEXT, 0xC002), PEND};
constexpr pdc_xmp_property_def pdfvtid_props[] = {PU("pdfvtid:GTS_PDFVTVersion", T_TEXT, 0x3002),
                                                  PU("pdfvtid:GTS_PDFVTModDate", T_DATE, 0x3002),
                                                  PEND};
constexpr pdc_xmp_property_def pdfaid_props[] = {PU("pdfaid:conformance", T_TEXT, 0x42),
                                                 PU("pdfaid:part", T_TEXT, 0x42),
                                                 PU("pdfaid:amd", T_TEXT, 0x42), PEND};
constexpr pdc_xmp_property_def pdfaExtension_props[] = {PU("pdfaExtension:schemas", T_BAGADD, 2),
                                                        PEND};
constexpr pdc_xmp_property_def pdfaSchema_props[] = {
    PU("pdfaSchema:namespaceURI", T_TEXT, 2), PU("pdfaSchema:prefix", T_TEXT, 2),
    PU("pdfaSchema:property", T_SEQ, 2),      PU("pdfaSchema:schema", T_TEXT, 2),
    PU("pdfaSchema:valueType", T_SEQ, 2),     PEND};
constexpr pdc_xmp_property_def pdfaProperty_props[] = {
    PU("pdfaProperty:category", T_TEXT, 2), PU("pdfaProperty:description", T_TEXT, 2),
    PU("pdfaProperty:name", T_TEXT, 2), PU("pdfaProperty:valueType", T_TEXT, 2), PEND};
constexpr pdc_xmp_property_def pdfaType_props[] = {
    PU("pdfaType:description", T_TEXT, 2),  PU("pdfaType:field", T_SEQ, 2),
    PU("pdfaType:namespaceURI", T_TEXT, 2), PU("pdfaType:prefix", T_TEXT, 2),
    PU("pdfaType:type", T_TEXT, 2),         PEND};
constexpr pdc_xmp_property_def pdfaField_props[] = {PU("pdfaField:description", T_TEXT, 2),
                                                    PU("pdfaField:name", T_TEXT, 2),
                                                    PU("pdfaField:valueType", T_TEXT, 2), PEND};
constexpr pdc_xmp_property_def pdfxid_props[] = {PU("pdfxid:GTS_PDFXVersion", T_TEXT, 0x302),
                                                 PU("pdfxid:Trapped", T_TEXT, 0x102), PEND};
// SupplementalCategories has two rows, text for part 1 and a bag for part 2. In a PDF/A document
// packet part 1 takes the first row and part 2 the second. In other packets with part 1 or 0 both
// rows are merged, giving type 0x8 | 0x1020 = 0x1028.
constexpr pdc_xmp_property_def photoshop_props[] = {
    P("photoshop:AuthorsPosition", T_TEXT),
    P("photoshop:CaptionWriter", T_TEXT),
    P("photoshop:Category", T_TEXT),
    P("photoshop:City", T_TEXT),
    P("photoshop:Country", T_TEXT),
    P("photoshop:Credit", T_TEXT),
    P("photoshop:DateCreated", T_DATE),
    P("photoshop:Headline", T_TEXT),
    P("photoshop:Instructions", T_TEXT),
    P("photoshop:Source", T_TEXT),
    P("photoshop:State", T_TEXT),
    {"photoshop:SupplementalCategories", T_TEXT, 1, 1},
    {"photoshop:SupplementalCategories", T_BAG, 1, 2},
    P("photoshop:TransmissionReference", T_TEXT),
    P("photoshop:Urgency", T_TEXT),
    PEND};
constexpr pdc_xmp_property_def exif_props[] = {P2("exif:Columns", T_TEXT),
                                               P2("exif:Fired", T_TEXT),
                                               P2("exif:Function", T_TEXT),
                                               P2("exif:Mode", T_TEXT),
                                               P2("exif:Names", T_SEQ),
                                               P2("exif:RedEyeMode", T_TEXT),
                                               P2("exif:Return", T_TEXT),
                                               P2("exif:Rows", T_TEXT),
                                               P2("exif:Settings", T_SEQ),
                                               P2("exif:Values", T_SEQ),
                                               PEND};
constexpr pdc_xmp_property_def exif_aux_props[] = {P2("aux:Lens", T_TEXT),
                                                   P2("aux:SerialNumber", T_TEXT), PEND};
constexpr pdc_xmp_property_def tiff_props[] = {P("tiff:Artist", T_TEXT),
                                               P("tiff:BitsPerSample", T_SEQ),
                                               P("tiff:Compression", T_TEXT),
                                               P("tiff:Copyright", T_LANGALT),
                                               P("tiff:DateTime", T_DATE),
                                               P("tiff:ImageDescription", T_LANGALT),
                                               P("tiff:ImageLength", T_TEXT),
                                               P("tiff:ImageWidth", T_TEXT),
                                               P("tiff:Make", T_TEXT),
                                               P("tiff:Model", T_TEXT),
                                               P("tiff:Orientation", T_TEXT),
                                               P("tiff:PhotometricInterpretation", T_TEXT),
                                               P("tiff:PlanarConfiguration", T_TEXT),
                                               P("tiff:PrimaryChromaticities", T_SEQ),
                                               P("tiff:ReferenceBlackWhite", T_SEQ),
                                               P("tiff:ResolutionUnit", T_TEXT),
                                               P("tiff:SamplesPerPixel", T_TEXT),
                                               P("tiff:Software", T_TEXT),
                                               P("tiff:TransferFunction", T_SEQ),
                                               P("tiff:WhitePoint", T_SEQ),
                                               P("tiff:XResolution", T_TEXT),
                                               P("tiff:YCbCrCoefficients", T_SEQ),
                                               P("tiff:YCbCrPositioning", T_TEXT),
                                               P("tiff:YCbCrSubSampling", T_SEQ),
                                               P("tiff:YResolution", T_TEXT),
                                               PEND};
constexpr pdc_xmp_property_def stDim_props[] = {P("stDim:w", T_TEXT), P("stDim:h", T_TEXT),
                                                P("stDim:unit", T_TEXT), PEND};
constexpr pdc_xmp_property_def xmpGImg_props[] = {
    P("xapGImg:format", T_TEXT), P("xapGImg:height", T_TEXT), P("xapGImg:width", T_TEXT),
    P("xapGImg:image", T_TEXT), PEND};
constexpr pdc_xmp_property_def stEvt_props[] = {
    P("stEvt:action", T_TEXT),        P("stEvt:instanceID", T_URI), P("stEvt:parameters", T_TEXT),
    P("stEvt:softwareAgent", T_TEXT), P("stEvt:when", T_DATE),      PEND};
constexpr pdc_xmp_property_def stRef_props[] = {
    P("stRef:documentID", T_URI),      P("stRef:instanceID", T_URI),
    P("stRef:manageTo", T_TEXT),       P("stRef:manageUI", T_TEXT),
    P("stRef:manager", T_TEXT),        P("stRef:managerVariant", T_TEXT),
    P("stRef:renditionClass", T_TEXT), P("stRef:renditionParams", T_TEXT),
    P("stRef:versionID", T_TEXT),      PEND};
constexpr pdc_xmp_property_def stVer_props[] = {
    P("stVer:comments", T_TEXT),   P("stVer:event", T_TEXT),   P("stVer:modifier", T_TEXT),
    P("stVer:modifyDate", T_DATE), P("stVer:version", T_TEXT), PEND};
constexpr pdc_xmp_property_def stJob_props[] = {P("stJob:id", T_TEXT), P("stJob:name", T_TEXT),
                                                P("stJob:url", T_TEXT), PEND};
constexpr pdc_xmp_property_def xmpidq_props[] = {P("xmpidq:Scheme", T_TEXT), PEND};

#undef P
#undef P2
#undef PU
#undef PEND

// Each usage list holds pairs of value and part mask, read in order by pdc_xmp_select_usage_value.
// The pair with value 1 ends the list and is also the result when no mask fits, so it must stay
// last.
constexpr pdc_xmp_usage u_predef[] = {{0x2, 3}, {1, 1}};
constexpr pdc_xmp_usage u_needsext[] = {{0x10, 3}, {1, 1}};
// The value depends on the part: part 1 yields 0x10, which makes pdc_xmp_get_namespace demand an
// extension description, while part 2 yields 0x2 and is accepted as predefined.
constexpr pdc_xmp_usage u_a2only[] = {{0x10, 1}, {0x2, 2}, {1, 1}};
constexpr pdc_xmp_usage u_pdfe[] = {{0xC00, 1}, {1, 1}};
constexpr pdc_xmp_usage u_pdfua[] = {{0xC000, 1}, {1, 1}};
constexpr pdc_xmp_usage u_pdfvt[] = {{0x3000, 1}, {1, 1}};
// 0x4A is 0x40 + 0x8 + 0x2. The 0x8 bit makes pdc_xmp_get_standard_prefix refuse alternative
// prefixes when checking, and the 0x40 bit is handed to its caller as a flag.
constexpr pdc_xmp_usage u_pdfa[] = {{0x4A, 3}, {1, 1}};
// 0xE is 0x8 + 0x4 + 0x2. It shares the 0x8 rule with u_pdfa, and its 0x4 bit is what
// pdc_xmp_resolve_namespace tests to recognise an extension container schema.
constexpr pdc_xmp_usage u_container[] = {{0xE, 3}, {1, 1}};
constexpr pdc_xmp_usage u_pdfx[] = {{0x300, 1}, {1, 1}};

// Counts the rows before the terminator. It is constexpr so that the static_assert below can run
// it in the compiler, where a list without terminator stops the build because reading past the
// array is not a constant expression.
constexpr int property_count(const pdc_xmp_property_def *p)
{
    int n = 0;
    while (p[n].name[0] != 0)
        ++n;
    return n;
}

} // namespace

// The position of a row is its identity: pdc_xmp_init_schemas ties entry i of a state to row i,
// and expected_counts and schema_props below use the same order. A new schema therefore needs
// XMP_SCHEMA_COUNT and all three tables changed together. Lookups go from top to bottom and take
// the first hit. A null property list means that the schema is known but its properties are not
// described, so property lookups find nothing.
const pdc_xmp_schema_def pdc_xmp_standard_schema[XMP_SCHEMA_COUNT + 1] = {
    {"dc", XMP_NS_DC, u_predef, dc_props},
    {"pdf", XMP_NS_PDF, u_predef, pdf_props},
    {"xmp", XMP_NS_XMP, u_predef, xmp_props},
    {"xmpMM", XMP_NS_XMPMM, u_predef, xmpMM_props},
    {"xmpS", "http://ns.adobe.com/xap/1.0/s/", u_needsext, nullptr},
    {"xmpBJ", "http://ns.adobe.com/xap/1.0/bj/", u_predef, xmpBJ_props},
    {"xmpRights", "http://ns.adobe.com/xap/1.0/rights/", u_predef, xmpRights_props},
    {"xmpG", "http://ns.adobe.com/xap/1.0/g/", u_a2only, xmpG_props},
    {"stFnt", "http://ns.adobe.com/xap/1.0/sType/Font#", u_a2only, stFnt_props},
    {"xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/", u_predef, xmpTPg_props},
    {"xmpDM", "http://ns.adobe.com/xmp/1.0/DynamicMedia/", u_a2only, xmpDM_props},
    {"pdfe", XMP_NS_PDFE, u_pdfe, pdfe_props},
    {"pdfuaid", XMP_NS_PDFUAID, u_pdfua, pdfuaid_props},
    {"pdfvtid", XMP_NS_PDFVTID, u_pdfvt, pdfvtid_props},
    {"pdfaid", XMP_NS_PDFAID, u_pdfa, pdfaid_props},
    {"pdfaExtension", XMP_NS_PDFAEXT, u_container, pdfaExtension_props},
    {"pdfaSchema", XMP_NS_PDFASCHEMA, u_container, pdfaSchema_props},
    {"pdfaProperty", XMP_NS_PDFAPROPERTY, u_container, pdfaProperty_props},
    {"pdfaType", XMP_NS_PDFATYPE, u_container, pdfaType_props},
    {"pdfaField", XMP_NS_PDFAFIELD, u_container, pdfaField_props},
    {"pdfxid", XMP_NS_PDFXID, u_pdfx, pdfxid_props},
    {"photoshop", "http://ns.adobe.com/photoshop/1.0/", u_predef, photoshop_props},
    {"crs", "http://ns.adobe.com/camera-raw-settings/1.0/", u_a2only, nullptr},
    {"exif", "http://ns.adobe.com/exif/1.0/", u_predef, exif_props},
    {"exif_aux", "http://ns.adobe.com/exif/1.0/aux/", u_a2only, exif_aux_props},
    {"tiff", "http://ns.adobe.com/tiff/1.0/", u_predef, tiff_props},
    {"Iptc4xmpCore", "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/", u_needsext, nullptr},
    {"stDim", "http://ns.adobe.com/xap/1.0/sType/Dimensions#", u_predef, stDim_props},
    {"xmpGImg", "http://ns.adobe.com/xap/1.0/g/img/", u_predef, xmpGImg_props},
    {"stEvt", "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", u_predef, stEvt_props},
    {"stRef", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#", u_predef, stRef_props},
    {"stVer", "http://ns.adobe.com/xap/1.0/sType/Version#", u_predef, stVer_props},
    {"stJob", "http://ns.adobe.com/xap/1.0/sType/Job#", u_predef, stJob_props},
    {"xmpidq", "http://ns.adobe.com/xmp/Identifier/qual/1.0/", u_predef, xmpidq_props},
    {"", "", nullptr, nullptr},
};

namespace
{

// Entry i is the number of rows, without terminator, in the property list of schema i. Rows are
// counted, not distinct names: photoshop has 15 because SupplementalCategories counts twice.
// Schemas with a null list have 0.
constexpr int expected_counts[XMP_SCHEMA_COUNT] = {15, 3,  11, 13, 0, 1, 5, 13, 8, 5,  21, 1,
                                                   3,  2,  3,  1,  5, 4, 5, 3,  2, 15, 0,  10,
                                                   2,  25, 0,  3,  4, 5, 9, 5,  3, 1};
// Repeats the property column of pdc_xmp_standard_schema, because that table is const and not
// constexpr, so its pointers cannot be read during constant evaluation. The check covers this
// copy, so keep the two in step by hand.
constexpr const pdc_xmp_property_def *schema_props[XMP_SCHEMA_COUNT] = {
    dc_props,         pdf_props,          xmp_props,       xmpMM_props,
    nullptr,          xmpBJ_props,        xmpRights_props, xmpG_props,
    stFnt_props,      xmpTPg_props,       xmpDM_props,     pdfe_props,
    pdfuaid_props,    pdfvtid_props,      pdfaid_props,    pdfaExtension_props,
    pdfaSchema_props, pdfaProperty_props, pdfaType_props,  pdfaField_props,
    pdfxid_props,     photoshop_props,    nullptr,         exif_props,
    exif_aux_props,   tiff_props,         nullptr,         stDim_props,
    xmpGImg_props,    stEvt_props,        stRef_props,     stVer_props,
    stJob_props,      xmpidq_props};

// Compares each list with its expected length at compile time, so that a row lost or added by
// accident is noticed. Whoever adds a property on purpose must raise the matching count as well.
constexpr bool property_lists_have_their_rows()
{
    for (int i = 0; i < XMP_SCHEMA_COUNT; ++i)
    {
        // A null list must not reach property_count, which reads the first row at once; it counts
        // as 0, as expected_counts has it for xmpS, crs and Iptc4xmpCore.
        int n = schema_props[i] == nullptr ? 0 : property_count(schema_props[i]);
        if (n != expected_counts[i])
            return false;
    }
    return true;
}
// Costs nothing at run time; a mismatch in any schema fails the build.
static_assert(property_lists_have_their_rows(), "property lists hold the listed rows");

} // namespace

// These three have the same values as T_LANGALT, T_SEQ and T_BAG, so type words from this table
// and from the property lists can be compared bit by bit.
#define DI_LANGALT 0x1840u
#define DI_SEQ 0x1010u
#define DI_BAG 0x1020u
// These three flags lie above the type bits used in this table, so adding one leaves the type
// readable: DI_LANGALT | DI_R is 0x401840, whose lower part is still 0x1840.
#define DI_R 0x400000u
#define DI_L 0x200000u
#define DI_K 0x100000u

// Maps a document-information key to the XMP properties that can hold it, as key, prefix,
// namespace, property, type with flag, and usage. Both finders return the first match, so the
// order within a key is a ranking: for Title the dc row comes before pdf and xmp. Each xap or
// xapMM row stands behind the xmp or xmpMM row with the same namespace and property, so a search
// by namespace meets the standard prefix first. The empty key ends the table.
const pdc_xmp_docinfo_def pdc_xmp_docinfo_properties[] = {
    {"Title", "dc", XMP_NS_DC, "title", DI_LANGALT | DI_R, 0x2},
    {"Title", "pdf", XMP_NS_PDF, "Title", 0x8 | DI_R, 0x2},
    {"Title", "xmp", XMP_NS_XMP, "Title", DI_LANGALT | DI_R, 0x2},
    {"Title", "xap", XMP_NS_XMP, "Title", DI_LANGALT | DI_R, 0x1},
    {"Author", "dc", XMP_NS_DC, "creator", DI_SEQ | DI_R, 0x2},
    {"Author", "xmp", XMP_NS_XMP, "Authors", DI_SEQ | DI_R, 0x2},
    {"Author", "xap", XMP_NS_XMP, "Authors", DI_SEQ | DI_R, 0x1},
    {"Author", "pdf", XMP_NS_PDF, "Author", 0x8 | DI_R, 0x2},
    {"Subject", "dc", XMP_NS_DC, "description", DI_LANGALT | DI_R, 0x2},
    {"Subject", "pdf", XMP_NS_PDF, "Subject", 0x8 | DI_R, 0x2},
    {"Subject", "xmp", XMP_NS_XMP, "Description", DI_LANGALT | DI_R, 0x2},
    {"Subject", "xap", XMP_NS_XMP, "Description", DI_LANGALT | DI_R, 0x1},
    {"Keywords", "pdf", XMP_NS_PDF, "Keywords", 0x8 | DI_R, 0x2},
    {"Keywords", "dc", XMP_NS_DC, "subject", DI_BAG | DI_R, 0x2},
    {"Keywords", "xmp", XMP_NS_XMP, "Keywords", DI_BAG | DI_R, 0x2},
    {"Keywords", "xap", XMP_NS_XMP, "Keywords", DI_BAG | DI_R, 0x1},
    {"Creator", "xmp", XMP_NS_XMP, "CreatorTool", 0x8 | DI_R, 0x2},
    {"Creator", "xap", XMP_NS_XMP, "CreatorTool", 0x8 | DI_R, 0x1},
    {"Creator", "pdf", XMP_NS_PDF, "Creator", 0x8 | DI_R, 0x2},
    {"Producer", "pdf", XMP_NS_PDF, "Producer", 0x8 | DI_L, 0x2},
    {"CreationDate", "xmp", XMP_NS_XMP, "CreateDate", 0x100 | DI_L, 0x2},
    {"CreationDate", "xap", XMP_NS_XMP, "CreateDate", 0x100 | DI_L, 0x1},
    {"CreationDate", "pdf", XMP_NS_PDF, "CreationDate", 0x100 | DI_L, 0x2},
    {"ModDate", "xmp", XMP_NS_XMP, "ModifyDate", 0x100 | DI_L, 0x2},
    {"ModDate", "xap", XMP_NS_XMP, "ModifyDate", 0x100 | DI_L, 0x1},
    {"ModDate", "pdf", XMP_NS_PDF, "ModDate", 0x100 | DI_L, 0x2},
    {"Trapped", "pdf", XMP_NS_PDF, "Trapped", 0x8 | DI_R, 0x102},
    {"GTS_PDFXVersion", "pdfxid", XMP_NS_PDFXID, "GTS_PDFXVersion", 0x8 | DI_R, 0x302},
    {"GTS_PDFXConformance", "pdfx", XMP_NS_PDFX, "GTS_PDFXConformance", 0x8 | DI_R, 0x300},
    {"part", "pdfaid", XMP_NS_PDFAID, "part", 0x8 | DI_R, 0x42},
    {"conformance", "pdfaid", XMP_NS_PDFAID, "conformance", 0x8 | DI_R, 0x42},
    {"MetadataDate", "xmp", XMP_NS_XMP, "MetadataDate", 0x100 | DI_L, 0x2},
    {"MetadataDate", "xap", XMP_NS_XMP, "MetadataDate", 0x100 | DI_L, 0x1},
    {"DocumentID", "xmpMM", XMP_NS_XMPMM, "DocumentID", 0x200 | DI_K, 0x2},
    {"DocumentID", "xapMM", XMP_NS_XMPMM, "DocumentID", 0x200 | DI_K, 0x1},
    {"InstanceID", "xmpMM", XMP_NS_XMPMM, "InstanceID", 0x200 | DI_L, 0x2},
    {"InstanceID", "xapMM", XMP_NS_XMPMM, "InstanceID", 0x200 | DI_L, 0x1},
    {"", "", "", "", 1, 1},
};

// The array takes its size from its initialisers, so a lost or extra row would otherwise compile
// without notice. Adding a mapping means raising this number.
static_assert(sizeof pdc_xmp_docinfo_properties / sizeof pdc_xmp_docinfo_properties[0] == 38,
              "37 mapping rows and the terminator");

// Finds the mapping for a document-information key. A null prefix accepts any row, which gives the
// preferred one: "Author" alone yields dc:creator, while "Author" with "xap" yields the Authors
// row with usage 0x1. Returns null if nothing fits; a hit points into the static table and must
// not be freed.
const pdc_xmp_docinfo_def *pdc_xmp_find_docinfo_key(const char *key, const char *prefix)
{
    for (const pdc_xmp_docinfo_def *d = pdc_xmp_docinfo_properties; d->key[0] != 0; ++d)
        if (pdc_xmp_compare_text(d->key, key, 1) &&
            (prefix == nullptr || pdc_xmp_compare_text(d->prefix, prefix, 1)))
            return d;
    return nullptr;
}

// The opposite direction, from XMP property to key. The namespace must match exactly, and a null
// uri accepts the first row with that property. "CreatorTool" with the xmp namespace gives the row
// with prefix xmp, since the xap row has the same namespace but comes later.
const pdc_xmp_docinfo_def *pdc_xmp_find_docinfo_property(const char *property, const char *uri)
{
    for (const pdc_xmp_docinfo_def *d = pdc_xmp_docinfo_properties; d->key[0] != 0; ++d)
        if (pdc_xmp_compare_text(d->property, property, 1) &&
            (uri == nullptr || strcmp(d->ns, uri) == 0))
            return d;
    return nullptr;
}

// ---- run-time schema lists ---------------------------------------------------------------------

void pdc_xmp_init_schemas(pdc_xmp *xmp)
{
    // Expects the prefix texts of the state to be empty, because the prefixes are appended to
    // whatever they hold.
    pdc_core *pdc = xmp->pdc;
    for (int i = 0; i < XMP_SCHEMA_COUNT; ++i)
    {
        pdc_xmp_schema_entry *e = &xmp->schemas[i];
        // Points into the static table, so only the prefix text of an entry belongs to the state
        // and has to be freed.
        e->def = &pdc_xmp_standard_schema[i];
        xmp_text_puts(pdc, &e->prefixes, e->def->prefix);
        // The prefix text is a list of words separated by single spaces, the standard prefix
        // first. The alternatives begin with the separator, so appending " xap" to "xmp" gives
        // "xmp xap".
        const char *alt = nullptr;
        if (strcmp(e->def->prefix, "xmp") == 0)
            alt = " xap";
        else if (strcmp(e->def->prefix, "xmpMM") == 0)
            alt = " xapMM";
        else if (strcmp(e->def->prefix, "xmpRights") == 0)
            alt = " xapRights";
        if (alt != nullptr)
            xmp_text_puts(pdc, &e->prefixes, alt);
    }
}

// Releases everything the functions here allocate in the state: the prefix lists, the added
// schemas, the URI map, the URIs in use and the two split buffers. In each list the strings go
// before the array that holds their pointers.
void pdc_xmp_delete_schemas(pdc_xmp *xmp)
{
    pdc_core *pdc = xmp->pdc;
    for (pdc_xmp_schema_entry &e : xmp->schemas)
        xmp_text_free(pdc, &e.prefixes);
    // No null test is needed for these strings, because pdc_xmp_add_schema refuses a null prefix
    // or uri.
    for (int i = 0; i < xmp->added.count; ++i)
    {
        pdc_free(pdc, xmp->added.items[i].prefix);
        pdc_free(pdc, xmp->added.items[i].uri);
    }
    if (xmp->added.items != nullptr)
        pdc_free(pdc, xmp->added.items);
    for (int i = 0; i < xmp->urimap.count; ++i)
    {
        // Unlike an added schema, a mapping may have no prefix: pdc_xmp_set_schemas_uri stores
        // null when a namespace comes without one and is not predefined.
        if (xmp->urimap.items[i].prefix != nullptr)
            pdc_free(pdc, xmp->urimap.items[i].prefix);
        pdc_free(pdc, xmp->urimap.items[i].uri);
    }
    if (xmp->urimap.items != nullptr)
        pdc_free(pdc, xmp->urimap.items);
    for (int i = 0; i < xmp->inuse.count; ++i)
        pdc_free(pdc, xmp->inuse.items[i]);
    if (xmp->inuse.items != nullptr)
        pdc_free(pdc, xmp->inuse.items);
    xmp_text_free(pdc, &xmp->split_ns);
    xmp_text_free(pdc, &xmp->split_local);
    // With pointers, counts and capacities back at zero, the three lists are empty again: a
    // further call has nothing of theirs to free twice, and a later append starts with a new
    // array.
    memset(&xmp->added, 0, sizeof xmp->added);
    memset(&xmp->urimap, 0, sizeof xmp->urimap);
    memset(&xmp->inuse, 0, sizeof xmp->inuse);
}

// Looks for a whole word in a list separated by spaces, byte for byte. Comparing the length first
// keeps parts of words from matching: "xmp" is found in "xmp xap" but not in "xmpMM xapMM". A null
// list and a null or empty word give false.
pdc_bool pdc_xmp_word_in_list(const char *list, const char *word)
{
    if (list == nullptr || word == nullptr || *word == 0)
        return pdc_false;
    size_t n = strlen(word);
    const char *p = list;
    while (*p != 0)
    {
        // The last word has no space after it, so its length comes from the end of the string, and
        // the loop must stop there instead of stepping past the terminator.
        const char *end = strchr(p, ' ');
        size_t len = end != nullptr ? (size_t)(end - p) : strlen(p);
        if (len == n && memcmp(p, word, n) == 0)
            return pdc_true;
        if (end == nullptr)
            break;
        p = end + 1;
    }
    return pdc_false;
}

// Returns the value of the first pair whose mask contains every bit of the PDF/A part. For {0x10,
// 1}, {0x2, 2}, {1, 1} part 1 gives 0x10 and part 2 gives 0x2. Part 0 asks for no bits, so the
// first pair wins. A null list, or one in which nothing fits, gives 1.
pdc_uint32 pdc_xmp_select_usage_value(pdc_xmp *xmp, const pdc_xmp_usage *list)
{
    pdc_uint32 part = (pdc_uint32)xmp->pdfa_part;
    for (const pdc_xmp_usage *u = list; u != nullptr && u->value != 1; ++u)
        if ((u->mask & part) == part)
            return u->value;
    return 1;
}

// The strict PDF/A rules apply to packets of the document itself, in either of its two kinds;
// packets of other kinds are treated leniently even if the state is for PDF/A.
static bool is_pdfa_docpacket(const pdc_xmp *xmp)
{
    return xmp->pdfa && (xmp->kind == PDC_XMP_DOCUMENT || xmp->kind == PDC_XMP_DOCUMENT_END);
}

// Namespace of a prefix (predefined, then added), or null. Raises 1756 for a schema that
// needs an extension description in a checked PDF/A document packet.
const char *pdc_xmp_get_namespace(pdc_xmp *xmp, const char *prefix)
{
    if (prefix == nullptr)
        return nullptr;
    // The prefix lists contain alternatives and prefixes learned by
    // pdc_xmp_map_standard_namespace, so "xap" leads to the same namespace as "xmp".
    for (pdc_xmp_schema_entry &e : xmp->schemas)
    {
        if (!pdc_xmp_word_in_list(xmp_text_cstr(&e.prefixes), prefix))
            continue;
        // For example, xmpDM with part 1 has usage 0x10 and is refused here, while with part 2 it
        // has 0x2 and its namespace is returned. Below check level 2 the namespace is returned in
        // both cases.
        if (xmp->checklevel >= 2 && is_pdfa_docpacket(xmp) &&
            (pdc_xmp_select_usage_value(xmp, e.def->usage) & 0x10))
        {
            pdc_error(xmp->pdc, 1756, prefix, xmp->partname, nullptr, nullptr);
            return nullptr;
        }
        return e.def->ns;
    }
    // Searched after the predefined schemas, so an added schema cannot replace the namespace of a
    // predefined prefix.
    for (int i = 0; i < xmp->added.count; ++i)
        if (pdc_xmp_compare_text(xmp->added.items[i].prefix, prefix, 1))
            return xmp->added.items[i].uri;
    return nullptr;
}

// Canonical prefix of the predefined schema a prefix names (the prefix itself otherwise).
// Raises 1726 for an alternative prefix of an extension container schema when checking.
const char *pdc_xmp_get_standard_prefix(pdc_xmp *xmp, const char *prefix, pdc_uint32 *flags)
{
    // Cleared before any return, so callers read 0 for a null or unknown prefix and also for one
    // found as an alternative.
    if (flags != nullptr)
        *flags = 0;
    if (prefix == nullptr)
        return nullptr;
    for (pdc_xmp_schema_entry &e : xmp->schemas)
    {
        pdc_uint32 usage = pdc_xmp_select_usage_value(xmp, e.def->usage);
        if (pdc_xmp_compare_text(e.def->prefix, prefix, 1))
        {
            // Passes on just the container bit 0x4 and the bit 0x40. For usage 0xE the flags are
            // 0x4, for 0x4A they are 0x40, and for an ordinary predefined schema with 0x2 they are
            // 0.
            if (flags != nullptr)
                *flags = usage & (0x4 | 0x40);
            return prefix;
        }
        // Reached if the prefix is not the standard one of this entry but stands in its list,
        // either from pdc_xmp_init_schemas or learned from a packet.
        if (pdc_xmp_word_in_list(xmp_text_cstr(&e.prefixes), prefix))
        {
            // The 0x8 bit is set in u_container and in u_pdfa, so pdfaid has to appear under its
            // own prefix just like the extension schemas.
            if (xmp->checklevel >= 2 && (usage & 0x8))
            {
                pdc_error(xmp->pdc, 1726, prefix, nullptr, nullptr, nullptr);
                return nullptr;
            }
            // Here the result is static text ("xmp" for "xap"), whereas the other successful
            // returns hand back the caller's own pointer, which lives only as long as the caller's
            // string.
            return e.def->prefix;
        }
    }
    return prefix;
}

// Looks up a predefined schema by namespace and replaces *prefix with its standard prefix. The
// prefix passed in is remembered as an alternative: "foo" with the dc namespace turns the list
// "dc" into "dc foo" and *prefix into "dc", and from then on pdc_xmp_get_namespace knows "foo"
// too. If the namespace is not predefined, the result is null and *prefix stays as it was.
const char *pdc_xmp_map_standard_namespace(pdc_xmp *xmp, const char **prefix, const char *uri,
                                           pdc_uint32 *flag)
{
    if (flag != nullptr)
        *flag = 0;
    if (uri == nullptr)
        return nullptr;
    for (pdc_xmp_schema_entry &e : xmp->schemas)
    {
        if (!pdc_xmp_compare_text(e.def->ns, uri, 1))
            continue;
        // Must be read before *prefix is overwritten below. Both a null pointer and a null or
        // empty prefix mean that there is nothing to remember, and then *flag stays 0 even for a
        // container schema.
        const char *given = prefix != nullptr ? *prefix : nullptr;
        if (given != nullptr && *given != 0)
        {
            // Known alternatives are not appended again, so the list stays as long as the
            // distinct prefixes the packets used.
            if (!pdc_xmp_word_in_list(xmp_text_cstr(&e.prefixes), given) &&
                strchr(given, ' ') == nullptr)
            {
                // A prefix with a space in it is kept out by the test above, since the list would
                // later read it as two words.
                xmp_text_putc(xmp->pdc, &e.prefixes, ' ');
                xmp_text_puts(xmp->pdc, &e.prefixes, given);
            }
            // Nonzero tells the caller that an extension container schema was named by its
            // namespace with an explicit prefix.
            if (flag != nullptr)
                *flag = pdc_xmp_select_usage_value(xmp, e.def->usage) & 0x4;
        }
        if (prefix != nullptr)
            *prefix = e.def->prefix;
        return e.def->ns;
    }
    return nullptr;
}

// Knows just the standard prefixes of the static table. Alternatives such as "xap" and prefixes
// learned from packets are not counted, unlike in pdc_xmp_word_in_list on the run-time lists.
pdc_bool pdc_xmp_is_standard_prefix(const char *text)
{
    for (int i = 0; i < XMP_SCHEMA_COUNT; ++i)
        if (pdc_xmp_compare_text(pdc_xmp_standard_schema[i].prefix, text, 1))
            return pdc_true;
    return pdc_false;
}

// Uses the run-time lists, so properties are also found under an alternative or learned prefix.
static const pdc_xmp_schema_entry *entry_of_prefix(pdc_xmp *xmp, const char *prefix)
{
    for (pdc_xmp_schema_entry &e : xmp->schemas)
        if (pdc_xmp_word_in_list(xmp_text_cstr(&e.prefixes), prefix))
            return &e;
    return nullptr;
}

// Looks up type and usage of a property by its local name and the prefix of its schema. *pair is
// written only if a usable type is found; otherwise it keeps what the caller put there, so it has
// to be initialised before the call.
void pdc_xmp_find_standard_property(pdc_xmp *xmp, const char *local, const char *prefix,
                                    pdc_xmp_type_pair *pair)
{
    if (local == nullptr || prefix == nullptr)
        return;
    char cut[128];
    // The prefix may come with a colon and more text after it; "dc:title" is cut to "dc". A prefix
    // of 128 bytes or more does not fit and is treated as unknown.
    size_t n = strcspn(prefix, ":");
    if (n >= sizeof cut)
        return;
    memcpy(cut, prefix, n);
    cut[n] = 0;
    const pdc_xmp_schema_entry *e = entry_of_prefix(xmp, cut);
    if (e == nullptr || e->def->properties == nullptr)
        return;
    pdc_uint32 part = (pdc_uint32)xmp->pdfa_part;
    // Collects the rows that do not match exactly. Type 0 stands for nothing found yet, and usage
    // starts with 1.
    pdc_xmp_type_pair work = {0, 1};
    const pdc_xmp_type_pair *result = &work;
    // Declared outside the loop because result may point to it after the loop has ended.
    pdc_xmp_type_pair taken;
    for (const pdc_xmp_property_def *d = e->def->properties; d->name[0] != 0; ++d)
    {
        const char *colon = strchr(d->name, ':');
        if (strcmp(colon != nullptr ? colon + 1 : d->name, local) != 0)
            continue;
        // In a PDF/A document packet the first row valid for the part decides alone, and anything
        // merged so far is dropped.
        if (is_pdfa_docpacket(xmp) && (d->partmask & part) == part)
        {
            taken = {d->type, d->usage};
            result = &taken;
            break;
        }
        // Otherwise the types of all rows whose mask is not below the part are combined, and 0x10
        // marks the result as not exact. xmp:Label (usage 2, mask 2) in a part 1 document packet
        // gives type 0x8 and usage 1 | 2 | 0x10 = 0x13.
        if (d->partmask >= part)
        {
            work.type |= d->type;
            work.usage |= d->usage | 0x10;
        }
    }
    if (result->type != 0 && result->type != 0x2000)
        *pair = *result;
}

// Appends copies of prefix and uri to a list of pairs; nothing changes on failure.
static void append_pair(pdc_xmp *xmp, xmp_list<pdc_xmp_added_schema> *list, const char *prefix,
                        const char *uri, int initcap, const char *caller)
{
    pdc_core *pdc = xmp->pdc;
    // Copied before the setjmp: if this allocation fails, nothing has been allocated yet and the
    // error can pass straight to the caller.
    char *u = xmp_strdup(pdc, uri, caller);
    // Volatile because it is assigned after setjmp and read in the handler; without it the value
    // after a longjmp would be indeterminate. u does not change after setjmp and needs no such
    // care.
    char *volatile p = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        p = xmp_strdup(pdc, prefix, caller);
        // Growing the list is the last step that can fail. Once the slot exists, both pointers are
        // stored without a further call, so the list never keeps a half-filled entry.
        pdc_xmp_added_schema *m = xmp_list_add(pdc, list, initcap, caller);
        m->prefix = p;
        m->uri = u;
    }
    if (pdc_catch_intern(pdc))
    {
        // The list has not taken the copies over yet, so they are freed here before the error goes
        // on to the outer handler.
        pdc_free(pdc, u);
        if (p != nullptr)
            pdc_free(pdc, p);
        pdc_rethrow(pdc);
    }
}

// Registers a schema that is not predefined. A prefix that already has a namespace is left alone,
// so the first registration of a prefix stays in force. The test goes through
// pdc_xmp_get_namespace and can therefore raise 1756 in a checked PDF/A document packet.
void pdc_xmp_add_schema(pdc_xmp *xmp, const char *prefix, const char *uri)
{
    if (prefix == nullptr || uri == nullptr || pdc_xmp_get_namespace(xmp, prefix) != nullptr)
        return;
    append_pair(xmp, &xmp->added, prefix, uri, 28, "pdc_xmp_add_schema");
}

// Appends a prefix and namespace to the node's own list and returns the index of the new entry. An
// index stays usable when the array is moved by later growth, which a pointer to the entry would
// not.
int pdc_xmp_add_multichema_name(pdc_xmp *xmp, pdc_xmp_tree_node *node, const char *prefix,
                                const char *uri)
{
    pdc_core *pdc = xmp->pdc;
    // Room is made before the strings are copied, so after the copies nothing can fail any more
    // and the entry can simply be filled in.
    xmp_list_reserve(pdc, reinterpret_cast<void **>(&node->schemas.items), node->schemas.count,
                     &node->schemas.cap, sizeof(pdc_xmp_schema_name), 8,
                     "pdc_xmp_add_multichema_name");
    // Null is stored as an empty string, so readers of the list can use both members without a
    // null test.
    char *p = xmp_strdup(pdc, prefix != nullptr ? prefix : "", "pdc_xmp_add_multichema_name");
    char *volatile u = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        u = xmp_strdup(pdc, uri != nullptr ? uri : "", "pdc_xmp_add_multichema_name");
    }
    if (pdc_catch_intern(pdc))
    {
        pdc_free(pdc, p);
        pdc_rethrow(pdc);
        return -1;
    }
    // The count rises only after both copies exist; if one fails, the list has the same entries as
    // before.
    pdc_xmp_schema_name *s = &node->schemas.items[node->schemas.count++];
    s->prefix = p;
    s->uri = u;
    return node->schemas.count - 1;
}

// URIs are compared exactly, so two spellings of one namespace count as different. A null uri is
// never in use.
pdc_bool pdc_xmp_schema_in_use(pdc_xmp *xmp, const char *uri)
{
    if (uri == nullptr)
        return pdc_false;
    for (int i = 0; i < xmp->inuse.count; ++i)
        if (strcmp(xmp->inuse.items[i], uri) == 0)
            return pdc_true;
    return pdc_false;
}

// Keeps a set of namespaces: null, empty and already recorded URIs are ignored, so repeated calls
// do not make the list longer.
void pdc_xmp_set_schema_in_use(pdc_xmp *xmp, const char *uri)
{
    if (uri == nullptr || *uri == 0 || pdc_xmp_schema_in_use(xmp, uri))
        return;
    pdc_core *pdc = xmp->pdc;
    xmp_list_reserve(pdc, reinterpret_cast<void **>(&xmp->inuse.items), xmp->inuse.count,
                     &xmp->inuse.cap, sizeof(char *), 8, "pdc_xmp_set_schema_in_use");
    // The count is raised in a separate step after the copy, so a failed allocation leaves no
    // invalid pointer within the counted range for pdc_xmp_delete_schemas to free.
    xmp->inuse.items[xmp->inuse.count] = xmp_strdup(pdc, uri, "pdc_xmp_set_schema_in_use");
    ++xmp->inuse.count;
}

// Splits an expanded name at the first XMP_NSSEP into namespace and local name. The results lie in
// two buffers of the state and last until the next call, so a caller that needs them longer has to
// copy them.
void pdc_xmp_split_name(pdc_xmp *xmp, const char *name)
{
    // Clearing first means that a null name, or one without separator, leaves both parts empty
    // instead of those of the previous call. For the same reason name must not point into one of
    // these buffers.
    xmp_text_clear(&xmp->split_ns);
    xmp_text_clear(&xmp->split_local);
    const char *sep = name != nullptr ? strchr(name, XMP_NSSEP) : nullptr;
    if (sep == nullptr)
        return;
    xmp_text_append(xmp->pdc, &xmp->split_ns, name, (size_t)(sep - name));
    xmp_text_puts(xmp->pdc, &xmp->split_local, sep + 1);
}

// Accepts both notations: an expanded name with XMP_NSSEP is judged by its namespace, and any
// other name by the prefix before the colon. "rdf:li" is accepted; "rdfs:label" fails because its
// prefix has four characters, ":li" because it has none, and "li" because it has no colon.
pdc_bool pdc_xmp_is_rdf_name(const char *name)
{
    if (name == nullptr)
        return pdc_false;
    const char *sep = strchr(name, XMP_NSSEP);
    if (sep != nullptr)
    {
        size_t n = (size_t)(sep - name);
        return n > 0 && n <= strlen(XMP_NS_RDF) && strncmp(name, XMP_NS_RDF, n) == 0;
    }
    const char *colon = strchr(name, ':');
    if (colon == nullptr)
        return pdc_false;
    size_t n = (size_t)(colon - name);
    return n > 0 && n <= 3 && strncmp(name, "rdf", n) == 0;
}

// ---- prefix map
// -----------------------------------------------------------------------------------

void pdc_xmp_set_schemas_uri(pdc_xmp *xmp, const char *prefix, const char *uri)
{
    if (uri == nullptr)
        return;
    const char *store;
    // Chooses the prefix to record. The RDF namespace is always written as "rdf", whatever the
    // packet used, while the XMP_NS_META namespace keeps the packet's prefix. Otherwise a given
    // prefix is replaced by its standard form, so "xap" is recorded as "xmp".
    if (strcmp(uri, XMP_NS_RDF) == 0)
        store = "rdf";
    else if (strcmp(uri, XMP_NS_META) == 0)
        store = prefix;
    else if (prefix != nullptr)
        store = pdc_xmp_get_standard_prefix(xmp, prefix, nullptr);
    else
    {
        // Starting with null keeps pdc_xmp_map_standard_namespace from remembering an alternative
        // prefix; it just fills in the standard one. If the namespace is not predefined, the
        // mapping is stored without a prefix.
        const char *p = nullptr;
        store = pdc_xmp_map_standard_namespace(xmp, &p, uri, nullptr) != nullptr ? p : nullptr;
    }
    // Avoids storing the same pair twice. A namespace may still have several entries with
    // different prefixes, and mappings without a prefix are not matched here, so they are appended
    // each time.
    for (int i = 0; i < xmp->urimap.count; ++i)
    {
        pdc_xmp_added_schema *m = &xmp->urimap.items[i];
        if (strcmp(m->uri, uri) == 0 && m->prefix != nullptr && store != nullptr &&
            strcmp(m->prefix, store) == 0)
            return;
    }
    append_pair(xmp, &xmp->urimap, store, uri, 16, "pdc_xmp_set_schemas_uri");
}

// The prefix the most recent mapping gives a namespace: null for a mapping without prefix,
// "" when there is none.
const char *pdc_xmp_get_schemas_prefix(pdc_xmp *xmp, const char *uri)
{
    // Goes backwards because new mappings are appended, so the newest is found first. Callers have
    // to tell null and "" apart: null leads pdc_xmp_add_namespace_attributes to write a plain
    // "xmlns".
    for (int i = xmp->urimap.count - 1; i >= 0; --i)
        if (pdc_xmp_compare_text(xmp->urimap.items[i].uri, uri, 1))
            return xmp->urimap.items[i].prefix;
    return "";
}

// Tells whether an expanded name and a name with prefix mean the same property, using the prefix
// map. With the dc namespace mapped to "dc", that namespace plus separator plus "title" equals
// "dc:title". A name without its separator or colon gives false.
pdc_bool pdc_xmp_get_compare_extension(pdc_xmp *xmp, const char *expanded, const char *qname)
{
    if (expanded == nullptr || qname == nullptr || strchr(expanded, XMP_NSSEP) == nullptr)
        return pdc_false;
    const char *sep = strchr(expanded, XMP_NSSEP);
    const char *colon = strchr(qname, ':');
    if (colon == nullptr)
        return pdc_false;
    // The namespace is a part of a longer string, but the map lookup needs a terminated one, hence
    // the copy. Namespaces of 1024 bytes or more, and prefixes of 256 or more, do not fit and
    // count as unequal rather than being cut.
    char ns[1024];
    size_t n = (size_t)(sep - expanded);
    if (n >= sizeof ns)
        return pdc_false;
    memcpy(ns, expanded, n);
    ns[n] = 0;
    const char *prefix = pdc_xmp_get_schemas_prefix(xmp, ns);
    char qprefix[256];
    size_t m = (size_t)(colon - qname);
    if (m >= sizeof qprefix)
        return pdc_false;
    memcpy(qprefix, qname, m);
    qprefix[m] = 0;
    return pdc_xmp_compare_text(prefix, qprefix, 1) && pdc_xmp_compare_text(sep + 1, colon + 1, 1);
}

// Settles which prefix and namespace a declaration stands for. It tries the prefix first, then the
// namespace, and registers the schema as a new one if neither is known. The returned strings are
// not copies: they may be the caller's own, static text or strings of the state.
void pdc_xmp_resolve_namespace(pdc_xmp *xmp, const char *declname, const char *uri,
                               const char **prefix_out, const char **uri_out,
                               pdc_xmp_type_pair *pair)
{
    // Outputs are set to the plain input first, so a return after a reported error still leaves
    // them defined.
    pair->type = 1;
    pair->usage = 1;
    *prefix_out = declname;
    *uri_out = uri;
    const char *prefix = nullptr;
    bool colon = false;
    if (declname != nullptr)
    {
        // "xmlns:foo" gives the prefix "foo"; a name without a colon is taken as the prefix
        // itself. Whether there was a colon matters again further down.
        const char *c = strchr(declname, ':');
        colon = c != nullptr;
        prefix = c != nullptr ? c + 1 : declname;
    }
    const char *reguri = nullptr;
    bool container = false;
    if (prefix != nullptr)
    {
        pdc_uint32 flags = 0;
        // First attempt, by prefix. An alternative becomes the standard prefix before its
        // namespace is looked up, and flag 0x4 shows that the prefix belongs to an extension
        // container schema.
        prefix = pdc_xmp_get_standard_prefix(xmp, prefix, &flags);
        pair->type = XMP_T_SCHEMA;
        pair->usage = flags;
        container = (flags & 0x4) != 0;
        reguri = pdc_xmp_get_namespace(xmp, prefix);
    }
    else
    {
        pair->type = XMP_T_SCHEMA;
        pair->usage = 1;
    }
    const char *result = uri;
    // Second attempt, by namespace, for a missing or unknown prefix. The container mark is reset
    // because it now has to come from the schema that the namespace names.
    if (reguri == nullptr)
    {
        container = false;
        const char *p = prefix;
        pdc_uint32 flag = 0;
        // p goes in as the packet's prefix, which is remembered as an alternative, and comes back
        // as the standard one. The two flag variables differ: this one concerns the namespace, the
        // one below the prefix.
        reguri = pdc_xmp_map_standard_namespace(xmp, &p, uri, &flag);
        if (reguri != nullptr)
        {
            container = flag != 0;
            prefix = p;
            if (!colon)
            {
                pdc_uint32 flags = 0;
                prefix = pdc_xmp_get_standard_prefix(xmp, prefix, &flags);
                pair->type = XMP_T_SCHEMA;
                pair->usage = flags;
            }
        }
        // An extension container schema was declared under a foreign prefix. From check level 2
        // this is an error; below that the standard prefix is used silently.
        if (container && xmp->checklevel >= 2)
        {
            pdc_error(xmp->pdc, 1726, declname != nullptr ? declname : "", nullptr, nullptr,
                      nullptr);
            return;
        }
        // Neither prefix nor namespace is known, so this is a custom schema. It is registered to
        // make the prefix resolvable from now on.
        if (reguri == nullptr)
        {
            if (prefix != nullptr)
            {
                pdc_xmp_add_schema(xmp, prefix, uri);
                if (xmp->pdfa && xmp->kind == PDC_XMP_DOCUMENT &&
                    pdc_xmp_find_ext_schema(xmp, uri) == nullptr)
                {
                    // No error is raised here; the missing description is just noted in the state
                    // and in the usage of this declaration.
                    xmp->extcheck_pending = pdc_true;
                    pair->usage |= XMP_U_NEEDS_EXT;
                }
            }
            *prefix_out = prefix;
            *uri_out = prefix != nullptr ? uri : nullptr;
            return;
        }
    }
    result = reguri;
    // True only when the prefix was known but the packet binds it to a different namespace; after
    // a hit by namespace the two agree.
    if (!pdc_xmp_compare_text(reguri, uri, 1))
    {
        if (container && xmp->checklevel >= 2)
        {
            pdc_error(xmp->pdc, 1724, prefix != nullptr ? prefix : "", nullptr, nullptr, nullptr);
            return;
        }
        // A standard prefix keeps its registered namespace, whatever the packet says. For a prefix
        // registered earlier by pdc_xmp_add_schema the packet's own URI is used, and the schema is
        // marked as needing a description. An empty or null uri also falls back to the registered
        // one.
        if (uri != nullptr && *uri != 0 && !pdc_xmp_is_standard_prefix(prefix))
        {
            xmp->extcheck_pending = pdc_true;
            pair->usage |= XMP_U_NEEDS_EXT;
            result = uri;
        }
    }
    *prefix_out = prefix;
    *uri_out = result;
}

// Writes the open namespace declarations of the state as xmlns attributes on a node. The two text
// buffers are reused for all declarations and freed on both the normal and the error path.
void pdc_xmp_add_namespace_attributes(pdc_xmp *xmp, pdc_xmp_tree_node *node, int mode)
{
    if (xmp == nullptr || node == nullptr || xmp->decls.items == nullptr)
        return;
    pdc_core *pdc = xmp->pdc;
    xmp_text name = {nullptr, 0, 0};
    xmp_text value = {nullptr, 0, 0};
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        for (int i = 0; i < xmp->decls.count; ++i)
        {
            pdc_xmp_rdfschema *r = &xmp->decls.items[i];
            // Closed declarations are skipped. An open one is written if builtin is still 0; with
            // mode 0 it is also written again as long as its depth is below 3. So a declaration of
            // depth 2 that was written before is repeated with mode 0 and left out with mode 1.
            if (r->closed != 0 || !(r->builtin == 0 || (mode == 0 && r->depth < 3)))
                continue;
            // Marks the declaration as written, so that later calls with another mode than 0 do
            // not repeat it.
            r->builtin = 1;
            // The declaration's own prefix comes first, then the newest one in the prefix map. If
            // that is null, the attribute is a plain "xmlns", which declares the default
            // namespace.
            const char *prefix =
                r->prefix != nullptr ? r->prefix : pdc_xmp_get_schemas_prefix(xmp, r->uri);
            xmp_text_clear(&name);
            xmp_text_puts(pdc, &name, prefix != nullptr ? "xmlns:" : "xmlns");
            if (prefix != nullptr)
                xmp_text_puts(pdc, &name, prefix);
            // Declared URIs arrive unescaped; attribute values are kept escaped.
            xmp_text_clear(&value);
            pdc_xmp_write_escaped(pdc, &value, r->uri, strlen(r->uri), pdc_true);
            pdc_xmp_tree_node_add_attribute(xmp, node, name.s, xmp_text_cstr(&value));
        }
    }
    // Adding an attribute or growing a buffer can raise an error; the buffers are local, so they
    // have to be freed here before the error is passed on.
    if (pdc_catch_intern(pdc))
    {
        xmp_text_free(pdc, &name);
        xmp_text_free(pdc, &value);
        pdc_rethrow(pdc);
        return;
    }
    xmp_text_free(pdc, &name);
    xmp_text_free(pdc, &value);
}
