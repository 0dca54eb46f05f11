// Window units: positions and sizes of the window layout are given in 1440ths of an inch and
// turned into pixels by the screen's logical resolution.
#pragma once

#include <QRect>
#include <QSize>
#include <cmath>

namespace polyknit::ui {

inline constexpr double kUnitsPerInch = 1440.0;

// Converts between window units and pixels at `dpi` logical dots per inch.
class Units {
  public:
    explicit Units(double dpi = 96.0) : dpi_(dpi > 0 ? dpi : 96.0) {}

    double Dpi() const { return dpi_; }
    int Px(double units) const {
        return static_cast<int>(std::lround(units * dpi_ / kUnitsPerInch));
    }
    double ToUnits(int pixels) const { return pixels * kUnitsPerInch / dpi_; }

    // A rectangle given by its left, top, width and height in window units. Both edges are
    // rounded on their own, so neighbouring controls meet without gaps or overlaps.
    QRect Rect(double left, double top, double width, double height) const {
        const int x1 = Px(left);
        const int y1 = Px(top);
        return QRect(x1, y1, Px(left + width) - x1, Px(top + height) - y1);
    }
    QSize Size(double width, double height) const { return QSize(Px(width), Px(height)); }

  private:
    double dpi_;
};

// The current screen's units (the primary screen's logical resolution).
Units ScreenUnits();

}  // namespace polyknit::ui
