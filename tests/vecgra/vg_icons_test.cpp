// SVG icons Debian ships (the Adwaita theme) placed at 96 x 96 points and compared with
// rsvg-convert's picture at 96 x 96 pixels. Icons that use what is not drawn yet (paint
// servers, clip paths, masks, markers, text, images, filters, style sheets) are left out.
#include "vg_shapes_pixels.h"

#include <dirent.h>

#include <algorithm>
#include <functional>

namespace
{

const char *const theme = "/usr/share/icons/Adwaita/scalable";

// Every SVG file below `dir`, sorted.
void FindSvgs(const std::string &dir, std::vector<std::string> *out)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (struct dirent *e = readdir(d))
    {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".svg") == 0)
            out->push_back(path);
        else if (e->d_type == DT_DIR)
            FindSvgs(path, out);
    }
    closedir(d);
}

bool UsesOnlyWhatIsDrawn(const std::string &text)
{
    for (const char *tag : {"<linearGradient", "<radialGradient", "<clipPath", "<mask",
                            "<pattern", "<text", "<image", "<marker", "<filter", "<style",
                            "<use", "clip-path", "mask=", "filter", "marker"})
        if (text.find(tag) != std::string::npos)
            return false;
    return true;
}

struct VgIcons : vtest::VgPlaceTest
{
};

TEST_F(VgIcons, AdwaitaIconsMatchRsvgConvert)
{
    std::vector<std::string> all, icons;
    FindSvgs(theme, &all);
    std::sort(all.begin(), all.end());
    for (const std::string &f : all)
        if (UsesOnlyWhatIsDrawn(vtest::ReadFile(f)))
            icons.push_back(f);
    ASSERT_GE(icons.size(), 40u) << "adwaita-icon-theme is installed by scripts/install-deps";
    // an even spread over the theme: every kind of icon, in a few seconds
    size_t step = icons.size() / 40;
    int compared = 0;
    double worst = 0;
    for (size_t i = 0; i < icons.size(); i += step)
    {
        SCOPED_TRACE(icons[i]);
        std::string msg;
        ASSERT_EQ(0, PlaceFitted(icons[i], &msg)) << msg;
        vtest::RgbImage want = vtest::RsvgPixels(icons[i], 96, 96, pdf);
        ASSERT_EQ(want.w, 96);
        EXPECT_GT(vtest::InkShare(want), 0.01);
        for (bool mutool : {false, true})
        {
            double d = vtest::DifferentShare(vtest::PdfPixels(pdf, 72, mutool), want);
            worst = std::max(worst, d);
            EXPECT_LT(d, 0.01) << (mutool ? "mutool draw" : "pdftoppm") << " of " << pdf;
        }
        ++compared;
    }
    EXPECT_GE(compared, 40);
    RecordProperty("worst_share", std::to_string(worst));
}

} // namespace
