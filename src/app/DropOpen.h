// DropOpen: a file dropped on the main window is opened as the Open command opens a file chosen
// in its dialog. Only a drag of one local file is taken.
// May touch: the window it watches, and Qt.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMimeData;
class QWidget;

class DropOpen : public QObject {
public:
    explicit DropOpen(QWidget& window);

    std::function<void(const QString& path)> open;

    // The one local file a drag carries, or an empty text.
    static QString dropped_file(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};
