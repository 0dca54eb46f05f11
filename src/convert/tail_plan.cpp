/*
 * Sorts the statements that follow the triangles of the included meshes into those the single
 * object can carry and those settled mesh by mesh. A first pass compares each mesh with the first
 * included one and tracks inside_vector apart; if the rest agrees, the plan ends there. Otherwise
 * a second pass picks the meshes to bake and notes what is lost. The plan's common statements are
 * pointers into the meshes' tails, so those must stay in place while the plan is used.
 */
#include "convert/tail_plan.h"

namespace polyknit {

namespace {

// The statements of `mesh` that the object may carry: its tail without its own texture and
// without inside_vector.
std::vector<const BodyItem*> Rest(const MeshRow& mesh) {
    std::vector<const BodyItem*> rest;
    // An index that matches no item, such as a negative one, drops no texture.
    const int own = OwnTextureItem(mesh);
    for (std::size_t i = 0; i < mesh.tail.size(); ++i) {
        if (static_cast<int>(i) == own || mesh.tail[i].kind == BodyItemKind::InsideVector) continue;
        rest.push_back(&mesh.tail[i]);
    }
    return rest;
}

// Order and exact text both count: "scale 2", "rotate x" differs from "rotate x", "scale 2".
bool SameStatements(const std::vector<const BodyItem*>& a, const std::vector<const BodyItem*>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i]->text != b[i]->text) return false;
    return true;
}

}  // namespace

TailPlan PlanTail(const AppState& state) {
    TailPlan plan;
    const MeshRow* first = nullptr;
    std::vector<const BodyItem*> rest;
    const BodyItem* inside = nullptr;
    bool insideAgrees = true;
    bool restAgrees = true;
    for (const MeshRow& mesh : state.scan.meshes) {
        if (!mesh.included) continue;
        for (const BodyItem& item : mesh.tail) {
            if (item.kind != BodyItemKind::InsideVector) continue;
            if (inside == nullptr) {
                inside = &item;
            } else if (inside->text != item.text) {
                insideAgrees = false;
            }
        }
        std::vector<const BodyItem*> mine = Rest(mesh);
        // An empty rest is a valid reference, so first, not rest.empty(), tells whether a mesh was
        // seen.
        if (first == nullptr) {
            first = &mesh;
            rest = std::move(mine);
        } else if (restAgrees && !SameStatements(rest, mine)) {
            restAgrees = false;
        }
    }
    if (inside != nullptr && insideAgrees) plan.common.push_back(inside);
    if (inside != nullptr && !insideAgrees)
        plan.notes.push_back("inside_vector left out: the meshes differ in it.");
    // Also taken when no mesh is included, with rest empty.
    if (restAgrees) {
        plan.common.insert(plan.common.end(), rest.begin(), rest.end());
        return plan;
    }
    // The meshes differ: their modifiers go into their numbers, mesh by mesh.
    for (std::size_t m = 0; m < state.scan.meshes.size(); ++m) {
        const MeshRow& mesh = state.scan.meshes[m];
        if (!mesh.included) continue;
        bool moves = false;
        bool literal = true;
        bool otherLeft = false;
        bool texturesAfter = false;
        for (const BodyItem* item : Rest(mesh)) {
            if (IsModifier(item->kind)) {
                moves = true;
                // One modifier that is not literal keeps the whole mesh from being baked.
                literal = literal && item->literal;
            } else if (item->kind == BodyItemKind::Texture) {
                texturesAfter = true;
            } else {
                otherLeft = true;
            }
        }
        // Rows count excluded meshes too: with row 1 excluded, rows 0 and 2 stay 0 and 2.
        if (moves && literal) plan.baked.push_back(m);
        if (moves && !literal)
            plan.notes.push_back(mesh.name +
                                 " is converted without its modifiers: they are not "
                                 "all literal values.");
        if (texturesAfter && !(moves && literal)) plan.notes.push_back(TexturesAfterNote(mesh));
        if (otherLeft)
            plan.notes.push_back("The object statements of " + mesh.name +
                                 " differ from the other meshes' and are left out.");
    }
    return plan;
}

std::string TexturesAfterNote(const MeshRow& mesh) {
    return "The textures after the modifiers of " + mesh.name + " are left out.";
}

}  // namespace polyknit
