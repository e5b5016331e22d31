// PixelTooltip: hovering the picture shows, as a tooltip, the pixel under the cursor: its
// column and row in the item's coordinates (the frame's top-left is x_min, y_min; zoom and view
// scale taken into account), its palette index, its colour after gamma in RGB and hex, and
// whether it is background, shadow or sprite. Outside the item's frame it shows nothing. The
// text is the view state's pixel line, so it goes when the image, display or view changes.
// May touch: the picture control and its view, the view state, the archive (read only), and Qt.
#pragma once

#include "ViewState.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

class FSUarchive;
class PictureBox;
class PictureView;

class PixelTooltip : public QObject, public ViewObserver {
public:
    // What the picture shows at this moment.
    struct Shown {
        const FSUarchive* fsu = nullptr;
        int32_t image = -1; // index of the image drawn, -1 for none
        int zoom = 1;       // bitmap pixels per item pixel: 2 with Zoom
        // The background index the settings give: with the checkerboard the picture is drawn
        // with another one, which is not what the person chose.
        int background = -1;
    };

    PixelTooltip(PictureBox& box, const PictureView& view, ViewState& state);
    ~PixelTooltip() override;

    std::function<Shown()> shown;

    // The text for `point` of the picture control, empty where nothing is shown.
    QString text_at(QPoint point) const;
    // The text the tooltip shows now (empty when hidden).
    const QString& text() const { return text_; }

    void changed(const ViewState& state, Parts parts) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PictureBox& box_;
    const PictureView& view_;
    ViewState& state_;
    QString text_;
};
