// Playback: a precise timer whose interval follows the speed; every tick checks that the bar
// still has more than one position (another item or group may have taken them away) before it
// steps, and a range change of the bar to one position stops at once.
#include "Playback.h"

#include <QSlider>

#include <cmath>

Playback::Playback(QSlider& bar, QObject* parent) : QObject(parent), bar_(bar) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(std::lround(1000.0 / speed_)));
    connect(&timer_, &QTimer::timeout, this, &Playback::tick);
    connect(&bar_, &QSlider::rangeChanged, this, [this] {
        if (playing() && !can_play()) stop();
    });
}

void Playback::set_speed(int images_per_second) {
    speed_ = ViewSettings::held_speed(images_per_second);
    timer_.setInterval(int(std::lround(1000.0 / speed_)));
    if (on_change) on_change();
}

bool Playback::can_play() const {
    return bar_.maximum() > bar_.minimum() && (!has_item || has_item());
}

void Playback::play() {
    if (playing() || !can_play()) {
        if (on_change) on_change(); // a menu item ticked by its click is put right
        return;
    }
    timer_.start();
    if (on_change) on_change();
}

void Playback::stop() {
    if (!playing()) return;
    timer_.stop();
    if (on_change) on_change();
}

void Playback::toggle() {
    if (playing())
        stop();
    else
        play();
}

void Playback::step() {
    bar_.setValue(ViewSettings::next_position(bar_.value() - bar_.minimum(),
                                              bar_.maximum() - bar_.minimum()) +
                  bar_.minimum());
}

void Playback::tick() {
    if (!can_play()) return stop();
    step();
}
