// The pictures of the window, drawn by the program itself: the five 16 x 16 toolbar pictures,
// the window icon and the about box's background.
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace polyknit::ui {

// The toolbar picture for `key`: "Open", "Save", "Properties", "Camera" or "Delete"; an empty
// icon for any other key.
QIcon ToolbarIcon(const QString& key);

// The window icon: a small wireframe of knitted triangles.
QIcon WindowIcon();

// The about box's background picture at `size` pixels.
QImage AboutBackground(QSize size);

}  // namespace polyknit::ui
