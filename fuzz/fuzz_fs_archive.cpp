// Fuzz target: FSarchive loading an arbitrary COMMON.FS, then find of a few names. Every member
// of a loaded archive is read whole, so a range outside the data area shows at once; a load that
// fails must raise the reader's own exception.
#include "Exception.h"
#include "FSarchive.h"
#include "ScratchFile.h"

#include <cstdlib>
#include <cstring>

namespace {
volatile unsigned sink; // keeps the reads of every member's bytes
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile file("fs");
    if (size > 16384) return 0;
    try {
        FSarchive archive(file.write(data, size).c_str());
        unsigned sum = 0;
        for (int32_t i = 0; i < archive.entry_count; ++i) {
            const FSentry& e = archive.entries[i];
            if (std::strlen(e.name) > 8 || std::strlen(e.ext) > 3 || e.size < 0) std::abort();
            for (int32_t k = 0; k < e.size; ++k)
                sum += e.data[k];
        }
        for (const char* name : {"UNITS.PAL", "system.pal", "Units.Pal", "", "~~~~~~~~.~~~"})
            if (const FSentry* e = archive.find(name); e && e->size > 0) sum += e->data[0];
        archive.release();
        if (archive.find("UNITS.PAL") != nullptr) std::abort();
        sink = sum;
    } catch (const Exception& e) {
        if (e.Message().rfind("Can't load Quillmarsh FS archive!", 0) != 0) std::abort();
    }
    return 0;
}
