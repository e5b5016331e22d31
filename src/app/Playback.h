// Playback: steps the image bar (frame or slope) in a loop at a rate of 2 to 30 images per
// second, each step a change of the bar's position, so that it runs the same handlers as a drag
// of the bar. It stops by itself when the bar has a single position left.
// May touch: the bar it steps, a timer, and Qt.
#pragma once

#include "ViewSettings.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QSlider;

class Playback : public QObject {
public:
    static constexpr int min_speed = ViewSettings::min_speed;
    static constexpr int max_speed = ViewSettings::max_speed;
    static constexpr int default_speed = ViewSettings::default_speed;

    Playback(QSlider& bar, QObject* parent);

    // Whether there is something to play besides the bar's range: an item with images.
    std::function<bool()> has_item;
    // Called when playing starts or stops, and when the speed changes.
    std::function<void()> on_change;

    int speed() const { return speed_; }
    // Images per second, held to 2 to 30.
    void set_speed(int images_per_second);
    // Milliseconds between two steps.
    int interval() const { return timer_.interval(); }
    bool playing() const { return timer_.isActive(); }
    bool can_play() const;
    // Starts when there is something to play; otherwise stays stopped.
    void play();
    void stop();
    void toggle();
    // One step: the bar's next position, from its last back to its first
    // (ViewSettings::next_position).
    void step();

private:
    void tick();

    QSlider& bar_;
    QTimer timer_;
    int speed_ = default_speed;
};
