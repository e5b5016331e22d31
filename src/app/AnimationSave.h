// AnimationSave: the File menu's "Export animation...": the shown azimuth's frames (or slopes),
// or the turntable of the standing images when the standing group is shown, as an animated GIF
// or APNG at the playback speed, through the save dialog, with the export's overwrite question
// and messages. The choosing of images, the drawing and the writing are the session's.
// May touch: the session, Qt, and the person only through Ui.
#pragma once

#include "FileDialog.h"

#include <QString>

#include <cstdint>
#include <string>

class QWidget;
class Session;
class Ui;

class AnimationSave {
public:
    AnimationSave();

    // What the window shows: whether the standing group is chosen, the azimuth bar's position
    // and the playback speed (images per second).
    struct Shown {
        bool standing = false;
        int32_t azimuth = 0;
        int32_t speed = 10;
    };

    // Proposes `folder` (the file system's bytes)/NAME-aN.gif (or NAME-turn), NAME the item's
    // safe file name, asks through the dialog (GIF or APNG as its file type), asks before
    // replacing, writes and says so. Returns the folder written to, or an empty string when
    // nothing was written (no item, cancelled, declined, failed).
    std::string run(Ui& ui, QWidget* owner, const Session& session, const std::string& folder,
                    const QString& item_name, const Shown& shown);

    FileDialog dialog;
};
