// The three file commands of the command toolbar, after their dialogs: the window (or the
// command-line converter) asks for the file name and the overwrite answer, then calls these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/app_state.h"
#include "state/controls.h"
#include "text/names.h"
#include "text/status.h"

namespace polyknit {

enum class LoadOutcome {
    Unreadable,  // the file could not be opened or read: nothing of the loaded file forgotten
    Empty,       // 0 or 1 byte: "... empty! File not loaded."
    NoMeshes,    // scanned, no mesh found
    Loaded,      // at least one mesh
    Cancelled,   // the user stopped the scan: nothing of the loaded file forgotten
};

// The Input command for the chosen file `path` (never empty: a cancelled dialog never calls).
// A file that cannot be opened or read gives "Could not open NAME: REASON.".
LoadOutcome LoadScene(AppState& state, Controls& controls, const std::string& path);

// LoadScene in its three steps, for a window that scans on a worker thread.
// BeginLoad checks that `path` can be read and gives its `size`; it gives the outcome when the
// load ends there (Unreadable, Empty), else nothing, having said "Scanning NAME for meshes.".
std::optional<LoadOutcome> BeginLoad(AppState& state, Controls& controls, const std::string& path,
                                     std::int64_t& size);
// The scan itself, with the reading `reading`, into `scan`: it touches nothing else, so it may
// run on another thread (with `controls` safe to call from there; every call on it comes from
// that thread). Status::Cancelled() when the user stopped it. The whole reading shares its work
// among `threads` threads (0: one per hardware thread; 1: read in one).
Status ScanSceneFile(Reading reading, const std::string& path, ScanResult& scan, Controls& controls,
                     int threads = 0);
// Takes the finished scan into `state` (leaving `scan` empty) and does what follows a load:
// the mesh list, the summaries, the preview, the first selection and the message. A cancelled
// scan changes nothing of the loaded file and says "Loading NAME cancelled.".
LoadOutcome FinishLoad(AppState& state, Controls& controls, const std::string& path,
                       std::int64_t size, ScanResult& scan, const Status& scanned);

// The mesh list's entry for `mesh`: "Mesh000 (212 faces)", with the declared name and "union"
// where they apply ("Mesh001 Link_2 union (24 faces)").
std::string MeshEntryText(const MeshRow& mesh);

// What the load message adds after its first sentence: the triangles left out, those without
// area, and the meshes whose bodies POV-Ray would evaluate; each with a blank ahead.
std::string LoadNotes(const ScanResult& scan);

// " 2 triangles without area left out (...)" (with a blank ahead), or empty.
std::string ZeroAreaNote(const LeftOutTriangles& zeroArea);

// " 2 triangles left out (...), the first on line 12." (with a blank ahead), the note the load
// message ends with when the scan left triangles out; empty when it left none.
std::string LeftOutNote(const LeftOutTriangles& leftOut);

// True when `path` names the loaded input file, by whatever path (a link, another folder).
bool IsInputFile(const AppState& state, const std::string& path);

// The Output command once the user chose `path` and, where it existed, answered Yes: checks
// that the Process command will be able to write it, remembers it and enables the Process
// button and the output options. Nothing on disk changes: Process writes the file. False
// (with the reason in the message panel) for the input file itself or a file that could not
// be written; nothing changes then.
bool ChooseOutput(AppState& state, Controls& controls, const std::string& path);

// The Process command with the text of the object-name box. True when the file was written;
// false with the reason in the message panel, "Could not write NAME: REASON. File not
// processed." when the writing failed.
bool ConvertScene(AppState& state, Controls& controls, const std::string& objectName);

// ConvertScene in its steps, for a window that converts on a worker thread: CheckConversion
// refuses what ConvertScene refuses (true when the conversion may start); ConvertMeshes
// (convert/convert_meshes.h) converts and writes; ReportConversion says why a conversion that
// failed or was cancelled ("Conversion cancelled. File not processed.") wrote nothing, and
// gives true for one that was written.
bool CheckConversion(AppState& state, Controls& controls, const std::string& objectName);
bool ReportConversion(const AppState& state, Controls& controls, const Status& written);

}  // namespace polyknit
