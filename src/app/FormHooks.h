// FormHooks: what the main window tells the composition root at two points of its life: the end
// of a start-up that got the palette (before the auto-open), with config.ini read, and the close,
// before the archive is released. The root reads and writes its own sections there ([VIEW],
// [RECENT]) and closes the windows it made.
// May touch: nothing; an interface.
#pragma once

class TIniFile;

class FormHooks {
public:
    virtual ~FormHooks() = default;
    virtual void started(TIniFile& ini) = 0;
    // `ini` is none when start-up stopped before config.ini was read.
    virtual void closing(TIniFile* ini) = 0;
};
