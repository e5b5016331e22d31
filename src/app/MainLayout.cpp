// MainLayout: every control at the place and size the classic window gives it, in its font;
// a label is widened where a text it will show needs more room than the layout gave it.
#include "MainLayout.h"

#include "Anchors.h"
#include "Captions.h"
#include "DisplaySettings.h"
#include "GroupBox.h"
#include "ListBox.h"
#include "MainControls.h"
#include "PictureBox.h"
#include "StatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>

#include <algorithm>
#include <initializer_list>

namespace {

// Decodes byte for byte as Latin-1, so a caption constant with a character above 127 must be
// stored in that encoding; UTF-8 bytes would show as two or more characters.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// Bounds as wide and high as the widest of the texts a label will show, never smaller than laid
// out, so that no text is cut off in a font wider than the one the layout was made for.
QRect fitted(const QLabel* lbl, QRect bounds, std::initializer_list<QString> more) {
    // The label must already have its parent and its first text here, because font and text are
    // read from it. A font set later is not measured again.
    const QFontMetrics metrics(lbl->font());
    int width = std::max(bounds.width(), metrics.horizontalAdvance(lbl->text()) + 1);
    for (const QString& t : more)
        width = std::max(width, metrics.horizontalAdvance(t) + 1);
    // Growth goes right and down from a fixed corner, and no neighbour moves. The gamma label ends
    // at 16 + 72 = 88 and its bar starts at 94, so it can widen by 6 pixels before the two
    // overlap.
    return QRect(bounds.topLeft(), QSize(width, std::max(bounds.height(), metrics.height())));
}

// The range goes in before the position because a slider clamps its value to the range in force. A
// maximum of 20 gives 21 positions, one tick apiece; arrow keys move by one, a page step by two.
QSlider* track_bar(QWidget* parent, int max, int position) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(0, max);
    bar->setValue(position);
    bar->setTickPosition(QSlider::TicksBothSides);
    bar->setTickInterval(1);
    bar->setSingleStep(1);
    bar->setPageStep(2);
    return bar;
}

} // namespace

// ImageList1 must hold at least four icons before this runs, since the items index it from 0 to 3
// without a check.
void MainLayout::build_menu(QMainWindow& window, MainControls& c) {
    c.MM = new QMenuBar(&window);
    c.MM->setObjectName(QStringLiteral("MM"));
    window.setMenuBar(c.MM);
    c.File1 = c.MM->addMenu(QStringLiteral("&File"));
    c.File1->setObjectName(QStringLiteral("File1"));
    c.Help1 = c.MM->addMenu(QStringLiteral("&Help"));
    c.Help1->setObjectName(QStringLiteral("Help1"));
    // An empty key sequence, as for MManim, leaves the item without a shortcut.
    auto item = [&c](QMenu* menu, const char* name, const char* caption_text, QKeySequence keys,
                     int icon) {
        QAction* action = menu->addAction(c.ImageList1[icon], text(caption_text));
        action->setObjectName(text(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        return action;
    };
    // The letters marked with & in the File menu are all different (O, E, P, N, L, C, A, X). A new
    // item needs a free one, or its key would only step between the items that share it.
    c.MMopen = item(c.File1, "MMopen", "&Open FSU archive", QKeySequence(Qt::CTRL | Qt::Key_O), 3);
    c.MMexp = item(c.File1, "MMexp", "&Export images", QKeySequence(Qt::CTRL | Qt::Key_S), 0);
    c.MMsheet = item(c.File1, "MMsheet", "Export s&prite sheet...",
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), 0);
    c.MManim = item(c.File1, "MManim", "Export a&nimation...", QKeySequence(), 0);
    auto plain = [&c](const char* name, const char* caption_text) {
        QAction* action = c.File1->addAction(text(caption_text));
        action->setObjectName(text(name));
        return action;
    };
    c.MMexpAll = plain("MMexpAll", "Export a&ll items...");
    c.MMcompare = plain("MMcompare", "&Compare with...");
    c.MMapplyMod = plain("MMapplyMod", "&Apply mod...");
    c.N1 = c.File1->addSeparator();
    c.N1->setObjectName(QStringLiteral("N1"));
    c.MMexit = item(c.File1, "MMexit", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4), 2);
    // setShortcuts replaces the whole list, so Alt+F4 is named again to survive. The caption's
    // text after the tab is what the menu then draws in its shortcut column.
    c.MMexit->setShortcuts(
        {QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)});
    // A menu shows only an item's first shortcut; Ctrl+Q is the one a person looks for here.
    c.MMexit->setText(c.MMexit->text() + QStringLiteral("\tCtrl+Q"));
    c.MMhelp = item(c.Help1, "MMhelp", "&Help", QKeySequence(Qt::Key_F1), 1);
    // Ctrl+A is also select-all in Qt's edit fields, so a focused control may claim it before the
    // menu does; TMForm declares an eventFilter for such keys.
    c.MMabout = item(c.Help1, "MMabout", "&About", QKeySequence(Qt::CTRL | Qt::Key_A), 1);
}

// Bounds are relative to the parent at its design size. Each container's design size is handed to
// the anchors before its children are placed, an order to keep when adding controls.
void MainLayout::build_controls(QMainWindow& window, MainControls& c, Anchors& anchors) {
    c.Client = new QWidget(&window);
    c.Client->setObjectName(QStringLiteral("Client"));
    window.setCentralWidget(c.Client);
    anchors.design(c.Client, QSize(c.client_width, c.client_height));

    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(text(name));
        return widget;
    };
    // Uses c.Client as parent, so it can be called only once that widget exists.
    auto group = [&](const char* name, const char* title, QRect bounds, unsigned edges) {
        auto* box = new GroupBox(text(title), c.Client);
        named(box, name);
        anchors.place(box, bounds, edges);
        anchors.design(box, bounds.size());
        return box;
    };

    c.Bevel1 = new QFrame(c.Client);
    named(c.Bevel1, "Bevel1");
    c.Bevel1->setFrameShape(QFrame::HLine);
    c.Bevel1->setFrameShadow(QFrame::Sunken);
    anchors.place(c.Bevel1, QRect(0, 0, 492, 2), akLeft | akTop | akRight);

    // This box and GBimg are tied to top and bottom, so they take up a change in height, while the
    // two groups below keep theirs and follow the bottom edge.
    c.GroupBox1 =
        group("GroupBox1", " Select FSU item: ", QRect(4, 8, 177, 336), akLeft | akTop | akBottom);
    c.LBfsu = new ListBox(c.GroupBox1, 13);
    named(c.LBfsu, "LBfsu");
    anchors.place(c.LBfsu, QRect(8, 16, 161, 312), akLeft | akTop | akRight | akBottom);

    c.GBimg = group("GBimg", " Image view: ", QRect(187, 8, 301, 336),
                    akLeft | akTop | akRight | akBottom);
    c.img = new PictureBox(c.GBimg);
    named(c.img, "img");
    // Fills the box inside a 4-pixel margin, below the box's title.
    anchors.place(c.img, QRect(4, 12, 293, 320), akLeft | akTop | akRight | akBottom);

    c.GroupBox3 = group("GroupBox3", " Display settings: ", QRect(4, 347, 484, 62),
                        akLeft | akRight | akBottom);
    // The label is made and named first, then measured by fitted. Pass in `more` whatever other
    // texts it will show later, since a later setText does not widen it.
    auto label = [&](QWidget* parent, const char* name, const char* caption_text, QRect bounds,
                     std::initializer_list<QString> more) {
        auto* lbl = new QLabel(text(caption_text), parent);
        named(lbl, name);
        anchors.place(lbl, fitted(lbl, bounds, more));
        return lbl;
    };
    c.LblGma = label(c.GroupBox3, "LblGma", "Gamma (1.00):", QRect(16, 30, 72, 13),
                     {gamma_label(1.05), gamma_label(2.0)});
    c.TBgma = track_bar(c.GroupBox3, 20, 6);
    // The label shows the bar's gamma from the start, so that a start-up message box never
    // stands before a label that disagrees with the bar.
    c.LblGma->setText(gamma_label(DisplaySettings::gamma_of(c.TBgma->value())));
    named(c.TBgma, "TBgma");
    anchors.place(c.TBgma, QRect(94, 18, 328, 35), akLeft | akTop | akRight);
    // Tied to the right edge without the left, the box moves while the bar stretches, which keeps
    // the gap between them (94 + 328 = 422, box at 425).
    c.CBzoom = new QCheckBox(text("Zoom"), c.GroupBox3);
    named(c.CBzoom, "CBzoom");
    anchors.place(c.CBzoom, QRect(425, 28, 50, 17), akTop | akRight);

    c.GroupBox2 = group("GroupBox2", " Select FSU item image: ", QRect(4, 412, 484, 117),
                        akLeft | akRight | akBottom);
    c.Label1 = label(c.GroupBox2, "Label1", "Subgroup: ", QRect(16, 23, 53, 13), {});
    c.LblLev1 = label(c.GroupBox2, "LblLev1", lev1_caption, QRect(16, 54, 42, 13), {});
    // This label alternates between two captions, so room is made for both.
    c.LblLev2 = label(c.GroupBox2, "LblLev2", lev2_frame_caption, QRect(16, 89, 34, 13),
                      {text(lev2_slope_caption)});
    c.CBgrp = new QComboBox(c.GroupBox2);
    named(c.CBgrp, "CBgrp");
    // lineEdit() returns null until the combo box is editable, so this has to come first.
    c.CBgrp->setEditable(true);
    // An edit field whose text is always one of the two groups: it takes no typing.
    c.CBgrp->lineEdit()->setReadOnly(true);
    c.CBgrp->setInsertPolicy(QComboBox::NoInsert);
    c.CBgrp->addItems({text(group_moving_caption), text(group_standing_caption)});
    c.CBgrp->model()->sort(0); // a sorted list: "Unit in movement" stays first
    // Selected after the sort, because sorting can move the current item to another row.
    c.CBgrp->setCurrentIndex(0);
    anchors.place(c.CBgrp, QRect(75, 20, 397, 21), akLeft | akTop | akRight);
    // The 0 to 10 range of both level bars is only a start; TMForm's set_bars gives them the
    // state's ranges.
    c.TBlev1 = track_bar(c.GroupBox2, 10, 0);
    named(c.TBlev1, "TBlev1");
    anchors.place(c.TBlev1, QRect(64, 42, 415, 35), akLeft | akTop | akRight);
    c.TBlev2 = track_bar(c.GroupBox2, 10, 0);
    named(c.TBlev2, "TBlev2");
    anchors.place(c.TBlev2, QRect(64, 77, 415, 35), akLeft | akTop | akRight);

    c.SB = new StatusBar(c.Client);
    named(c.SB, "SB");
    // Panels are told apart by the order they are added in, so a new one in the middle shifts
    // those after it. The third and fifth start blank.
    c.SB->add_panel(75, Qt::AlignHCenter, text("0 items"));
    c.SB->add_panel(55, Qt::AlignHCenter, text("#0"));
    c.SB->add_panel(50, Qt::AlignLeft);
    c.SB->add_panel(85, Qt::AlignHCenter, text("0 images"));
    c.SB->add_panel(55, Qt::AlignHCenter);
    anchors.place(c.SB, QRect(0, 535, 492, 19), akLeft | akRight | akBottom);
}

QString MainLayout::gamma_label(double gamma) {
    QString number = QString::number(gamma, 'f', 2);
    number.replace(QLatin1Char('.'), QLatin1Char(decimal_separator()));
    return QStringLiteral("Gamma (") + number + QStringLiteral("):");
}

// Accepts a single character with a code from 33 to 126, so the cast to char loses nothing. The
// Arabic separator U+066B lies outside and gives '.'.
char MainLayout::decimal_separator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() > 32 && point[0].unicode() < 127)
        return char(point[0].unicode());
    return '.';
}
