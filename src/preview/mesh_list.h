// The mesh list MNam, the display-mode buttons sMesh and the texture box lstTxture.
#pragma once

#include <string>

#include "state/app_state.h"
#include "state/controls.h"

namespace polyknit {

// MNam: entry `row` became current (by the user or from code).
void MNamClick(AppState& state, Controls& controls, int row);

// MNam: the check mark of entry `row` changed to `checked`. The list's check marks are
// mirrored in the state, so the handler knows every entry's mark.
void MNamItemCheck(AppState& state, Controls& controls, int row, bool checked);

// sMesh option `index` chosen.
void SMeshClick(AppState& state, Controls& controls, int index);

// lstTxture: entry `row` chosen (by the user or from code).
void LstTxtureClick(AppState& state, Controls& controls, int row);

// lstTxture: a key was released; `keyCode` 13 is Enter; `text` is the edit line's text.
void LstTxtureKeyUp(AppState& state, Controls& controls, int keyCode, const std::string& text);

}  // namespace polyknit
