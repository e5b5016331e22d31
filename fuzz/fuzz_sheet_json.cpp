// Fuzz target of pack's sprite sheet reader: the input's JSON as DIR/1-A.json and its picture as
// DIR/s.png (the sheet the seeds' JSON names), read as pack reads them.
#include "PackInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return pack_input::run("sheet_json", data, size, "1-A.json", "s.png");
}
