// CommonChooser: the first start after an install, when config.ini names no COMMON.FS that
// exists: a file dialog asks for the game's COMMON.FS until one holds the palettes (each refusal
// shown with its start-up message) or the person cancels. May touch: the session's palette
// loading, Qt's strings, and the person only through Ui.
#pragma once

#include <QString>

#include <string>

class QWidget;
class Session;
class Ui;

namespace CommonChooser {

extern const char* const title;
extern const char* const filter;

// The chosen COMMON.FS as the file system's bytes, with the palette already in `session`;
// empty when the person cancelled. The dialog starts in the folder of `previous` (the
// configured path that names nothing) while that folder exists, else in the home folder.
std::string ask(Ui& ui, QWidget* owner, Session& session, const QString& previous);

} // namespace CommonChooser
