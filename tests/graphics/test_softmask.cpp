// Soft masks of extended graphics states: a template with a transparency group as the mask,
// the /SMask dictionary written for it, its effect in two renderers, and its refusals.
#include "gfx_test_util.h"

#include "api/pdf_lib.h"

namespace vtest
{
namespace
{

// Adds to GfxTest the order a mask needs: the template is made in document scope first, and the
// page's drawing then uses its handle. A test keeps that handle in a local that both lambdas
// capture by reference, because `setup` writes it and `draw` reads it.
struct GfxSoftMask : GfxTest
{
    // Draw, with the templates made by `setup` in document scope before the page.
    std::string DrawAfter(const std::function<void()> &setup, const std::function<void()> &draw)
    {
        return Draw(draw, "", "", setup);
    }
};

// Option texts in plain buffers: a raise unwinds the frames that hold them.
struct Opts
{
    // The longest text built here is some 60 characters. A longer one would be cut short by
    // snprintf, not written past the end.
    char text[256];
    const char *c_str() const { return text; }
};

// A 595 x 842 template filled with `gray`, with the transparency group `group`; -1 when
// begin_template refused it.
int MaskTemplate(PDF *p, const char *group, double gray = 0.5)
{
    Opts opts;
    // The keyword is written only when there is a group: "{CS=gray}" gives
    // "transparencygroup={CS=gray}", while "" gives an empty option list and so a template without
    // the option.
    snprintf(opts.text, sizeof opts.text, "%s%s", *group ? "transparencygroup=" : "", group);
    int t = PDF_begin_template_ext(p, 595, 842, opts.c_str());
    // Without an open template the drawing below would have nowhere to go and PDF_end_template_ext
    // nothing to close, so the refusal is handed straight to the caller.
    if (t == -1)
        return -1;
    PDF_setcolor(p, "fill", "gray", gray, 0, 0, 0);
    PDF_rect(p, 0, 0, 595, 842);
    PDF_fill(p);
    PDF_end_template_ext(p, 0, 0);
    return t;
}

// `rest` lands inside the braces: t = 0 and "type=Alpha" give "softmask={template=0 type=Alpha}".
// An empty `rest` leaves the template alone in the list, which the missing-type case relies on.
// The result is returned by value, so c_str() on it holds until the end of the full expression
// that uses it.
Opts SoftMaskOpts(int t, const char *rest)
{
    Opts opts;
    snprintf(opts.text, sizeof opts.text, "softmask={template=%d %s}", t, rest);
    return opts;
}

TEST_F(GfxSoftMask, MaskDictionaryAndTemplateGroup)
{
    // The backdrop of the CMYK case, 0 0 0 1, is black, which is the initial value in that space,
    // so its expected dictionary has no /BC; the white and 0.25 gray backdrops differ from black
    // and must appear.
    const struct
    {
        const char *name;
        const char *group;
        const char *mask; // after template=<t>
        // The %d stands for the object number of the template, known only after the file is
        // written. Keys are in alphabetical order because qpdf sorts them.
        const char *smask; // the /SMask dictionary in qpdf's QDF form
        const char *groupdict;
    } cases[] = {
        {"luminosity with backdrop", "{colorspace=DeviceRGB}",
         "type=Luminosity backdropcolor={1 1 1}",
         "  /SMask <<\n    /BC [\n      1\n      1\n      1\n    ]\n    /G %d 0 R\n"
         "    /S /Luminosity\n    /Type /Mask\n  >>\n",
         "  /Group <<\n    /CS /DeviceRGB\n    /S /Transparency\n  >>\n"},
        {"alpha, group without colour space", "{isolated=true knockout=true}", "type=alpha",
         "  /SMask <<\n    /G %d 0 R\n    /S /Alpha\n    /Type /Mask\n  >>\n",
         "  /Group <<\n    /I true\n    /K true\n    /S /Transparency\n  >>\n"},
        {"gray backdrop", "{CS=gray}", "type=Luminosity backdropcolor=0.25",
         "  /SMask <<\n    /BC [\n      0.25\n    ]\n    /G %d 0 R\n    /S /Luminosity\n"
         "    /Type /Mask\n  >>\n",
         "  /Group <<\n    /CS /DeviceGray\n    /S /Transparency\n  >>\n"},
        {"initial backdrop is not written", "{colorspace=DeviceCMYK}", "type=Luminosity backdropcolor={0 0 0 1}",
         "  /SMask <<\n    /G %d 0 R\n    /S /Luminosity\n    /Type /Mask\n  >>\n",
         "  /Group <<\n    /CS /DeviceCMYK\n    /S /Transparency\n  >>\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        int t = -1;
        std::string content = DrawAfter(
            [&] { t = MaskTemplate(p, c.group); },
            [&] { PDF_set_gstate(p, PDF_create_gstate(p, SoftMaskOpts(t, c.mask).c_str())); });
        // The page holds nothing but the gs operator: the mask lives in the state's dictionary and
        // leaves no trace in the content.
        EXPECT_EQ("/GS0 gs\n", content);
        std::string gs = QdfObjectWith(qdf, "/Type /ExtGState");
        std::string form = QdfObjectWith(qdf, "/Subtype /Form");
        // The blank after /G keeps the search from stopping at a longer key such as /Group.
        size_t g = gs.find("/G ");
        // Must end the test here, as the next line would otherwise compute an address from npos.
        ASSERT_NE(std::string::npos, g) << gs;
        // Skips the three characters of "/G ", so that for "/G 7 0 R" atoi starts at the 7 and
        // stops at the blank after it.
        int formid = atoi(gs.c_str() + g + 3);
        char want[512];
        snprintf(want, sizeof want, c.smask, formid);
        EXPECT_NE(std::string::npos, gs.find(want)) << gs;
        // Ties the mask to the template: the object /G refers to has to be the form found by its
        // subtype, not just some existing object.
        EXPECT_EQ(form, QdfObject(qdf, formid));
        EXPECT_NE(std::string::npos, form.find(c.groupdict)) << form;
    }
}

TEST_F(GfxSoftMask, TemplateGroupsAutoAndNoneWriteNone)
{
    for (const char *group : {"auto", "NONE", ""})
    {
        SCOPED_TRACE(group);
        int t = -1;
        // Places the template as an ordinary image, with no mask involved, so the form is looked
        // at for its own group entry.
        DrawAfter([&] { t = MaskTemplate(p, group); }, [&] { PDF_fit_image(p, t, 0, 0, ""); });
        std::string form = QdfObjectWith(qdf, "/Subtype /Form");
        // Needed before the next check, which an empty string would also pass.
        EXPECT_NE("", form);
        EXPECT_EQ(std::string::npos, form.find("/Group")) << form;
    }
}

// A half-grey luminosity mask over a red field: half the red reaches the white page.
TEST_F(GfxSoftMask, HalfMaskBlendsInTwoRenderers)
{
    int t = -1, full = -1;
    DrawAfter(
        [&]
        {
            // Gray 0.5 lets half the paint through, so red on white gives 255, 127.5, 127.5. Gray
            // 1.0 lets all of it through and serves as the control.
            t = MaskTemplate(p, "{colorspace=DeviceGray}", 0.5);
            full = MaskTemplate(p, "{colorspace=DeviceGray}", 1.0);
        },
        [&]
        {
            // red under the half mask, blue under the full one
            const struct
            {
                int mask;
                double r, b, x;
            } fields[] = {{t, 1, 0, 0}, {full, 0, 1, 300}};
            for (const auto &f : fields)
            {
                // Save and restore confine the mask and the colour to one field; the second field
                // starts from the unmasked state again.
                PDF_save(p);
                PDF_set_gstate(p,
                               PDF_create_gstate(p, SoftMaskOpts(f.mask, "type=luminosity").c_str()));
                PDF_setcolor(p, "fill", "rgb", f.r, 0, f.b, 0);
                PDF_rect(p, f.x, 0, 200, 200);
                PDF_fill(p);
                PDF_restore(p);
            }
            // "None" lifts the mask again
            PDF_set_gstate(p, PDF_create_gstate(p, SoftMaskOpts(t, "type=luminosity").c_str()));
            // The half mask was set just before. Were it still in force, the green square would
            // come out near 128 255 128 and not as pure green.
            PDF_set_gstate(p, PDF_create_gstate(p, "softmask=none"));
            PDF_setcolor(p, "fill", "rgb", 0, 1, 0, 0);
            PDF_rect(p, 0, 400, 200, 200);
            PDF_fill(p);
        });
    std::vector<std::string> files;
    ASSERT_TRUE(RenderWithBoth(path, Path("softmask"), &files));
    for (const std::string &file : files)
    {
        SCOPED_TRACE(file);
        Image img;
        ASSERT_TRUE(ReadPpm(file, &img));
        // The probe points are page coordinates: 100,100 is the middle of the red field, 400,100
        // of the blue one and 100,500 of the green one, while 250,300 lies outside all three.
        std::string half = Pixel(img, 100, 100);
        int r = 0, g = 0, b = 0;
        ASSERT_EQ(3, sscanf(half.c_str(), "%d %d %d", &r, &g, &b));
        EXPECT_EQ(255, r);
        // The exact value is 127.5; the margin of 3 leaves room for rounding, which may differ
        // between the renderers. Red needs no margin, since both red paint and white paper have
        // 255 there.
        EXPECT_NEAR(128, g, 3);
        EXPECT_NEAR(128, b, 3);
        EXPECT_EQ("0 0 255", Pixel(img, 400, 100));
        EXPECT_EQ("0 255 0", Pixel(img, 100, 500));
        EXPECT_EQ("255 255 255", Pixel(img, 250, 300));
    }
}

TEST_F(GfxSoftMask, Errors)
{
    // Builds the call for one table row. The two pointers are captured by copy, and the literals
    // they point to outlive the table. When the call runs, the template is made first and its
    // handle goes into the option text.
    auto mask = [](const char *group, const char *rest)
    {
        return [=](PDF *p)
        { PDF_create_gstate(p, SoftMaskOpts(MaskTemplate(p, group), rest).c_str()); };
    };
    // The component count in the backdrop messages comes from the group: rgb has 3, so two values
    // are refused, and a group without a colour space has 0, so even a single value is one too
    // many.
    const ErrCase cases[] = {
        {"template without group", "", mask("", "type=Alpha"), 2203,
         "Invalid softmask template (transparency group not specified)"},
        {"template with group none", "", mask("none", "type=Alpha"), 2203, nullptr},
        {"luminosity without colour space", "", mask("{isolated=true}", "type=Luminosity"),
         2201, "No colorspace provided for transparency group of the luminosity soft mask's "
               "template"},
        {"backdrop count", "", mask("{colorspace=rgb}", "type=Luminosity backdropcolor={1 1}"),
         2205, "'backdropcolor' has wrong number of color components (doesn't match softmask "
               "transparency group (components = 3))"},
        {"backdrop without colour space", "", mask("{I=true}", "type=Alpha backdropcolor=1"),
         2205, "'backdropcolor' has wrong number of color components (doesn't match softmask "
               "transparency group (components = 0))"},
        {"backdrop out of range", "", mask("{CS=gray}", "type=Alpha backdropcolor=2"), 1418,
         nullptr},
        {"type missing", "", mask("{CS=gray}", ""), 1428, nullptr},
        {"bad type", "", mask("{CS=gray}", "type=Shape"), 1414, nullptr},
        {"template missing", "",
         [](PDF *p) { PDF_create_gstate(p, "softmask={type=Alpha}"); }, 1428, nullptr},
        {"no template handle", "",
         [](PDF *p) { PDF_create_gstate(p, "softmask={type=Alpha template=7}"); }, 1434,
         "Option 'template' has bad template handle 7"},
        {"PDF 1.3", "compatibility=1.3",
         [](PDF *p) { PDF_create_gstate(p, "softmask=none"); }, 1432, nullptr},
        {"PDF/A-1b", "",
         [](PDF *p)
         {
             int t = MaskTemplate(p, "{CS=gray}");
             // Set after the template is finished, so that the refusal concerns the softmask
             // option and not the template's group.
             p->pdfa = 2;
             PDF_create_gstate(p, SoftMaskOpts(t, "type=Alpha").c_str());
         },
         3304, "Option 'softmask' not allowed in PDF/A"},
        {"mask inside its own template", "",
         [](PDF *p)
         {
             // The template is still open when its own handle is named as the mask, because no
             // PDF_end_template_ext comes in between.
             int t = PDF_begin_template_ext(p, 10, 10, "transparencygroup={CS=gray}");
             PDF_set_gstate(p, PDF_create_gstate(p, SoftMaskOpts(t, "type=Alpha").c_str()));
         },
         2220, nullptr},
    };
    CheckErrors(cases);
}

// A group the document's standard refuses fails the template, by the error policy.
TEST_F(GfxSoftMask, TemplateGroupRefusedByTheStandard)
{
    std::string msg;
    // Starts at 0 so that the -1 expected below can only come from the call.
    int t = 0;
    EXPECT_EQ(0, DrawError(
                     [&]
                     {
                         p->pdfx = 3;
                         t = PDF_begin_template_ext(p, 10, 10,
                                                    "errorpolicy=return "
                                                    "transparencygroup={CS=rgb}");
                         // Read at once, before a later call can replace the message.
                         EXPECT_STREQ("Option 'transparencygroup' not allowed in PDF/X-1/2/3",
                                      PDF_get_errmsg(p));
                         // Lifts the standard again, so that the rest of the document is finished
                         // as an ordinary one and DrawError can report 0.
                         p->pdfx = 0;
                     },
                     &msg))
        << msg;
    EXPECT_EQ(-1, t);
    // Under errorpolicy=exception the same refusal raises, so no handle comes back and nothing
    // after the call would run.
    EXPECT_EQ(2762, DrawError(
                        [&]
                        {
                            p->pdfx = 3;
                            PDF_begin_template_ext(p, 10, 10,
                                                   "errorpolicy=exception "
                                                   "transparencygroup={CS=rgb}");
                        },
                        &msg));
}

TEST(GfxSoftMaskFaults, AllocationFailureSweep)
{
    int swept = SweepAllocations(
        TempPath("softmask-sweep.pdf"),
        [](PDF *p)
        {
            int t = MaskTemplate(p, "{colorspace=DeviceRGB isolated=true}");
            // The backdrop 1 0 1 is not the initial black, so the path that stores and writes a
            // backdrop colour belongs to the sweep as well.
            Opts opts = SoftMaskOpts(t, "type=Luminosity backdropcolor={1 0 1}");
            PDF_set_gstate(p, PDF_create_gstate(p, opts.c_str()));
            PDF_rect(p, 10, 10, 100, 100);
            PDF_fill(p);
        });
    // A low count would mean that the sweep ended before it got to the template and the mask.
    EXPECT_GT(swept, 100) << "the sweep reached the drawing";
}

} // namespace
} // namespace vtest
