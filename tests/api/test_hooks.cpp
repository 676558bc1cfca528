// The hook tables of the library object: the module rows register every hook of this build,
// each slot once; an object made without them (the ground floor alone) raises 1439 for what
// only a later floor answers, and its own settings still work.
#include "api_test_util.h"

#include <functional>
#include <string.h>
#include <iterator>

#include "api/pdf_api.h"
#include "api/pdf_hooks.h"
#include "api/pdf_params.h"
#include "document/pdf_docrows.h"
#include "document/pdf_linearize.h"
#include "font/pdf_font.h"
#include "image/pdf_template.h"
#include "pdfimport/pdf_wex.h"
#include "textflow/pdf_textflow.h"
#include "top/pdf_modules.h"

namespace
{

using vtest::ApiTest;
using vtest::ClientEnv;

// The library object as the ground floor makes it, before any module row registered.
struct GroundFloorOnly
{
    // Null when pdf__new fails, so the tests assert on it before the first call. An instance must
    // not be copied, since both destructors would delete the same object.
    PDF *p;
    GroundFloorOnly()
        : p(pdf__new(ClientEnv::Handler, ClientEnv::Alloc, ClientEnv::Realloc, ClientEnv::Free,
                     nullptr, nullptr))
    {
    }
    // Runs at the end of a test's inner block, before env.live is compared with 0; without that
    // block the count would still hold the object's own memory.
    ~GroundFloorOnly()
    {
        if (p != nullptr)
            PDF_delete(p);
    }
};

TEST_F(ApiTest, EveryParameterRowOfALaterFloorIsRegistered)
{
    // The check compares addresses: a slot still pointing at pdf_param_missing_ops has no owner.
    // hooks.params and pdf_parameters share one index, so a failure prints the parameter's name.
    for (int row = 0; row < PDF_PARM_COUNT; ++row)
        EXPECT_NE(p->hooks.params[row], &pdf_param_missing_ops) << pdf_parameters[row].name;
}

TEST_F(ApiTest, EveryHandleKindHasAValidatorThatDoesNotRaise)
{
    for (int kind = pdc_firsthandle; kind <= pdc_lasthandle; ++kind)
    {
        // Set back for each kind: if the validator raises, the assignment does not complete, and
        // -1 makes the second check fail too instead of passing on the previous kind's 1118.
        int result = -1;
        // Handle 1048576 (1 << 20) is far beyond what a new object holds, so the validator must
        // refuse it. It does so by returning 1118 as its value, while no error is raised.
        EXPECT_EQ(VTEST_PDF_ERRNUM(p, result = pdf_validate_handle(p, 1 << 20, kind)), 0)
            << pdc_get_handletype(kind);
        EXPECT_EQ(result, 1118) << pdc_get_handletype(kind);
    }
}

TEST_F(ApiTest, EveryDocumentModuleIsRegisteredUnderItsName)
{
    // The strings stand in the order of PDF_DOC_MODULES and the loop indexes them by id, so the
    // values of pdf_doc_module_id have to count up from 0 in that same order.
    static const char *const names[] = {
#define MODULE_NAME(name) #name,
        PDF_DOC_MODULES(MODULE_NAME)
#undef MODULE_NAME
    };
    for (int id = 0; id < pdf_mod_count; ++id)
    {
        pdf_doc_module_id m = static_cast<pdf_doc_module_id>(id);
        EXPECT_TRUE(pdf_doc_module_registered(p, m)) << names[id];
        EXPECT_STREQ(pdf_doc_get_module(p, m)->name, names[id]);
    }
}

// Each slot of a row table holds a registered row under the slot's name.
template <typename Id, typename Row, size_t N, size_t M>
void ExpectRowsRegistered(PDF *p, const Row *const (&slots)[N], const char *const (&names)[M])
{
    // The bound is M, the number of names, so slots needs at least M entries; N is deduced
    // separately and nothing in here compares the two. The caller ties M to the row count of its
    // table.
    for (size_t id = 0; id < M; ++id)
    {
        EXPECT_TRUE(pdf_doc_row_registered(p, static_cast<Id>(id))) << names[id];
        // A null slot ends this function before the next line reads its name. ASSERT_NE returns
        // from the helper and not from the test, so the caller still goes through its remaining
        // tables.
        ASSERT_NE(slots[id], nullptr) << names[id];
        EXPECT_STREQ(slots[id]->name, names[id]);
    }
}

TEST_F(ApiTest, EveryContentStateResourceAndPageRowIsRegisteredUnderItsName)
{
#define ROW_NAME(name) #name,
    static const char *const ppt[] = {PDF_PPT_ROWS(ROW_NAME)};
    static const char *const resources[] = {PDF_RESOURCE_ROWS(ROW_NAME)};
    static const char *const pages[] = {PDF_PAGE_ROWS(ROW_NAME)};
    static const char *const page_options[] = {PDF_PAGE_OPTION_ROWS(ROW_NAME)};
#undef ROW_NAME
    // Adding a row to an enumeration but not to its name list, or the reverse, stops compilation
    // here, so the helper cannot leave a row unvisited.
    static_assert(std::size(ppt) == pdf_ppt_row_count &&
                  std::size(resources) == pdf_resource_row_count &&
                  std::size(pages) == pdf_page_row_count &&
                  std::size(page_options) == pdf_page_option_row_count);
    ExpectRowsRegistered<pdf_ppt_row_id>(p, p->hooks.ppt_rows, ppt);
    ExpectRowsRegistered<pdf_resource_row_id>(p, p->hooks.resource_rows, resources);
    ExpectRowsRegistered<pdf_page_row_id>(p, p->hooks.page_rows, pages);
    ExpectRowsRegistered<pdf_page_option_row_id>(p, p->hooks.page_option_rows, page_options);
    // a slot takes one row
    EXPECT_EQ(
        VTEST_PDF_ERRNUM(p, pdf_doc_register_row(p, pdf_page_row_section_text,
                                                 p->hooks.page_rows[pdf_page_row_section_text])),
        1926);
}

// Every operation of a service record (function pointers only) is set.
template <typename T> static bool AllSet(const T *ops)
{
    // The scan moves in steps of one pointer. With 8-byte pointers a 20-byte record would be read
    // up to byte 24 by its last step, which this condition rules out.
    static_assert(sizeof(T) % sizeof(void *) == 0, "a record of function pointers");
    // Zero-filled, as a null function pointer is on the platforms in common use. Comparing bytes
    // lets one template handle records whose members have different signatures.
    static const unsigned char unset[sizeof(void *)] = {};
    // A missing record counts as unset: the caller's expectation fails and nothing is
    // dereferenced.
    if (ops == nullptr)
        return false;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(ops);
    // For three operations of 8 bytes, at takes the values 0, 8 and 16. The first empty one
    // decides the result.
    for (size_t at = 0; at < sizeof(T); at += sizeof(void *))
        if (memcmp(bytes + at, unset, sizeof unset) == 0)
            return false;
    return true;
}

TEST_F(ApiTest, EveryServiceTheDocumentPartAsksForIsRegistered)
{
    // The object already went through the module rows, so the record is expected to be full here.
    // Its tagging pointer is used again at the end: even the very record already registered is
    // refused a second time.
    const pdf_doc_services *s = pdf_doc_services_get(p);
    EXPECT_TRUE(AllSet(s->page_blocks));
    EXPECT_TRUE(AllSet(s->throwaway_document));
    EXPECT_TRUE(AllSet(s->second_pass));
    EXPECT_TRUE(AllSet(s->tagging));
    EXPECT_TRUE(AllSet(s->interactive));
    EXPECT_TRUE(AllSet(s->assocfiles));
    EXPECT_TRUE(AllSet(s->containers));
    EXPECT_TRUE(AllSet(s->colors));
    // a service takes one provider
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_doc_register_service(p, s->tagging)), 1926);
}

TEST_F(ApiTest, ASlotTakesOneRegistration)
{
    // the fonts registered at creation; a second time finds their slots taken
    EXPECT_EQ(VTEST_PDF_ERRNUM(p, pdf_fonts_register(p)), 1926);
}

// One call per case on a fresh ground-floor object: the error state ends the object's calls.
struct MissingCase
{
    const char *fault;
    std::function<void(PDF *)> call;
    // Compared in full with PDF_get_errmsg. The quoted word need not be an option: the ICC handle,
    // graphics and throw-away cases put the name of a missing feature there.
    const char *message;
};

TEST(GroundFloorAlone, WhatOnlyALaterFloorAnswersRaises1439)
{
    const MissingCase cases[] = {
        {"a document parameter", [](PDF *p) { PDF_set_parameter(p, "flush", "page"); },
         "Option 'flush' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"the font-file enumeration",
         [](PDF *p) { PDF_set_parameter(p, "enumeratefonts", "true"); },
         "Option 'enumeratefonts' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"the same through the options", [](PDF *p) { PDF_set_option(p, "enumeratefonts=true"); },
         "Option 'enumeratefonts' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"a default of font loads", [](PDF *p) { PDF_set_value(p, "subsetlimit", 50); },
         "Option 'subsetlimit' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"the tagging state", [](PDF *p) { PDF_get_parameter(p, "tagged", 0); },
         "Option 'tagged' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"the components of an ICC profile", [](PDF *p) { PDF_get_value(p, "icccomponents", 1); },
         "Option 'icccomponents' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"the active structure item", [](PDF *p) { PDF_get_option(p, "activeitemid", ""); },
         "Option 'activeitemid' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"an ICC profile handle in an option list",
         [](PDF *p) { PDF_set_option(p, "iccprofilegray=1"); },
         "Option 'ICC profile handle' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        // what a template asks of the graphic it is made of
        {"a graphic's error policy", [](PDF *p) { pdf_get_template_graphics(p)->errorpolicy(p, 0); },
         "Option 'graphics' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"a graphic's XMP", [](PDF *p) { pdf_get_template_graphics(p)->metadata(p, 0); },
         "Option 'graphics' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        {"a graphic's digest",
         [](PDF *p)
         {
             // Initialised so that the call gets well-formed arguments and the 1439 tells of the
             // absent graphics operations, not of the context.
             pdc_MD5_CTX md5;
             pdc_MD5_Init(&md5);
             pdf_get_template_graphics(p)->digest(p, 0, &md5);
         },
         "Option 'graphics' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
        // the trial placement's second library object
        {"the throw-away document", [](PDF *p) { pdf_get_throwaway_document(p); },
         "Option 'throw-away document' not supported in this configuration (this build or object takes no such option or value: leave it out)"},
    };
    for (const MissingCase &c : cases)
    {
        // Declared outside the inner block so that it outlives the library object, whose deletion
        // still has to be counted here.
        ClientEnv env;
        {
            GroundFloorOnly g;
            ASSERT_NE(g.p, nullptr);
            EXPECT_EQ(VTEST_PDF_ERRNUM(g.p, c.call(g.p)), 1439) << c.fault;
            EXPECT_STREQ(PDF_get_errmsg(g.p), c.message) << c.fault;
        }
        // Holds after a raise too: the abandoned call must leave no block that deletion does not
        // release.
        EXPECT_EQ(env.live, 0) << c.fault;
    }
}

TEST(GroundFloorAlone, ItsOwnSettingsWork)
{
    ClientEnv env;
    {
        GroundFloorOnly g;
        PDF *p = g.p;
        ASSERT_NE(p, nullptr);
        // The three setters share one guarded block, so a raise in any of them shows as a nonzero
        // number.
        EXPECT_EQ(VTEST_PDF_ERRNUM(p,
                                   {
                                       PDF_set_parameter(p, "charref", "true");
                                       PDF_set_value(p, "floatdigits", 5);
                                       PDF_set_option(p,
                                                      "errorpolicy=exception avoiddatestamp=true");
                                   }),
                  0);
        EXPECT_STREQ(PDF_get_parameter(p, "charref", 0), "true");
        EXPECT_EQ(PDF_get_value(p, "floatdigits", 0), 5);
        EXPECT_STREQ(PDF_get_parameter(p, "scope", 0), "object");
        EXPECT_EQ(PDF_get_option(p, "avoiddatestamp", ""), 1);
        // a key nobody answers is still unknown
        EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_set_parameter(p, "major", "1")), 1202);
    }
    EXPECT_EQ(env.live, 0);
}

TEST(GroundFloorAlone, ADocumentCannotBeginWithoutAModule)
{
    ClientEnv env;
    {
        GroundFloorOnly g;
        PDF *p = g.p;
        ASSERT_NE(p, nullptr);
        // every module row but the tables'
        ASSERT_EQ(VTEST_PDF_ERRNUM(p,
                                   {
                                       pdf_document_register(p);
                                       pdf_images_register(p);
                                       pdf_wex_register(p);
                                       pdf_layers_register(p);
                                       pdf_graphics_register(p);
                                       pdf_textflows_register(p);
                                       pdf_tagged_register(p);
                                       pdf_fonts_register(p);
                                       pdf_fontfiles_register(p);
                                       pdf_text_register(p);
                                       pdf_color_register(p);
                                       pdf_interactive_register(p);
                                       PDF_set_option(p, "errorpolicy=exception");
                                   }),
                  0);
        // The registrations above must have gone through with 0, otherwise this 1439 could stem
        // from another gap. The message then names the one module left out.
        EXPECT_EQ(VTEST_PDF_ERRNUM(p, PDF_begin_document(p, "", 0, "")), 1439);
        EXPECT_STREQ(PDF_get_errmsg(p), "Option 'tables' not supported in this configuration (this build or object takes no such option or value: leave it out)");
    }
    EXPECT_EQ(env.live, 0);
}

} // namespace

// Each case hands a provider's record to an object in which no consumer has registered. The
// expected 1926 is also the number a doubly taken slot gives, so the label is what tells a failing
// case apart.
TEST(GroundFloorAlone, AServiceWithoutTheRecordOfItsConsumerIsARegistrationFault)
{
    // the consumers' rows come first and make the records the providers' rows fill
    static const pdf_page_blocks_ops page_blocks = {};
    // Static storage lets the lambdas below name these records without capturing them. Their
    // members are null, so a setter has to raise before it calls through one.
    static const pdf_font_sources font_sources = {};
    static const pdf_template_graphics template_graphics = {};
    static const pdf_source_blocks_ops source_blocks = {};
    static const pdf_variable_blocks_ops variable_blocks = {};
    const std::pair<const char *, std::function<void(PDF *)>> cases[] = {
        {"page Blocks", [](PDF *p) { pdf_doc_register_service(p, &page_blocks); }},
        {"font sources", [](PDF *p) { pdf_set_font_sources(p, &font_sources); }},
        {"template graphics", [](PDF *p) { pdf_set_template_graphics(p, &template_graphics); }},
        {"source Blocks", [](PDF *p) { pdf_set_source_blocks(p, &source_blocks); }},
        {"variable Blocks", [](PDF *p) { pdf_set_variable_blocks(p, &variable_blocks); }},
    };
    for (const auto &c : cases)
    {
        ClientEnv env;
        {
            GroundFloorOnly g;
            ASSERT_NE(g.p, nullptr);
            EXPECT_EQ(VTEST_PDF_ERRNUM(g.p, c.second(g.p)), 1926) << c.first;
        }
        EXPECT_EQ(env.live, 0) << c.first;
    }
}
