// ViewMenu: items named as the window's own items are (View1, MMallImages, ...), window-wide
// shortcuts like theirs.
#include "ViewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

// Builds the View menu and keeps it in step with the view state in both directions. A chosen item
// calls a setter of the state; the state reports the change to its observers, changed() lets the
// view part through, and follow() sets the ticks and enabled items from the state's values. The
// menu therefore holds no setting of its own. The items must exist before the menu registers as an
// observer, because follow() reaches for them, and the destructor takes it off again.
ViewMenu::ViewMenu(QMenuBar& bar, QMenu* before, ViewState& state) : QObject(&bar), state_(state) {
    menu = new QMenu(QStringLiteral("&View"), &bar);
    menu->setObjectName(QStringLiteral("View1"));
    bar.insertMenu(before->menuAction(), menu);

    auto item = [this](QMenu* into, const char* name, const QString& caption,
                       QList<QKeySequence> keys, bool checkable) {
        QAction* action = into->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setCheckable(checkable);
        return action;
    };
    all_images =
        item(menu, "MMallImages", QStringLiteral("&All images"), {QKeySequence(Qt::Key_F2)}, false);
    palette =
        item(menu, "MMpalette", QStringLiteral("&Palette"), {QKeySequence(Qt::Key_F3)}, false);
    menu->addSeparator();
    // Space is the picture's and the bars' key (Windows), not a shortcut of the window: the
    // list and the group's edit field keep it. The text after the tab shows it in the menu.
    play = item(menu, "MMplay", QStringLiteral("Pla&y\tSpace"), {}, true);
    speed_menu = menu->addMenu(QStringLiteral("&Speed"));
    speed_menu->setObjectName(QStringLiteral("MMspeed"));
    speed_items = new QActionGroup(speed_menu);
    // The number goes into the item's data, where the handler and show_speed() read it; the
    // caption is for the eye only.
    for (int speed : speeds) {
        QAction* action = speed_menu->addAction(QStringLiteral("%1 images per second").arg(speed));
        action->setCheckable(true);
        action->setData(speed);
        speed_items->addAction(action);
    }
    menu->addSeparator();
    // Plus shares a key with equals on many keyboards and needs Shift there, so Ctrl+= does the
    // same.
    scale_up = item(menu, "MMscaleUp", QStringLiteral("&Larger view"),
                    {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                    false);
    scale_down = item(menu, "MMscaleDown", QStringLiteral("S&maller view"),
                      {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, false);
    scale_reset = item(menu, "MMscaleReset", QStringLiteral("Act&ual size"),
                       {QKeySequence(Qt::CTRL | Qt::Key_0)}, false);
    scale_menu = menu->addMenu(QStringLiteral("View s&cale"));
    scale_menu->setObjectName(QStringLiteral("MMscale"));
    scale_items = new QActionGroup(scale_menu);
    for (int scale = 1; scale <= 8; ++scale) {
        QAction* action = scale_menu->addAction(QStringLiteral("%1x").arg(scale));
        action->setCheckable(true);
        action->setData(scale);
        scale_items->addAction(action);
    }
    menu->addSeparator();
    centre = item(menu, "MMcentre", QStringLiteral("Ce&ntre image"), {}, true);
    checker = item(menu, "MMchecker", QStringLiteral("Chec&kerboard"), {}, true);

    // A checkable item ticks itself when triggered; follow() puts it right where the state did
    // not change (Play with nothing to play).
    connect(play, &QAction::triggered, this, [this] {
        state_.toggle_play();
        follow();
    });
    // Triggered comes from choosing an item, not from the setChecked() calls in show_speed(), so
    // following the state does not set the speed again.
    connect(speed_items, &QActionGroup::triggered, this, [this](QAction* action) {
        state_.set_speed(action->data().toInt());
        follow();
    });
    // follow() disables this item at max_scale and the next at min_scale. A disabled action
    // ignores its shortcut too, so neither steps past the end.
    connect(scale_up, &QAction::triggered, this,
            [this] { state_.set_scale(state_.view().scale + 1); });
    connect(scale_down, &QAction::triggered, this,
            [this] { state_.set_scale(state_.view().scale - 1); });
    connect(scale_reset, &QAction::triggered, this, [this] { state_.set_scale(1); });
    connect(scale_items, &QActionGroup::triggered, this, [this](QAction* action) {
        state_.set_scale(action->data().toInt());
        follow();
    });
    // Toggled also fires when follow() changes the tick, but the state then gets the value it
    // already holds, and setChecked() with an unchanged value emits nothing, so the round ends.
    connect(centre, &QAction::toggled, this, [this](bool on) { state_.set_centre(on); });
    connect(checker, &QAction::toggled, this, [this](bool on) { state_.set_checkerboard(on); });
    state_.add_observer(*this);
    // Shows the state as it is now; later changes arrive through changed().
    follow();
}

ViewMenu::~ViewMenu() {
    state_.remove_observer(*this);
}

void ViewMenu::changed(const ViewState&, Parts parts) {
    if (parts & part::view) follow();
}

void ViewMenu::follow() {
    const ViewState::View& view = state_.view();
    play->setChecked(view.playing);
    show_speed(view.speed);
    show_scale(view.scale);
    centre->setChecked(view.centre);
    checker->setChecked(view.checkerboard);
    scale_up->setEnabled(view.scale < ViewSettings::max_scale);
    scale_down->setEnabled(view.scale > ViewSettings::min_scale);
}

// A speed that no item offers clears every tick, which an exclusive group allows from code.
void ViewMenu::show_speed(int images_per_second) {
    for (QAction* action : speed_items->actions())
        action->setChecked(action->data().toInt() == images_per_second);
}

// At scale 3 the item with data 3 is ticked and the other seven are cleared.
void ViewMenu::show_scale(int scale) {
    for (QAction* action : scale_items->actions())
        action->setChecked(action->data().toInt() == scale);
}
