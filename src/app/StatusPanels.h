// StatusPanels: the main window's status bar as an observer of the view state: panel 0 the
// number of items, 1 the item's number, 2 the message of what was last done, 3 the number of
// images, 4 the name of the image shown. Every text is the state's, so none outlives what it
// tells of. May touch: the status bar, the view state (read only), and Qt.
#pragma once

#include "ViewState.h"

class StatusBar;

class StatusPanels : public ViewObserver {
public:
    StatusPanels(StatusBar& bar, ViewState& state);
    ~StatusPanels() override;

    void changed(const ViewState& state, Parts parts) override;

private:
    void show(const ViewState& state);

    StatusBar& bar_;
    ViewState& state_;
};
