// Two viewers started in one folder and closed one after the other: the close of one never
// writes over a key the other changed, while a viewer alone still writes its four keys back as
// it always did. Also what the close leaves of the recent list.
#include "AppTest.h"

#include "RecentFiles.h"
#include "TIniFile.h"
#include "Windows.h"

#include <QCheckBox>
#include <QSlider>

#include <memory>
#include <string>

namespace {

class TwoViewers : public AppTest {
public:
    Viewer started() {
        Viewer viewer(std::make_unique<Windows>(ui));
        viewer->FormShow();
        return viewer;
    }
    std::string key(const char* section, const char* name) const {
        return TIniFile(path("config.ini")).ReadString(section, name, "?");
    }
};

const std::string stored = "last_path=/a/UNITS.FSU\nexport_path=/exports/\n"
                           "[SETUP]\ngamma=1.30\nzoom=0\n";

TEST_F(TwoViewers, EachKeepsTheKeysTheOtherChangedWhicheverClosesFirst) {
    for (const bool changer_first : {true, false}) {
        SCOPED_TRACE(changer_first ? "the viewer that changed closes first" : "it closes last");
        write_good_config(stored);
        Viewer a = started(), b = started();
        // A moves gamma, opens elsewhere and exports elsewhere; B turns Zoom on only.
        a->TBgma->setValue(10);
        a->OD1.file_name = QStringLiteral("/b/UNITS.FSU");
        a->SD1.initial_dir = QStringLiteral("/other/");
        b->CBzoom->setChecked(true);
        if (changer_first) {
            a->close();
            b->close();
        } else {
            b->close();
            a->close();
        }
        EXPECT_EQ(key("SETUP", "gamma"), "1.5");
        EXPECT_EQ(key("SETUP", "zoom"), "1");
        EXPECT_EQ(key("PATH", "last_path"), "/b/UNITS.FSU");
        EXPECT_EQ(key("PATH", "export_path"), "/other/");
        EXPECT_EQ(key("PATH", "common_path"), path("COMMON.FS"));
    }
}

TEST_F(TwoViewers, AViewerAloneWritesItsFourKeysInItsOwnForm) {
    write_good_config(stored);
    started()->close();
    EXPECT_EQ(key("SETUP", "gamma"), "1.3"); // "1.30" as the viewer writes it
    EXPECT_EQ(key("SETUP", "zoom"), "0");
    EXPECT_EQ(key("PATH", "last_path"), "/a/UNITS.FSU");
    EXPECT_EQ(key("PATH", "export_path"), "/exports/");

    // Changed by hand while the viewer ran and set back by the viewer: the viewer's wins.
    Viewer v = started();
    v->TBgma->setValue(0);
    write_good_config(stored);
    v->close();
    EXPECT_EQ(key("SETUP", "gamma"), "1");
}

TEST_F(TwoViewers, TheRecentListLeavesNoEmptyKeys) {
    write_units(2);
    write_good_config();
    Viewer v = started();
    ui.files.push_back(qpath("UNITS.FSU"));
    v->MMopen->trigger();
    v->close();
    EXPECT_NE(config().find("file1=" + path("UNITS.FSU") + "\n"), std::string::npos) << config();
    EXPECT_EQ(config().find("file2"), std::string::npos) << config();

    // A list that shrinks empties the places it no longer fills, and only those.
    write_good_config("[RECENT]\nfile1=" + path("UNITS.FSU") + "\nfile2=" + path("gone.fsu") +
                      "\n");
    v = started();
    v.windows().recent().choose(1); // missing: taken off the list
    v->close();
    EXPECT_NE(config().find("file1=" + path("UNITS.FSU") + "\nfile2=\n"), std::string::npos)
        << config();
    EXPECT_EQ(config().find("file3"), std::string::npos) << config();
}

} // namespace
