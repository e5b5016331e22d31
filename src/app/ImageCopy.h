// ImageCopy: "Edit > Copy image": the image the picture shows, as the PNG export draws it (the
// item's bounding box, gamma, zoom, transparent background, shadow), onto the clipboard: as the
// PNG file's own bytes ("image/png") and as an image with alpha, so that it pastes into image
// editors and chat programs alike. May touch: the session (read only), the clipboard, and Qt.
#pragma once

#include <cstdint>

class Session;

// True when there was an image to copy.
bool copy_image(const Session& session, int32_t index);
