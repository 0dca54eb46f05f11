/*
 * Carries out the load, output and convert commands on an AppState and reports each result through
 * Controls. A load has three steps: BeginLoad checks the file, ScanSceneFile fills a separate
 * ScanResult, and FinishLoad moves that result into the state and brings the controls up to date.
 * The scan step is not given the AppState, so it can run apart from the other two, and a cancelled
 * scan leaves the loaded file as it was. LoadScene runs the three in a row. ConvertScene likewise
 * puts CheckConversion and ReportConversion around ConvertMeshes.
 */
#include "commands/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "convert/convert_meshes.h"
#include "preview/draw_preview.h"
#include "preview/file_textures.h"
#include "preview/mesh_list.h"
#include "preview/view_controls.h"
#include "scan/mesh_scan.h"
#include "scan/whole_scan.h"
#include "text/format.h"
#include "text/names.h"
#include "text/status.h"
#include "text/text_file.h"

namespace polyknit {

namespace {

// Lines within a label are separated by '\r', and code that prints these texts elsewhere has to
// translate it.
constexpr const char* kNoInputSummary = "INPUT FILE\r(No file loaded)";
constexpr const char* kNoOutputSummary = "OUTPUT FILE\r(No file loaded)";

// The steady clock is used because a change of the system time during a load would distort the
// result.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Forgets the loaded file: lists, texture names, picture, and every control group off.
void ForgetLoadedFile(AppState& state, Controls& controls) {
    // The "(no texture)" entry is added back at once, since entry 0 of the texture list stands for
    // it. The input path is not reset here; callers set it themselves.
    controls.ClearMeshList();
    controls.ClearTextureBox();
    controls.AddTextureEntry("(no texture)");
    ResetTextures(state);
    controls.ClearSurface();
    controls.ShowSurface();
    state.scan.meshes.clear();
    state.scan.corners.clear();
    state.conversion = ConversionResult{};
    state.view.includedCount = 0;
    state.loaded = false;
    controls.SetEnabled(ControlGroup::OutputButton, false);
    controls.SetEnabled(ControlGroup::ProcessButton, false);
    controls.SetEnabled(ControlGroup::View, false);
    controls.SetEnabled(ControlGroup::Meshes, false);
    controls.SetEnabled(ControlGroup::OutputOptions, false);
    state.view.selectedMesh = -1;
    controls.SetInputSummary(kNoInputSummary);
    controls.SetOutputSummary(kNoOutputSummary);
}

// Whether the Process command will be able to write `path`, or why not: an existing file
// must be writable, and the folder that takes the new or replacing file must be too.
Status CheckWritable(const std::string& path) {
    // This is only a forecast made without creating anything; a write that fails later is still
    // reported by ReportConversion.
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return Status::FromErrno(EISDIR);
    if (exists && ::access(path.c_str(), W_OK) != 0) return Status::FromErrno(errno);
    // Devices and pipes are written where they are; only a regular file is replaced, in the
    // folder of the file a link leads to.
    if (exists && !S_ISREG(st.st_mode)) return Status::Success();
    // Links are resolved first, because the folder that matters is that of the link's target.
    // weakly_canonical also accepts a path whose last part does not exist yet, as for a new output
    // file.
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) resolved = path;
    const std::filesystem::path parent = resolved.parent_path();
    // A bare name such as "out.inc" can have no parent path and then means the current folder.
    // Creating a file in a folder takes both write and search permission.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return Status::FromErrno(errno);
    return Status::Success();
}

}  // namespace

// With every part present the entry reads "Mesh001 Link_2 union (12 faces)"; a mesh without a
// declared name reads "Mesh001 (12 faces)".
std::string MeshEntryText(const MeshRow& mesh) {
    std::string text = mesh.name;
    if (!mesh.declaredName.empty()) text += " " + mesh.declaredName;
    if (mesh.kind == MeshKind::Union) text += " union";
    return text + " (" + PlainNumber(mesh.faceCount) + " faces)";
}

// Gives an empty text for a count of 0. Otherwise the note starts with a space, so notes can be
// joined to each other or put after a finished sentence.
std::string ZeroAreaNote(const LeftOutTriangles& zeroArea) {
    if (zeroArea.count == 0) return {};
    return " " + PlainNumber(zeroArea.count) + (zeroArea.count == 1 ? " triangle" : " triangles") +
           " without area left out (POV-Ray drops them too), the first on line " +
           PlainNumber(zeroArea.firstLine) + ".";
}

// Empty when there is nothing to tell. Callers may append the result directly, as FinishLoad does,
// because each part brings its own leading space.
std::string LoadNotes(const ScanResult& scan) {
    std::string notes = LeftOutNote(scan.leftOut) + ZeroAreaNote(scan.zeroArea);
    for (const MeshRow& mesh : scan.meshes) {
        if (mesh.evaluates) {
            notes += " " + mesh.name +
                     " uses #if, #while or macros: it is read as written, POV-Ray's result may "
                     "differ.";
        }
    }
    return notes;
}

std::string LeftOutNote(const LeftOutTriangles& leftOut) {
    if (leftOut.count == 0) return {};
    return " " + PlainNumber(leftOut.count) + (leftOut.count == 1 ? " triangle" : " triangles") +
           " left out (not six literal vectors inside its braces), the first on line " +
           PlainNumber(leftOut.firstLine) + ".";
}

// An empty optional means that the scan should follow; a value means that the load is already
// over, with its message set. `size` is filled here and must be passed on to FinishLoad.
std::optional<LoadOutcome> BeginLoad(AppState& state, Controls& controls, const std::string& path,
                                     std::int64_t& size) {
    const std::string name = FileName(path);

    // Whether the file can be read is known before anything of the loaded file is forgotten.
    size = 0;
    Status readable = FileSize(path, size);
    // Knowing the size does not prove that the file may be read, so it is also opened once and
    // closed again.
    TextReader trial;
    if (readable.ok()) readable = trial.Open(path);
    if (!readable.ok()) {
        controls.SetMessage("Could not open " + name + ": " + readable.reason + ".");
        return LoadOutcome::Unreadable;
    }
    trial.Close();

    // A file of a single byte is treated as empty too. Unlike an unreadable file, it does replace
    // the loaded one.
    if (size <= 1) {
        state.inFile.path = path;
        ForgetLoadedFile(state, controls);
        controls.SetMessage(name + " empty! File not loaded.");
        controls.SetInputSummary(
            "INPUT FILE\rFile size:  " + FormatValue(static_cast<double>(size), "#,0 bytes") +
            "\r# meshes:   0\r# faces:    0\r# vertices: 0\r# normals:  0");
        return LoadOutcome::Empty;
    }

    controls.SetMessage("Scanning " + name + " for meshes.");
    // FinishLoad measures the load time from here, so the time includes the scan wherever it runs.
    state.startTime = std::chrono::steady_clock::now();
    return std::nullopt;
}

// Needs no AppState, only the reading and the path. The thread count matters to the whole reading
// alone; the classic one is not given it.
Status ScanSceneFile(Reading reading, const std::string& path, ScanResult& scan, Controls& controls,
                     int threads) {
    return reading == Reading::Classic ? ScanMeshes(path, scan, controls)
                                       : ScanWholeMeshes(path, scan, controls, {threads});
}

// Must follow a BeginLoad that returned no outcome. `scan` is used up: on every path but
// cancellation it is left cleared.
LoadOutcome FinishLoad(AppState& state, Controls& controls, const std::string& path,
                       std::int64_t size, ScanResult& scan, const Status& scanned) {
    const std::string name = FileName(path);
    // Tested before anything is forgotten, so the file loaded earlier stays in use with its input
    // path unchanged.
    if (scanned.cancelled()) {
        controls.SetProgress(0);
        controls.SetMessage("Loading " + name + " cancelled.");
        return LoadOutcome::Cancelled;
    }
    state.inFile.path = path;
    ForgetLoadedFile(state, controls);
    // The order matters: ForgetLoadedFile clears the meshes and corners in the state, so swapping
    // first would lose the new scan. The swap copies no corners, and the old contents, now in
    // `scan`, are cleared.
    std::swap(state.scan, scan);
    ClearScan(scan);

    // Every mesh is listed checked and included.
    for (const MeshRow& mesh : state.scan.meshes) controls.AddMeshEntry(MeshEntryText(mesh));
    state.view.includedCount = state.scan.MeshCount();
    controls.SetInputSummary(InputSummary(state.scan, name, size));
    // A new model is shown whole.
    ShowWholeSurface(state.view);
    if (!state.scan.meshes.empty()) ShowViewScale(state, controls);
    // A scan that failed partway may have delivered some meshes, so everything is forgotten again.
    // Here Unreadable means the earlier file is gone too, while from BeginLoad it means that file
    // is still loaded.
    if (!scanned.ok()) {
        ForgetLoadedFile(state, controls);
        controls.SetMessage("Could not open " + name + ": " + scanned.reason + ".");
        return LoadOutcome::Unreadable;
    }
    if (state.scan.MeshCount() == 0) {
        controls.SetMessage(name + " loaded, no meshes found.");
        return LoadOutcome::NoMeshes;
    }

    DrawPreview(state, controls);
    controls.SetEnabled(ControlGroup::OutputButton, true);
    controls.SetEnabled(ControlGroup::View, true);
    controls.SetEnabled(ControlGroup::Meshes, true);
    controls.SetCurrentMesh(0);
    // Every mesh starts on entry 0, "(no texture)", so three meshes give a count of 3. This must
    // come before AdoptFileTextures, or it would overwrite the count left by the assignments made
    // there.
    state.textures[0].useCount = state.scan.MeshCount();
    // The file's own textures, as if typed, before the first mesh shows its texture.
    if (state.reading == Reading::Whole) AdoptFileTextures(state, controls);
    SelectMesh(state, controls, 0);
    state.loaded = true;
    controls.SetMessage(name + " loaded, " + PlainNumber(state.scan.MeshCount()) +
                        " meshes found. Time to load: " +
                        FormatElapsed(SecondsSince(state.startTime)) + "." + LoadNotes(state.scan));
    return LoadOutcome::Loaded;
}

// Runs the whole load on the calling thread and returns only when it is finished.
LoadOutcome LoadScene(AppState& state, Controls& controls, const std::string& path) {
    std::int64_t size = 0;
    if (const std::optional<LoadOutcome> done = BeginLoad(state, controls, path, size))
        return *done;
    ScanResult scan;
    const Status scanned = ScanSceneFile(state.reading, path, scan, controls, state.scanThreads);
    return FinishLoad(state, controls, path, size, scan, scanned);
}

bool IsInputFile(const AppState& state, const std::string& path) {
    if (!state.inFile.IsSet()) return false;
    std::error_code ec;
    // Compares the files themselves, not the spelling, so "./scene.inc" or a link to the input
    // matches. A path that does not exist gives an error and thus false, which lets a new output
    // name through.
    return std::filesystem::equivalent(state.inFile.path, path, ec);
}

// A refusal changes only the message, so an output chosen earlier stays set. The input is tested
// first, because it may well be writable.
bool ChooseOutput(AppState& state, Controls& controls, const std::string& path) {
    if (IsInputFile(state, path)) {
        controls.SetMessage(FileName(path) + " is the input file!  Output file not set.");
        return false;
    }
    if (const Status writable = CheckWritable(path); !writable.ok()) {
        controls.SetMessage("Could not create " + FileName(path) + ": " + writable.reason + ".");
        return false;
    }
    state.outFile.path = path;
    controls.SetOutputSummary("OUTPUT FILE\rFile name:   " + state.outFile.Name());
    controls.SetEnabled(ControlGroup::ProcessButton, true);
    controls.SetEnabled(ControlGroup::OutputOptions, true);
    return true;
}

// Makes the checks that need no file access and stores the object name only once all have passed.
bool CheckConversion(AppState& state, Controls& controls, const std::string& objectName) {
    if (!IsValidName(objectName)) {
        controls.SetMessage("Invalid object name!  File not processed.");
        controls.FocusObjectName();
        return false;
    }
    if (state.view.includedCount <= 0) {
        controls.SetMessage("No meshes selected!  File not processed.");
        return false;
    }
    // POV-Ray cannot parse a mesh2 without faces ("No vertices in triangle mesh.").
    std::int64_t faces = 0;
    // The sum decides, not each mesh: included meshes with 0 and 12 faces pass, while two with 0
    // faces are refused although the included count is 2.
    for (std::int64_t m = 0; m < state.scan.MeshCount(); ++m) {
        const MeshRow& mesh = state.scan.meshes[static_cast<std::size_t>(m)];
        if (mesh.included) faces += mesh.faceCount;
    }
    if (faces == 0) {
        controls.SetMessage("Selected meshes have no faces!  File not processed.");
        return false;
    }
    state.output.objectName = objectName;
    return true;
}

// Sets no message on success, so the one left by the conversion stays. Cancellation is tested
// first to give it its own wording instead of that of a failed write.
bool ReportConversion(const AppState& state, Controls& controls, const Status& written) {
    if (written.cancelled()) {
        controls.SetProgress(0);
        controls.SetMessage("Conversion cancelled. File not processed.");
        return false;
    }
    if (!written.ok()) {
        controls.SetMessage("Could not write " + state.outFile.Name() + ": " + written.reason +
                            ". File not processed.");
        return false;
    }
    return true;
}

// ConvertMeshes runs only after the checks have passed, and reads the object name that
// CheckConversion stored in the state.
bool ConvertScene(AppState& state, Controls& controls, const std::string& objectName) {
    if (!CheckConversion(state, controls, objectName)) return false;
    return ReportConversion(state, controls, ConvertMeshes(state, controls));
}

}  // namespace polyknit
