// The kept window geometry: application "Polyknit", section "Settings", keys "MainLeft",
// "MainTop", "MainWidth", "MainHeight", each the decimal text of a number of window units.
#pragma once

#include <optional>

namespace polyknit::ui {

struct StoredGeometry {
    double left = 1000;
    double top = 1000;
    std::optional<double> width;   // outer width, frame included
    std::optional<double> height;  // outer height, frame and title bar included
};

// Reads the stored geometry; a missing key (or one that holds no number) gives its default.
StoredGeometry ReadGeometry();

// Stores the four values, in window units.
void WriteGeometry(double left, double top, double width, double height);

}  // namespace polyknit::ui
