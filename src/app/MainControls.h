// MainControls: the main window's controls and menu items under their own names, as
// MainLayout makes them, and the sizes of the layout. Held by the main window (TMForm), which
// connects them to its handlers.
// May touch: nothing; pointers to the controls, which their window owns.
#pragma once

#include <QIcon>
#include <QList>

class GroupBox;
class ListBox;
class PictureBox;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QSlider;
class QWidget;
class StatusBar;

struct MainControls {
    // The window's client area below the menu and its smallest outer size, as the layout gives
    // them; a 4-pixel frame and a 23-pixel title bar stand between the two.
    static constexpr int client_width = 492;
    static constexpr int client_height = 554;
    static constexpr int min_outer_width = 500;
    static constexpr int min_outer_height = 500;
    static constexpr int frame_border = 4;
    static constexpr int frame_caption = 23;

    // Controls, in the order the window keeps them.
    QWidget* Client;
    QFrame* Bevel1;
    GroupBox* GroupBox1;
    ListBox* LBfsu;
    GroupBox* GBimg;
    PictureBox* img;
    GroupBox* GroupBox3;
    QLabel* LblGma;
    QSlider* TBgma;
    QCheckBox* CBzoom;
    GroupBox* GroupBox2;
    QLabel* Label1;
    QLabel* LblLev1;
    QLabel* LblLev2;
    QComboBox* CBgrp;
    QSlider* TBlev1;
    QSlider* TBlev2;
    StatusBar* SB;
    QMenuBar* MM;
    QMenu* File1;
    QMenu* Help1;
    QAction* MMopen;
    QAction* MMexp;
    QAction* MMsheet;
    QAction* MManim;
    QAction* MMexpAll;
    QAction* MMcompare; // its command is the composition root's: it opens a window
    QAction* MMapplyMod;
    QAction* N1;
    QAction* MMexit;
    QAction* MMhelp;
    QAction* MMabout;
    QList<QIcon> ImageList1;
};
