// ViewMenu: the "View" menu between "Edit" and "Help": the all-images and palette windows, playback
// and its speed, the view scale, centring and the checkerboard. Its shortcuts take none of the
// other menus' (Ctrl+O, Ctrl+S, Alt+F4, F1, Ctrl+A). Playback, speed, scale, centring and the
// checkerboard are the view state's: the items change it and are ticked from it. The two window
// items are connected by the composition root.
// May touch: the menu bar, the view state, and Qt.
#pragma once

#include <QObject>

#include "ViewSettings.h"
#include "ViewState.h"

#include <array>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

class ViewMenu : public QObject, public ViewObserver {
public:
    static constexpr const std::array<int32_t, 10>& speeds = ViewSettings::offered_speeds;

    // The menu goes into `bar` before `before`.
    ViewMenu(QMenuBar& bar, QMenu* before, ViewState& state);
    ~ViewMenu() override;

    // Ticks the speed or scale item of that value (none when no item has it).
    void show_speed(int images_per_second);
    void show_scale(int scale);

    QMenu* menu;
    QAction* all_images; // F2
    QAction* palette;    // F3
    QAction* play;       // Space, over the picture or a bar
    QMenu* speed_menu;
    QActionGroup* speed_items; // each item's data is its speed
    QAction* scale_up;         // Ctrl++ (also Ctrl+=)
    QAction* scale_down;       // Ctrl+-
    QAction* scale_reset;      // Ctrl+0
    QMenu* scale_menu;
    QActionGroup* scale_items; // each item's data is its scale
    QAction* centre;
    QAction* checker;

    void changed(const ViewState& state, Parts parts) override;

private:
    // The items ticked as the state says.
    void follow();

    ViewState& state_;
};
