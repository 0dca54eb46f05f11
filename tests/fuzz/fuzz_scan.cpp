// Feeds arbitrary bytes to the mesh scanner, then converts what it found and redraws it, so
// that the readers, the scanner's brace and comment handling, the number rules, the
// de-duplication and the preview all see hostile input.
//
// The scene is scanned in memory: the line reader takes it in the same 1 MiB blocks as a
// file's. An input whose first byte is 1, 2 or 3 is placed after about a read block of blank
// lines ending in LF or a lone CR, or of comment lines, so that its middle crosses the
// reader's block boundary. Inputs of an odd size are read whole (as POV-Ray reads them: the
// file's textures, uv, modifiers, unions), those of an even size as the classic reading does.
// A whole reading is done again with its text cut into chunks read by a few threads (chunks of
// a few bytes, chosen by the last byte, so that cuts fall inside every kind of construct; after
// the filler, one cut inside the input; a chunk read on in parts after its stops, up to one
// per 1 to 16,384 bytes), and must give exactly the same scan.
// The mesh2 text is written to /dev/null.
#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/commands.h"
#include "preview/draw_preview.h"
#include "preview/file_textures.h"
#include "preview/mesh_list.h"
#include "scan/mesh_scan.h"
#include "scan/same_scan.h"
#include "scan/whole_scan.h"
#include "state/controls.h"
#include "text/format.h"

namespace {

class NullControls : public polyknit::Controls {
  public:
    void SetMessage(const std::string&) override {}
    void SetProgress(float) override {}
    void SetInputSummary(const std::string&) override {}
    void SetOutputSummary(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string scene;
    const unsigned last = size > 0 ? data[size - 1] : 0;
    std::size_t chunkBytes = 1 + last % 64;
    if (size > 0 && data[0] >= 1 && data[0] <= 3) {
        // Lines of 64 characters: the reader sees many of them, the run stays quick.
        static const std::string kBlank(63, ' ');
        static const std::string kFillers[] = {
            kBlank + "\n", kBlank + "\r", "// a comment as filler" + std::string(41, '.') + "\n"};
        const std::string filler = kFillers[data[0] - 1];
        ++data;
        --size;
        constexpr std::size_t kReadBlock = 1 << 20;
        const std::size_t room = kReadBlock - size / 2;
        scene.reserve(room + size);
        while (scene.size() + filler.size() <= room) scene += filler;
        scene.append(room - scene.size(), ' ');
        chunkBytes = room + last % 128;
    }
    scene.append(reinterpret_cast<const char*>(data), size);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const double v = polyknit::LeadingNumber(text.substr(0, 64));
    (void)polyknit::CanonicalNumber(v);

    polyknit::AppState state;
    NullControls controls;
    const bool whole = size % 2 == 1;
    if (whole) {
        polyknit::ScanWholeMeshesInText(scene, "fuzz.inc", state.scan, controls);
        polyknit::ScanResult parallel;
        const polyknit::ScanThreads threads{2 + static_cast<int>(last % 3), chunkBytes,
                                            (last & 0x80) != 0,
                                            std::size_t{1} << ((last >> 4) % 8 * 2)};
        polyknit::ScanWholeMeshesInText(scene, "fuzz.inc", parallel, controls, threads);
        const std::string difference = polyknit::test::ScanDifference(parallel, state.scan);
        if (!difference.empty()) {
            std::fprintf(stderr, "parallel scan differs (chunks of %zu bytes): %s\n", chunkBytes,
                         difference.c_str());
            __builtin_trap();
        }
    } else {
        polyknit::ScanMeshesInText(scene, "fuzz.inc", state.scan, controls);
    }
    if (state.scan.MeshCount() == 0) return 0;
    // What a load does after its scan: every mesh included with no texture, the picture
    // drawn, the first mesh selected.
    polyknit::ResetTextures(state);
    state.view.includedCount = state.scan.MeshCount();
    state.textures[0].useCount = state.scan.MeshCount();
    if (whole) polyknit::AdoptFileTextures(state, controls);
    state.loaded = true;
    polyknit::DrawPreview(state, controls);
    polyknit::SelectMesh(state, controls, 0);

    state.outFile.path = "/dev/null";
    state.output.withScene = size % 4 < 2;
    polyknit::ConvertScene(state, controls, "MeshObject");
    return 0;
}
