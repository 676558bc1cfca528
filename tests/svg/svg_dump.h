// The test harness of the SVG reader: parse a document held in memory (plain or gzip) and
// print its tree: elements with their values in stored order, ids and resolved references,
// text nodes, the viewport, title, description and metadata.
#ifndef VELLOX_TESTS_SVG_SVG_DUMP_H
#define VELLOX_TESTS_SVG_SVG_DUMP_H

#include <string>
#include <vector>

#include "core/pdc_core.h"
#include "svg/svg_parser.h"

namespace vtest
{

struct SvgParse
{
    int errnum = 0;
    std::string errmsg;
    std::string tree;  // the dump, empty after an error
    std::string typed; // the typed values of each element, empty after an error
    long elements = 0;
    long long rescanned = 0; // the bytes expat held unfinished when given a chunk
};

// Element and property names that end a parse (10020, 10021).
struct SvgConditions
{
    std::vector<const char *> elements, properties;
};

// Parses `bytes` as the file `name`; the result of the parse and, after success, the dump.
SvgParse ParseSvg(pdc_core *pdc, const std::string &bytes, const std::string &name = "test.svg",
                  const svg_limits *limits = nullptr, const SvgConditions *conds = nullptr);

// The dump of a parsed document.
std::string DumpSvg(pdc_core *pdc, const svg_parser *sp);

// The typed values of each element as the renderer reads them, one line per value:
// "name: what" (see TypedValue).
std::string DumpTyped(const svg_parser *sp);
// One typed value: keywords by name, numbers with their unit, colours as #RRGGBB, lists,
// paints, links with their targets, transforms with their kind and matrix.
std::string TypedValue(const svg_parser *sp, const svg_an *v);

// A gzip member of `data`.
std::string GzipBytes(const std::string &data);

} // namespace vtest

#endif
