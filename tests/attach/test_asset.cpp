// Assets through PDF_load_asset and the associated files (/AF) that name them, read back by
// qpdf, mutool and pdfdetach.
#include <string>

#include "attach_test_util.h"
#include "attach/pdf_attach.h"

namespace
{
using vtest::AttachTest;
using vtest::Has;
using vtest::ReadFile;
using vtest::ReportBytes;
using vtest::RunCommand;
using vtest::ShellQuote;

std::string Show(const std::string &path, const std::string &what)
{
    return vtest::MutoolShow(path, what);
}

TEST_F(AttachTest, AssetTypesIgnoreCaseAndHandlesCountInLoadOrder)
{
    ASSERT_EQ(1, Begin("types.pdf", "objectstreams={none}"));
    // Three spellings of one type and three loads of one file are not merged, so the handles come
    // out as 0, 1 and 2.
    EXPECT_EQ(0, PDF_load_asset(p, "flash", "docs/report.txt", 0, ""));
    EXPECT_EQ(1, PDF_load_asset(p, "FLASH", "docs/report.txt", 0, ""));
    EXPECT_EQ(2, PDF_load_asset(p, "Flash", "docs/report.txt", 0, ""));
    OnePage();
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    // each load is one embedded-file stream of its own
    std::string raw = ReadFile(path);
    // The pattern has no blanks because the raw file is searched, where the library writes its
    // keys without any between them. The distance of the two iterators is the number of matches,
    // which has to equal the number of loads.
    std::regex re("/Type/EmbeddedFile");
    EXPECT_EQ(3, std::distance(std::sregex_iterator(raw.begin(), raw.end(), re), std::sregex_iterator()));

    std::string msg;
    // An unknown type name raises 1110 even under errorpolicy=return, the policy that turns a file
    // that cannot be opened into a return value of -1. Errnum runs the calls, returns the number
    // of the error raised and leaves its text in msg.
    int errnum = Errnum([&] {
        PDF_begin_document(p, "", 0, "");
        PDF_load_asset(p, "Movie", "docs/report.txt", 0, "errorpolicy=return");
    }, &msg);
    EXPECT_EQ(1110, errnum);
    EXPECT_EQ("String parameter 'type' has bad value 'Movie'", msg);
}

TEST_F(AttachTest, ImageAssetsAreEmbeddedUnfilteredAndOthersCompressed)
{
    // The same text file is loaded under each type, so the filter can depend only on the type name
    // and not on the content. A PNG row works here although the file holds no image.
    struct Row
    {
        const char *type;
        bool compressed;
    } rows[] = {{"PNG", false}, {"jpeg", false}, {"Generic", true}, {"JavaScript", true}};
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.type);
        // The rounds share p and the output file name. Getting handle 0 in each of them shows that
        // the count of assets starts again with every document.
        ASSERT_EQ(1, Begin("filter.pdf", "objectstreams={none}"));
        ASSERT_EQ(0, PDF_load_asset(p, r.type, "docs/report.txt", 0, ""));
        OnePage();
        PDF_end_document(p, "");
        ASSERT_QPDF_OK(path);
        std::string raw = ReadFile(path);
        // Comparing with r.compressed checks both directions: an image type that gains a filter
        // fails just like another type that loses it. /Filter has to stand directly before /Type,
        // so the pattern also depends on the order in which the keys are written.
        EXPECT_EQ(r.compressed, Has(raw, "/Filter/FlateDecode/Type/EmbeddedFile")) << raw.substr(0, 1500);
        // unfiltered, the file's bytes stand in the stream as they are
        EXPECT_EQ(!r.compressed, raw.find(ReportBytes()) != std::string::npos);
        // /Size is the length of the file before filtering, so it is 317 in compressed and
        // unfiltered rows alike.
        EXPECT_TRUE(Has(raw, "/Params<</Size 317"));
    }
}

TEST_F(AttachTest, FailedAssetOpenUsesItsHandle)
{
    ASSERT_EQ(1, Begin("fail.pdf", ""));
    struct Row
    {
        const char *what, *type, *file;
        int errnum;
        int next; // the handle of the load after the failed one
    } rows[] = {
        // handles count the loads, so the failed one keeps its number
        {"a missing file", "Generic", "missing.bin", 1016, 2},
        {"a missing image", "PNG", "missing.png", 1016, 4},
        // an attachment whose options cannot be read leaves no record behind
        {"an attachment that is no regular file", "Attachment", "/dev/zero", 1016, 5},
    };
    // Traced through the rows: this load takes 0, the missing file uses up 1 and the load after it
    // gets 2. The missing image uses up 3 and the next load gets 4. The attachment leaves no
    // record, so the load after it gets 5 and not 6.
    EXPECT_EQ(0, PDF_load_asset(p, "Generic", "docs/report.txt", 0, ""));
    for (const Row &r : rows)
    {
        // With errorpolicy=return the failure comes back as -1 and the document stays usable. The
        // error number has to be read before the next load is made.
        EXPECT_EQ(-1, PDF_load_asset(p, r.type, r.file, 0, "errorpolicy=return")) << r.what;
        EXPECT_EQ(r.errnum, PDF_get_errnum(p)) << r.what << ": " << PDF_get_errmsg(p);
        EXPECT_EQ(r.next, PDF_load_asset(p, "Generic", "docs/report.txt", 0, "")) << r.what;
    }
    OnePage();
    PDF_end_document(p, "");
    // The failed loads that keep a handle must not leave anything broken in the file, so the
    // document is still checked after them.
    EXPECT_QPDF_OK(path);

    std::string msg;
    // The same missing file under errorpolicy=exception raises the number that the rows above read
    // through PDF_get_errnum.
    EXPECT_EQ(1016, Errnum([&] {
        PDF_begin_document(p, "", 0, "");
        PDF_load_asset(p, "Generic", "missing.bin", 0, "errorpolicy=exception");
    }, &msg));
    EXPECT_EQ("Couldn't open asset file 'missing.bin' for reading (no such regular file)", msg);
}

// Object streams are off because the Filespec dictionary of the external asset is looked up in the
// raw bytes. Inside an object stream it would be compressed and the pattern could not match.
TEST_F(AttachTest, AttachmentAssetsAsDocumentAttachments)
{
    // given as asset handles to the document option, listed and extracted like files
    ASSERT_EQ(1, Begin("handles.pdf", "objectstreams={none}"));
    int a = PDF_load_asset(p, "Attachment", "docs/report.txt", 0, "description={by handle}");
    ASSERT_EQ(0, a);
    // This asset is never named in an option. It still takes handle 1 and gets its Filespec
    // dictionary, but the list of embedded files below stays at one entry.
    int ext = PDF_load_asset(p, "Attachment", "docs/report.txt", 0, "external=true");
    ASSERT_EQ(1, ext);
    OnePage();
    PDF_end_document(p, "attachments={0}");
    ASSERT_QPDF_OK(path);
    // The embedded file is listed under its base name, report.txt, while the external one keeps
    // docs/report.txt. The 1 in front of the name is the number that DetachSave takes.
    EXPECT_TRUE(Has(DetachList(), "1 embedded files\n1: report.txt\n")) << DetachList();
    EXPECT_EQ(ReportBytes(), DetachSave(1));
    // the external one has a Filespec dictionary without /EF that keeps the whole name
    EXPECT_TRUE(Has(ReadFile(path), "<</Type/Filespec/F\\(docs/report.txt\\)/UF\\([^)]*\\)>>"));

    // Every row loads a single asset, so it has handle 0 and the fixed text attachments={0} refers
    // to it. The errors concern the kind of asset named: the first is no attachment, the second
    // has no embedded data to attach.
    struct Row
    {
        const char *what;
        const char *type;
        const char *opts;
        int errnum;
        const char *msg;
    } rows[] = {
        {"not an attachment", "Generic", "", 2195,
         "Asset handle 0 in 'attachments' option not of type 'Attachment'"},
        {"an external attachment", "Attachment", "external=true", 2197,
         "Asset handle 0 in 'attachments' option was loaded with option 'external=true' "
         "(attachments must be embedded in the PDF document)"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        EXPECT_EQ(r.errnum, Errnum([&] {
            Begin("bad.pdf", "");
            PDF_load_asset(p, r.type, "docs/report.txt", 0, r.opts);
            OnePage();
            PDF_end_document(p, "attachments={0}");
        }, &msg));
        EXPECT_EQ(r.msg, msg);
        // The next round loads docs/report.txt by its relative name again, so the search path is
        // set anew after the raise.
        SearchPath();
    }
}

TEST_F(AttachTest, AssociatedFilesOnEveryOwner)
{
    // Both settings permit associated files, which plain PDF 1.7 does not. The round for PDF/A-3b
    // runs without document parts and without placing the image, so it covers fewer owners.
    for (const char *standard : {"compatibility=2.0", "pdfa=PDF/A-3b"})
    {
        SCOPED_TRACE(standard);
        bool parts = std::string(standard) == "compatibility=2.0"; // document parts need PDF 2.0
        ASSERT_EQ(1, Begin(parts ? "af20.pdf" : "afa3.pdf", std::string(standard) + " objectstreams={none}" +
                                         (parts ? " nodenamelist={part}" : "")));
        const char *opts = "mimetype=text/plain relationship=Data";
        // Each owner gets an asset of its own, although all five name the same file, because an
        // attachment asset may be associated with exactly one object. They are loaded in the order
        // of handles 0 to 4.
        int doc = PDF_load_asset(p, "Attachment", "docs/report.txt", 0, opts);
        int page = PDF_load_asset(p, "Attachment", "docs/report.txt", 0, opts);
        int tmpl = PDF_load_asset(p, "Attachment", "docs/report.txt", 0, opts);
        int img = PDF_load_asset(p, "Attachment", "docs/report.txt", 0, opts);
        int part = PDF_load_asset(p, "Attachment", "docs/report.txt", 0, opts);
        // The image is 2 by 2 pixels with one component of 8 bits, which makes exactly these 4
        // bytes.
        static const unsigned char gray[4] = {0, 80, 160, 255};
        PDF_create_lorv(p, "gray.raw", 0, gray, sizeof gray, "");
        // The option list is put together from the handle: with tmpl at 2 it reads
        // associatedfiles={2}.
        int t = PDF_begin_template_ext(p, 10, 10, ("associatedfiles={" + std::to_string(tmpl) + "}").c_str());
        PDF_end_template_ext(p, 0, 0);
        int im = PDF_load_image(p, "raw", "gray.raw", 0,
                                ("width=2 height=2 bpc=8 components=1 associatedfiles={" +
                                 std::to_string(img) + "}")
                                    .c_str());
        // A failed image load would give a negative handle, which must not reach PDF_fit_image.
        ASSERT_GE(im, 0) << PDF_get_errmsg(p);
        std::string partopts = "associatedfiles={" + std::to_string(parts ? part : tmpl) + "}";
        if (parts)
            PDF_begin_dpart(p, partopts.c_str());
        PDF_begin_page_ext(p, 100, 100, ("associatedfiles={" + std::to_string(page) + "}").c_str());
        // The template is placed before the image, which gives them the resource names I0 and I1
        // that the owner paths below rely on. Swapping the two calls would swap the names.
        PDF_fit_image(p, t, 10, 10, "");
        if (parts) // a gray image needs an output intent in PDF/A
            PDF_fit_image(p, im, 30, 30, "");
        PDF_end_page_ext(p, "");
        if (parts)
            PDF_end_dpart(p, "");
        std::string docopts = "associatedfiles={" + std::to_string(doc) + "}";
        // Without document parts the fifth asset would have no owner, and an attachment asset that
        // is never referenced is an error. The document takes it as a second entry, so the list
        // reads {0 4}.
        if (!parts)
            docopts = "associatedfiles={" + std::to_string(doc) + " " + std::to_string(part) + "}";
        PDF_end_document(p, docopts.c_str());
        ASSERT_QPDF_OK(path);
        // every owner names one Filespec dictionary with its relationship
        // (mutool counts array entries from 1)
        for (std::string owner : {"trailer/Root", "trailer/Root/Pages/Kids/1",
                                  "trailer/Root/Pages/Kids/1/Resources/XObject/I0",
                                  "trailer/Root/Pages/Kids/1/Resources/XObject/I1",
                                  "trailer/Root/DPartRoot/DPartRootNode"})
        {
            // In the PDF/A round there is no document part and the image is not placed on the
            // page, so neither path exists in the file. The image was still loaded and has its
            // associated file; it is just not reachable through the page's resources.
            if (!parts && (owner.find("DPart") != std::string::npos || owner.find("I1") != std::string::npos))
                continue;
            // The entry is followed to the dictionary itself. Its type, the relationship from opts
            // and an /EF entry together show that the owner names the embedded asset.
            std::string af = Show(path, owner + "/AF/1");
            EXPECT_TRUE(Has(af, "/Type\\s*/Filespec") && Has(af, "/AFRelationship\\s*/Data") &&
                        Has(af, "/EF"))
                << owner << "\n" << af << Show(path, owner);
        }
        // The next round creates a virtual file under the same name, so this one has to go first.
        PDF_delete_lorv(p, "gray.raw", 0);
    }
}

TEST_F(AttachTest, AssociatedFilesErrors)
{
    struct Row
    {
        const char *what;
        const char *begin;
        const char *type;
        const char *endopts; // with %d for the handle, twice when it is named twice
        int errnum;
        const char *msg;
    } rows[] = {
        {"PDF 1.7 has no associated files", "", "Attachment", "associatedfiles={0}", 3313,
         "Option 'associatedfiles' requires PDF/A-3 or PDF 2.0"},
        {"only attachment assets", "compatibility=2.0", "JavaScript", "associatedfiles={0}", 2195,
         "Asset handle 0 in 'associatedfiles' option not of type 'Attachment'"},
        {"one owner per associated file", "compatibility=2.0", "Attachment",
         "associatedfiles={0 0}", 2196,
         "Attachment asset handle 0 is referenced more than once from option 'associatedfiles' "
         "(associated files must be associated with exactly one PDF object)"},
        {"an associated file needs an owner", "compatibility=2.0", "Attachment", "", 2179,
         "Attachment asset handle 0 is never referenced from option 'associatedfiles' "
         "(associated files must be associated with exactly one PDF object)"},
        {"PDF/A-3 requires a relationship", "pdfa=PDF/A-3b", "Attachment-norel", "", 1428,
         "Required option 'relationship' is missing"},
        {"associated files need a MIME type", "compatibility=2.0", "Attachment-nomime", "", 1428,
         "Required option 'mimetype' is missing"},
        {"PDF/A has no external files", "pdfa=PDF/A-3b", "Attachment-external", "", 3368,
         "Option 'external=true' not allowed in PDF/A"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        // The suffixes after "Attachment" are labels of this table and no asset types. They pick
        // the options first and are cut off afterwards, so "Attachment-norel" ends as type
        // "Attachment" with mimetype=text/plain alone. The order matters, since the cut removes
        // what the comparisons look for.
        std::string type = r.type;
        std::string opts = "mimetype=text/plain relationship=Data";
        if (type == "Attachment-norel")
            opts = "mimetype=text/plain";
        if (type == "Attachment-nomime")
            opts = "relationship=Data";
        if (type == "Attachment-external")
            opts = "mimetype=text/plain relationship=Data external=true";
        // The first 10 characters are the length of "Attachment". The JavaScript row does not
        // match and loads without options, as mimetype and relationship are meant for attachments.
        if (type.compare(0, 10, "Attachment") == 0)
            type = "Attachment";
        else
            opts = "";
        std::string msg;
        // All calls run in one Errnum, so a row passes whether the error comes from the load or
        // only from the end of the document, as with an asset that never got an owner.
        EXPECT_EQ(r.errnum, Errnum([&] {
            Begin("aferr.pdf", r.begin);
            PDF_load_asset(p, type.c_str(), "docs/report.txt", 0, opts.c_str());
            OnePage();
            PDF_end_document(p, r.endopts);
        }, &msg));
        EXPECT_EQ(r.msg, msg);
        SearchPath();
    }
}

TEST_F(AttachTest, DocumentAttachmentOfAnAssetInPdf20)
{
    ASSERT_EQ(1, Begin("docattach.pdf", "compatibility=2.0"));
    // With documentattachment=true the asset goes into the name tree of embedded files without an
    // "attachments" option. It still needs its one owner, which is the document itself.
    int a = PDF_load_asset(p, "Attachment", "docs/report.txt", 0,
                           "mimetype=text/plain relationship=Source documentattachment=true");
    OnePage();
    PDF_end_document(p, ("associatedfiles={" + std::to_string(a) + "}").c_str());
    ASSERT_QPDF_OK(path);
    EXPECT_TRUE(Has(DetachList(), "1: report.txt")) << DetachList();
    EXPECT_EQ(ReportBytes(), DetachSave(1));
    // the name tree and /AF share the one Filespec dictionary
    std::string af = Show(path, "trailer/Root/AF");
    std::string names = Show(path, "trailer/Root/Names/EmbeddedFiles");
    std::smatch m;
    // The first reference in /AF gives the object number of the Filespec dictionary. If /AF shows
    // "12 0 R", the name tree has to show "12 0 R" as well; a second copy of the dictionary would
    // have another number.
    ASSERT_TRUE(std::regex_search(af, m, std::regex("(\\d+) 0 R"))) << af;
    EXPECT_TRUE(Has(names, std::string(m[1]) + " 0 R")) << names;
}
} // namespace

namespace
{
// An asset loaded while a page's content is open leaves that content intact.
TEST_F(AttachTest, AssetLoadedInPageScope)
{
    // The same page is written with object streams off and with the default setting, as the
    // asset's objects are stored while the content stream is open.
    for (const char *begin : {"objectstreams={none}", ""})
    {
        SCOPED_TRACE(begin);
        ASSERT_EQ(1, Begin("inpage.pdf", begin));
        PDF_begin_page_ext(p, 100, 100, "");
        // The path is begun before the load and finished after it, so the asset falls between two
        // operators of one path. Content lost or reordered at this point would break the drawing.
        PDF_moveto(p, 10, 10);
        EXPECT_EQ(0, PDF_load_asset(p, "Generic", "docs/report.txt", 0, ""));
        PDF_lineto(p, 90, 90);
        PDF_stroke(p);
        EXPECT_EQ(1, PDF_load_asset(p, "Attachment", "docs/report.txt", 0, "description=x"));
        PDF_end_page_ext(p, "");
        // and inside a template, whose stream is built apart
        int t = PDF_begin_template_ext(p, 10, 10, "");
        PDF_rect(p, 1, 1, 5, 5);
        // The template goes through the same interruption, here between building the path and
        // filling it. The handles keep counting across pages and templates: 0, 1 and now 2.
        EXPECT_EQ(2, PDF_load_asset(p, "Generic", "docs/report.txt", 0, ""));
        PDF_fill(p);
        PDF_end_template_ext(p, 0, 0);
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_fit_image(p, t, 0, 0, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "attachments={1}");
        ASSERT_QPDF_OK(path);
        // the content goes on in a section of its own after each asset
        std::string qdf = vtest::QdfText(path);
        // Anything may stand between the moveto and the lineto, since the asset splits the content
        // there. Between the lineto and the stroke only white space is allowed. [\s\S] is used
        // because a dot does not match a line break.
        EXPECT_TRUE(Has(qdf, "10 10 m\\s[\\s\\S]*90 90 l\\s+S")) << qdf;
        EXPECT_EQ(ReportBytes(), DetachSave(1));
    }
}
} // namespace

namespace
{
// The annotations' check of an "attachment" option names the handle as the client counts it.
TEST_F(AttachTest, AssetHandleErrorForAnnotations)
{
    std::string msg;
    EXPECT_EQ(2808, Errnum([&] {
        Begin("annot.pdf", "");
        int a = PDF_load_asset(p, "Generic", "docs/report.txt", 0, "");
        // The internal function is called directly, with the type that the option wants and the
        // annotation type. The message gets the asset's real type, Generic, from the handle.
        pdf_asset_handle_error(p, a, "Attachment", "FileAttachment");
    }, &msg));
    EXPECT_EQ("Asset handle '0' has wrong type 'Generic' (only asset handles of type 'Attachment' "
              "allowed for 'attachment' option for annotations of type 'FileAttachment')",
              msg);
}
} // namespace

namespace
{
// Refuses every write.
size_t RefuseWrites(PDF *, void *, size_t)
{
    // A write callback returns the number of bytes it took, so 0 for a larger request reports a
    // failure.
    return 0;
}

// A write that fails while the asset's data are written reaches the client: closing the
// asset's file on the way out must not swallow it.
TEST_F(AttachTest, AWriteFailureWhileAnAssetIsWrittenIsRaised)
{
    // With flush=heavy output is handed to the callback while the document is being built, so the
    // refusal shows up inside PDF_load_asset and not just at the end of the document.
    ASSERT_EQ(1, PDF_begin_document_callback(p, RefuseWrites, "flush=heavy"));
    PDF_begin_page_ext(p, 100, 100, "");
    std::string msg;
    EXPECT_EQ(1055, Errnum([&] { PDF_load_asset(p, "Generic", "docs/report.txt", 0, ""); }, &msg));
    // The output goes to a callback and has no file name, which is why the message shows '?' in
    // its place.
    EXPECT_EQ("Error writing data to file '?' (system error code 0)", msg);
}
} // namespace
