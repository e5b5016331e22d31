// The demo folder as the run command makes it: the viewer starts in it with the demo archive
// open, and every unit has the grouping, shadows and transparency it was drawn with.
#include "AppTest.h"

#include "FSUarchive.h"
#include "ListBox.h"
#include "StatusBar.h"

#include <QListWidget>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

class DemoFolder : public AppTest {
public:
    void SetUp() override {
        AppTest::SetUp();
        const std::string command = std::string(MKDEMO) + " demo " + HELP_SOURCE + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        fs::current_path(dir / "demo");
    }
};

TEST_F(DemoFolder, HoldsEverythingTheViewerNeedsAndOpensTheArchiveAtStart) {
    EXPECT_TRUE(fs::is_regular_file("help/help_eng.html"));
    TMForm& f = start();
    EXPECT_TRUE(ui.asked.empty());
    ASSERT_NE(f.pal, nullptr);
    ASSERT_NE(f.fsu, nullptr);
    EXPECT_EQ(f.SB->panel(0).text, QStringLiteral("5 items"));
    QStringList names;
    for (int i = 0; i < f.LBfsu->count(); ++i)
        names << f.LBfsu->item(i)->text();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("TANK"), QStringLiteral("INFNT"), QStringLiteral("HAWK"),
                           QStringLiteral("CART"), QStringLiteral("TOWER")}));
    EXPECT_EQ(f.help_path, (dir / "demo" / "help" / "help_eng.html").string());
}

TEST_F(DemoFolder, EveryUnitDecodesWithItsGroupingShadowsAndGaps) {
    struct Grouping {
        int images, has_stand, stand_first, stand_count, azimuths, frames, slopes;
    };
    const Grouping units[] = {
        {40, 1, 32, 8, 8, 4, 0}, // TANK: moving, then standing
        {56, 1, 48, 8, 8, 6, 0}, // INFNT
        {32, 0, 0, 0, 8, 4, 0},  // HAWK: moving only
        {40, 0, 0, 0, 8, 0, 5},  // CART: slopes
        {4, 1, 0, 4, 0, 0, 0},   // TOWER: standing only
    };
    FSUarchive fsu(L"UNITS.FSU");
    ASSERT_EQ(fsu.item_count, 5);
    for (int item = 0; item < 5; ++item) {
        SCOPED_TRACE(item);
        const Grouping& g = units[item];
        ASSERT_EQ(fsu.load_item(item), 0);
        EXPECT_EQ(fsu.image_count, g.images);
        EXPECT_EQ(fsu.has_stand, g.has_stand);
        if (g.has_stand) {
            EXPECT_EQ(fsu.stand_first, g.stand_first);
            EXPECT_EQ(fsu.stand_count, g.stand_count);
        }
        EXPECT_EQ(fsu.azimuth_count, g.azimuths);
        EXPECT_EQ(fsu.frame_count, g.frames);
        EXPECT_EQ(fsu.slope_count, g.slopes);
        // The whole unit fits the window's picture at actual size.
        EXPECT_LE(fsu.x_max - fsu.x_min, 293);
        EXPECT_LE(fsu.y_max - fsu.y_min, 320);
        // Every image casts a shadow (253), and has transparent pixels (254) inside a row, as
        // between a soldier's legs or between a hawk and its shadow.
        for (int i = 0; i < fsu.image_count; ++i) {
            const FSUimage* image = nullptr;
            ASSERT_EQ(fsu.get_image(i, &image), 0);
            const uint8_t* span = fsu.spans + image->offset;
            bool shadow = false, gap = false;
            for (int r = 0; r < image->rows; ++r) {
                const int n = span[1];
                for (int j = 0; j < n; ++j) {
                    shadow = shadow || span[2 + j] == 253;
                    gap = gap || span[2 + j] == 254;
                }
                span += 2 + n;
            }
            EXPECT_TRUE(shadow) << image->name;
            EXPECT_TRUE(gap) << image->name;
        }
    }
}

} // namespace
