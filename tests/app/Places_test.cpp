// The places of the main, all-images and palette windows kept in [VIEW]: restored at start when
// they lie on a screen, passed over when they do not, and written at the close once moved.
#include "ExtrasTest.h"

#include "AllImagesWindow.h"
#include "PaletteWindow.h"
#include "ViewMenu.h"

#include <QAction>
#include <QScreen>

namespace {

class PlacesTest : public ExtrasTest {
public:
    // A place is the client area, the frame being the window manager's.
    static QRect place(const QWidget& w) { return w.geometry(); }
    static std::string text(const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," +
               std::to_string(r.width()) + "," + std::to_string(r.height());
    }
};

TEST_F(PlacesTest, KeptPlacesOnAScreenAreRestoredAndOthersPassedOver) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The on-screen case needs the room: the main window spans x 20 to 520.
    ASSERT_GE(screen.width(), 700);
    struct Case {
        const char* name;
        int x; // of the main window; the others beside it
        bool restored;
    };
    for (const Case& c : {Case{"on_screen", 20, true}, Case{"off_every_screen", 5000, false}}) {
        SCOPED_TRACE(c.name);
        // Written before launch() so that the new window starts from it; x 20 puts the others at
        // 30 and 40.
        write_good_config("[VIEW]\nwindow=" + std::to_string(c.x) +
                          ",10,500,480\nall_images=" + std::to_string(c.x + 10) +
                          ",30,200,150\npalette=" + std::to_string(c.x + 20) + ",50,390,440\n");
        launch();
        extras().view_menu().all_images->trigger();
        extras().view_menu().palette->trigger();
        const QRect main = place(*form), all = place(extras().all_images()),
                    palette = place(extras().palette_window());
        if (c.restored) {
            EXPECT_EQ(main, QRect(c.x, 10, 500, 480));
            EXPECT_EQ(all, QRect(c.x + 10, 30, 200, 150));
            EXPECT_EQ(palette.topLeft(), QPoint(c.x + 20, 50));
        } else {
            // A place passed over must still leave the window wholly on the screen.
            for (const QRect& r : {main, all, palette})
                EXPECT_TRUE(screen.contains(r)) << r.x() << "," << r.y();
        }
        // Each case gets a window of its own, started from its own config.
        form.reset();
    }
}

TEST_F(PlacesTest, AMovedWindowIsWrittenAtTheCloseAndAnUnmovedOneIsNot) {
    launch();
    form->close();
    EXPECT_EQ(config().find("window="), std::string::npos) << config();
    EXPECT_EQ(config().find("all_images="), std::string::npos);

    launch();
    form->move(33, 44);
    form->resize(520, 500);
    extras().view_menu().all_images->trigger();
    extras().all_images().move(300, 60);
    const QRect main = place(*form), all = place(extras().all_images());
    form->close();
    EXPECT_NE(config().find("window=" + text(main) + "\n"), std::string::npos) << config();
    EXPECT_NE(config().find("all_images=" + text(all) + "\n"), std::string::npos) << config();

    // Restored there, and closed without a move: the place stays as it was written.
    const std::string written = config();
    launch();
    EXPECT_EQ(place(*form), main);
    form->close();
    EXPECT_EQ(config(), written);
    EXPECT_EQ(config().find("palette="), std::string::npos);
}

} // namespace
