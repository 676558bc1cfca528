// Word boxes of fitted text as poppler reads them.
#ifndef VELLOX_TESTS_TEXTFLOW_TEST_UTIL_H
#define VELLOX_TESTS_TEXTFLOW_TEST_UTIL_H

#include <stdlib.h>

#include <regex>
#include <string>
#include <vector>

#include "support/pdf_check.h"

namespace vtest
{

struct BboxWord
{
    double x0, y0, x1, y1; // pdftotext's coordinates: y from the page top
    std::string text;
};

// The words pdftotext -bbox finds on page `page` of a file, on every page for 0.
inline std::vector<BboxWord> BboxWords(const std::string &pdf, int page = 0)
{
    std::string pages =
        page > 0 ? "-f " + std::to_string(page) + " -l " + std::to_string(page) + " " : "";
    std::string out;
    RunCommand("pdftotext -bbox " + pages + ShellQuote(pdf) + " -", &out);
    std::vector<BboxWord> words;
    std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                  "yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (std::sregex_iterator it(out.begin(), out.end(), re), end; it != end; ++it)
        words.push_back({atof((*it)[1].str().c_str()), atof((*it)[2].str().c_str()),
                         atof((*it)[3].str().c_str()), atof((*it)[4].str().c_str()),
                         (*it)[5].str()});
    return words;
}

} // namespace vtest

#endif
