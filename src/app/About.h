// TAForm: the About box (instance AForm): a borderless box that stays on top, centred on the main
// window while shown, with the program's name, version and where to find more. Any key that
// produces a character closes it; a mouse click does not.
#pragma once

#include <QDialog>

class Anchors;
class QFrame;
class QLabel;

class TAForm : public QDialog {
public:
    static constexpr int client_width = 435;
    static constexpr int client_height = 154;

    // `owner` is the main window, on which the box is centred.
    explicit TAForm(QWidget* owner);

    // Shows the box modally over its owner and returns when a key has closed it.
    int ShowModal();
    // Centres the box on its owner.
    void centre_on_owner();

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* Image2;
    QFrame* Panel2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label10;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label11;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void FormKeyPress(QKeyEvent* event);

private:
    Anchors* anchors_;
};

extern TAForm* AForm;
