// An allocation-failure sweep over a page with each media kind: 3D data and views, a 3D
// annotation with a GoTo3DView link, a Movie, and a RichMedia annotation with a cue-point
// action, an activation script and a RichMediaExecute link.
#include <string>

#include "media_test_util.h"

namespace
{

// Prepares the input files and option strings once, then hands the sweep a callback that builds
// the whole document on the object it is given and returns the resulting error number. Handles are
// written as literals, not taken from return values, so the order of the create and load calls is
// part of the test: moving or adding one shifts the numbers used by later option lists.
TEST(MediaSweep, AllocationSweepOverAPageWithEachMediaKind)
{
    std::string file = vtest::TempPath("mediasweep.pdf");
    // The length is explicit because the data starts with NUL bytes: 4 size bytes plus 8 letters
    // make 12. The literal is split so that the f of ftyp is not read as another hex digit of
    // \x18.
    std::string clip = vtest::WriteTemp("sweep.mp4", "\0\0\0\x18" "ftypmp42", 12);
    std::string js = vtest::WriteTemp("sweep.js", "var a = 1;", 10);
    // texts made once, outside the try level whose raises would skip their destructors
    std::string search = "SearchPath={{" + vtest::MediaFixtures() + "}}";
    // Assets 0 and 1 are the Video and JavaScript loads below, in that order.
    const char *richmedia =
        "name=rm richmedia={assets={{asset=0 name=v.mp4} {asset=1 name=s.js}} configuration={instances={"
        "{asset=v.mp4}}} views={0} activate={view=0 scripts={s.js} presentation={style=windowed "
        "window={widthmaximum=500 horoffset=-1}} animation={style=linear}} deactivate={condition=closed}}";
    // Asset 2 is the third load, which reads the same clip as type Flash. The cue point's action 0
    // is the URI action, the first one created.
    const char *flash = "richmedia={assets={{asset=2 name=f.swf}} configuration={instances={{asset=f.swf "
                        "params={binding=material materialname=m cuepoints={{name=c time=1 action={activate=0}}}}}}}}";
    vtest::AllocationSweep(file, 40000, [&](PDF *q) {
        return VTEST_PDF_ERRNUM(q, {
            PDF_set_option(q, search.c_str());
            if (PDF_begin_document(q, file.c_str(), 0, "compatibility=1.7ext3 removefragments") == -1)
            {
                // A failed open is reported by the return value -1, so the error number is read
                // here and passed on as the result.
                int recorded = PDF_get_errnum(q);
                // The return leaves the guarded block early, so its try level has to be closed by
                // hand first.
                pdf_exit_try(q);
                return recorded;
            }
            PDF_create_action(q, "URI", "url={http://x/}");
            PDF_load_asset(q, "Video", clip.c_str(), 0, "");
            PDF_load_asset(q, "JavaScript", js.c_str(), 0, "");
            PDF_load_asset(q, "Flash", clip.c_str(), 0, "");
            PDF_create_3dview(q, "front", 0,
                              "camera2world={1 0 0 0 1 0 0 0 1 0 0 -5} background={fillcolor={rgb 1 0 0}} "
                              "rendermode={type=Illustration facecolor={gray 0.5}} lighting={type=Day}");
            PDF_load_3ddata(q, "minimal.u3d", 0, "views={0} defaultview=last script={var x;}");
            PDF_create_action(q, "GoTo3DView", "target=model 3dview=0");
            PDF_create_action(q, "RichMediaExecute", "target=rm instance=1 functionname=f");
            PDF_begin_page_ext(q, 300, 300, "");
            PDF_create_annotation(q, 0, 0, 100, 100, "3D",
                                  "name=model 3ddata=0 3dshared 3dinitialview=0 3dbox={10 10 50 50} "
                                  "3dactivate={modeltree enable=open}");
            PDF_create_annotation(q, 0, 110, 20, 130, "Link", "action={activate=1}");
            PDF_create_annotation(q, 30, 110, 50, 130, "Movie", "filename=clip.mov windowscale=0.25");
            PDF_create_annotation(q, 100, 0, 200, 100, "RichMedia", richmedia);
            PDF_create_annotation(q, 200, 0, 300, 100, "RichMedia", flash);
            PDF_create_annotation(q, 60, 110, 80, 130, "Link", "action={activate=2}");
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        });
    });
}

} // namespace
