// PngSink: where libpng writes a PNG in memory, with the callbacks that the project's PNG
// writers (the palette PNG and the thumbnail's RGBA PNG) give it. Imaging code: libpng only.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

struct PngSink {
    std::vector<uint8_t>* bytes;
    bool out_of_memory = false;
    char message[128] = {}; // libpng's error text, for the writer's message
};

// To png_create_write_struct with the sink as its error pointer.
inline void png_sink_error(png_structp png, png_const_charp text) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", text);
    png_longjmp(png, 1);
}

inline void png_sink_warning(png_structp, png_const_charp) {}

// To png_set_write_fn with the sink as its io pointer, with png_sink_flush.
inline void png_sink_write(png_structp png, png_bytep data, size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    // A C++ exception must not cross libpng's C frames: note the failure, leave the handler,
    // then let libpng's own error path unwind.
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + size);
    } catch (...) {
        sink->out_of_memory = true;
    }
    if (sink->out_of_memory) png_error(png, "out of memory");
}

inline void png_sink_flush(png_structp) {}
