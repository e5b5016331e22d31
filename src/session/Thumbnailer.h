// Thumbnailer: what `fsutool thumbnail` does for a file manager: the colours from the first
// COMMON.FS that can be had, the archive's contact sheet (Thumbnail) and its PNG put under the
// output name. Run by file managers on any file of the type, so it reads only the few ranges of
// the archive it draws and never writes a partial file. Core code: no Qt, no command line.
#pragma once

#include <cstdint>
#include <string>

struct ThumbnailRequest {
    std::string archive;
    std::string output;
    int32_t size = 256;
    std::string common; // --common: empty to look for one
    // The user's config.ini that names a COMMON.FS (the launcher's settings folder); empty for
    // none. thumbnail_config_path() gives the usual one.
    std::string config;
};

// Where the colours came from.
enum class ThumbnailColourSource { common_option, beside_archive, config, grey };

// ${XDG_CONFIG_HOME:-$HOME/.config}/fsuview/config.ini, with a relative XDG_CONFIG_HOME ignored as
// the XDG rules say; empty when neither gives an absolute folder.
std::string thumbnail_config_path();

// The colours: `common` when given (its failure is the thumbnail's); else a file named COMMON.FS
// in any case beside the archive; else the `common_path` of `config`; else a grey ramp. A
// COMMON.FS of the last two that cannot be read is passed over. Only its directory probes and
// the two palette files are read.
// Then draws the thumbnail and puts the PNG under `output`, replacing what holds the name
// (a symbolic link there is replaced, never followed). Raises Exception on any failure, with
// nothing written under `output`.
ThumbnailColourSource write_thumbnail(const ThumbnailRequest& request);
