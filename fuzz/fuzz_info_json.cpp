// Fuzz target of pack's export-folder reader: the input's JSON as DIR/info.json and its picture
// as DIR/1-A/B.png (item 1 "A", image "B", where the seeds put them), read as pack reads them.
#include "PackInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return pack_input::run("info_json", data, size, "info.json", "1-A/B.png");
}
