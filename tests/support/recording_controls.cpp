/*
 * Stands in for the program's controls in tests: the overrides keep their arguments in fields and,
 * but for DrawSegments, append a text of the call to calls, so a test can check both the order of
 * calls and the state they leave. Drawing goes through a working picture: ClearSurface empties it,
 * DrawSegments and DrawShadedFaces add to it, and ShowSurface copies it to the shown fields. The
 * remaining helpers join lines, read files and keep a temporary folder for as long as its TempDir
 * lives.
 */
#include "support/recording_controls.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace polyknit::test {

void RecordingControls::SetMessage(const std::string& text) {
    calls.push_back("SetMessage(" + text + ")");
    message = text;
    messages.push_back(text);
}
void RecordingControls::SetProgress(float value) {
    // std::to_string writes a float with six decimals, so 0.5 is recorded as
    // "SetProgress(0.500000)".
    calls.push_back("SetProgress(" + std::to_string(value) + ")");
    progress = value;
    progressValues.push_back(value);
}
void RecordingControls::SetInputSummary(const std::string& text) {
    calls.push_back("SetInputSummary");
    inputSummary = text;
}
void RecordingControls::SetOutputSummary(const std::string& text) {
    calls.push_back("SetOutputSummary");
    outputSummary = text;
}
void RecordingControls::ClearMeshList() {
    calls.push_back("ClearMeshList");
    meshEntries.clear();
    // Back to -1, the value before any row is set, since a row of the old list would point at an
    // entry that is gone.
    currentMesh = -1;
}
void RecordingControls::AddMeshEntry(const std::string& text) {
    calls.push_back("AddMeshEntry(" + text + ")");
    meshEntries.push_back(text);
}
void RecordingControls::SetCurrentMesh(int row) {
    calls.push_back("SetCurrentMesh(" + std::to_string(row) + ")");
    currentMesh = row;
}
void RecordingControls::ClearTextureBox() {
    calls.push_back("ClearTextureBox");
    textureEntries.clear();
    currentTexture = -1;
}
void RecordingControls::AddTextureEntry(const std::string& text) {
    calls.push_back("AddTextureEntry(" + text + ")");
    textureEntries.push_back(text);
}
void RecordingControls::SetCurrentTexture(int row) {
    calls.push_back("SetCurrentTexture(" + std::to_string(row) + ")");
    currentTexture = row;
}
void RecordingControls::SetTextureBoxEnabled(bool on) {
    calls.push_back(std::string("SetTextureBoxEnabled(") + (on ? "1" : "0") + ")");
    textureBoxEnabled = on;
}
void RecordingControls::SelectTextureText() { calls.push_back("SelectTextureText"); }
void RecordingControls::FocusTextureBox() { calls.push_back("FocusTextureBox"); }
void RecordingControls::FocusObjectName() { calls.push_back("FocusObjectName"); }
void RecordingControls::ClearSurface() {
    calls.push_back("ClearSurface");
    ++clears;
    segments.clear();
    shadedFaces.clear();
}
void RecordingControls::SetSurfaceScale(float left, float top, float width, float height) {
    calls.push_back("SetSurfaceScale");
    scale[0] = left;
    scale[1] = top;
    scale[2] = width;
    scale[3] = height;
}
// Calls add up in segments until ClearSurface, each segment with the colour of its own call.
void RecordingControls::DrawSegments(const Segment* s, std::size_t count, LineColour colour) {
    for (std::size_t i = 0; i < count; ++i) segments.push_back({s[i], colour});
}
void RecordingControls::DrawShadedFaces(const ShadedFaces& faces) {
    calls.push_back("DrawShadedFaces");
    ++shadedCalls;
    shadedPerspective = faces.perspective;
    shadedEyeDistance = faces.eyeDistance;
    for (std::size_t r = 0; r < faces.runCount; ++r) {
        const ShadedRun& run = faces.runs[r];
        // first and end are positions in corners, three to a face, and a face is taken only if it
        // fits whole: first 0 and end 7 give the faces at 0 and 3, and position 6 is left out.
        for (std::int64_t row = run.first; row + 3 <= run.end; row += 3) {
            RecordedShadedFace face;
            for (int j = 0; j < 3; ++j)
                face.corner[j] = faces.points[faces.corners[row + j].vertex];
            face.colour = run.colour;
            shadedFaces.push_back(face);
        }
    }
}
void RecordingControls::ShowSurface() {
    calls.push_back("ShowSurface");
    ++shows;
    // Copied, not moved: drawing on without ClearSurface extends the same picture, and the shown
    // one outlasts the next clear.
    shown = segments;
    shownShaded = shadedFaces;
}
void RecordingControls::SetSurfaceToolTip(const std::string& text) {
    calls.push_back("SetSurfaceToolTip(" + text + ")");
    toolTip = text;
}
void RecordingControls::SetScrollPositions(int horizontal, int vertical) {
    calls.push_back("SetScrollPositions(" + std::to_string(horizontal) + "," +
                    std::to_string(vertical) + ")");
    scrollH = horizontal;
    scrollV = vertical;
}
void RecordingControls::SetEnabled(ControlGroup group, bool on) {
    calls.push_back("SetEnabled(" + std::to_string(static_cast<int>(group)) + "," +
                    (on ? "1" : "0") + ")");
    // The group's number is the index, so it must lie in 0 to 4, the five slots of enabled.
    enabled[static_cast<int>(group)] = on;
}

std::string JoinCr(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\r';
        out += lines[i];
    }
    return out;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "polyknit-test-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's in tmpl, so it needs a writable string,
    // and path_ is taken from it only afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A folder without write permission cannot be emptied, so the owner's rights are added back
    // first. The error_code forms keep the destructor from throwing when either step fails.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
    const std::string p = File(name);
    std::ofstream out(p, std::ios::binary);
    out << content;
    return p;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace polyknit::test
