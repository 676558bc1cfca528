// Shaping tests: the glyph ids HarfBuzz's own hb-shape tool gives, and those a content
// stream shows.
#ifndef VELLOX_TESTS_TEXT_SHAPING_TEST_UTIL_H
#define VELLOX_TESTS_TEXT_SHAPING_TEST_UTIL_H

#include <stdio.h>

#include <regex>
#include <string>
#include <vector>

namespace vtest
{

// Glyph ids hb-shape gives for `text` (one direction, no bidi), kerning and ligatures off
// as in the library; `options` go to hb-shape as they are. The text is UTF-8 whatever locale
// the test left behind.
inline std::vector<int> HbShape(const char *font, const std::string &text, const char *direction,
                                const char *options = "")
{
    std::string cmd = std::string("LC_ALL=C.UTF-8 hb-shape --features=-kern,-liga,-clig "
                                  "--no-glyph-names --no-positions --no-clusters ") +
                      options + " --direction=" + direction + " '" + font + "' '" + text + "'";
    FILE *f = popen(cmd.c_str(), "r");
    std::string out;
    char buf[256];
    while (f != nullptr && fgets(buf, sizeof buf, f) != nullptr)
        out += buf;
    if (f != nullptr)
        pclose(f);
    std::vector<int> gids;
    std::regex num("[0-9]+");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), num); it != std::sregex_iterator();
         ++it)
        gids.push_back(std::stoi(it->str()));
    return gids;
}

// Glyph ids of the hex strings in a content stream, in the order they are shown.
inline std::vector<int> ShownGlyphs(const std::string &content)
{
    std::vector<int> gids;
    // the hex strings of the text operators, not those of an ActualText span
    std::string shown = std::regex_replace(content, std::regex("/ActualText<[0-9A-Fa-f]*>"), "");
    std::regex hex("<([0-9A-Fa-f]+)>");
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), hex);
         it != std::sregex_iterator(); ++it)
    {
        std::string h = (*it)[1].str();
        for (size_t i = 0; i + 4 <= h.size(); i += 4)
            gids.push_back(std::stoi(h.substr(i, 4), nullptr, 16));
    }
    return gids;
}

// Code points of a UTF-8 text in reverse order.
inline std::string ReversedUtf8(const std::string &s)
{
    std::vector<std::string> cps;
    for (size_t i = 0; i < s.size();)
    {
        size_t n = 1;
        while (i + n < s.size() && ((unsigned char)s[i + n] & 0xC0) == 0x80)
            ++n;
        cps.push_back(s.substr(i, n));
        i += n;
    }
    std::string out;
    for (auto it = cps.rbegin(); it != cps.rend(); ++it)
        out += *it;
    return out;
}

} // namespace vtest

#endif
