/*
 * Builds the unit converter from the primary screen, or at 96 dots per inch without one.
 */
#include "ui/units.h"

#include <QGuiApplication>
#include <QScreen>

namespace polyknit::ui {

Units ScreenUnits() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return Units(screen ? screen->logicalDotsPerInch() : 96.0);
}

}  // namespace polyknit::ui
