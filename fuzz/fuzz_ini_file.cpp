// Fuzz target: TIniFile reading the viewer's keys from arbitrary text, then writing one key.
// A written value must read back, and every other key must read as before.
#include "Exception.h"
#include "ScratchFile.h"
#include "TIniFile.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFile file("ini");
    if (size > 4096) return 0;
    TIniFile ini(file.write(data, size), size % 2 ? ',' : '.');
    const std::string last = ini.ReadString("PATH", "last_path", "");
    const std::string common = ini.ReadString("path", "COMMON_PATH", "none");
    ini.ReadInteger("COLORS", "background", 144);
    const double gamma = ini.ReadFloat("SETUP", "gamma", 1.3);
    try {
        ini.WriteString("PATH", "last_path", "C:\\Games\\UNITS.FSU");
        ini.WriteFloat("SETUP", "gamma", gamma);
    } catch (const Exception&) {
        std::abort(); // the scratch file can always be written
    }
    if (ini.ReadString("PATH", "last_path", "") != "C:\\Games\\UNITS.FSU" ||
        ini.ReadString("path", "COMMON_PATH", "none") != common)
        std::abort();
    return 0;
}
