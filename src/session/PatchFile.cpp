// PatchFile: the writer and the checked reader. The reader takes every field through one cursor
// whose reads are checked against the end of their record, and every record against the end of
// the body, by subtraction, so no count or length can reach past the file.
#include "PatchFile.h"

#include "Exception.h"

#include <zlib.h>

#include <cstring>

namespace {

// Eight characters without a closing zero, so sizeof magic is exactly the length in the file.
constexpr char magic[8] = {'F', 'S', 'U', 'P', 'A', 'T', 'C', 'H'};
constexpr size_t header_bytes = 32;
// 8 bytes of magic, 2 of version, 2 of header size, 4 of body size and the 4 of the checksum
// itself. The two counts and the first word, bytes 20 to 31, are thus covered along with the body.
constexpr size_t crc_end = 20; // the checksum covers the file from here on
constexpr size_t item_name_bytes = 5, image_name_bytes = 3;
// Caps a stored count or length is checked against before anything is sized by it.
constexpr uint32_t max_images = 0x7FFF;                  // the archive's signed 16-bit count
constexpr uint32_t max_packed = 1u << 24;                // far above any LZ stream of an image
constexpr size_t base_entry_bytes = item_name_bytes + 8; // a name and its images' hash
// These values are written to the file as type bytes, so changing or reordering them changes the
// format.
enum Record : uint8_t { names_record = 1, keep_record, change_record, add_record, remove_record };

// Shifting out single bytes gives the same file on a host of either byte order: 0x0120 is written
// as 20 01.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8)
        out.push_back(uint8_t(v >> s));
}
void put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int s = 0; s < 64; s += 8)
        out.push_back(uint8_t(v >> s));
}

void put_name(std::vector<uint8_t>& out, const std::string& name, size_t width) {
    // Must come before the padding, where width - name.size() would wrap for a longer name.
    if (name.size() > width)
        throw Exception("Cannot write the patch: the name \"" + name + "\" is longer than " +
                        std::to_string(width) + " bytes.");
    out.insert(out.end(), name.begin(), name.end());
    // "A0" in a field of 3 is written as 41 30 00. The reader returns the whole field, so a padded
    // name comes back with its zeros.
    out.insert(out.end(), width - name.size(), 0);
}

// read_item takes the fields in this same order; the two must change together.
void put_item(std::vector<uint8_t>& out, const FSUwriter::Item& item) {
    put_name(out, item.name, item_name_bytes);
    put32(out, uint32_t(item.images.size()));
    for (const FSUwriter::Image& image : item.images) {
        put_name(out, image.name, image_name_bytes);
        put32(out, uint32_t(image.packed.size()));
        out.insert(out.end(), image.packed.begin(), image.packed.end());
    }
}

void put_record(std::vector<uint8_t>& out, Record type, const std::vector<uint8_t>& payload) {
    out.push_back(type);
    // The length counts the payload alone, not the 5 bytes of type and length before it.
    put32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

uint32_t crc_of(std::span<const uint8_t> bytes) {
    // The starting value for an empty input; each later call continues from the previous result,
    // so the pieces give the same checksum as one call over all the bytes.
    uLong crc = crc32(0, nullptr, 0);
    // zlib takes lengths as uInt; fed in pieces so a large body cannot wrap it.
    for (size_t at = 0; at < bytes.size();) {
        const size_t piece = std::min<size_t>(bytes.size() - at, 1u << 30);
        crc = crc32(crc, bytes.data() + at, uInt(piece));
        at += piece;
    }
    return uint32_t(crc);
}

// A cursor over one span; every read checks what is left first and throws the reader's message.
class Cursor {
public:
    // Keeps a view and a reference, no copies: both the bytes and the name must outlive the
    // cursor.
    Cursor(std::span<const uint8_t> bytes, const std::string& name) : bytes_(bytes), name_(name) {}
    // at_ never passes the end, because only take() moves it and only after its check, so this
    // cannot wrap.
    size_t remaining() const { return bytes_.size() - at_; }
    [[noreturn]] void fail(const std::string& why) const {
        throw Exception("Cannot read patch \"" + name_ + "\": " + why);
    }
    std::span<const uint8_t> take(size_t n, const char* what) {
        // Comparing with what is left, not at_ + n with the size, leaves no sum that could
        // overflow.
        if (n > remaining()) fail(std::string("it ends inside ") + what + ".");
        // A view into the input; callers that keep the bytes have to copy them.
        const std::span<const uint8_t> out = bytes_.subspan(at_, n);
        at_ += n;
        return out;
    }
    uint32_t u8(const char* what) { return take(1, what)[0]; }
    uint32_t u16(const char* what) {
        const auto b = take(2, what);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8;
    }
    uint32_t u32(const char* what) {
        const auto b = take(4, what);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    uint64_t u64(const char* what) {
        // Read in a statement of its own because the operands of | have no fixed order, and the
        // low half comes first in the file.
        const uint64_t low = u32(what);
        return low | uint64_t(u32(what)) << 32;
    }
    std::string text(size_t n, const char* what) {
        const auto b = take(n, what);
        // Built with a length, so zero bytes inside the field are kept.
        return std::string(reinterpret_cast<const char*>(b.data()), n);
    }

private:
    std::span<const uint8_t> bytes_;
    const std::string& name_;
    size_t at_ = 0;
};

// Reads one item and leaves the cursor behind it; bytes left over in the record are for the caller
// to refuse.
FSUwriter::Item read_item(Cursor& in) {
    FSUwriter::Item item;
    item.name = in.text(item_name_bytes, "an item's name");
    const uint32_t count = in.u32("an item's image count");
    // Each image takes at least 8 bytes, so a count the record cannot hold is refused unread.
    if (count > max_images || count > in.remaining() / 8)
        in.fail("an item counts " + std::to_string(count) + " images, more than it holds.");
    for (uint32_t k = 0; k < count; ++k) {
        FSUwriter::Image image;
        image.name = in.text(image_name_bytes, "an image's name");
        const uint32_t length = in.u32("an image's length");
        // A length of 0 is refused, which the 8-byte minimum above relies on.
        if (length == 0 || length > max_packed)
            in.fail("an image's packed length " + std::to_string(length) + " is out of range.");
        const auto packed = in.take(length, "an image's packed bytes");
        // Copied, so the item stays valid after the file's bytes are freed.
        image.packed = std::vector<uint8_t>(packed.begin(), packed.end());
        item.images.push_back(std::move(image));
    }
    return item;
}

} // namespace

// Builds the body first, because the header needs its size, the record count and a checksum over
// it. A base of one item, kept, gives 5 + 13 bytes of names and 5 + 8 of keep: a body of 31 and a
// file of 63 bytes.
std::vector<uint8_t> patch_file_bytes(const Patch& patch) {
    std::vector<uint8_t> body;
    std::vector<uint8_t> payload;
    uint32_t records = 0;
    for (const PairingKey& key : patch.base) {
        put_name(payload, key.name, item_name_bytes);
        put64(payload, key.images_hash);
    }
    // Written even when the base has no items, with an empty payload; the reader insists on this
    // record.
    put_record(body, names_record, payload);
    ++records;
    for (const PatchStep& step : patch.steps) {
        // The buffer is reused for every record, and put_record has copied it by then. Without
        // clearing, a record would begin with the previous one's payload.
        payload.clear();
        switch (step.kind) {
        case PatchStep::keep:
            put32(payload, step.base);
            put32(payload, step.count);
            put_record(body, keep_record, payload);
            break;
        case PatchStep::change:
            put32(payload, step.base);
            put64(payload, step.base_hash);
            put_item(payload, step.item);
            put_record(body, change_record, payload);
            break;
        case PatchStep::add:
            put_item(payload, step.item);
            put_record(body, add_record, payload);
            break;
        }
        ++records;
    }
    // Removals have no place in the new order, so they follow the steps. The reader takes them
    // anywhere after the first record.
    for (const PatchRemoval& removal : patch.removals) {
        payload.clear();
        put32(payload, removal.base);
        put64(payload, removal.base_hash);
        put_record(body, remove_record, payload);
        ++records;
    }
    std::vector<uint8_t> out(magic, magic + sizeof magic);
    put16(out, patch_version);
    put16(out, header_bytes);
    // Counts the body only, not the 12 header bytes that `covered` puts in front of it.
    put32(out, uint32_t(body.size()));
    // Holds the file from byte 20 on in its final order, so the checksum is taken over exactly the
    // bytes appended below.
    std::vector<uint8_t> covered;
    put32(covered, records);
    put32(covered, uint32_t(patch.base.size()));
    put32(covered, patch.first_word);
    covered.insert(covered.end(), body.begin(), body.end());
    put32(out, crc_of(covered));
    out.insert(out.end(), covered.begin(), covered.end());
    return out;
}

bool looks_like_patch(std::span<const uint8_t> bytes) {
    // The size test comes first, so a shorter input gives false without memcmp reading past its
    // end.
    return bytes.size() >= sizeof magic && std::memcmp(bytes.data(), magic, sizeof magic) == 0;
}

// Checks from the outside in: the header, the file's length and checksum, the counts, then each
// record. `head` runs over the whole file and `records` over the body, and each record gets a
// cursor of its own.
Patch read_patch_file(std::span<const uint8_t> bytes, const std::string& name) {
    Cursor head(bytes, name);
    if (!looks_like_patch(bytes)) head.fail("it is no patch file (it does not start FSUPATCH).");
    if (bytes.size() < header_bytes) head.fail("it is shorter than its 32-byte header.");
    head.take(sizeof magic, "the header");
    const uint32_t version = head.u16("the header");
    // Comes before the header size, so a file of a later version is reported as such even if its
    // header has grown.
    if (version == 0 || version > uint32_t(patch_version))
        head.fail("it is of format version " + std::to_string(version) +
                  "; this program reads version " + std::to_string(patch_version) + ".");
    if (head.u16("the header") != header_bytes) head.fail("its header size is not 32.");
    const uint32_t body_size = head.u32("the header");
    const uint32_t crc = head.u32("the header");
    const uint32_t record_count = head.u32("the header");
    const uint32_t base_count = head.u32("the header");
    Patch patch;
    patch.first_word = head.u32("the header");
    const std::span<const uint8_t> body = bytes.subspan(header_bytes);
    // Must match exactly, so both a truncated file and one with extra bytes at the end stop here.
    if (body.size() != body_size)
        head.fail("its header gives " + std::to_string(body_size) +
                  " bytes after it, the file has " + std::to_string(body.size()) +
                  " (cut short or appended to).");
    // The counts are used only after this, so accidental damage to them is reported as damage, not
    // as a wrong count.
    if (crc_of(bytes.subspan(crc_end)) != crc)
        head.fail("its checksum does not match (the file is damaged).");
    // Each record takes at least 5 bytes; each BASE item 13.
    if (record_count == 0 || record_count > body.size() / 5)
        head.fail("its record count " + std::to_string(record_count) + " does not fit the file.");
    // Also bounds the size of `named` and the product base_count * base_entry_bytes by the size of
    // the file.
    if (base_count > body.size() / base_entry_bytes)
        head.fail("its item count " + std::to_string(base_count) + " does not fit the file.");

    std::vector<uint8_t> named(base_count, 0); // how often each BASE index is named
    Cursor records(body, name);
    for (uint32_t r = 0; r < record_count; ++r) {
        const uint32_t type = records.u8("a record's type");
        const uint32_t length = records.u32("a record's length");
        // Limited to this record's payload, so a wrong length inside it cannot run on into the
        // next record.
        Cursor in(records.take(length, "a record"), name);
        // Checks the range and marks the index in one step. Each record that names a base item
        // must go through it, or the final check would report that item as missing.
        const auto base_index = [&](uint32_t index) {
            if (index >= base_count)
                in.fail("a record names item " + std::to_string(index) + " of " +
                        std::to_string(base_count) + ".");
            // Throws at the second use, so the 8-bit counter does not get past 2.
            if (named[index]++ != 0)
                in.fail("item " + std::to_string(index) + " is named by two records.");
        };
        // True when exactly one side holds: either the first record is of another type, or a later
        // one is a names record.
        if ((r == 0) != (type == names_record))
            in.fail("the item names are not its first record, once.");
        switch (type) {
        case names_record:
            if (length != base_count * base_entry_bytes)
                in.fail("its item names take " + std::to_string(length) + " bytes, not " +
                        std::to_string(base_count * base_entry_bytes) + ".");
            for (uint32_t i = 0; i < base_count; ++i) {
                PairingKey key;
                key.name = in.text(item_name_bytes, "the item names");
                key.images_hash = in.u64("the item names");
                patch.base.push_back(std::move(key));
            }
            break;
        case keep_record: {
            PatchStep step;
            step.base = in.u32("a kept run");
            step.count = in.u32("a kept run");
            // The middle test keeps the subtraction from wrapping. With 10 items and a run from 8,
            // a count of 2 passes and 3 does not; a run from 10 leaves room for 0 and so fails.
            if (step.count == 0 || step.base > base_count || step.count > base_count - step.base)
                in.fail("a kept run of " + std::to_string(step.count) + " items from " +
                        std::to_string(step.base) + " lies outside the " +
                        std::to_string(base_count) + " items.");
            // The run is known to lie inside the base, so this loop is bounded by base_count; it
            // catches runs that overlap each other or another record.
            for (uint32_t i = 0; i < step.count; ++i)
                base_index(step.base + i);
            patch.steps.push_back(std::move(step));
            break;
        }
        case change_record: {
            PatchStep step;
            step.kind = PatchStep::change;
            step.base = in.u32("a changed item");
            base_index(step.base);
            step.base_hash = in.u64("a changed item");
            step.item = read_item(in);
            patch.steps.push_back(std::move(step));
            break;
        }
        case add_record: {
            PatchStep step;
            step.kind = PatchStep::add;
            step.item = read_item(in);
            patch.steps.push_back(std::move(step));
            break;
        }
        case remove_record: {
            PatchRemoval removal;
            removal.base = in.u32("a removed item");
            base_index(removal.base);
            removal.base_hash = in.u64("a removed item");
            patch.removals.push_back(removal);
            break;
        }
        default:
            in.fail("a record has the unknown type " + std::to_string(type) + ".");
        }
        // Together with take() this makes a record's length exact: too short fails inside a field,
        // too long fails here.
        if (in.remaining() != 0)
            in.fail("a record of type " + std::to_string(type) + " has " +
                    std::to_string(in.remaining()) + " bytes more than its fields.");
    }
    if (records.remaining() != 0)
        records.fail("it has " + std::to_string(records.remaining()) +
                     " bytes after its last record.");
    // base_index refuses a second use and this refuses none at all, so after it each base item is
    // kept, changed or removed exactly once.
    for (uint32_t i = 0; i < base_count; ++i)
        if (named[i] == 0) records.fail("item " + std::to_string(i) + " is named by no record.");
    return patch;
}
