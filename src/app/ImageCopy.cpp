// ImageCopy: the bytes come from the session, so the clipboard holds exactly the exported file.
#include "ImageCopy.h"

#include "Session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

bool copy_image(const Session& session, int32_t index) {
    const std::vector<uint8_t> png = session.image_png(index);
    if (png.empty()) return false;
    const QByteArray bytes(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes);
    data->setImageData(
        QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}
