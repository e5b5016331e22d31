// Mods made as modders make them, through the real commands: export --all (or sheet --all),
// edit the files, pack, then diff and merge. On the demo archive and on archives whose names
// hold every kind of byte (zeros, '_', bytes of 0x80 and above, UTF-8 and not): the round trip
// gives the names back byte for byte and draws the same; mods of different units merge without
// conflicts; the same change in two mods is taken once; and random mods of random archives
// merge as a plain three-way model of the drawings says.
#include "ExportNames.h"
#include "FSUarchive.h"
#include "FSUbuilder.h"
#include "FSUwriter.h"
#include "FSwriter.h"
#include "FixtureItems.h"
#include "ItemNames.h"
#include "SampleUnits.h"
#include "TestFiles.h"
#include "Text.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Names = std::vector<std::vector<std::string>>;

std::string s(const char* bytes, size_t n) {
    return {bytes, n};
}

// Item names with a '_' or a zero inside, control bytes, bytes of 0x80 and above that are no
// UTF-8 (0x99 among them), UTF-8 whose second byte lies in 0x80 to 0x9F, two items that show
// the same name and two that show none; image names with bytes after their zero, dots,
// slashes, and twice the same.
const std::vector<std::pair<std::string, std::vector<std::string>>> odd_names = {
    {"AA_BB", {s("A\0x", 3), "B0a", "F0s"}},
    {s("EM\0XY", 5),
     {"\x99"
      "ab",
      "...", "A0a"}},
    {"AA___", {"A0a", "A0a"}},
    {"\x99\x01\x80_\xFF",
     {"\xC3\xA9Z", "\xC4\x98"
                   "a"}},
    {"U00\xC3\xA9", {s("\0\0\0", 3), s("\0ab", 3), "/\\."}},
    {"_____", {"A0b", "\x85\x9F\x7F"}},
    {s("\0\0\0\0\0", 5), {"F1s", "A1a"}},
};

std::string common_fs(const TempDir& dir) {
    const std::string path = dir / "common.fs";
    write_file(path, fs_write({{"UNITS.PAL", SampleUnits::palette_bytes(288, 5)},
                               {"SYSTEM.PAL", SampleUnits::palette_bytes(96, 77)}}));
    return path;
}

std::string
write_archive(const std::string& path,
              const std::vector<std::pair<std::string, std::vector<std::string>>>& items) {
    FSUwriter::Archive a;
    int seed = 0;
    for (const auto& [item, images] : items) {
        ++seed;
        a.items.push_back(fixture_item(item, images, seed, seed % 3));
    }
    write_file(path, FSUwriter::archive_bytes(a));
    return path;
}

ToolRun must_run(const std::vector<std::string>& args, int status = 0) {
    ToolRun r = run_fsutool(args);
    EXPECT_EQ(r.status, status) << args[0] << ": " << r.err << r.out;
    return r;
}

void write_text(const std::string& path, const std::string& text) {
    write_file(path, Bytes(text.begin(), text.end()));
}

// Every item's stored name and its images' stored names, all the bytes of each.
Names stored_names(const std::string& path) {
    FSUarchive fsu(path);
    Names out;
    for (int32_t i = 0; i < fsu.item_count; ++i) {
        EXPECT_EQ(fsu.load_item(i), 0);
        std::vector<std::string> names = {fsu.stored_item_name(i)};
        for (int32_t k = 0; k < fsu.image_count; ++k)
            names.emplace_back(fsu.images[k].name, 3);
        out.push_back(std::move(names));
    }
    return out;
}

// export --all --format png with info.json, as the README shows it.
void export_png(const std::string& archive, const std::string& common, const std::string& dir) {
    must_run({"export", archive, "-c", common, "-a", "-o", dir, "--format", "png", "-q"});
    write_text(dir + "/info.json", must_run({"info", archive, "--json"}).out);
}

nlohmann::json read_json(const std::string& path) {
    const Bytes bytes = read_file(path);
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

// The bytes of a name in the JSON's byte form.
std::string json_bytes(const nlohmann::json& name) {
    std::string bytes;
    for (const wchar_t c : widen(name.get<std::string>()))
        bytes += char(c);
    return bytes;
}

// The file of every image of every item of an export folder, as its info.json lists them.
std::vector<std::vector<std::string>> image_files(const std::string& dir) {
    const nlohmann::json info = read_json(dir + "/info.json");
    std::vector<std::vector<std::string>> out;
    for (const nlohmann::json& item : info) {
        const std::string folder =
            dir + "/" +
            item_label_name(int32_t(info.size()), item["index"].get<int32_t>() - 1,
                            json_bytes(item["name"])) +
            "/";
        std::vector<std::string> names;
        for (const nlohmann::json& image : item["images"])
            names.push_back(json_bytes(image["name"]));
        out.push_back(names.empty()
                          ? std::vector<std::string>()
                          : export_paths(names, folder + safe_file_name(names[0]) + ".png",
                                         ExportFormat::png));
    }
    return out;
}

// The PNG files of every image, read: what each image draws as the export writes it.
std::vector<std::vector<Bytes>> drawings(const std::string& dir) {
    std::vector<std::vector<Bytes>> out;
    for (const auto& item : image_files(dir)) {
        out.emplace_back();
        for (const std::string& path : item) {
            EXPECT_TRUE(fs::is_regular_file(path)) << path;
            out.back().push_back(read_file(path));
        }
    }
    return out;
}

std::string demo_archive(const TempDir& dir) {
    EXPECT_TRUE(make_demo(dir / "demo"));
    return dir / "demo/UNITS.FSU";
}

struct Source {
    std::string what, archive, common;
};

// The demo archive with its own COMMON.FS, and the archive of odd names.
std::vector<Source> sources(const TempDir& dir) {
    return {{"demo", demo_archive(dir), dir / "demo/COMMON.FS"},
            {"odd names", write_archive(dir / "odd.fsu", odd_names), common_fs(dir)}};
}

void swap_files(const std::string& a, const std::string& b) {
    const Bytes x = read_file(a), y = read_file(b);
    ASSERT_NE(x, y);
    write_file(a, y);
    write_file(b, x);
}

} // namespace

TEST(ModChains, ExportOrSheetThenPackGivesTheNamesBackAndDrawsTheSame) {
    TempDir dir("chain_round");
    for (const Source& source : sources(dir)) {
        SCOPED_TRACE(source.what);
        const std::string png = dir / (source.what + " png"), sheets = dir / (source.what + " sh");
        export_png(source.archive, source.common, png);
        must_run({"pack", png, "-o", png + ".fsu", "-q"});
        must_run({"sheet", source.archive, "-c", source.common, "-a", "-o", sheets, "-q"});
        must_run({"pack", sheets, "-o", sheets + ".fsu", "-q"});
        for (const std::string& packed : {png + ".fsu", sheets + ".fsu"}) {
            EXPECT_EQ(stored_names(packed), stored_names(source.archive));
            const ToolRun diff = must_run({"diff", source.archive, packed});
            std::istringstream lines(diff.out);
            for (std::string line; std::getline(lines, line);)
                EXPECT_NE(line.find("(drawn the same)"), std::string::npos) << line;
        }
    }
}

// Two modders each export everything, swap two pictures of one unit and pack: the merge takes
// both units, names only them, and keeps every other image's packed bytes as the base holds them.
TEST(ModChains, ModsOfDifferentUnitsMergeWithoutConflicts) {
    TempDir dir("chain_merge");
    for (const Source& source : sources(dir)) {
        SCOPED_TRACE(source.what);
        const std::string base = dir / (source.what + " base");
        export_png(source.archive, source.common, base);
        std::vector<std::string> mods;
        for (int m = 0; m < 2; ++m) {
            const std::string folder = dir / (source.what + " mod" + std::to_string(m + 1));
            fs::copy(base, folder, fs::copy_options::recursive);
            const auto files = image_files(folder);
            swap_files(files[size_t(m)][0], files[size_t(m)][1]);
            mods.push_back(folder + ".fsu");
            must_run({"pack", folder, "-o", mods.back(), "-q"});
        }
        const std::string out = dir / (source.what + " merged.fsu");
        const ToolRun merge = must_run({"merge", source.archive, mods[0], mods[1], "-o", out});
        const std::string first = "#1 " + narrow(widen(FSUarchive(source.archive).item_name(0)));
        const std::string second = "#2 " + narrow(widen(FSUarchive(source.archive).item_name(1)));
        EXPECT_EQ(merge.out, first + ": changed by mod 1\n" + second + ": changed by mod 2\n");

        const std::string merged = dir / (source.what + " merged");
        export_png(out, source.common, merged);
        const auto want_1 = drawings(dir / (source.what + " mod1"));
        const auto want_2 = drawings(dir / (source.what + " mod2"));
        const auto got = drawings(merged);
        ASSERT_EQ(got.size(), want_1.size());
        EXPECT_EQ(got[0], want_1[0]);
        EXPECT_EQ(got[1], want_2[1]);
        const auto base_drawn = drawings(base);
        for (size_t i = 2; i < got.size(); ++i)
            EXPECT_EQ(got[i], base_drawn[i]);
        const FSUwriter::Archive in = FSUbuilder::read_packed(read_file(source.archive), "base");
        const FSUwriter::Archive taken = FSUbuilder::read_packed(read_file(out), "merged");
        for (size_t i = 0; i < in.items.size(); ++i)
            for (size_t k = 0; k < in.items[i].images.size(); ++k)
                if (i >= 2 || k >= 2) {
                    EXPECT_EQ(taken.items[i].images[k].packed, in.items[i].images[k].packed)
                        << i << " " << k;
                }
        EXPECT_EQ(stored_names(out), stored_names(source.archive));
    }
}

// An editor saves the demo's tower again, true colour with and without alpha and with a palette
// of its own: its opaque shadows share their colour with entry 136, and no image decides the
// tie in pack, so they must read back as shadows: diff finds every image drawn the same. The
// same files through replace, and a mod of them merged with another, keep them too.
TEST(ModChains, PicturesAnEditorSavesAgainKeepTheirShadows) {
    TempDir dir("chain_editor");
    const std::string archive = demo_archive(dir), common = dir / "demo/COMMON.FS";
    const std::string folder = dir / "edited";
    export_png(archive, common, folder);
    const std::vector<std::string> tower = image_files(folder)[4];
    ASSERT_EQ(tower.size(), 4u);
    const char* formats[] = {"PNG32:", "PNG24:", "PNG8:", "PNG32:"};
    for (size_t k = 0; k < tower.size(); ++k) {
        const std::string line = "convert '" + tower[k] + "' '" + formats[k] + tower[k] + "'";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    must_run({"pack", folder, "-c", common, "-o", dir / "packed.fsu", "-q"});
    const ToolRun diff = must_run({"diff", archive, dir / "packed.fsu"});
    EXPECT_NE(diff.out.find("repacked #5 TOWER image #1 F0s (drawn the same)"), std::string::npos)
        << diff.out;
    must_run({"replace", archive, "-c", common, "--item", "TOWER", "--from",
              fs::path(tower[0]).parent_path().string(), "-o", dir / "replaced.fsu"});
    must_run({"diff", archive, dir / "replaced.fsu"});

    const std::string other = dir / "other";
    fs::copy(folder, other, fs::copy_options::recursive);
    const auto files = image_files(other);
    swap_files(files[0][0], files[0][1]);
    must_run({"pack", other, "-c", common, "-o", dir / "other.fsu", "-q"});
    must_run({"merge", archive, dir / "packed.fsu", dir / "other.fsu", "-o", dir / "merged.fsu"});
    must_run({"diff", dir / "other.fsu", dir / "merged.fsu"});
}

// BMP files as ImageMagick saves them again (8-bit, run-length encoded; one true colour), one
// flipped: replace reads them all, and diff finds only the flipped one changed.
TEST(ModChains, BmpFilesAnEditorSavesAgainReplaceAnItem) {
    TempDir dir("chain_bmp");
    const std::string archive = demo_archive(dir), common = dir / "demo/COMMON.FS";
    const std::string folder = dir / "tower";
    must_run({"export", archive, "-c", common, "--item", "TOWER", "-o", folder, "-q"});
    for (const char* name : {"F0s", "F1s", "F2s", "F3s"}) {
        const std::string path = folder + "/" + name + ".bmp";
        const bool rgb = name[1] == '3';
        const std::string line = std::string("convert '") + path + "' " +
                                 (name[1] == '0' ? "-flop "
                                  : rgb          ? "-type TrueColor "
                                                 : "") +
                                 "'BMP3:" + path + "'";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
        EXPECT_EQ(read_file(path)[rgb ? 28 : 30], rgb ? 24 : 1) << line;
    }
    must_run({"replace", archive, "-c", common, "--item", "TOWER", "--from", folder, "-o",
              dir / "replaced.fsu"});
    const ToolRun diff = must_run({"diff", archive, dir / "replaced.fsu"}, 1);
    EXPECT_NE(diff.out.find("changed #5 TOWER image #1 F0s"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("repacked #5 TOWER image #4 F3s (drawn the same)"), std::string::npos)
        << diff.out;
}

// Both mods drop the same image from info.json (an image count changed alike) and swap the same
// two pictures of another item: each is one change. A picture redrawn differently by each is
// the one conflict.
TEST(ModChains, TheSameChangeInTwoModsIsTakenOnceAndOnlyDifferentRedrawsConflict) {
    TempDir dir("chain_same");
    const std::string common = common_fs(dir);
    const std::string archive = write_archive(dir / "odd.fsu", odd_names);
    const std::string base = dir / "base";
    export_png(archive, common, base);
    std::vector<std::string> mods;
    for (int m = 0; m < 2; ++m) {
        const std::string folder = dir / ("mod" + std::to_string(m + 1));
        fs::copy(base, folder, fs::copy_options::recursive);
        nlohmann::json info = read_json(folder + "/info.json");
        const auto files = image_files(folder);
        fs::remove(files[1].back());
        info[1]["images"].erase(info[1]["images"].size() - 1);
        write_text(folder + "/info.json", info.dump());
        swap_files(files[3][0], files[3][1]);
        // Item 5's first picture: the second's in mod 1, the third's in mod 2.
        write_file(files[4][0], read_file(files[4][size_t(m + 1)]));
        mods.push_back(folder + ".fsu");
        must_run({"pack", folder, "-o", mods.back(), "-q"});
    }
    const std::string out = dir / "merged.fsu";
    ToolRun merge = must_run({"merge", archive, mods[0], mods[1], "-o", out}, 2);
    EXPECT_EQ(merge.out, "#2 EM: changed by mods 1 and 2\n"
                         "#4 ???: changed by mods 1 and 2\n"
                         "conflict: #5 U00\xC3\xA9 image #1  changed by mods 1 and 2\n");
    EXPECT_FALSE(fs::exists(out));
    merge = must_run({"merge", archive, mods[0], mods[1], "-o", out, "--prefer", "2"});
    const auto got = drawings((export_png(out, common, dir / "merged"), dir / "merged"));
    const auto want = drawings(dir / "mod2");
    EXPECT_EQ(got, want);
}

TEST(ModChains, DiffTellsStoredBytesFromNamesAndReadsWhatListReads) {
    TempDir dir("chain_diff");
    const std::string a =
        write_archive(dir / "a.fsu", {{"AA_BB", {"A0a"}}, {"U00\xC3\xA9", {"B0a"}}});
    const std::string b =
        write_archive(dir / "b.fsu", {{"AA___", {"A0a"}}, {"U00\xC3\xA9", {"B0a"}}});
    ToolRun diff = must_run({"diff", a, b}, 1);
    EXPECT_EQ(diff.out, "changed #1 AA: stored name \"AA_BB\" -> \"AA___\"\n");
    diff = must_run({"diff", a, b, "--json"}, 1);
    const nlohmann::json json = nlohmann::json::parse(diff.out);
    EXPECT_EQ(json["items"][0]["a"]["stored"], "AA_BB");
    EXPECT_EQ(json["items"][0]["b"]["stored"], "AA___");
    EXPECT_EQ(json["items"][0]["stored_changed"], true);
    // A name whose bytes happen to be UTF-8 in the byte form, as every other JSON has it.
    diff = must_run({"diff", a, write_archive(dir / "c.fsu", {{"AA_BB", {"A0a"}}}), "--json"}, 1);
    EXPECT_EQ(nlohmann::json::parse(diff.out)["items"][0]["a"]["name"], "U00\xC3\x83\xC2\xA9");

    // An image's name: its bytes after the zero, or the name shown.
    const std::string images = write_archive(dir / "i.fsu", {{"AA_BB", {s("A\0x", 3), "A0a"}}});
    diff = must_run(
        {"diff", images, write_archive(dir / "j.fsu", {{"AA_BB", {s("A\0y", 3), "A0b"}}})}, 1);
    EXPECT_EQ(diff.out, "changed #1 AA image #1 A: stored name \"A\\x00x\" -> \"A\\x00y\"\n"
                        "renamed #1 AA image #2 A0a -> A0b\n");

    // A negative item count, which list shows as no items.
    Bytes none = read_file(a);
    for (int k = 4; k < 8; ++k)
        none[size_t(k)] = 0xFF;
    write_file(dir / "none.fsu", none);
    EXPECT_EQ(must_run({"list", dir / "none.fsu"}).out, "");
    EXPECT_EQ(must_run({"diff", dir / "none.fsu", dir / "none.fsu"}).out, "");
    EXPECT_EQ(must_run({"diff", dir / "none.fsu", a}, 1).out,
              "added #1 AA\nadded #2 U00\xC3\xA9\n");
}

namespace {

using Drawn = std::vector<std::vector<Bytes>>; // per item, per image: its exported PNG

// The three-way merge of what each item draws, as a person would do it by hand: a side that
// left a thing as the base has it takes the other's; two sides alike are one; an item both
// changed differently with the base's image count is merged picture by picture. Counts the
// conflicts (one per picture, or per item), giving the merged drawings when there are none.
template <class T> bool three_way(const T& base, const T& one, const T& two, T& out) {
    if (one == base || one == two) {
        out = two;
        return true;
    }
    if (two == base) {
        out = one;
        return true;
    }
    return false;
}

// A short form of drawings for messages: per item its pictures' sizes and a sum of their bytes.
std::string summary(const Drawn& drawn) {
    std::string out;
    for (const auto& item : drawn) {
        out += "[";
        for (const Bytes& png : item) {
            uint32_t sum = 0;
            for (const uint8_t b : png)
                sum = sum * 31 + b;
            out += std::to_string(png.size()) + ":" + std::to_string(sum % 1000) + " ";
        }
        out += "] ";
    }
    return out;
}

int model_merge(const Drawn& base, const Drawn& one, const Drawn& two, Drawn& merged) {
    int conflicts = 0;
    merged.assign(base.size(), {});
    for (size_t i = 0; i < base.size(); ++i) {
        if (three_way(base[i], one[i], two[i], merged[i])) continue;
        if (one[i].size() != base[i].size() || two[i].size() != base[i].size()) {
            ++conflicts;
            continue;
        }
        merged[i].resize(base[i].size());
        for (size_t k = 0; k < base[i].size(); ++k)
            if (!three_way(base[i][k], one[i][k], two[i][k], merged[i][k])) ++conflicts;
    }
    return conflicts;
}

// Bytes of every kind a name holds: zeros and '_' often, plain letters, controls, 0x80 and up.
std::string random_name(std::mt19937& random, size_t size) {
    static const char bytes[] = "\0\0__AB0aFs.\x01\x7F\x80\x99\xC3\xA9\xE9\xFF/";
    static const std::string pool(bytes, sizeof bytes - 1);
    std::string out;
    for (size_t k = 0; k < size; ++k)
        out += random() % 3 == 0 ? char(random() % 256) : pool[random() % pool.size()];
    return out;
}

} // namespace

// Random archives with random names; each of two mods exported, edited at random (a picture
// copied over another, two swapped, the last image dropped from info.json) and packed; the merge
// as the model says: the conflicts it counts, or every picture it gives.
TEST(ModChains, RandomModsMergeAsAThreeWayModelSays) {
    TempDir dir("chain_random");
    const std::string common = common_fs(dir);
    std::mt19937 random(33);
    int merged_rounds = 0, conflict_rounds = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::pair<std::string, std::vector<std::string>>> items(2 + random() % 4);
        for (auto& [name, images] : items) {
            name = random_name(random, 5);
            images.resize(2 + random() % 3);
            for (std::string& image : images)
                image = random_name(random, 3);
        }
        const std::string tag = dir / ("r" + std::to_string(round));
        const std::string archive = write_archive(tag + ".fsu", items);
        export_png(archive, common, tag + "base");
        const Drawn base = drawings(tag + "base");
        std::vector<Drawn> mods;
        for (int m = 0; m < 2; ++m) {
            const std::string folder = tag + "mod" + std::to_string(m);
            fs::copy(tag + "base", folder, fs::copy_options::recursive);
            nlohmann::json info = read_json(folder + "/info.json");
            const auto files = image_files(folder);
            Drawn drawn = base;
            for (size_t i = 0; i < items.size(); ++i) {
                std::vector<Bytes>& d = drawn[i];
                const size_t k = random() % d.size(),
                             l = (k + 1 + random() % (d.size() - 1)) % d.size();
                switch (random() % 5) {
                case 0: // a picture copied over another
                    write_file(files[i][k], d[l]);
                    d[k] = d[l];
                    break;
                case 1: // two swapped
                    write_file(files[i][k], d[l]);
                    write_file(files[i][l], d[k]);
                    std::swap(d[k], d[l]);
                    break;
                case 2: // the last image dropped
                    fs::remove(files[i].back());
                    info[i]["images"].erase(info[i]["images"].size() - 1);
                    d.pop_back();
                    break;
                default: // left as it is
                    break;
                }
            }
            write_text(folder + "/info.json", info.dump());
            must_run({"pack", folder, "-o", folder + ".fsu", "-q"});
            mods.push_back(drawn);
        }
        Drawn want;
        const int conflicts = model_merge(base, mods[0], mods[1], want);
        const ToolRun merge = run_fsutool(
            {"merge", archive, tag + "mod0.fsu", tag + "mod1.fsu", "-o", tag + "merged.fsu"});
        int lines = 0;
        for (size_t at = merge.out.find("conflict: "); at != std::string::npos;
             at = merge.out.find("conflict: ", at + 1))
            ++lines;
        EXPECT_EQ(lines, conflicts) << merge.out;
        if (conflicts > 0) {
            EXPECT_EQ(merge.status, 2);
            ++conflict_rounds;
            continue;
        }
        ASSERT_EQ(merge.status, 0) << merge.err << merge.out;
        ++merged_rounds;
        export_png(tag + "merged.fsu", common, tag + "merged");
        const Drawn got = drawings(tag + "merged");
        EXPECT_TRUE(got == want) << "got " << summary(got) << "\nwant " << summary(want)
                                 << "\nbase " << summary(base) << "\nmod 1 " << summary(mods[0])
                                 << "\nmod 2 " << summary(mods[1]) << "\n"
                                 << merge.out;
        EXPECT_EQ(stored_names(tag + "merged.fsu").size(), items.size());
    }
    // Both outcomes were tried.
    EXPECT_GT(merged_rounds, 0);
    EXPECT_GT(conflict_rounds, 0);
}

// A patch of a mod made by export --all, an edit of one unit and pack (every image packed anew)
// holds that unit alone and applies without conflicts over another such mod of another unit. It
// draws as the merge of the two, though not byte for byte: the merge gives every image the other
// mod draws as the base does the base's packed bytes, which the patch does not hold, while apply
// leaves the items it does not change as the archive has them. Over that mod as the merge takes
// it alone, it is the merge byte for byte. A redraw of the same unit is a conflict; a removal
// applies over the other packed mod as a change does.
TEST(ModChains, APatchOfAPackedModAppliesOverAnotherAsTheMergeDraws) {
    TempDir dir("chain_patch");
    const std::string archive = demo_archive(dir), common = dir / "demo/COMMON.FS";
    const std::string base = dir / "base";
    export_png(archive, common, base);
    const auto mod = [&](const std::string& name, size_t item, size_t with) {
        const std::string folder = dir / name;
        fs::copy(base, folder, fs::copy_options::recursive);
        const auto files = image_files(folder);
        swap_files(files[item][0], files[item][with]);
        must_run({"pack", folder, "-o", folder + ".fsu", "-q"});
        return folder + ".fsu";
    };
    const std::string mod1 = mod("mod1", 0, 1), mod2 = mod("mod2", 1, 1);
    const std::string patch = dir / "mod1.fsupatch";
    EXPECT_EQ(must_run({"patch", archive, mod1, "-o", patch}).out.substr(0, 34),
              "1 item changed, 0 added, 0 removed");
    const std::string first = "#1 " + narrow(widen(FSUarchive(archive).item_name(0)));
    EXPECT_EQ(must_run({"apply", mod2, patch, "-o", dir / "applied.fsu"}).out,
              first + ": changed by the patch\n");
    must_run({"merge", archive, mod2, mod1, "-o", dir / "merged.fsu"});
    must_run({"diff", dir / "applied.fsu", dir / "merged.fsu"});
    EXPECT_NE(read_file(dir / "applied.fsu"), read_file(dir / "merged.fsu"));
    must_run({"merge", archive, mod2, "-o", dir / "mod2-merged.fsu"});
    must_run({"apply", dir / "mod2-merged.fsu", patch, "-o", dir / "applied-merged.fsu"});
    EXPECT_EQ(read_file(dir / "applied-merged.fsu"), read_file(dir / "merged.fsu"));
    // Applied to the base it draws as mod 1, names byte for byte.
    must_run({"apply", archive, patch, "-o", dir / "mod1-again.fsu"});
    must_run({"diff", mod1, dir / "mod1-again.fsu"});
    EXPECT_EQ(stored_names(dir / "mod1-again.fsu"), stored_names(mod1));

    const std::string other = mod("mod3", 0, 2);
    const ToolRun refused = must_run({"apply", other, patch, "-o", dir / "never.fsu"}, 2);
    EXPECT_EQ(refused.out,
              "conflict: " + first + " changed by the patch and otherwise in the archive\n");
    EXPECT_FALSE(fs::exists(dir / "never.fsu"));

    // The last item dropped from info.json: removed over the other packed mod too.
    const std::string folder = dir / "mod4";
    fs::copy(base, folder, fs::copy_options::recursive);
    nlohmann::json info = read_json(folder + "/info.json");
    info.erase(info.size() - 1);
    write_text(folder + "/info.json", info.dump());
    must_run({"pack", folder, "-o", folder + ".fsu", "-q"});
    must_run({"patch", archive, folder + ".fsu", "-o", dir / "mod4.fsupatch"});
    FSUarchive demo(archive);
    EXPECT_EQ(must_run({"apply", mod2, dir / "mod4.fsupatch", "-o", dir / "removed.fsu"}).out,
              "#" + std::to_string(demo.item_count) + " " +
                  narrow(widen(demo.item_name(demo.item_count - 1))) + ": removed by the patch\n");
}
