// fsutool palette and fsutool common, chained as a modder uses them on the demo's COMMON.FS:
// the palette out in each format, edited, back into UNITS.PAL and SYSTEM.PAL and into a new
// COMMON.FS; every member of a rewritten archive extracted equal; exports drawn from the new
// archive; hostile member names kept inside the folder; the refusals, with nothing written.
#include "FSarchive.h"
#include "FSwriter.h"
#include "PaletteFile.h"
#include "TestFiles.h"
#include "ToolRun.h"
#include "UnitsPal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

class CommonPalette : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(make_demo(dir / "demo"));
        common = dir / "demo/COMMON.FS";
    }
    // The demo palette at `gamma` as the core draws it.
    PaletteColours core_colours(double gamma) const {
        const FSarchive archive(common.c_str());
        UnitsPal pal(archive.find("UNITS.PAL"), archive.find("SYSTEM.PAL"));
        pal.set_gamma(gamma);
        return palette_colours(pal);
    }
    // The colours that the UNITS.PAL and SYSTEM.PAL written into `folder` draw at `gamma`.
    static PaletteColours pal_files_colours(const fs::path& folder, double gamma) {
        const Bytes units = read_file(folder / "UNITS.PAL"),
                    system = read_file(folder / "SYSTEM.PAL");
        FSentry u{}, s{};
        u.data = units.data();
        u.size = int32_t(units.size());
        s.data = system.data();
        s.size = int32_t(system.size());
        UnitsPal pal(&u, &s);
        pal.set_gamma(gamma);
        return palette_colours(pal);
    }
    TempDir dir{"common"};
    std::string common;
};

} // namespace

TEST_F(CommonPalette, EachFormatHoldsTheCoresColoursAtTheGamma) {
    for (const auto& [gamma, text] : {std::pair{1.3, ""}, {1.0, "1.00"}, {1.85, "1.85"}}) {
        for (const char* format : {"gpl", "pal", "act", "png", "json"}) {
            SCOPED_TRACE(std::string(format) + " " + text);
            const std::string out = dir / (std::string("p") + text + "." + format);
            std::vector<std::string> args = {"palette", "-c", common, "-o", out};
            if (*text) args.insert(args.end(), {"--gamma", text});
            const ToolRun run = run_fsutool(args);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(read_palette_colours(read_file(out), out), core_colours(gamma));
        }
    }
    // --format wins over the extension; an unknown extension is gpl.
    ASSERT_EQ(run_fsutool({"palette", "-c", common, "--format", "act", "-o", dir / "x.gpl"}).status,
              0);
    EXPECT_EQ(read_file(dir / "x.gpl").size(), 768u);
    ASSERT_EQ(run_fsutool({"palette", "-c", common, "-o", dir / "x.txt"}).status, 0);
    EXPECT_THAT(slurp(dir / "x.txt"), testing::StartsWith("GIMP Palette\n"));
}

TEST_F(CommonPalette, APaletteModChainsFromExportToTheViewersStart) {
    // Out at the default gamma, edited as an editor saves it (one colour changed), back in.
    ASSERT_EQ(run_fsutool({"palette", "-c", common, "-o", dir / "p.gpl"}).status, 0);
    std::string gpl = slurp(dir / "p.gpl");
    PaletteColours edited = core_colours(1.3);
    const size_t line = gpl.find("\tIndex 150\n");
    const size_t start = gpl.rfind('\n', line) + 1;
    gpl.replace(start, line - start, "255   0 255");
    edited[150] = {255, 0, 255};
    write_file(dir / "p.gpl", Bytes(gpl.begin(), gpl.end()));

    const ToolRun made =
        run_fsutool({"common", "palette", common, dir / "p.gpl", "-o", dir / "NEW.FS"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_THAT(made.out, testing::HasSubstr("gamma 1.30"));
    // The new archive draws the edited colours at that gamma, and every other member is kept.
    const FSarchive before(common.c_str());
    const FSarchive after((dir / "NEW.FS").c_str());
    UnitsPal pal(after.find("UNITS.PAL"), after.find("SYSTEM.PAL"));
    pal.set_gamma(1.3);
    EXPECT_EQ(palette_colours(pal), edited);
    ASSERT_EQ(after.entry_count, before.entry_count);

    // Every member extracted from the rewritten archive equals the original's, and the palette
    // files but for the colour changed.
    const ToolRun all =
        run_fsutool({"common", "extract", dir / "NEW.FS", "--all", "-o", dir / "x"});
    ASSERT_EQ(all.status, 0) << all.err;
    for (int32_t i = 0; i < before.entry_count; ++i) {
        const FSentry& e = before.entries[i];
        const Bytes got = read_file(fs::path(dir / "x") / e.full_name);
        Bytes want(e.data, e.data + e.size);
        if (std::string(e.full_name) == "UNITS.PAL") {
            ASSERT_EQ(got.size(), 288u);
            std::copy(got.begin() + 3 * 22, got.begin() + 3 * 23, want.begin() + 3 * 22);
            EXPECT_NE(got, Bytes(e.data, e.data + e.size));
        }
        EXPECT_EQ(got, want) << e.full_name;
    }

    // --from-pal gives two files that draw the same; fsutool exports from the new archive.
    ASSERT_EQ(run_fsutool({"palette", "--from-pal", dir / "p.gpl", "-o", dir / "pal"}).status, 0);
    EXPECT_EQ(pal_files_colours(dir / "pal", 1.3), edited);
    const ToolRun exported = run_fsutool(
        {"export", dir / "demo/UNITS.FSU", "-c", dir / "NEW.FS", "--all", "-o", dir / "png"});
    EXPECT_EQ(exported.status, 0) << exported.err;
}

// Exported and read back with no edit, in every format (the ones that record no gamma too) and
// at a gamma given both ways, the new COMMON.FS holds the old UNITS.PAL and SYSTEM.PAL.
TEST_F(CommonPalette, AnUneditedRoundTripKeepsThePaletteInEveryFormat) {
    const FSarchive before(common.c_str());
    const auto member = [&](const char* name) {
        const FSentry* e = before.find(name);
        return Bytes(e->data, e->data + e->size);
    };
    for (const char* gamma : {"", "1.85"}) {
        for (const char* format : {"gpl", "pal", "act", "png", "json"}) {
            const std::string tag = std::string(format) + gamma;
            SCOPED_TRACE(tag);
            const auto with_gamma = [&](std::vector<std::string> args) {
                if (*gamma) args.insert(args.end(), {"--gamma", gamma});
                return run_fsutool(args);
            };
            const std::string file = dir / ("p" + tag + "." + format);
            ASSERT_EQ(with_gamma({"palette", "-c", common, "-o", file}).status, 0);
            const std::string made = dir / ("N" + tag + ".FS");
            const ToolRun back = with_gamma({"common", "palette", common, file, "-o", made});
            ASSERT_EQ(back.status, 0) << back.err;
            EXPECT_THAT(back.out, testing::HasSubstr(*gamma ? "gamma 1.85" : "gamma 1.30"));
            const std::string out = dir / ("x" + tag);
            ASSERT_EQ(run_fsutool({"common", "extract", made, "UNITS.PAL", "SYSTEM.PAL", "-o", out})
                          .status,
                      0);
            EXPECT_EQ(read_file(fs::path(out) / "UNITS.PAL"), member("UNITS.PAL"));
            EXPECT_EQ(read_file(fs::path(out) / "SYSTEM.PAL"), member("SYSTEM.PAL"));

            // --from-pal gives files that draw the same colours at that gamma.
            const std::string pal = dir / ("pal" + tag);
            ASSERT_EQ(with_gamma({"palette", "--from-pal", file, "-o", pal}).status, 0);
            const double g = *gamma ? 1.85 : 1.3;
            EXPECT_EQ(pal_files_colours(pal, g), core_colours(g));
        }
    }
}

TEST_F(CommonPalette, ListExtractAndReplaceKeepEveryOtherMemberByteForByte) {
    // Members of every name byte the field holds, in an unsorted directory as a stranger's
    // archive may have it; the rewritten one is sorted and found in any case.
    std::vector<FSmember> members = {{"SYSTEM.PAL", Bytes(96, 7)},
                                     {"UNITS.PAL", Bytes(288, 9)},
                                     {"../evil", {1, 2}},
                                     {"a/b\x01\xff", {3}},
                                     {"", {4, 5, 6}},
                                     {"zz_Z.TXT", {}}};
    const Bytes raw = fs_write(members, false);
    write_file(dir / "C.FS", raw);
    const ToolRun list = run_fsutool({"common", "list", dir / "C.FS", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    const nlohmann::json doc = nlohmann::json::parse(list.out);
    ASSERT_EQ(doc["members"].size(), members.size());
    const FSarchive original((dir / "C.FS").c_str());
    for (int32_t i = 0; i < original.entry_count; ++i) {
        EXPECT_EQ(doc["members"][size_t(i)]["size"], original.entries[i].size);
        EXPECT_EQ(doc["members"][size_t(i)]["offset"],
                  4 + 21 * original.entry_count + original.entries[i].offset);
    }

    write_file(dir / "new.txt", Bytes{'n', 'e', 'w'});
    const ToolRun replaced = run_fsutool(
        {"common", "replace", dir / "C.FS", "ZZ_z.txt", dir / "new.txt", "-o", dir / "R.FS"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    const FSarchive after((dir / "R.FS").c_str());
    ASSERT_EQ(after.entry_count, original.entry_count);
    for (int32_t i = 0; i < original.entry_count; ++i) {
        const FSentry& e = original.entries[i];
        const FSentry* found = after.find(e.full_name);
        ASSERT_NE(found, nullptr) << e.full_name;
        EXPECT_STREQ(found->full_name, e.full_name);
        const Bytes want = std::string(e.full_name) == "zz_Z.TXT" ? Bytes{'n', 'e', 'w'}
                                                                  : Bytes(e.data, e.data + e.size);
        EXPECT_EQ(Bytes(found->data, found->data + found->size), want);
    }

    // Extracted into a folder, the hostile names stay inside it.
    const ToolRun all =
        run_fsutool({"common", "extract", dir / "R.FS", "--all", "-o", dir / "out"});
    ASSERT_EQ(all.status, 0) << all.err;
    size_t inside = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        ++inside;
    }
    EXPECT_EQ(inside, members.size());
    EXPECT_FALSE(fs::exists(dir / "evil"));
    // One member to a file, found in any case.
    ASSERT_EQ(run_fsutool({"common", "extract", dir / "R.FS", "units.pal", "-o", dir / "u"}).status,
              0);
    EXPECT_EQ(read_file(dir / "u"), Bytes(288, 9));
}

TEST_F(CommonPalette, RefusalsWriteNothing) {
    write_file(dir / "short.pal", Bytes(287, 1));
    write_file(dir / "lit.pal", [] {
        Bytes act(768, 0);
        act[3 * 5] = 1; // index 5 is not black
        return act;
    }());
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {"UNITS.PAL of 287 bytes",
         {"common", "replace", common, "UNITS.PAL", dir / "short.pal", "-o", dir / "N.FS"},
         2,
         "Can't load palettes! Invalid UNITS.PAL file length."},
        {"no such member",
         {"common", "replace", common, "NONE.X", dir / "short.pal", "-o", dir / "N.FS"},
         2,
         "no member"},
        {"index 5 lit",
         {"common", "palette", common, dir / "lit.pal", "-o", dir / "N.FS"},
         2,
         "Entries 5 are not black"},
        {"from-pal lit",
         {"palette", "--from-pal", dir / "lit.pal", "-o", dir / "N.FS"},
         2,
         "Entries 5"},
        {"existing", {"palette", "-c", common, "-o", common}, 2, "already exists"},
        {"replace over itself",
         {"common", "replace", common, "UNITS.PAL", dir / "short.pal", "-o", common},
         1,
         "COMMON.FS itself"},
        {"unknown action", {"common", "pack", common}, 1, "list, extract, replace or palette"},
        {"both sources",
         {"palette", "-c", common, "--from-pal", dir / "lit.pal", "-o", dir / "N.FS"},
         1,
         "either"},
        {"bad format",
         {"palette", "-c", common, "--format", "bmp", "-o", dir / "N.FS"},
         1,
         "gpl, pal"},
        {"not a COMMON.FS", {"palette", "-c", dir / "lit.pal", "-o", dir / "N.FS"}, 2, "COMMON.FS"},
    };
    const Bytes before = read_file(common);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = run_fsutool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.err, testing::HasSubstr(c.says));
        EXPECT_FALSE(fs::exists(dir / "N.FS"));
    }
    EXPECT_EQ(read_file(common), before);
}
