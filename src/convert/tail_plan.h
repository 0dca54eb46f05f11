// What the mesh2 object carries after its index blocks: the statements the included meshes'
// bodies had after their triangles.
#pragma once

#include <string>
#include <vector>

#include "state/app_state.h"

namespace polyknit {

struct TailPlan {
    // Written after the index blocks, in order: an inside_vector first, then the statements
    // every included mesh has alike (its own texture aside, which the texture_list carries).
    std::vector<const BodyItem*> common;
    // Where the included meshes' statements differ: the meshes whose literal modifiers are
    // baked into their numbers instead (rows of state.scan.meshes).
    std::vector<std::size_t> baked;
    // What could not be carried over, for the message of the conversion.
    std::vector<std::string> notes;
};

// The tail of the object for the included meshes of the state. Where they all have the same
// statements (one mesh alone, or all alike) these are written on the object, so that POV-Ray
// applies them exactly as before. Otherwise each mesh's literal modifiers are baked into its
// numbers; modifiers that are not literal and other statements are left out (and noted). An
// inside_vector is written when the included meshes agree on it (one given, or all equal).
TailPlan PlanTail(const AppState& state);

// The note for textures that stood after the modifiers of `mesh` and could not be kept.
std::string TexturesAfterNote(const MeshRow& mesh);

}  // namespace polyknit
