// StatusPanels: the texts are set whenever the state says a status text changed; the bar
// repaints only a panel whose text differs.
#include "StatusPanels.h"

#include "StatusBar.h"
#include "Text.h"

StatusPanels::StatusPanels(StatusBar& bar, ViewState& state) : bar_(bar), state_(state) {
    state_.add_observer(*this);
    show(state_);
}

StatusPanels::~StatusPanels() {
    state_.remove_observer(*this);
}

void StatusPanels::changed(const ViewState& state, Parts parts) {
    if (parts & part::status) show(state);
}

void StatusPanels::show(const ViewState& state) {
    const QString texts[5] = {
        QString::fromStdString(state.items_text()), QString::fromStdString(state.item_text()),
        QString::fromStdString(state.message()), QString::fromStdString(state.images_text()),
        QString::fromStdWString(widen(state.image_text()))};
    for (int i = 0; i < 5 && i < bar_.panel_count(); ++i)
        if (bar_.panel(i).text != texts[i]) bar_.set_text(i, texts[i]);
}
