// "Edit > Copy image" and Ctrl+C on the picture: the clipboard holds the shown image as the PNG
// export writes it, byte for byte (the bounding box, zoom, gamma, transparency), and as an image
// with alpha; Ctrl+C copies it from every control of the window, and Tab reaches the picture.
#include "ExtrasTest.h"

#include "EditMenu.h"
#include "ExportFormat.h"
#include "TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QSlider>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class CopyImageTest : public ExtrasTest {
public:
    // What "Export images" with the PNG type writes for image `index` of the loaded item.
    std::vector<uint8_t> exported(int32_t index) {
        const fs::path folder = dir / ("export" + std::to_string(serial_++));
        fs::create_directory(folder);
        const std::vector<std::string> paths = form->session.plan_export(
            form->session.proposed_export_path(folder.string(), ExportFormat::png),
            ExportFormat::png);
        EXPECT_EQ(form->session.write_export(paths, ExportFormat::png), -1);
        return read_file(paths.at(size_t(index)));
    }
    static QByteArray clipboard_png() {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->data(QStringLiteral("image/png")) : QByteArray();
    }
    static std::vector<uint8_t> bytes(const QByteArray& a) {
        return std::vector<uint8_t>(a.begin(), a.end());
    }

private:
    int serial_ = 0;
};

TEST_F(CopyImageTest, TheClipboardHoldsTheShownImageAsThePngExportWritesIt) {
    launch();
    QGuiApplication::clipboard()->clear();
    form->TBlev1->setValue(2);
    form->TBlev2->setValue(1); // image 5
    form->img->setFocus();
    QTest::keyClick(form->img, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(bytes(clipboard_png()), exported(5));
    EXPECT_EQ(panel(2), QStringLiteral(" Image copied"));
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.size(),
              QSize(form->fsu->x_max - form->fsu->x_min, form->fsu->y_max - form->fsu->y_min));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // outside every sprite: transparent

    // Through the menu, with zoom and another gamma.
    form->CBzoom->setChecked(true);
    form->TBgma->setValue(15);
    extras().edit_menu().copy_image->trigger();
    EXPECT_EQ(bytes(clipboard_png()), exported(5));
    EXPECT_EQ(QGuiApplication::clipboard()->image().width(),
              2 * (form->fsu->x_max - form->fsu->x_min));
}

TEST_F(CopyImageTest, CtrlCCopiesTheImageFromEveryControlAndNothingWithoutAnImage) {
    launch(false);
    QGuiApplication::clipboard()->clear();
    extras().edit_menu().copy_image->trigger(); // no archive
    EXPECT_TRUE(clipboard_png().isEmpty());
    ui.files.push_back(qpath("UNITS.FSU"));
    form->MMopen->trigger();
    // The shortcut the menu shows is the one that copies.
    EXPECT_EQ(extras().edit_menu().copy_image->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_FALSE(extras().edit_menu().copy_image->text().contains(QLatin1Char('\t')));
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    for (QWidget* control :
         {static_cast<QWidget*>(form->LBfsu), static_cast<QWidget*>(form->CBgrp),
          static_cast<QWidget*>(form->TBlev1), static_cast<QWidget*>(form->CBzoom)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        QGuiApplication::clipboard()->clear();
        control->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(bytes(clipboard_png()), exported(0));
    }
}

// The picture is reached by Tab from the list, as every other control is.
TEST_F(CopyImageTest, TabLeadsFromTheListToThePicture) {
    launch();
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    form->LBfsu->setFocus();
    QTest::keyClick(form->LBfsu, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->img);
}

} // namespace
