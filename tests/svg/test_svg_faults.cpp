// Allocation failures while a document is read: every run ends in success or in the
// out-of-memory error, with nothing leaked and no descriptor left open.
#include <setjmp.h>

#include <string>

#include "../support/fault_sweep.h"
#include "options/pdc_file.h"
#include "svg/svg_parser.h"
#include "svg_dump.h"

namespace
{

// References both ways, a data: image, style declarations, defaults, captured markup that
// takes a declaration of the root, an unsupported subtree and a namespace mistake that makes
// the reader start again.
const std::string kDoc =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:y='urn:y' width='10' height='10'>"
    "<title>a &amp; b</title><metadata><x:m xmlns:x='urn:x' v='1' y:v='2'>m</x:m></metadata>"
    "<defs><linearGradient id='g'><stop offset='0'/></linearGradient></defs>"
    "<use xlink:href='#p'/><path id='p' d='M0 0L1 1' style='fill:url(#g);stroke:red'/>"
    "<image width='1' height='1' xlink:href='data:image/png;base64,iVBORw0KGgo='/>"
    "<foo><g>skipped</g></foo><text>t<tspan>u</tspan></text></svg>";

// A style sheet from "style" elements and a link that cannot be read, applied to every
// element through each kind of selector.
const std::string kStyledDoc =
    "<?xml-stylesheet type='text/css' href='none.css'?>"
    "<svg xmlns='http://www.w3.org/2000/svg'><style>rect{fill:red} .a{stroke:blue !important}"
    " #r{opacity:0.5} [width='1']{fill-opacity:0.1} g > rect + rect{stroke-width:2}"
    " g rect ~ circle{fill:none} bad{</style>"
    "<g class='a'><rect id='r' class='a b' width='1' style='fill:lime'/><rect stroke='red'/>"
    "<circle r='1'/></g><style>g{color:red}</style></svg>";

void Parse(pdc_core *pdc, const std::string &bytes)
{
    svg_parser *volatile sp = nullptr;
    pdc_file *volatile fp = nullptr;
    gz_stream **gz = new gz_stream *(nullptr);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        sp = svg_parser_new(pdc, 0, "sweep.svg", nullptr);
        fp = pdc_fopen(pdc, "sweep.svg", nullptr, (const pdc_byte *)bytes.data(), bytes.size(),
                       PDC_FILE_READ);
        if (fp == nullptr)
            pdc_rethrow(pdc);
        *gz = pdc_gzopen(fp);
        svg_parse(sp, fp, gz, nullptr, nullptr, nullptr, nullptr);
    }
    bool failed = pdc_catch_intern(pdc);
    if (*gz != nullptr)
        pdc_gzclose(*gz);
    delete gz;
    pdc_fclose(fp);
    svg_parser_delete(sp);
    if (failed)
        pdc_rethrow(pdc);
}

TEST(SvgFaults, AllocationFailuresWhileReading)
{
    vtest::SweepAllocationFailures([](pdc_core *pdc) { Parse(pdc, kDoc); });
}

TEST(SvgFaults, AllocationFailuresWhileReadingAStyleSheet)
{
    vtest::SweepAllocationFailures([](pdc_core *pdc) { Parse(pdc, kStyledDoc); });
}

TEST(SvgFaults, AllocationFailuresWhileReadingGzip)
{
    std::string packed = vtest::GzipBytes(kDoc);
    vtest::SweepAllocationFailures([&packed](pdc_core *pdc) { Parse(pdc, packed); });
}

} // namespace
