// The view controls: the scroll bars pH and pV, mouse presses and moves on Pic, and picP.
#pragma once

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

struct ViewAngles {
    int horizontal = 0;  // turn about y (pH)
    int vertical = 0;    // turn about x (pV)
};

// The angles a left press at surface point (x, y) would set: multiples of 5 in -180..180.
ViewAngles PointerAngles(const AppState& state, float x, float y);

enum class MouseButton { Left = 1, Right = 2, Middle = 4 };

// pH / pV position changed (also when set from code).
void PHChange(AppState& state, Controls& controls, int position);
void PVChange(AppState& state, Controls& controls, int position);

// A mouse press on Pic; `buttons` is the button code (1 left, 2 right, 4 middle; several
// buttons held give their sum). x, y in surface coordinates.
void PicMouseDown(AppState& state, Controls& controls, int buttons, float x, float y);

// A pointer move over Pic: sets the tool tip "Rotate to: Y × a0°, X × a1°".
void PicMouseMove(const AppState& state, Controls& controls, float x, float y);

// picP clicked.
void PicPClick(AppState& state, Controls& controls);

}  // namespace polyknit
