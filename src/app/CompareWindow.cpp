// CompareWindow: the second archive is a session of its own that borrows the main window's
// palette (the same COMMON.FS and gamma) and display settings for every drawing; which items pair
// and which pixels differ come from the core's diff.
#include "CompareWindow.h"

#include "Exception.h"
#include "FSUarchive.h"
#include "ListBox.h"
#include "Main.h"
#include "PictureView.h"
#include "TBitmap.h"
#include "Text.h"
#include "UnitsPal.h"
#include "WindowExtras.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

CompareWindow::CompareWindow(TMForm& form, WindowExtras& extras, const std::string& path_a,
                             const std::string& path_b)
    : QWidget(&form), form_(form), extras_(extras), path_b_(path_b) {
    second_.open_archive(path_b);          // its message names the file
    diff_ = diff_archives(path_a, path_b); // so do these
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("Compare"));
    const QString file = QFileInfo(QFile::decodeName(path_b.c_str())).fileName();
    setWindowTitle(QStringLiteral("Compare with ") + file);
    setAccessibleName(QStringLiteral("Comparison with ") + file);

    auto* layout = new QVBoxLayout(this);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("LblNote"));
    note_->setWordWrap(true);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollCompare"));
    picture_label_ = new QLabel(scroll_);
    picture_label_->setObjectName(QStringLiteral("imgCompare"));
    picture_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_label_->setAccessibleName(QStringLiteral("image of ") + file);
    scroll_->setWidget(picture_label_);
    scroll_->setWidgetResizable(true);
    mark_ = new QCheckBox(QStringLiteral("&Mark changed pixels"), this);
    mark_->setObjectName(QStringLiteral("CBmark"));
    layout->addWidget(note_);
    layout->addWidget(scroll_, 1);
    layout->addWidget(mark_);
    connect(mark_, &QCheckBox::toggled, this, [this] { redraw(); });
    resize(360, 400);
}

void CompareWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Beside the main window on its left (the all-images window takes its right), wholly on its
    // screen. The main window's frame around its client area stands for this window's, which a
    // window manager gives only after the first showing: placed by its frame, the title bar could
    // land above the screen.
    const QRect main = form_.frameGeometry();
    const QRect inner = form_.geometry();
    const QMargins deco(inner.left() - main.left(), inner.top() - main.top(),
                        main.right() - inner.right(), main.bottom() - inner.bottom());
    const QScreen* screen = form_.screen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(QPoint(), main.size());
    const QSize size = this->size().boundedTo(avail.size().shrunkBy(deco));
    const QSize outer = size.grownBy(deco);
    constexpr int gap = 8;
    const int x = std::clamp(main.left() - gap - outer.width(), avail.left(),
                             std::max(avail.left(), avail.right() + 1 - outer.width()));
    const int y = std::clamp(main.top(), avail.top(),
                             std::max(avail.top(), avail.bottom() + 1 - outer.height()));
    setGeometry(QRect(QPoint(x + deco.left(), y + deco.top()), size));
}

void CompareWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    extras_.comparison_closed();
}

const ItemDiff* CompareWindow::item_diff(int item) const {
    for (const ItemDiff& d : diff_.items)
        if (d.a.index == item) return &d;
    return nullptr;
}

bool CompareWindow::image_differs(int item, int32_t index) const {
    if (item < 0 || size_t(item) >= diff_.partners.size()) return false;
    if (diff_.partners[size_t(item)] < 0) return true; // nothing to compare it with
    const ItemDiff* d = item_diff(item);
    if (!d) return false;
    for (const ImageDiff& image : d->images)
        if (image.index == index && image.kind != ImageDiff::repacked) {
            // An added image's index counts in B; the item's own images are A's.
            if (image.kind != ImageDiff::added) return true;
        }
    return false;
}

void CompareWindow::follow() {
    const int item = form_.fsu ? form_.LBfsu->currentRow() : -1;
    const int32_t partner =
        item >= 0 && size_t(item) < diff_.partners.size() ? diff_.partners[size_t(item)] : -1;
    if (partner != item_b_) {
        item_b_ = -1;
        if (partner >= 0 && second_.archive() && second_.load_item(partner) == 0) item_b_ = partner;
    }
    image_ = extras_.shown_image();
    redraw();
}

void CompareWindow::redraw() {
    picture_ = QImage();
    const int item = form_.fsu ? form_.LBfsu->currentRow() : -1;
    FSUarchive* b = second_.archive();
    const FSUimage* named = nullptr;
    QString text;
    if (item < 0) {
        text = QStringLiteral("No item shown.");
    } else if (!b) {
        text = QStringLiteral("The second archive could not be read.");
    } else if (item_b_ < 0) {
        text = QStringLiteral("%1 is not in %2.")
                   .arg(form_.LBfsu->item(item)->text(),
                        QFileInfo(QFile::decodeName(path_b_.c_str())).fileName());
    } else if (image_ < 0 || image_ >= b->image_count || !form_.pal) {
        text = QStringLiteral("Item #%1 has no such image here.").arg(item_b_ + 1);
    } else {
        second_.settings = form_.session.settings;
        TBitmap bitmap;
        if (second_.render(image_, bitmap) == 0 && bitmap.Width() > 0 && bitmap.Height() > 0) {
            form_.pal->apply(&bitmap);
            picture_ = QImage(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
        }
        if (!picture_.isNull()) {
            for (int y = 0; y < bitmap.Height(); ++y) {
                const uint8_t* in = bitmap.ScanLine(y);
                auto* out = reinterpret_cast<QRgb*>(picture_.scanLine(y));
                for (int x = 0; x < bitmap.Width(); ++x) {
                    const PALETTEENTRY& c = bitmap.ColorTable()[in[x]];
                    out[x] = qRgb(c.red, c.green, c.blue);
                }
            }
        }
        int64_t pixels = 0;
        const bool drawn_same = !image_differs(item, image_);
        if (!picture_.isNull() && !drawn_same && form_.fsu && form_.fsu->image_count > image_) {
            try {
                const PixelMask mask = changed_pixels(*form_.fsu, *b, image_, "the image");
                pixels = mask.pixels;
                if (mark_->isChecked()) {
                    const int zoom = second_.settings.zoom ? 2 : 1;
                    for (int y = 0; y < picture_.height(); ++y)
                        for (int x = 0; x < picture_.width(); ++x)
                            if (mask.differs(b->x_min + x / zoom, b->y_min + y / zoom))
                                picture_.setPixel(x, y, mark_colour);
                }
            } catch (const Exception&) {
                pixels = -1;
            }
        }
        b->get_image(image_, &named);
        const QString name = named ? QString::fromStdWString(widen(named->name)) : QString();
        text = QStringLiteral("Item #%1, image %2: ").arg(item_b_ + 1).arg(name);
        if (drawn_same)
            text += QStringLiteral("drawn the same.");
        else if (pixels > 0)
            text += QStringLiteral("%1 changed pixel%2.")
                        .arg(pixels)
                        .arg(pixels == 1 ? QString() : QStringLiteral("s"));
        else
            text += QStringLiteral("changed.");
    }
    note_->setText(text);
    if (picture_.isNull()) {
        picture_label_->setPixmap(QPixmap());
        return;
    }
    const int scale = extras_.view().scale();
    picture_label_->setPixmap(QPixmap::fromImage(
        picture_.scaled(picture_.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}
