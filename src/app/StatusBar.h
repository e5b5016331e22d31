// StatusBar: a bar of text panels side by side, each with its own width and alignment; the last
// panel takes what is left. Tells its owner when it is resized. Its accessible name is the
// panels' texts.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class StatusBar : public QWidget {
    // Named in the meta-object, so that its accessible interface (StatusBarAccessible) is found.
    Q_OBJECT

public:
    struct Panel {
        QString text;
        int width;
        Qt::Alignment alignment;
    };

    explicit StatusBar(QWidget* parent);

    void add_panel(int width, Qt::Alignment alignment, const QString& text = {});
    int panel_count() const { return int(panels_.size()); }
    const Panel& panel(int index) const { return panels_.at(index); }
    // Both repaint the bar when the message loop next runs; repaint() draws it at once.
    void set_text(int index, const QString& text);
    void set_width(int index, int width);

    // Called after every resize of the bar.
    std::function<void()> on_resize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void name_panels();

    std::vector<Panel> panels_;
};
