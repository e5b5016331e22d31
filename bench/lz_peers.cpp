// lz_decode beside its peers on the same images (LZsets.h: the row-record images the archive
// holds, and the same pictures as rasters), each image packed by the peer's own encoder: zlib's
// inflate (default level) and giflib's LZW decoder (one 8-bit GIF per image, read from memory) in
// process, and ncompress's `compress -d` (12-bit codes, one .Z file per image) as a process, its
// start-up on an empty file subtracted. Within each benchmark the peer and lz_decode take turns
// on the whole set, so both meet the same machine; the time shown is the peer's, `lz_decode_x`
// is the peer's time over lz_decode's (how many times faster lz_decode is) and `size_vs_lz` the
// peer's packed size over lz_encode's (for a GIF its LZW data without the file around it).
#include "LZsets.h"

#include "ByteWriter.h"
#include "RunProcess.h"
#include "WriteFile.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace lz_bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int64_t packed_size(const std::vector<Bytes>& blocks, int64_t (*size)(const Bytes&) = nullptr) {
    int64_t n = 0;
    for (const Bytes& b : blocks)
        n += size ? size(b) : static_cast<int64_t>(b.size());
    return n;
}

// ---- zlib

std::vector<Bytes> zlib_pack(const ImageSet& set) {
    std::vector<Bytes> out;
    for (const Bytes& image : set.images) {
        uLongf size = compressBound(image.size());
        Bytes block(size);
        if (compress2(block.data(), &size, image.data(), image.size(), Z_DEFAULT_COMPRESSION) !=
            Z_OK)
            throw std::runtime_error("compress2 failed");
        block.resize(size);
        out.push_back(std::move(block));
    }
    return out;
}

// One inflate state for the whole set, reset for each image: zlib at its quickest.
class Inflater {
public:
    Inflater() {
        if (inflateInit(&zs_) != Z_OK) throw std::runtime_error("inflateInit failed");
    }
    ~Inflater() { inflateEnd(&zs_); }
    bool decode(const std::vector<Bytes>& blocks, const ImageSet& set, bool check = false) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            inflateReset(&zs_);
            zs_.next_in = const_cast<Bytef*>(blocks[i].data());
            zs_.avail_in = static_cast<uInt>(blocks[i].size());
            zs_.next_out = out_.data();
            zs_.avail_out = static_cast<uInt>(out_.size());
            if (inflate(&zs_, Z_FINISH) != Z_STREAM_END) return false;
            if (check && Bytes(out_.data(), out_.data() + zs_.total_out) != set.images[i])
                return false;
        }
        return true;
    }

private:
    z_stream zs_{};
    Bytes out_ = Bytes(1 << 20);
};

// ---- giflib

struct Cursor {
    const Bytes* in = nullptr;
    size_t at = 0;
    Bytes* out = nullptr;
};

int gif_write(GifFileType* gif, const GifByteType* bytes, int n) {
    Bytes& out = *static_cast<Cursor*>(gif->UserData)->out;
    out.insert(out.end(), bytes, bytes + n);
    return n;
}

int gif_read(GifFileType* gif, GifByteType* bytes, int n) {
    Cursor& c = *static_cast<Cursor*>(gif->UserData);
    const size_t take = std::min(static_cast<size_t>(n), c.in->size() - c.at);
    std::memcpy(bytes, c.in->data() + c.at, take);
    c.at += take;
    return static_cast<int>(take);
}

// The bytes of a GIF of one image around its LZW data: signature, screen, the colour table of
// 256 entries, image descriptor, code size, block terminator, trailer; and one length byte per
// data block of up to 255 bytes. Left out of `size_vs_lz`.
int64_t gif_lzw_size(const Bytes& gif) {
    const int64_t blocks = static_cast<int64_t>(gif.size()) - (6 + 7 + 768 + 10 + 1 + 1 + 1);
    return blocks - (blocks + 255) / 256;
}

// Each image as one line of 8-bit pixels: GIF's LZW runs over the pixels in order whatever the
// line width, and one line spares giflib a call per row.
std::vector<Bytes> gif_pack(const ImageSet& set) {
    std::vector<Bytes> out;
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (const Bytes& image : set.images) {
        Bytes block;
        Cursor cursor{nullptr, 0, &block};
        int error = 0;
        GifFileType* gif = EGifOpen(&cursor, gif_write, &error);
        const int width = static_cast<int>(image.size());
        Bytes line = image;
        bool good = gif && EGifPutScreenDesc(gif, width, 1, 8, 0, map) == GIF_OK &&
                    EGifPutImageDesc(gif, 0, 0, width, 1, false, nullptr) == GIF_OK &&
                    EGifPutLine(gif, line.data(), width) == GIF_OK;
        if (EGifCloseFile(gif, &error) != GIF_OK) good = false;
        if (!good) throw std::runtime_error("GIF encoding failed");
        out.push_back(std::move(block));
    }
    GifFreeMapObject(map);
    return out;
}

class GifDecoder {
public:
    bool decode(const std::vector<Bytes>& blocks, const ImageSet& set, bool check = false) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            Cursor cursor{&blocks[i], 0, nullptr};
            int error = 0;
            GifFileType* gif = DGifOpen(&cursor, gif_read, &error);
            if (!gif) return false;
            bool good = false;
            GifRecordType type;
            while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
                if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
                const int n = gif->Image.Width * gif->Image.Height;
                if (static_cast<size_t>(n) > out_.size()) break;
                good = DGifGetLine(gif, out_.data(), n) == GIF_OK;
                if (good && check) good = Bytes(out_.data(), out_.data() + n) == set.images[i];
                break;
            }
            DGifCloseFile(gif, &error);
            if (!good) return false;
        }
        return true;
    }

private:
    Bytes out_ = Bytes(1 << 20);
};

// ---- ncompress

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const char* const compress_tool = "/usr/bin/compress";

// The set's images as .Z files of their own, and the empty file whose decode is the start-up.
struct CompressFiles {
    fs::path dir;
    std::vector<std::string> files;
    std::string empty;
    int64_t packed = 0;

    explicit CompressFiles(const ImageSet& set, const std::string& name) {
        dir =
            fs::temp_directory_path() / ("bench_lz_peers_" + name + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::string> words = {compress_tool, "-f", "-b", "12"};
        for (size_t i = 0; i < set.images.size(); ++i) {
            const std::string path = (dir / std::to_string(i)).string();
            write_file(path, set.images[i]);
            words.push_back(path);
            files.push_back(path + ".Z");
        }
        empty = (dir / "empty").string();
        write_file(empty, {});
        words.push_back(empty);
        if (run_process(words) != 0) throw std::runtime_error("compress failed");
        empty += ".Z";
        for (const std::string& f : files)
            packed += static_cast<int64_t>(fs::file_size(f));
    }
    ~CompressFiles() { fs::remove_all(dir); }

    // One process decoding every file `passes` times over, its output thrown away.
    bool decode(int passes) const {
        std::vector<std::string> words = {compress_tool, "-d", "-c"};
        for (int p = 0; p < passes; ++p)
            words.insert(words.end(), files.begin(), files.end());
        return run_process(words) == 0;
    }
    bool start_up() const { return run_process({compress_tool, "-d", "-c", empty}) == 0; }
    bool matches(const ImageSet& set) const {
        const std::string out = (dir / "check").string();
        std::vector<std::string> words = {compress_tool, "-d", "-c"};
        words.insert(words.end(), files.begin(), files.end());
        if (run_process(words, out.c_str()) != 0) return false;
        Bytes all;
        for (const Bytes& image : set.images)
            all.insert(all.end(), image.begin(), image.end());
        return read_file(out) == all;
    }
};

// ---- the turns

void report(benchmark::State& state, const ImageSet& set, double lz_s, double peer_s,
            int64_t peer_packed, int passes = 1) {
    state.SetBytesProcessed(state.iterations() * set.total * passes);
    state.counters["lz_decode_x"] = peer_s / lz_s;
    state.counters["size_vs_lz"] =
        static_cast<double>(peer_packed) / static_cast<double>(set.packed_total);
}

// The peer and lz_decode on the whole set in turns, which goes first alternating.
void in_turns(benchmark::State& state, const ImageSet& set, int64_t peer_packed,
              const std::function<bool(bool)>& peer) {
    LZrunner lz;
    if (!lz.decode(set, true) || !peer(true)) {
        state.SkipWithError("a decode failed or gave other bytes");
        return;
    }
    double lz_s = 0, peer_s = 0;
    bool lz_first = true;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        if (lz_first) {
            lz.decode(set);
            lz_s += seconds_since(t);
            t = Clock::now();
        }
        peer(false);
        const double p = seconds_since(t);
        peer_s += p;
        if (!lz_first) {
            t = Clock::now();
            lz.decode(set);
            lz_s += seconds_since(t);
        }
        lz_first = !lz_first;
        state.SetIterationTime(p);
    }
    report(state, set, lz_s, peer_s, peer_packed);
}

void zlib_inflate(benchmark::State& state, const ImageSet& set) {
    const std::vector<Bytes> blocks = zlib_pack(set);
    Inflater z;
    in_turns(state, set, packed_size(blocks),
             [&](bool check) { return z.decode(blocks, set, check); });
}

void giflib(benchmark::State& state, const ImageSet& set) {
    const std::vector<Bytes> blocks = gif_pack(set);
    GifDecoder g;
    in_turns(state, set, packed_size(blocks, gif_lzw_size),
             [&](bool check) { return g.decode(blocks, set, check); });
}

// A process per turn: the empty file's decode, then `passes` decodes of the set in one
// process; the difference is ncompress's time for the data.
void ncompress(benchmark::State& state, const ImageSet& set, const std::string& name) {
    constexpr int passes = 4;
    const CompressFiles files(set, name);
    LZrunner lz;
    if (!lz.decode(set, true) || !files.matches(set)) {
        state.SkipWithError("a decode failed or gave other bytes");
        return;
    }
    double lz_s = 0, peer_s = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        for (int p = 0; p < passes; ++p)
            lz.decode(set);
        lz_s += seconds_since(t);
        t = Clock::now();
        const bool empty_ran = files.start_up();
        const double start_up = seconds_since(t);
        t = Clock::now();
        const bool ran = files.decode(passes);
        const double p = seconds_since(t) - start_up;
        if (!empty_ran || !ran) {
            state.SkipWithError("compress -d failed");
            break;
        }
        peer_s += p;
        state.SetIterationTime(p > 0 ? p : 1e-9);
    }
    report(state, set, lz_s, peer_s, files.packed, passes);
}

// The decoder as it stood before it read its strings from the output, as one more peer.
void reference(benchmark::State& state, const ImageSet& set) {
    LZrunner old(true);
    in_turns(state, set, set.packed_total, [&](bool check) { return old.decode(set, check); });
}

void BM_reference_rows(benchmark::State& s) {
    reference(s, unit_sets().rows);
}
void BM_reference_rasters(benchmark::State& s) {
    reference(s, unit_sets().rasters);
}
void BM_zlib_inflate_rows(benchmark::State& s) {
    zlib_inflate(s, unit_sets().rows);
}
void BM_giflib_rows(benchmark::State& s) {
    giflib(s, unit_sets().rows);
}
void BM_ncompress_rows(benchmark::State& s) {
    ncompress(s, unit_sets().rows, "rows");
}
void BM_zlib_inflate_rasters(benchmark::State& s) {
    zlib_inflate(s, unit_sets().rasters);
}
void BM_giflib_rasters(benchmark::State& s) {
    giflib(s, unit_sets().rasters);
}
void BM_ncompress_rasters(benchmark::State& s) {
    ncompress(s, unit_sets().rasters, "rasters");
}

BENCHMARK(BM_reference_rows)->UseManualTime();
BENCHMARK(BM_reference_rasters)->UseManualTime();
BENCHMARK(BM_zlib_inflate_rows)->UseManualTime();
BENCHMARK(BM_giflib_rows)->UseManualTime();
BENCHMARK(BM_ncompress_rows)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zlib_inflate_rasters)->UseManualTime();
BENCHMARK(BM_giflib_rasters)->UseManualTime();
BENCHMARK(BM_ncompress_rasters)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
