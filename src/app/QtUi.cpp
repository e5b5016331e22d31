// QtUi: message boxes, Qt's own file dialog (so the case-blind filters work the same on every
// desktop) and QDesktopServices for documents.
#include "QtUi.h"

#include "FileDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>
#include <QUrl>

namespace {

// Qt's dialog takes a file selected in its list over the name in its field, and it drops that
// selection only when the field changes while it has the keyboard focus: after a click on a file
// in the list, a name dropped on the field left the clicked file to be written over. Here the
// name the field shows is the one taken; only a folder selected in a dialog for files is left to
// Qt, which opens it (its button then reads "Open").
class NameFieldDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
        if (field && selection && !field->text().isEmpty() && selection->hasSelection() &&
            (fileMode() == Directory || !only_folders(selection->selectedRows())))
            selection->clear(); // the dialog then reads the name field
        QFileDialog::accept();
    }

private:
    static bool only_folders(const QModelIndexList& rows) {
        for (const QModelIndex& row : rows)
            if (!QFileInfo(row.data(QFileSystemModel::FilePathRole).toString()).isDir())
                return false;
        return true;
    }
};

} // namespace

// Turns the program's requests to the person into modal Qt dialogs and hands their answers back in
// the program's own types. Message boxes map icon and button choices onto QMessageBox. The file
// dialog is set up from a FileDialog, which receives the chosen name and filter only after
// acceptance. Documents go to the desktop as local file URLs.
MsgResult QtUi::message_box(QWidget* owner, const QString& text, const QString& caption,
                            MsgIcon icon, MsgButtons buttons) {
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case MsgIcon::error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (buttons == MsgButtons::yes_no) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape and the window's close button count as No, so a question that is dismissed never
        // reads as consent, although Yes is the default for Enter.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    // A box with only OK has one result, however it was closed.
    if (buttons == MsgButtons::ok) return MsgResult::ok;
    return answer == QMessageBox::Yes ? MsgResult::yes : MsgResult::no;
}

bool QtUi::run_file_dialog(QWidget* owner, FileDialog& dialog) {
    NameFieldDialog box(owner);
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::HideNameFilterDetails);
    if (!dialog.title.isEmpty()) box.setWindowTitle(dialog.title);
    const bool open = dialog.kind != FileDialog::save;
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(dialog.kind == FileDialog::folder ? QFileDialog::Directory
                    : open                            ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
    if (dialog.kind == FileDialog::folder) box.setOption(QFileDialog::ShowDirsOnly);
    // The export checks existing files itself and asks once for all of them.
    box.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qt_name_filters(dialog.filter, open);
    box.setNameFilters(filters);
    if (dialog.filter_index >= 0 && dialog.filter_index < filters.size())
        box.selectNameFilter(filters[dialog.filter_index]);
    const QString folder = start_folder(dialog);
    if (!folder.isEmpty()) box.setDirectory(folder);
    const QFileInfo named(dialog.file_name);
    if (!dialog.file_name.isEmpty() && !named.isDir()) box.selectFile(named.fileName());
    box.resize(box.sizeHint().expandedTo(QSize(760, 480)));
    // Room for whole sizes and dates in the detail view.
    if (auto* view = box.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    QString chosen; // what the dialog accepted, read before anything can change its list
    QObject::connect(&box, &QFileDialog::filesSelected, &box, [&chosen](const QStringList& files) {
        if (!files.isEmpty()) chosen = files.constFirst();
    });
    if (box.exec() != QDialog::Accepted || chosen.isEmpty()) return false;
    dialog.file_name = chosen;
    // With the patterns hidden, the dialog reports only the chosen type's description.
    dialog.filter_index = filter_index_of(filters, box.selectedNameFilter());
    return true;
}

bool QtUi::open_document(QWidget*, const QString& path) {
    // fromLocalFile keeps characters such as # or ? as part of the file name instead of reading
    // them as URL syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
