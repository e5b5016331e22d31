// The main window as built: every control under its name where the layout puts it, no text cut
// off, the anchors on resizing, menus, status panels, the dialogs' filters, and the report of an
// exception that escapes an event handler.
#include "AppTest.h"

#include "Anchors.h"
#include "Exception.h"
#include "GroupBox.h"
#include "ListBox.h"
#include "StatusBar.h"
#include "Windows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <ostream>
#include <stdexcept>

namespace {

// One expected control. The name is the object name that control() searches for and also becomes
// the name of the generated test, so two rows must not share one.
struct Placement {
    const char* name;
    QRect bounds; // within the parent, at the window's client size 492 x 554
    unsigned anchors;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Placement. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Placement& p, std::ostream* out) {
    *out << p.name;
}

// Both edges of each direction are anchored, so a control with this value has to grow and shrink
// with its parent both ways.
constexpr unsigned all_sides = akLeft | akTop | akRight | akBottom;

// Rectangles are left, top, width, height. GBimg ends at 187 + 301 = 488 and SB at 535 + 19 = 554,
// the full client height. For the labels the width is only a lower limit.
const Placement layout[] = {
    {"Bevel1", {0, 0, 492, 2}, akLeft | akTop | akRight},
    {"GroupBox1", {4, 8, 177, 336}, akLeft | akTop | akBottom},
    {"LBfsu", {8, 16, 161, 312}, all_sides},
    {"GBimg", {187, 8, 301, 336}, all_sides},
    {"img", {4, 12, 293, 320}, all_sides},
    {"GroupBox3", {4, 347, 484, 62}, akLeft | akRight | akBottom},
    {"LblGma", {16, 30, 72, 13}, akLeft | akTop},
    {"TBgma", {94, 18, 328, 35}, akLeft | akTop | akRight},
    {"CBzoom", {425, 28, 50, 17}, akTop | akRight},
    {"GroupBox2", {4, 412, 484, 117}, akLeft | akRight | akBottom},
    {"Label1", {16, 23, 53, 13}, akLeft | akTop},
    {"LblLev1", {16, 54, 42, 13}, akLeft | akTop},
    {"LblLev2", {16, 89, 34, 13}, akLeft | akTop},
    {"CBgrp", {75, 20, 397, 21}, akLeft | akTop | akRight},
    {"TBlev1", {64, 42, 415, 35}, akLeft | akTop | akRight},
    {"TBlev2", {64, 77, 415, 35}, akLeft | akTop | akRight},
    {"SB", {0, 535, 492, 19}, akLeft | akRight | akBottom},
};

class WindowTest : public AppTest {
public:
    // Builds the window into the fixture's form, which keeps ownership. control() and
    // resize_client() dereference form, so this has to be called first in a test.
    TMForm& make() {
        form = std::make_unique<Windows>(ui);
        // Shown so that resizing takes effect at once; start-up waits for the event loop, which
        // these tests never run.
        form->show();
        return *form;
    }
    // Searches the whole tree below the form, not just its direct children, and gives null for an
    // unknown name. Callers have to check the result before using it.
    QWidget* control(const char* name) const {
        return form->findChild<QWidget*>(QString::fromLatin1(name));
    }
    // The menu bar takes its height out of the window, so it is added to leave the client area the
    // height asked for. The width needs no such correction.
    void resize_client(int width, int height) {
        form->resize(width, height + form->menuBar()->height());
    }
};

class WindowLayout : public WindowTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(WindowLayout, PlacesTheControlAndKeepsItsDistanceToItsAnchoredEdges) {
    const Placement& p = GetParam();
    make();
    QWidget* c = control(p.name);
    ASSERT_NE(c, nullptr);
    // The geometry before any resizing is the reference for everything below. It is read from the
    // control rather than the table because a label may be wider than its row says.
    const QRect at_design = c->geometry();
    EXPECT_EQ(at_design.topLeft(), p.bounds.topLeft());
    EXPECT_EQ(at_design.height(), p.bounds.height());
    if (qobject_cast<QLabel*>(c)) {
        EXPECT_GE(at_design.width(), p.bounds.width()); // labels grow to their text
    } else {
        EXPECT_EQ(at_design.width(), p.bounds.width());
    }

    // Larger both ways, then at the smallest width and lower than designed, then moderately
    // larger. 492 and 469 are the limits that the minimum size test derives from 500 x 500.
    for (const QSize client : {QSize(1000, 800), QSize(492, 469 - 20), QSize(700, 600)}) {
        // Read anew in each pass, while the window is at its design size: at first because nothing
        // has been resized, later because the pass before ended by restoring it.
        const QSize parent_before = c->parentWidget()->size();
        resize_client(client.width(), client.height());
        const QSize parent_now = c->parentWidget()->size();
        const QRect now = c->geometry();
        // QRect::right() is the last column inside, so this is one more than the visible gap: a
        // control at 187 that is 301 wide ends at 487, which gives 5 in a parent of 492. The same
        // extra one is in the value after resizing, so the comparison holds. bottom() behaves
        // alike.
        const int right_before = parent_before.width() - at_design.right();
        const int bottom_before = parent_before.height() - at_design.bottom();
        SCOPED_TRACE(p.name);
        if (p.anchors & akLeft) {
            EXPECT_EQ(now.left(), at_design.left());
        }
        if (p.anchors & akTop) {
            EXPECT_EQ(now.top(), at_design.top());
        }
        // The distance to the right edge is compared, not the position. With that 5, the control's
        // right() must be 995 once its parent is 1000 wide.
        if (p.anchors & akRight) {
            EXPECT_EQ(parent_now.width() - now.right(), right_before);
        }
        if (p.anchors & akBottom) {
            EXPECT_EQ(parent_now.height() - now.bottom(), bottom_before);
        }
        // A control stretches only between two opposite anchors. CBzoom, anchored at the top and
        // right, moves but stays 50 wide, while GroupBox3 gets wider and keeps its height of 62.
        // Where both anchors are set, the two edge checks above already fix the size.
        if (!(p.anchors & akLeft) || !(p.anchors & akRight)) {
            EXPECT_EQ(now.width(), at_design.width());
        }
        if (!(p.anchors & akTop) || !(p.anchors & akBottom)) {
            EXPECT_EQ(now.height(), at_design.height());
        }
        // Back at the design size the geometry must be exactly the old one, so an error that
        // builds up over several resizings shows here. It also gives the next pass its starting
        // point.
        resize_client(TMForm::client_width, TMForm::client_height);
        EXPECT_EQ(c->geometry(), at_design);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WindowLayout, ::testing::ValuesIn(layout),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so a control name in the table may hold nothing else.
                             return std::string(info.param.name);
                         });

TEST_F(WindowTest, ClientSizeCaptionAndSmallestOuterSize) {
    TMForm& f = make();
    EXPECT_EQ(f.Client->size(), QSize(492, 554));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quillmarsh UNITS.FSU viewer"));
    EXPECT_FALSE(f.windowIcon().isNull());
    // 500 x 500 outside a 4-pixel frame with a 23-pixel title bar.
    EXPECT_EQ(f.minimumSize(), QSize(500 - 8, 500 - 8 - 23));
    // Qt holds a resize to the minimum size, so asking for 100 x 100 must end at 492 x 469.
    f.resize(100, 100);
    EXPECT_EQ(f.size(), f.minimumSize());
    EXPECT_GT(f.LBfsu->height(), 100); // still a usable list at the smallest size
}

TEST_F(WindowTest, NoTextIsCutOff) {
    TMForm& f = make();
    // Covers every label with its starting text, measured in the font it really uses. The name in
    // the message tells which label failed, as the loop does not stop at the first.
    for (QLabel* label : f.findChildren<QLabel*>()) {
        const QFontMetrics metrics(label->font());
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString();
        EXPECT_LE(metrics.height(), label->height()) << label->objectName().toStdString();
    }
    // The labels that change keep room for every text they take.
    for (double gamma : {1.0, 1.55, 2.0}) {
        // The text is set directly instead of moving the bar, with both ends and a value between
        // them, since the digits may differ in width.
        f.LblGma->setText(TMForm::gamma_label(gamma));
        EXPECT_LE(f.LblGma->fontMetrics().horizontalAdvance(f.LblGma->text()), f.LblGma->width());
        // A label that grows to its text could pass the width check and still run into the bar.
        // Starting at 16 with the bar at 94, it may be at most 79 wide, as right() is its last
        // column.
        EXPECT_LE(f.LblGma->geometry().right(), f.TBgma->geometry().left());
    }
    // This label starts as "Frame:", which the loop above has measured, so its other caption is
    // tried here.
    f.LblLev2->setText(QStringLiteral("Slope:"));
    EXPECT_LE(f.LblLev2->fontMetrics().horizontalAdvance(f.LblLev2->text()), f.LblLev2->width());
    EXPECT_LE(f.LblLev1->geometry().right(), f.TBlev1->geometry().left());
    for (GroupBox* box : f.findChildren<GroupBox*>())
        EXPECT_LE(box->title_width() + 16, box->width()) << box->objectName().toStdString();
    // The size hint covers the check mark and its spacing as well as the text. In height it may
    // exceed the control by 2 pixels, so 19 still passes for a box 17 high.
    EXPECT_LE(f.CBzoom->sizeHint().width(), f.CBzoom->width());
    EXPECT_LE(f.CBzoom->sizeHint().height(), f.CBzoom->height() + 2);
    for (int i = 0; i < f.SB->panel_count(); ++i) {
        const StatusBar::Panel& panel = f.SB->panel(i);
        // Six pixels of each panel are kept free of text, so a panel 55 wide has room for 49.
        EXPECT_LE(f.SB->fontMetrics().horizontalAdvance(panel.text) + 6, panel.width) << i;
    }
    EXPECT_LE(f.SB->fontMetrics().height(), f.SB->height());
}

TEST_F(WindowTest, ControlsStartAsLaidOut) {
    TMForm& f = make();
    EXPECT_EQ(f.GroupBox1->title(), QStringLiteral(" Select FSU item: "));
    EXPECT_EQ(f.GBimg->title(), QStringLiteral(" Image view: "));
    EXPECT_EQ(f.GroupBox3->title(), QStringLiteral(" Display settings: "));
    EXPECT_EQ(f.GroupBox2->title(), QStringLiteral(" Select FSU item image: "));
    EXPECT_EQ(f.LblGma->text(), QStringLiteral("Gamma (1.30):")); // the bar's position 6
    EXPECT_EQ(f.Label1->text(), QStringLiteral("Subgroup: "));
    EXPECT_EQ(f.LblLev1->text(), QStringLiteral("Azimuth:"));
    EXPECT_EQ(f.LblLev2->text(), QStringLiteral("Frame:"));
    EXPECT_EQ(f.CBzoom->text(), QStringLiteral("Zoom"));
    EXPECT_FALSE(f.CBzoom->isChecked());
    // The braced list needs one element type, so the three bars must be pointers to the same
    // class. Each row gives the bar, its maximum and its starting position.
    for (auto [bar, max, position] :
         {std::tuple(f.TBgma, 20, 6), std::tuple(f.TBlev1, 10, 0), std::tuple(f.TBlev2, 10, 0)}) {
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), max);
        EXPECT_EQ(bar->value(), position);
        EXPECT_EQ(bar->tickPosition(), QSlider::TicksBothSides);
    }
    ASSERT_EQ(f.CBgrp->count(), 2);
    EXPECT_TRUE(f.CBgrp->isEditable());
    EXPECT_EQ(f.CBgrp->itemText(0), QStringLiteral("Unit in movement"));
    EXPECT_EQ(f.CBgrp->itemText(1), QStringLiteral("Unit stands"));
    // The box is editable, so its edit field could hold something other than the selected item.
    // Index and text are therefore checked separately.
    EXPECT_EQ(f.CBgrp->currentIndex(), 0);
    EXPECT_EQ(f.CBgrp->currentText(), QStringLiteral("Unit in movement"));
    // Start-up waits for the event loop, which has not run here, so these show the window before
    // any archive, palette or configuration is loaded.
    EXPECT_EQ(f.fsu, nullptr);
    EXPECT_EQ(f.pal, nullptr);
    EXPECT_EQ(f.ini, nullptr);
    EXPECT_TRUE(f.common_path.empty());
    EXPECT_TRUE(f.help_path.empty());
    EXPECT_EQ(f.OD1.filter_index, 0);
    EXPECT_EQ(f.SD1.filter_index, 0);
}

TEST_F(WindowTest, StatusPanelsAndTheThirdTakingWhatIsLeft) {
    TMForm& f = make();
    struct Expected {
        int width;
        Qt::Alignment alignment;
        const char* text;
    };
    // The widths add up to the client's 492: 75 + 55 + 222 + 85 + 55. The four panels other than
    // the third take 270 together, the number used for the resized widths below.
    const Expected panels[] = {{75, Qt::AlignHCenter, "0 items"},
                               {55, Qt::AlignHCenter, "#0"},
                               {222, Qt::AlignLeft, ""},
                               {85, Qt::AlignHCenter, "0 images"},
                               {55, Qt::AlignHCenter, ""}};
    ASSERT_EQ(f.SB->panel_count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.SB->panel(i).width, panels[i].width) << i;
        EXPECT_EQ(f.SB->panel(i).alignment, panels[i].alignment) << i;
        EXPECT_EQ(f.SB->panel(i).text, QString::fromLatin1(panels[i].text)) << i;
    }
    resize_client(1000, 800);
    // The third panel gets the client width less the fixed 270, so 730 at a width of 1000 and 330
    // at 600. The second resize shows that it shrinks again too.
    EXPECT_EQ(f.SB->panel(2).width, 1000 - 270);
    resize_client(600, 554);
    EXPECT_EQ(f.SB->panel(2).width, 600 - 270);
}

TEST_F(WindowTest, MenusWithTheirShortcutsAndIcons) {
    TMForm& f = make();
    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence keys;
        // Index into ImageList1, so it must lie within 0 to 3. Several commands may share an icon.
        int icon;
        QMenu* menu;
    };
    const Item items[] = {
        {f.MMopen, "Open FSU archive", QKeySequence(Qt::CTRL | Qt::Key_O), 3, f.File1},
        {f.MMexp, "Export images", QKeySequence(Qt::CTRL | Qt::Key_S), 0, f.File1},
        {f.MMsheet, "Export sprite sheet...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), 0,
         f.File1},
        {f.MManim, "Export animation...", QKeySequence(), 0, f.File1},
        {f.MMexit, "Exit", QKeySequence(Qt::ALT | Qt::Key_F4), 2, f.File1},
        {f.MMhelp, "Help", QKeySequence(Qt::Key_F1), 1, f.Help1},
        {f.MMabout, "About", QKeySequence(Qt::CTRL | Qt::Key_A), 1, f.Help1},
    };
    // Stops the test if the list has another size, because the items below index it without a
    // check of their own.
    ASSERT_EQ(f.ImageList1.size(), 4);
    for (const QIcon& icon : f.ImageList1) {
        EXPECT_FALSE(icon.isNull());
        // value(0) gives an invalid size when the icon has none, so an empty icon fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(icon.availableSizes().value(0), QSize(16, 16));
    }
    // The caption as shown: without its mnemonic's "&" and the shortcut text after a tab.
    auto shown = [](const QAction* action) {
        // An action text of "E&xit", a tab and "Ctrl+Q" comes out as "Exit". text() returns a
        // copy, so the action itself keeps its mnemonic.
        return action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    };
    for (const Item& item : items) {
        EXPECT_EQ(shown(item.action), QString::fromLatin1(item.caption));
        EXPECT_EQ(item.action->shortcut(), item.keys) << item.caption;
        // QIcon has no equality operator. Copies of one icon share their cache key, so equal keys
        // mean that the action carries this very icon.
        EXPECT_EQ(item.action->icon().cacheKey(), f.ImageList1[item.icon].cacheKey())
            << item.caption;
        EXPECT_TRUE(item.menu->actions().contains(item.action)) << item.caption;
    }
    // "Open recent" follows "Open FSU archive", "Compare with..." and "Apply mod..." the exports;
    // the Edit and View menus stand between File and Help.
    const QList<QAction*> file = f.File1->actions();
    // ..., Export animation..., Export all items..., Compare with..., Apply mod..., -, Exit
    ASSERT_EQ(file.size(), 10);
    // These positions depend on the count of 10 asserted just before. A new File item shifts them,
    // and the numbers here have to move with it.
    EXPECT_EQ(file[6], extras().compare_action());
    EXPECT_EQ(shown(file[6]), QStringLiteral("Compare with..."));
    EXPECT_EQ(file[7], extras().apply_mod_action());
    EXPECT_TRUE(file[8]->isSeparator());
    ASSERT_EQ(f.MM->actions().size(), 4);
    EXPECT_EQ(f.MM->actions()[0], f.File1->menuAction());
    EXPECT_EQ(f.MM->actions()[3], f.Help1->menuAction());
    EXPECT_EQ(f.File1->title().remove(QLatin1Char('&')), QStringLiteral("File"));
    EXPECT_EQ(f.Help1->title().remove(QLatin1Char('&')), QStringLiteral("Help"));
}

// Every item of every menu has a mnemonic of its own within its menu, and Exit shows Ctrl+Q.
TEST_F(WindowTest, EveryMenuItemHasAMnemonicOfItsOwnAndExitShowsCtrlQ) {
    TMForm& f = make();
    for (const QAction* top : f.MM->actions()) {
        // A fresh set for each menu, since the same letter may serve in two different menus.
        QSet<QChar> taken;
        // An entry of the menu bar without a menu of its own would give a null pointer here, so
        // each one has to open a menu.
        for (const QAction* action : top->menu()->actions()) {
            if (action->isSeparator()) continue;
            const QString caption = action->text().section(QLatin1Char('\t'), 0, 0);
            const qsizetype at = caption.indexOf(QLatin1Char('&'));
            // An "&" at the very end marks no letter. The check must stop the test, because the
            // next line reads the character after it.
            ASSERT_TRUE(at >= 0 && at + 1 < caption.size()) << caption.toStdString();
            // Mnemonics work without regard to case, so "E" in one item and "e" in another count
            // as a clash.
            const QChar key = caption[at + 1].toLower();
            EXPECT_FALSE(taken.contains(key)) << caption.toStdString();
            taken.insert(key);
        }
    }
    EXPECT_EQ(f.MMexit->text().section(QLatin1Char('\t'), 1), QStringLiteral("Ctrl+Q"));
    // Alt+F4 is the action's first shortcut, the one shortcut() returns, so Ctrl+Q has to be
    // looked for in the whole list. The text after the tab names Ctrl+Q all the same.
    EXPECT_TRUE(f.MMexit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
}

TEST_F(AppTest, TheMenusShortcutsReachTheirCommandsFromEveryControlThatTakesTheFocus) {
    // Written before the events are processed, so that the configuration is in place when start-up
    // runs. This test needs the real start-up and therefore does without make().
    write_good_config();
    form = std::make_unique<Windows>(ui);
    TMForm& f = *form;
    f.show();
    QApplication::processEvents(); // start-up
    f.activateWindow();
    // Shortcuts are matched only in an active window, so going on without activation would make
    // every key press below fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The group box's edit field would take Ctrl+A as "select all".
    for (QWidget* control : {static_cast<QWidget*>(f.LBfsu), static_cast<QWidget*>(f.CBgrp),
                             static_cast<QWidget*>(f.TBgma), static_cast<QWidget*>(f.TBlev1),
                             static_cast<QWidget*>(f.CBzoom)}) {
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        for (QAction* action : {f.MMopen, f.MMexp, f.MMhelp, f.MMabout}) {
            // A new spy for each key press, connected before the key is sent, so that its count
            // belongs to this control and this action alone.
            QSignalSpy triggered(action, &QAction::triggered);
            // Each of these four shortcuts is a single key combination, so the first element is
            // the whole sequence.
            const QKeyCombination keys = action->shortcut()[0];
            QTest::keyClick(control, keys.key(), keys.keyboardModifiers());
            // Zero would mean that the focused control kept the key for itself, more than one that
            // the command ran repeatedly.
            EXPECT_EQ(triggered.count(), 1)
                << control->objectName().toStdString() << " " << action->text().toStdString();
        }
    }
}

TEST(FileDialogFilters, MatchWithoutRegardToCaseAndAllFilesMeansEveryName) {
    FileDialog od(FileDialog::open,
                  QStringLiteral("Quillmarsh units archive (UNITS.FSU)|UNITS.FSU|"
                                 "Quillmarsh FSU archive (*.FSU)|*.FSU|All files (*.*)|*.*"));
    // The filter text holds pairs of caption and pattern separated by "|", so its six parts must
    // give three filters.
    const QStringList filters = qt_name_filters(od.filter);
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("Quillmarsh units archive (UNITS.FSU) (")));
    struct Match {
        int filter;
        const char* name;
        bool matches;
    };
    // The pattern must match the whole name, so text before or after UNITS.FSU is refused. README
    // has no dot: taken literally, "*.*" would not match it, yet the filter for all files must.
    const Match table[] = {{0, "UNITS.FSU", true},   {0, "units.fsu", true},
                           {0, "Units.Fsu", true},   {0, "UNITS.FSU.bak", false},
                           {0, "XUNITS.FSU", false}, {1, "TANKS.FSU", true},
                           {1, "tanks.fsu", true},   {1, "tanks.fs", false},
                           {2, "README", true},      {2, "a.b", true}};
    for (const Match& m : table) {
        // The patterns inside the last parentheses, as Qt's dialog takes them.
        const QString f = filters[m.filter];
        // The caption may have parentheses of its own, so the last opening one counts. "8-bit
        // indexed bitmap (*.bmp) (*.[Bb][Mm][Pp])" leaves "*.[Bb][Mm][Pp]" once the closing one is
        // chopped off.
        const QString inside = f.mid(f.lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
        bool any = false;
        for (const QString& pattern : inside.split(QLatin1Char(' ')))
            any = any || QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive)
                             .match(QString::fromLatin1(m.name))
                             .hasMatch();
        EXPECT_EQ(any, m.matches) << m.filter << " " << m.name;
    }
    EXPECT_EQ(qt_name_filters(QStringLiteral("8-bit indexed bitmap (*.bmp)|*.bmp")),
              QStringList{QStringLiteral("8-bit indexed bitmap (*.bmp) (*.[Bb][Mm][Pp])")});
}

TEST_F(AppTest, DialogsStartInTheFolderOfWhatTheyName) {
    write_units(1);
    FileDialog d(FileDialog::open, QString());
    d.initial_dir = qpath("UNITS.FSU"); // a file, as last_path is
    EXPECT_EQ(start_folder(d), QString::fromStdString(dir.string()));
    // The folder of this path does not exist, so the folder of file_name is taken in its place.
    // With file_name cleared as well, nothing is left and the result is empty.
    d.initial_dir = qpath("gone/UNITS.FSU");
    d.file_name = qpath("UNITS.FSU");
    EXPECT_EQ(start_folder(d), QString::fromStdString(dir.string()));
    d.file_name.clear();
    EXPECT_EQ(start_folder(d), QString());
}

// Throws from its event handler on request: the platform's own Exception when the flag is set,
// otherwise a standard one that is not derived from it.
class Thrower : public QObject {
public:
    explicit Thrower(bool platform) : platform_(platform) {}
    bool event(QEvent* e) override {
        // Other events go the normal way, so that only the event sent by the test can throw.
        if (e->type() != QEvent::User) return QObject::event(e);
        if (platform_) throw Exception("Something went wrong.");
        throw std::runtime_error("not the platform's");
    }

private:
    bool platform_;
};

TEST_F(AppTest, AnExceptionFromAnEventHandlerIsReportedAndTheProgramGoesOn) {
    for (bool platform : {true, false}) {
        // Emptied in each pass, so that the count of one below belongs to this exception only.
        ui.asked.clear();
        Thrower thrower(platform);
        // sendEvent does not take ownership, so the event can live on the stack. A posted event
        // would have to be allocated with new.
        QEvent event(QEvent::User);
        // The exception must not come out of this call. It is caught on the way, and the event
        // counts as not handled.
        EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
        ASSERT_EQ(ui.asked.size(), 1u);
        expect_error_box(ui.asked[0],
                         platform ? QStringLiteral("Something went wrong.") : QString());
    }
}

} // namespace
