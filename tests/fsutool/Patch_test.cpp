// fsutool patch, apply and diff with a patch side, chained as modders use them on the demo
// archive: export an item, edit a picture, replace, make the patch, apply it to the base (it
// draws as the mod), over another mod (it equals the merge), in place (with the .bak), into a
// conflict (nothing written unless --force-item); names of every byte; hostile patch files.
#include "FSUbuilder.h"
#include "FSUwriter.h"
#include "TestFiles.h"
#include "ToolRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

class PatchChain : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(make_demo(dir / "demo"));
        base = dir / "demo/UNITS.FSU";
        common = dir / "demo/COMMON.FS";
    }
    // A mod of ITEM as a person makes it: its images exported as exact BMPs, one sprite pixel of
    // the first image set to `index` with another program's byte edit, packed back by replace.
    std::string mod_of(const std::string& item, uint8_t index, const std::string& name,
                       const std::string& from = "") {
        const std::string pictures = dir / ("pics-" + name);
        const ToolRun exported =
            run_fsutool({"export", base, "-c", common, "--item", item, "--background", "254",
                         "--shadow", "253", "-o", pictures});
        EXPECT_EQ(exported.status, 0) << exported.err;
        fs::path first;
        for (const auto& e : fs::directory_iterator(pictures))
            if (first.empty() || e.path() < first) first = e.path();
        Bytes bmp = read_file(first);
        const uint32_t at = uint32_t(bmp[10]) | uint32_t(bmp[11]) << 8 | uint32_t(bmp[12]) << 16;
        for (size_t p = at; p < bmp.size(); ++p)
            if (bmp[p] != 254 && bmp[p] != 253 && bmp[p] != index) {
                bmp[p] = index;
                break;
            }
        write_file(first.string(), bmp);
        const std::string out = dir / (name + ".FSU");
        const ToolRun replaced =
            run_fsutool({"replace", from.empty() ? base : from, "-c", common, "--item", item,
                         "--from", pictures, "--background", "254", "--shadow", "253", "-o", out});
        EXPECT_EQ(replaced.status, 0) << replaced.err;
        return out;
    }
    TempDir dir{"patch"};
    std::string base, common;
};

} // namespace

TEST_F(PatchChain, APatchAppliedToItsBaseDrawsAsTheModAndStaysSmall) {
    const std::string mod = mod_of("TANK", 200, "mod");
    const ToolRun made = run_fsutool({"patch", base, mod, "-o", dir / "tank.fsupatch"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_THAT(made.out, testing::StartsWith("1 item changed, 0 added, 0 removed"));
    const ToolRun applied =
        run_fsutool({"apply", base, dir / "tank.fsupatch", "-o", dir / "out.FSU"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_THAT(applied.out, testing::HasSubstr("#1 TANK: changed by the patch"));
    EXPECT_EQ(run_fsutool({"diff", mod, dir / "out.FSU"}).status, 0);
    // The mod's names byte for byte; its items as the merge takes a single mod's changes (the
    // images replace packed anew that draw as the base's keep the base's packed bytes).
    const auto items = [](const std::string& path) {
        return FSUbuilder::read_packed(read_file(path), "t").items;
    };
    const auto mod_items = items(mod), out_items = items(dir / "out.FSU");
    ASSERT_EQ(out_items.size(), mod_items.size());
    for (size_t i = 0; i < mod_items.size(); ++i) {
        EXPECT_EQ(out_items[i].name, mod_items[i].name);
        ASSERT_EQ(out_items[i].images.size(), mod_items[i].images.size());
        for (size_t k = 0; k < mod_items[i].images.size(); ++k)
            EXPECT_EQ(out_items[i].images[k].name, mod_items[i].images[k].name);
    }
    ASSERT_EQ(run_fsutool({"merge", base, mod, "-o", dir / "merged.FSU"}).status, 0);
    EXPECT_EQ(read_file(dir / "out.FSU"), read_file(dir / "merged.FSU"));
    // The one changed item and little more (the 40-unit case is the session's test).
    size_t tank = 0;
    for (const auto& image : out_items[0].images)
        tank += image.packed.size() + 7;
    EXPECT_LT(read_file(dir / "tank.fsupatch").size(), tank + 256);

    // diff reads the patch as a side: what applying it to the base changes, the mod's changes
    // but for the images only packed anew.
    const ToolRun shown = run_fsutool({"diff", base, dir / "tank.fsupatch"});
    EXPECT_EQ(shown.status, 1) << shown.err;
    std::istringstream lines(run_fsutool({"diff", base, mod}).out);
    std::string drawn;
    for (std::string line; std::getline(lines, line);)
        if (line.find("(drawn the same)") == std::string::npos) drawn += line + "\n";
    EXPECT_EQ(shown.out, drawn);
    EXPECT_EQ(run_fsutool({"diff", dir / "tank.fsupatch", mod}).status, 0);

    // In place: the original kept as .bak; a second run refuses to replace that .bak.
    fs::copy_file(base, dir / "copy.FSU");
    const ToolRun in_place =
        run_fsutool({"apply", dir / "copy.FSU", dir / "tank.fsupatch", "--in-place"});
    ASSERT_EQ(in_place.status, 0) << in_place.err;
    EXPECT_EQ(read_file(dir / "copy.FSU.bak"), read_file(base));
    EXPECT_EQ(read_file(dir / "copy.FSU"), read_file(dir / "out.FSU"));
    const ToolRun again =
        run_fsutool({"apply", dir / "copy.FSU", dir / "tank.fsupatch", "--in-place"});
    EXPECT_EQ(again.status, 2);
    EXPECT_THAT(again.err, testing::HasSubstr("already exists"));
}

// replace packs every image of the item anew, so the merge, keeping the base's bytes for the
// images each mod draws as the base does, rewrites HAWK's too; apply leaves the archive's items
// the patch does not touch as they are. So: the patch's item is the merge's byte for byte, the
// rest the archive's, the whole draws as the merge; and over the archive as the merge takes it
// (a merge of that mod alone) the result is the merge byte for byte.
TEST_F(PatchChain, OverAnotherModItEqualsTheMergeAndConflictsWriteNothing) {
    const std::string tank = mod_of("TANK", 200, "tank");
    const std::string hawk = mod_of("HAWK", 201, "hawk");
    ASSERT_EQ(run_fsutool({"patch", base, tank, "-o", dir / "tank.fsupatch"}).status, 0);
    ASSERT_EQ(run_fsutool({"apply", hawk, dir / "tank.fsupatch", "-o", dir / "both.FSU"}).status,
              0);
    ASSERT_EQ(run_fsutool({"merge", base, hawk, tank, "-o", dir / "merged.FSU"}).status, 0);
    const auto items = [](const std::string& path) {
        return FSUbuilder::read_packed(read_file(path), "t").items;
    };
    const auto both = items(dir / "both.FSU"), merged = items(dir / "merged.FSU"),
               archive = items(hawk);
    ASSERT_EQ(both.size(), merged.size());
    for (size_t i = 0; i < both.size(); ++i) {
        const auto& want = i == 0 ? merged[i] : archive[i];
        EXPECT_EQ(both[i].name, want.name);
        ASSERT_EQ(both[i].images.size(), want.images.size());
        for (size_t k = 0; k < want.images.size(); ++k)
            EXPECT_EQ(both[i].images[k].packed, want.images[k].packed) << i << " " << k;
    }
    EXPECT_EQ(run_fsutool({"diff", dir / "both.FSU", dir / "merged.FSU"}).status, 0);
    ASSERT_EQ(run_fsutool({"merge", base, hawk, "-o", dir / "hawk-merged.FSU"}).status, 0);
    ASSERT_EQ(run_fsutool({"apply", dir / "hawk-merged.FSU", dir / "tank.fsupatch", "-o",
                           dir / "both-merged.FSU"})
                  .status,
              0);
    EXPECT_EQ(read_file(dir / "both-merged.FSU"), read_file(dir / "merged.FSU"));

    // Another edit of the tank: a conflict, listed; nothing written until --force-item.
    const std::string other = mod_of("TANK", 202, "other");
    const ToolRun refused =
        run_fsutool({"apply", other, dir / "tank.fsupatch", "-o", dir / "c.FSU", "--json"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(
        refused.out,
        testing::HasSubstr("conflict: #1 TANK changed by the patch and otherwise in the archive"));
    EXPECT_THAT(refused.out, testing::HasSubstr("\"written\": false"));
    EXPECT_THAT(refused.err, testing::HasSubstr("1 conflict; nothing written"));
    EXPECT_FALSE(fs::exists(dir / "c.FSU"));
    const ToolRun forced =
        run_fsutool({"apply", other, dir / "tank.fsupatch", "-o", dir / "c.FSU", "--force-item"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(run_fsutool({"diff", tank, dir / "c.FSU"}).status, 0);
}

TEST_F(PatchChain, NamesOfEveryByteSurviveThePatch) {
    FSUwriter::Archive archive;
    for (int first = 0; first < 256; first += 5) {
        std::string name(5, '\0');
        for (int k = 0; k < 5; ++k)
            name[size_t(k)] = char((first + k) % 256);
        std::vector<uint8_t> px(12, uint8_t(130 + first % 90));
        archive.items.push_back({name,
                                 {FSUwriter::image(std::string{char(first), char(~first), '\0'},
                                                   FSUwriter::sprite(first % 7, 0, 4, 3, px))}});
    }
    write_file(dir / "names.FSU", FSUwriter::archive_bytes(archive));
    FSUwriter::Archive mod = archive;
    std::vector<uint8_t> px(12, 77);
    mod.items[7].images[0] =
        FSUwriter::image(mod.items[7].images[0].name, FSUwriter::sprite(1, 1, 4, 3, px));
    mod.items.erase(mod.items.begin() + 40);
    mod.items.push_back(archive.items[3]);
    // Bytes of its own, as a file holds an item added in another program: a copy of item 3's
    // ranges would be written once, shared, which no patch can say.
    for (FSUwriter::Image& image : mod.items.back().images)
        image.packed = std::vector<uint8_t>(image.packed);
    mod.items.back().name = std::string("\0\xff_\x01z", 5);
    write_file(dir / "names-mod.FSU", FSUwriter::archive_bytes(mod));
    ASSERT_EQ(
        run_fsutool({"patch", dir / "names.FSU", dir / "names-mod.FSU", "-o", dir / "n.fsupatch"})
            .status,
        0);
    const ToolRun applied =
        run_fsutool({"apply", dir / "names.FSU", dir / "n.fsupatch", "-o", dir / "n.FSU"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(read_file(dir / "n.FSU"), read_file(dir / "names-mod.FSU"));
}

TEST_F(PatchChain, DamagedPatchFilesAreRefusedAndNothingIsWritten) {
    const std::string mod = mod_of("TANK", 200, "mod");
    ASSERT_EQ(run_fsutool({"patch", base, mod, "-o", dir / "p.fsupatch"}).status, 0);
    const Bytes good = read_file(dir / "p.fsupatch");
    Bytes flipped = good;
    flipped[good.size() / 2] ^= 1;
    const struct {
        const char* name;
        Bytes file;
        const char* says;
    } cases[] = {
        {"cut", Bytes(good.begin(), good.begin() + ptrdiff_t(good.size() / 2)), "cut short"},
        {"a byte changed", flipped, "checksum"},
        {"empty", {}, "no patch file"},
        {"an archive", read_file(base), "no patch file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / "bad.fsupatch", c.file);
        const ToolRun run = run_fsutool({"apply", base, dir / "bad.fsupatch", "-o", dir / "o.FSU"});
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, testing::HasSubstr(c.says));
        EXPECT_FALSE(fs::exists(dir / "o.FSU"));
    }
    // Usage errors: both or neither of --out and --in-place, --out on the archive itself.
    EXPECT_EQ(run_fsutool({"apply", base, dir / "p.fsupatch"}).status, 1);
    EXPECT_EQ(run_fsutool({"apply", base, dir / "p.fsupatch", "-o", base}).status, 1);
    EXPECT_EQ(run_fsutool({"patch", base, mod, "-o", dir / "p.fsupatch"}).status, 2); // exists
}
