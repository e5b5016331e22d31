// DropOpen: the window accepts drops and watches its own drag events; drops on its controls
// reach it too, since none of them takes drops (its edit fields are told not to).
#include "DropOpen.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

DropOpen::DropOpen(QWidget& window) : QObject(&window), window_(window) {
    window.setAcceptDrops(true);
    // An edit field would take a dropped file's name as text (the group box's would even change
    // the group); so the drop goes on to the window.
    for (QLineEdit* field : window.findChildren<QLineEdit*>())
        field->setAcceptDrops(false);
    window.installEventFilter(this);
}

QString DropOpen::dropped_file(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    return urls.front().toLocalFile();
}

bool DropOpen::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!dropped_file(drag->mimeData()).isEmpty()) drag->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = dropped_file(drop->mimeData());
        if (path.isEmpty()) return true;
        drop->acceptProposedAction();
        if (open) open(path);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
