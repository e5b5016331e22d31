// The file writers of an export, chosen by format.
#include "ExportFormat.h"

#include "OutputFolder.h"
#include "PngWriter.h"
#include "TBitmap.h"

#include <fcntl.h>

const char* extension(ExportFormat format) {
    switch (format) {
    case ExportFormat::png:
        return ".png";
    case ExportFormat::bmp:
        break;
    }
    return ".bmp";
}

ImageFileWriter::ImageFileWriter(ExportFormat format, const UnitsPal& pal,
                                 const DisplaySettings& settings, int32_t shadow_alpha,
                                 PaletteChoice palette)
    : format_(format), background_(settings.background), shadow_(settings.shadow) {
    if (format == ExportFormat::png) {
        background_ = png_transparent_index;
        shadow_ = png_shadow_index;
        png_ = std::make_unique<PngWriter>(pal, settings.shadow, shadow_alpha);
        png_->set_palette(palette);
    }
}

ImageFileWriter::~ImageFileWriter() = default;

void ImageFileWriter::write(const TBitmap& bitmap, const std::string& path, bool replace) const {
    switch (format_) {
    case ExportFormat::png:
        save_file(path, png_->encode(bitmap), replace);
        return;
    case ExportFormat::bmp:
        if (replace)
            bitmap.SaveToFile(path);
        else
            bitmap.save_to(AT_FDCWD, path, false, path);
        return;
    }
}

void ImageFileWriter::write_into(const TBitmap& bitmap, const OutputFolder& folder,
                                 const std::string& name, bool replace) const {
    switch (format_) {
    case ExportFormat::png: {
        const std::vector<uint8_t> bytes = png_->encode(bitmap);
        folder.write_file(
            name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            replace);
        return;
    }
    case ExportFormat::bmp:
        bitmap.save_to(folder.fd(), name, replace, folder.file_path(name));
        return;
    }
}
