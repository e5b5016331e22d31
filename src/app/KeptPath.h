// KeptPath: a path as the file system's bytes beside the text a dialog shows for it. File paths
// are bytes and need not be UTF-8 (a folder named in Latin-1); a QString cannot hold such bytes,
// so the window shows the text and keeps the bytes, and takes the text only once the person has
// chosen another path. May touch: Qt's strings and the core's text conversion.
#pragma once

#include <QString>

#include <string>

struct KeptPath {
    KeptPath() = default;
    explicit KeptPath(std::string path) : bytes(std::move(path)), shown(display(bytes)) {}

    // The path a dialog now holds: the kept bytes while it still shows their text, else the
    // text the person chose, in UTF-8.
    std::string resolve(const QString& now) const {
        return now == shown ? bytes : now.toStdString();
    }

    // The text of a path's bytes: UTF-8 where they are, Latin-1 where not.
    static QString display(const std::string& path);

    std::string bytes;
    QString shown;
};
