// TAForm: the About box's layout and its closing on a key press.
#include "About.h"

#include "Anchors.h"
#include "Icons.h"
#include "Look.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

// Starts null, and the constructor does not set it: whoever creates the box assigns it.
TAForm* AForm = nullptr;

namespace {

// What the value labels show: the project and where its guide and sources are.
const char* const author = "the fsuview project";
const char* const email = "no address: see the guide";
const char* const home_page = "help/help_eng.html (the guide)";
const char* const second_page = "README.md of the sources";

} // namespace

// Builds from the outside in, because each picture and label needs its panel as parent. All the
// widgets, and anchors_ too, hang below the box in Qt's ownership tree and are deleted with it.
TAForm::TAForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    anchors_ = new Anchors(this);
    setObjectName(QStringLiteral("AForm"));
    setWindowTitle(QStringLiteral("About"));
    setFont(ui_font(11));
    setFixedSize(client_width, client_height);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    // The same size as the fixed one above, so the panels land exactly on the bounds given below.
    anchors_->design(this, QSize(client_width, client_height));

    auto panel = [this](const char* name, QRect bounds, unsigned anchors) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QString::fromLatin1(name));
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setLineWidth(2);
        anchors_->place(frame, bounds, anchors);
        // Makes the frame a parent in its own right: what goes into it is placed against the
        // panel's size, not the box's.
        anchors_->design(frame, bounds.size());
        return frame;
    };
    auto picture = [this](QWidget* parent, const char* name, QRect bounds, const QPixmap& pixmap) {
        auto* image = new QLabel(parent);
        image->setObjectName(QString::fromLatin1(name));
        image->setPixmap(pixmap);
        image->setAlignment(Qt::AlignCenter);
        anchors_->place(image, bounds);
        return image;
    };
    auto label = [this](QWidget* parent, const char* name, const char* caption, QRect bounds,
                        int pixel_height, bool bold, bool italic, unsigned anchors = akDefault) {
        auto* lbl = new QLabel(QString::fromLatin1(caption), parent);
        lbl->setObjectName(QString::fromLatin1(name));
        // Has to precede sizeHint(), which measures with the label's current font; the 21-pixel
        // bold heading would otherwise be measured in the inherited 11-pixel one.
        lbl->setFont(ui_font(pixel_height, bold, italic));
        // Sized to the text, as a label does, and never narrower than laid out.
        const QSize fit = lbl->sizeHint();
        // Only the size grows, so the left edges stay in line: a text needing 110 by 15 in bounds
        // (80, 71, 79, 13) gets (80, 71, 110, 15).
        bounds.setWidth(std::max(bounds.width(), fit.width()));
        bounds.setHeight(std::max(bounds.height(), fit.height()));
        anchors_->place(lbl, bounds, anchors);
        return lbl;
    };

    Panel1 = panel("Panel1", QRect(0, 0, 96, 154), akLeft | akTop | akRight | akBottom);
    Image1 = picture(Panel1, "Image1", QRect(13, 8, 79, 65), about_emblem());
    // Starts at 71 while Image1 reaches down to 8 + 65 = 73, so the two overlap by two pixel rows;
    // the later sibling is stacked on top.
    Image2 = picture(Panel1, "Image2", QRect(20, 71, 68, 76), about_figure());
    // Begins where Panel1 ends, and 96 + 339 makes up client_width, 435: a change to one width
    // must be matched in the other.
    Panel2 = panel("Panel2", QRect(96, 0, 339, 154), akTop | akRight | akBottom);

    const unsigned bottom_left = akLeft | akBottom;
    Label1 = label(Panel2, "Label1", "Quillmarsh UNITS.FSU viewer", QRect(17, 16, 303, 25), 21,
                   true, false);
    Label2 = label(Panel2, "Label2", "Freeware  ", QRect(16, 47, 63, 16), 13, false, true);
    Label3 = label(Panel2, "Label3", "V1.00  ", QRect(141, 47, 41, 16), 13, false, true);
    Label10 = label(Panel2, "Label10", "2011-08-22  ", QRect(248, 47, 74, 16), 13, false, true);
    Label4 =
        label(Panel2, "Label4", "Author:", QRect(16, 71, 42, 13), 11, true, false, bottom_left);
    Label5 =
        label(Panel2, "Label5", "E-mail:", QRect(16, 90, 38, 13), 11, true, false, bottom_left);
    Label6 = label(Panel2, "Label6", "WWW:", QRect(17, 109, 36, 13), 11, true, false, bottom_left);
    Label7 = label(Panel2, "Label7", author, QRect(80, 71, 79, 13), 11, false, false, bottom_left);
    Label8 = label(Panel2, "Label8", email, QRect(80, 90, 102, 13), 11, false, false, bottom_left);
    Label9 =
        label(Panel2, "Label9", home_page, QRect(80, 109, 161, 13), 11, false, false, bottom_left);
    // Has no caption of its own: it continues the WWW entry one row down, at the same 19-pixel
    // step (71, 90, 109, 128).
    Label11 = label(Panel2, "Label11", second_page, QRect(80, 128, 167, 13), 11, false, false,
                    bottom_left);
}

void TAForm::centre_on_owner() {
    QWidget* owner = parentWidget();
    // Without an owner the position is left for Qt to choose.
    if (!owner) return;
    const QRect area = owner->window()->frameGeometry();
    // For an owner frame at (100, 100) of 800 by 600 the centre is (499, 399); less (217, 77), the
    // box goes to (282, 322).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

int TAForm::ShowModal() {
    // Done at each showing, as the owner may have moved, and before exec(), which keeps a position
    // set by move().
    centre_on_owner();
    return exec();
}

// QDialog's own key handling is not called, so Enter and Escape close the box only through
// FormKeyPress.
void TAForm::keyPressEvent(QKeyEvent* event) {
    FormKeyPress(event);
}

void TAForm::FormKeyPress(QKeyEvent* event) {
    // Letters, digits, space, Enter and Escape all produce a character; arrows, function keys
    // and modifiers alone do not.
    if (event->text().isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends the exec() in ShowModal, which then returns QDialog::Rejected.
    reject();
}
