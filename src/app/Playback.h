// Playback: the timer of the view state's playback. While the state plays, it calls step() at
// the state's speed (2 to 30 images per second), each step a change of the second bar's
// position as a drag of the bar makes it; the state stops by itself when nothing is left to
// play. Its commands are the state's, kept here for the View menu and the keys.
// May touch: the view state, a timer, and Qt.
#pragma once

#include "ViewSettings.h"
#include "ViewState.h"

#include <QObject>
#include <QTimer>

class Playback : public QObject, public ViewObserver {
public:
    static constexpr int min_speed = ViewSettings::min_speed;
    static constexpr int max_speed = ViewSettings::max_speed;
    static constexpr int default_speed = ViewSettings::default_speed;

    Playback(ViewState& state, QObject* parent);
    ~Playback() override;

    int speed() const { return state_.view().speed; }
    // Images per second, held to 2 to 30.
    void set_speed(int images_per_second) { state_.set_speed(images_per_second); }
    // Milliseconds between two steps.
    int interval() const { return timer_.interval(); }
    bool playing() const { return state_.view().playing; }
    bool can_play() const { return state_.can_play(); }
    // Starts when there is something to play; otherwise stays stopped.
    void play() { state_.play(); }
    void stop() { state_.stop(); }
    void toggle() { state_.toggle_play(); }
    // One step: the bar's next position, from its last back to its first.
    void step() { state_.step(); }

    void changed(const ViewState& state, Parts parts) override;

private:
    ViewState& state_;
    QTimer timer_;
};
