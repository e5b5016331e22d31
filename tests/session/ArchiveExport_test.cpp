// The export of many items: the layout (INDEX-NAME folders or DIR itself, sheets by label or
// name), the check of every target before the first write, and a stop that leaves every file
// whole and takes back the new files of the item it stopped in, but nothing that was there.
#include "ArchiveExport.h"

#include "Exception.h"
#include "SessionFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

struct Many {
    Many()
        : archive(FSUwriter::archive_bytes(
              {0,
               {item_of({"A0a", "B0a", "A1a"}), FSUwriter::Item{"EMPTY", {}},
                item_of({"A0a", "B0a", "A1a", "B1a"})}})),
          common(common_bytes()) {
        session.load_palette(common.path());
        session.open_archive(archive.path());
    }
    ArchiveExportJob job(ArchiveExportKind kind) const {
        ArchiveExportJob j;
        j.kind = kind;
        j.folder = (dir.path() / "out").string();
        j.items = {0, 1, 2};
        j.names = {"TANK", "EMPTY", "a/b"};
        return j;
    }
    std::set<std::string> tree() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir.path() / "out"))
            names.insert(fs::relative(e.path(), dir.path() / "out").string());
        return names;
    }
    TempFile archive, common;
    TempDir dir;
    Session session;
};

TEST(ArchiveExport, LaysOutItemsAsFoldersOrSheetsAndChecksEveryTargetFirst) {
    struct Case {
        ArchiveExportKind kind;
        bool labelled;
        std::set<std::string> tree;
    };
    for (const Case& c : std::vector<Case>{
             {ArchiveExportKind::png,
              true,
              {"1-TANK", "1-TANK/A0a.png", "1-TANK/B0a.png", "1-TANK/A1a.png", "3-a_b",
               "3-a_b/A0a.png", "3-a_b/B0a.png", "3-a_b/A1a.png", "3-a_b/B1a.png"}},
             {ArchiveExportKind::sheets,
              true,
              {"1-TANK.png", "1-TANK.json", "3-a_b.png", "3-a_b.json"}},
             {ArchiveExportKind::sheets, false, {"TANK.png", "TANK.json", "a_b.png", "a_b.json"}},
         }) {
        Many m;
        ArchiveExportJob job = m.job(c.kind);
        job.labelled = c.labelled;
        EXPECT_TRUE(existing_targets(m.session, job).empty());
        const ArchiveExportResult r = run_archive_export(m.session, job, false);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.items, 2);
        EXPECT_EQ(m.tree(), c.tree);
        // Every file is a target that exists now; without `replace` a second run writes nothing.
        EXPECT_EQ(existing_targets(m.session, job).size(),
                  c.kind == ArchiveExportKind::sheets ? 4u : 7u);
        EXPECT_THROW(run_archive_export(m.session, job, false), Exception);
    }
    // One item alone into DIR itself.
    Many m;
    ArchiveExportJob job = m.job(ArchiveExportKind::bmp);
    job.items = {0};
    job.labelled = false;
    run_archive_export(m.session, job, false);
    EXPECT_EQ(m.tree(), (std::set<std::string>{"A0a.bmp", "B0a.bmp", "A1a.bmp"}));
}

TEST(ArchiveExport, AStopTakesBackOnlyTheNewFilesOfItsItem) {
    Many m;
    ArchiveExportJob job = m.job(ArchiveExportKind::bmp);
    fs::create_directories(m.dir.path() / "out" / "3-a_b");
    write_file((m.dir.path() / "out" / "3-a_b" / "A0a.bmp").string(),
               std::vector<uint8_t>{1, 2, 3});
    ArchiveExportCalls calls;
    int files = 0;
    calls.go_on = [&](int32_t, int32_t) { return ++files <= 5; }; // 3 of TANK, 2 of a/b
    const ArchiveExportResult r = run_archive_export(m.session, job, true, calls);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.items, 1);
    EXPECT_EQ(r.files, 3);
    // The replaced file stays (its old bytes are gone by then); the new B0a.bmp goes.
    EXPECT_EQ(m.tree(), (std::set<std::string>{"1-TANK", "1-TANK/A0a.bmp", "1-TANK/B0a.bmp",
                                               "1-TANK/A1a.bmp", "3-a_b", "3-a_b/A0a.bmp"}));
    // Stopped before its first file, a new item folder goes too.
    fs::remove_all(m.dir.path() / "out");
    files = 0;
    calls.go_on = [&](int32_t, int32_t) { return ++files <= 3; };
    run_archive_export(m.session, job, false, calls);
    EXPECT_EQ(m.tree(), (std::set<std::string>{"1-TANK", "1-TANK/A0a.bmp", "1-TANK/B0a.bmp",
                                               "1-TANK/A1a.bmp"}));
}

} // namespace
