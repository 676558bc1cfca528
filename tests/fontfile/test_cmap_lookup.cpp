// Code-to-CID look-ups: every code-to-CID CMap of the system's CMap files against an
// independent reading of its lines, and hostile texts with many overlapping ranges.
#include <dirent.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>

#include "cmap_test_util.h"

namespace
{

using vtest::CMapTest;

// What one CMap file says, read line by line with regular expressions: exact codes, notdef
// ranges and CID ranges per code length, in the order of the text, and the CMap it uses.
struct FileCMap
{
    struct Range
    {
        uint32_t first, last;
        long cid;
        int order;
    };
    // Per code length 1, 2, 4 (index 0, 1, 2).
    std::map<uint32_t, long> codes[3]; // the first line of a code wins
    std::vector<Range> notdef[3], ranges[3];
    std::vector<uint32_t> notdefmax[3], rangemax[3]; // running maximum of last, by first
    std::string usecmap;
    const FileCMap *used = nullptr;

    static int Class(size_t len) { return len == 1 ? 0 : len == 2 ? 1 : len == 4 ? 2 : -1; }

    static uint32_t Value(const std::string &hex) { return (uint32_t) std::stoul(hex, nullptr, 16); }

    void Read(const std::string &path)
    {
        std::ifstream f(path);
        std::string line, block;
        std::regex range(R"(^\s*<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)\s*$)");
        std::regex single(R"(^\s*<([0-9a-fA-F]+)>\s*(\d+)\s*$)");
        std::regex use(R"(/(\S+)\s+usecmap)");
        int order = 0;
        while (std::getline(f, line))
        {
            std::smatch m;
            if (std::regex_search(line, m, use))
                usecmap = m[1];
            size_t b = line.find("begin");
            if (b != std::string::npos)
                block = line.substr(b);
            if (block.rfind("begincid", 0) != 0 && block.rfind("beginnotdef", 0) != 0)
                continue;
            bool notdef = block.rfind("beginnotdef", 0) == 0;
            if (std::regex_match(line, m, range))
            {
                int lc = Class(m[1].length() / 2);
                if (lc < 0 || m[1].length() != m[2].length())
                    continue;
                Range r{Value(m[1]), Value(m[2]), std::stol(m[3]), order++};
                if (r.first <= r.last)
                    (notdef ? this->notdef : ranges)[lc].push_back(r);
            }
            else if (std::regex_match(line, m, single))
            {
                int lc = Class(m[1].length() / 2);
                if (lc >= 0)
                    codes[lc].emplace(Value(m[1]), std::stol(m[2]));
            }
        }
        for (int lc = 0; lc < 3; ++lc)
        {
            Index(notdef[lc], notdefmax[lc]);
            Index(ranges[lc], rangemax[lc]);
        }
    }

    static void Index(std::vector<Range> &v, std::vector<uint32_t> &maxlast)
    {
        std::stable_sort(v.begin(), v.end(), [](const Range &a, const Range &b) { return a.first < b.first; });
        uint32_t m = 0;
        for (const Range &r : v)
            maxlast.push_back(m = std::max(m, r.last));
    }

    // The range of the text's first line that holds the code, or null: walks back from the
    // last range starting at or below it while earlier ranges can still reach it.
    static const Range *Holder(const std::vector<Range> &v, const std::vector<uint32_t> &maxlast, uint32_t code)
    {
        auto it = std::upper_bound(v.begin(), v.end(), code, [](uint32_t c, const Range &r) { return c < r.first; });
        const Range *best = nullptr;
        for (size_t i = (size_t) (it - v.begin()); i-- > 0 && maxlast[i] >= code;)
            if (v[i].last >= code && (best == nullptr || v[i].order < best->order))
                best = &v[i];
        return best;
    }

    // The CID of the code of len bytes: shorter codes first, exact codes before ranges, the
    // CMap's own lines before those of the CMap it uses.
    long Cid(uint32_t value, int len) const
    {
        static const int lengths[3] = {1, 2, 4};
        for (int lc = 0; lc < 3 && lengths[lc] <= len; ++lc)
        {
            uint32_t code = (uint32_t) ((uint64_t) value >> (8 * (len - lengths[lc])));
            auto c = codes[lc].find(code);
            if (c != codes[lc].end())
                return c->second;
            if (const Range *r = Holder(notdef[lc], notdefmax[lc], code))
                return r->cid;
        }
        for (int lc = 0; lc < 3 && lengths[lc] <= len; ++lc)
        {
            uint32_t code = (uint32_t) ((uint64_t) value >> (8 * (len - lengths[lc])));
            if (const Range *r = Holder(ranges[lc], rangemax[lc], code))
                return std::min<long>(r->cid + (code - r->first), 65535);
        }
        return used != nullptr ? used->Cid(value, len) : -1;
    }
};

std::string Bytes(uint32_t value, int len)
{
    std::string s;
    for (int i = len - 1; i >= 0; --i)
        s += (char) (value >> (8 * i));
    return s;
}

// Every code-to-CID CMap of the system's files: both ends of every line, the codes beside
// them and the middle of each range give the CID that the lines say, with the first line
// winning where ranges overlap.
TEST_F(CMapTest, EverySystemCMapAgreesWithItsLines)
{
    VTEST_REQUIRE_CMAPS();
    std::map<std::string, std::string> files; // name -> path
    std::unique_ptr<DIR, int (*)(DIR *)> top(opendir(vtest::kCMapDir), closedir);
    ASSERT_NE(top, nullptr);
    std::vector<std::string> folders{vtest::kCMapDir};
    while (dirent *e = readdir(top.get()))
        if (e->d_name[0] != '.' && e->d_type == DT_DIR)
            folders.push_back(std::string(vtest::kCMapDir) + "/" + e->d_name);
    for (const std::string &dir : folders)
    {
        pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
        std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(dir.c_str()), closedir);
        while (dirent *e = readdir(d.get()))
            if (e->d_type == DT_REG)
                files.emplace(e->d_name, dir + "/" + e->d_name);
    }
    std::map<std::string, FileCMap> read;
    for (const auto &f : files)
        read[f.first].Read(f.second);
    for (auto &r : read)
        if (!r.second.usecmap.empty() && read.count(r.second.usecmap))
            r.second.used = &read[r.second.usecmap];

    int loaded = 0;
    long probes = 0;
    for (const auto &f : files)
    {
        const FileCMap &oracle = read[f.first];
        int slot = fnt_load_cmap(stack, f.first.c_str(), fnt_code2cid);
        if (slot < 0)
        {
            // CID-to-Unicode files refuse their bfrange blocks in a code-to-CID CMap.
            EXPECT_EQ(pdc_get_errnum(pdc), 7102) << f.first << ": " << pdc_get_errmsg(pdc);
            continue;
        }
        ++loaded;
        const fnt_cmap *cmap = fnt_get_cmap(stack, slot);
        int bad = 0;
        auto probe = [&](uint32_t code, int len) {
            std::string b = Bytes(code, len);
            long want = oracle.Cid(code, len);
            int got = Cid(cmap, b);
            ++probes;
            if (got != want && ++bad <= 3)
                ADD_FAILURE() << f.first << ": code " << std::hex << code << std::dec << " len " << len
                              << " gives " << got << ", the lines say " << want;
        };
        static const int lengths[3] = {1, 2, 4};
        for (int lc = 0; lc < 3; ++lc)
        {
            int len = lengths[lc];
            uint32_t top = len == 4 ? 0xFFFFFFFFu : (1u << (8 * len)) - 1;
            for (const auto &c : oracle.codes[lc])
                probe(c.first, len);
            for (const auto *v : {&oracle.ranges[lc], &oracle.notdef[lc]})
                for (const auto &r : *v)
                {
                    probe(r.first, len);
                    probe(r.last, len);
                    probe(r.first + (r.last - r.first) / 2, len);
                    if (r.first > 0)
                        probe(r.first - 1, len);
                    if (r.last < top)
                        probe(r.last + 1, len);
                }
        }
    }
    // The few files whose ranges overlap also hold bfrange blocks (rearranged fonts), so
    // overlaps are shown by the small texts below.
    EXPECT_GT(loaded, 150);
    EXPECT_GT(probes, 500000);
}

// Overlapping ranges, each case a small text: the first range of the text that holds a code
// gives its CID, wherever the later ones start and end.
TEST_F(CMapTest, OverlappingRangesFirstOfTheTextWins)
{
    struct Case
    {
        const char *shape;
        const char *ranges;
        std::vector<std::pair<int, int>> expect; // code, CID
    };
    const Case cases[] = {
        {"later range inside an earlier one", "<10> <40> 100\n<20> <30> 500",
         {{0x10, 100}, {0x20, 116}, {0x30, 132}, {0x40, 148}, {0x41, -1}}},
        {"earlier range inside a later one", "<20> <30> 500\n<10> <40> 100",
         {{0x1f, 115}, {0x20, 500}, {0x30, 516}, {0x31, 133}, {0x40, 148}}},
        {"chain of partial overlaps", "<30> <50> 300\n<10> <38> 100\n<48> <60> 600",
         {{0x10, 100}, {0x2f, 131}, {0x30, 300}, {0x50, 332}, {0x51, 609}, {0x60, 624}}},
        {"same first code", "<10> <18> 10\n<10> <30> 900", {{0x10, 10}, {0x18, 18}, {0x19, 909}}},
        {"ranges touching the top code", "<f0> <ff> 1\n<e0> <ff> 2", {{0xe0, 2}, {0xef, 17}, {0xf0, 1}, {0xff, 16}}},
        {"gap between overlapping groups", "<10> <20> 1\n<18> <28> 2\n<80> <90> 3\n<70> <88> 4",
         {{0x29, -1}, {0x6f, -1}, {0x70, 4}, {0x80, 3}, {0x90, 19}, {0x91, -1}}},
    };
    for (const Case &c : cases)
    {
        fnt_cmap cmap;
        int n = (int) std::count(c.ranges, c.ranges + strlen(c.ranges), '\n') + 1;
        ASSERT_EQ(Parse(std::to_string(n) + " begincidrange\n" + c.ranges + "\nendcidrange\nendcmap\n", 0, &cmap), 1)
            << c.shape << ": " << pdc_get_errmsg(pdc);
        for (const auto &e : c.expect)
            EXPECT_EQ(Cid(&cmap, std::string(1, (char) e.first)), e.second) << c.shape << " code " << e.first;
        fnt_cleanup_cmap(pdc, &cmap);
    }
}

// Four-byte ranges stacked inside each other reach the end of the code space without the
// index wrapping around, and notdef ranges overlap under the same rule.
TEST_F(CMapTest, OverlappingWideAndNotdefRanges)
{
    fnt_cmap wide, notdef;
    ASSERT_EQ(Parse("3 begincidrange\n<00000000> <ffffffff> 7\n<fffffff0> <ffffffff> 1\n<00000010> <0000001f> 2\n"
                    "endcidrange\nendcmap\n",
                    0, &wide),
              1);
    EXPECT_EQ(Cid(&wide, Bytes(0xFFFFFFFFu, 4)), 65535);
    EXPECT_EQ(Cid(&wide, Bytes(0x10, 4)), 7 + 0x10);
    EXPECT_EQ(Cid(&wide, Bytes(0xFFF0, 4)), 7 + 0xFFF0);
    ASSERT_EQ(Parse("2 beginnotdefrange\n<00> <0f> 3\n<08> <1f> 4\nendnotdefrange\nendcmap\n", 0, &notdef), 1);
    EXPECT_EQ(Cid(&notdef, std::string(1, '\x0a')), 3);
    EXPECT_EQ(Cid(&notdef, std::string(1, '\x10')), 4);
    EXPECT_EQ(Cid(&notdef, std::string(1, '\x20')), -1);
    fnt_cleanup_cmap(pdc, &wide);
    fnt_cleanup_cmap(pdc, &notdef);
}

// A hostile text of many ranges that all overlap: every code finds its innermost range (the
// speed of such look-ups is measured by bench/cmap_lookup.cpp).
TEST_F(CMapTest, ManyNestedRangesEachFindTheirInnermostRange)
{
    const int n = 30000;
    std::string body = std::to_string(n) + " begincidrange\n";
    char line[64];
    for (int i = 0; i < n; ++i)
    {
        // Range i covers codes i .. 2n - i: each holds all later ones.
        snprintf(line, sizeof line, "<%04x> <%04x> %d\n", n - 1 - i, n + i, i);
        body += line;
    }
    body += "endcidrange\nendcmap\n";
    fnt_cmap cmap;
    ASSERT_EQ(Parse(body, 0, &cmap), 1);
    int bad = 0;
    for (int code = 0; code < 2 * n; ++code)
    {
        // The first range of the text that reaches a code is the innermost one holding it.
        int i = code < n ? n - 1 - code : code - n;
        int want = std::min(i + code - (n - 1 - i), 65535);
        bad += Cid(&cmap, Bytes((uint32_t) code, 2)) != want;
    }
    EXPECT_EQ(bad, 0);
    fnt_cleanup_cmap(pdc, &cmap);
}

} // namespace
