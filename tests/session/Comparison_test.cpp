// The comparison opened over the session: it compares the archive as the session shows it, also
// when its file was replaced on disk since, and the note's count of changed pixels is the same
// whether the pixels are marked (drawn again) or not (the diff's count).
#include "Comparison.h"
#include "ImagingFixtures.h"
#include "ModFixtures.h"
#include "Session.h"
#include "TestFiles.h"
#include "UnitsPal.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Shown {
    TempFile a{FSUwriter::archive_bytes({0, base})};
    TempFile b{FSUwriter::archive_bytes({0, redrawn_mod()})};
    Session session;
    Shown() {
        session.adopt_palette(std::make_unique<UnitsPal>(sample_palette(1.3)));
        session.open_archive(a.path());
        EXPECT_EQ(session.load_item(0), 0);
    }
};

TEST(Comparison, ComparesTheArchiveShownThoughItsFileWasReplacedSince) {
    Shown shown;
    write_file(shown.a.path(), FSUwriter::archive_bytes({0, redrawn_mod()})); // now as B on disk
    Comparison from_disk;
    from_disk.open(shown.a.path(), shown.b.path());
    EXPECT_TRUE(from_disk.diff().draws_same()); // the file's bytes, not the ones shown

    Comparison comparison;
    comparison.open(shown.session, shown.a.path(), shown.b.path());
    EXPECT_FALSE(comparison.diff().draws_same());
    EXPECT_EQ(comparison.follow(0), 0);
    EXPECT_TRUE(comparison.image_differs(0, 1));
    EXPECT_FALSE(comparison.image_differs(0, 0));
    EXPECT_EQ(comparison.view(shown.session, 0, 1, false).note,
              "Item #1, image B0a: 1 changed pixel.");
}

TEST(Comparison, CountsTheSamePixelsMarkedOrNotAtEitherZoom) {
    Shown shown;
    Comparison comparison;
    comparison.open(shown.session, shown.a.path(), shown.b.path());
    ASSERT_EQ(comparison.follow(0), 0);
    for (int32_t zoom : {0, 1})
        for (int32_t image : {0, 1, 4}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + ", image " + std::to_string(image));
            shown.session.settings.zoom = zoom;
            const Comparison::View plain = comparison.view(shown.session, 0, image, false);
            const Comparison::View marked = comparison.view(shown.session, 0, image, true);
            EXPECT_EQ(plain.note, marked.note);
            EXPECT_EQ(plain.pixels, marked.pixels);
            EXPECT_EQ(plain.pixels > 0, image != 0);
            ASSERT_EQ(plain.rgba.size(), marked.rgba.size());
            int64_t marks = 0; // the changed pixels, each drawn 2 x 2 with zoom
            for (size_t p = 0; p < marked.rgba.size(); p += 4)
                marks += marked.rgba[p] != plain.rgba[p] ||
                         marked.rgba[p + 1] != plain.rgba[p + 1] ||
                         marked.rgba[p + 2] != plain.rgba[p + 2];
            EXPECT_EQ(marks, plain.pixels * (zoom ? 4 : 1));
        }
    // The session shows other bytes now (the file reopened, as B): they are drawn and counted
    // afresh, never given the diff's count for the bytes shown before.
    write_file(shown.a.path(), FSUwriter::archive_bytes({0, redrawn_mod()}));
    shown.session.open_archive(shown.a.path());
    ASSERT_EQ(shown.session.load_item(0), 0);
    EXPECT_EQ(comparison.view(shown.session, 0, 1, false).note, "Item #1, image B0a: changed.");
}

} // namespace
