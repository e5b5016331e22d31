// Playback: a precise timer whose interval follows the state's speed and which runs while the
// state plays.
#include "Playback.h"

#include <cmath>

Playback::Playback(ViewState& state, QObject* parent) : QObject(parent), state_(state) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(std::lround(1000.0 / speed())));
    connect(&timer_, &QTimer::timeout, this, [this] { state_.step(); });
    state_.add_observer(*this);
}

Playback::~Playback() {
    state_.remove_observer(*this);
}

void Playback::changed(const ViewState&, Parts parts) {
    if ((parts & part::view) == 0) return;
    const int interval = int(std::lround(1000.0 / speed()));
    if (timer_.interval() != interval) timer_.setInterval(interval);
    if (playing() && !timer_.isActive())
        timer_.start();
    else if (!playing() && timer_.isActive())
        timer_.stop();
}
