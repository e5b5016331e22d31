// Icons: the pictures drawn for this program: the four 16 x 16 menu icons (also drawn at 32 x 32
// for screens of two device pixels per pixel), the window's icon and the two pictures of the
// About box.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>

// The menu's image list: 0 export, 1 help, 2 exit, 3 open.
QList<QIcon> menu_icons();
QIcon window_icon();
// The window's icon drawn at `size` x `size`; also what the installed desktop icons are made from.
QImage app_icon_image(int size);
// The About box's pictures: an emblem of 75 x 68 pixels and a standing figure of 64 x 78.
QPixmap about_emblem();
QPixmap about_figure();
