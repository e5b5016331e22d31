// The file writers of an export, chosen by format.
#include "ExportFormat.h"

#include "TBitmap.h"

const char* extension(ExportFormat format) {
    switch (format) {
    case ExportFormat::bmp:
        break;
    }
    return ".bmp";
}

void write_image_file(const TBitmap& bitmap, const std::string& path, ExportFormat format) {
    switch (format) {
    case ExportFormat::bmp:
        bitmap.SaveToFile(path);
        return;
    }
}
