/*
 * Turns a command line into one load and, unless only a listing was asked for, one conversion
 * through the core commands. ParseCommandLine fills a Settings or gives the reason it could not.
 * RunConversion then drives LoadScene, the texture and exclusion edits and ConvertScene on one
 * AppState, with CliControls standing in for the window. The core reports through CliControls, so
 * its message and summaries must be read after the call that set them and before the next one
 * replaces them. Results go to `out`; progress, notes and refusals go to `err`. RunConvert has the
 * last word on the exit status, once `out` is flushed.
 */
#include "cli/convert_cli.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "preview/mesh_list.h"
#include "state/app_state.h"
#include "state/controls.h"
#include "text/format.h"
#include "text/text_file.h"

namespace polyknit::cli {

namespace {

constexpr const char* kProgram = "polyknit-convert";
// POLYKNIT_VERSION must expand to a quoted string, since it is joined to the program name as a
// neighbouring literal.
constexpr const char* kVersion = "polyknit-convert " POLYKNIT_VERSION;  // from CMakeLists.txt
constexpr const char* kSynopsis = "Usage: polyknit-convert [options] INPUT [OUTPUT]";

// The default object name, the thread limit and the option letters are written out here as well as
// in Settings and ParseCommandLine, so a change to one needs the other.
constexpr const char* kHelp =
    "Usage: polyknit-convert [options] INPUT [OUTPUT]\n"
    "\n"
    "Finds the meshes of the POV-Ray scene file INPUT (and its unions of triangles) and\n"
    "writes them as one #declared mesh2 object to OUTPUT, every distinct vertex and normal\n"
    "stored once, with the meshes' textures, uv and modifiers.\n"
    "Without OUTPUT the file is written beside INPUT, its extension replaced by \"_mesh2.inc\"\n"
    "(scene.inc gives scene_mesh2.inc); an existing OUTPUT is replaced only when the\n"
    "conversion succeeds.\n"
    "\n"
    "Options:\n"
    "  -n, --name NAME         object name (default MeshObject): letters A-Z and a-z,\n"
    "                          digits and \"_\", not starting with a digit\n"
    "  -s, --scene             include texture declarations and the default scene\n"
    "  -x, --exclude MESH      leave a mesh out; MESH is its list name (Mesh001), the name\n"
    "                          the file declares it by (Link_2) or its row index (1);\n"
    "                          repeatable\n"
    "  -t, --texture MESH=TEX  assign texture TEX to MESH as if TEX were typed in the\n"
    "                          texture box with MESH current and Enter pressed; an existing\n"
    "                          name in any letter case is reused; repeatable, applied in the\n"
    "                          order given and before the exclusions\n"
    "  -l, --list              scan only: print the mesh list and the input summary\n"
    "      --classic           the classic reading: smooth triangles only, \"mesh\" found\n"
    "                          anywhere in the text, nothing of the file's textures, uv or\n"
    "                          modifiers\n"
    "      --threads N         read the file and write the output with N threads, 1 to\n"
    "                          1024 (default: one per hardware thread); the output is the\n"
    "                          same for every N\n"
    "  -q, --quiet             no progress display\n"
    "  -h, --help              show this help\n"
    "      --version           show the version\n"
    "\n"
    "Exit status: 0 written or listed; 1 refused (the reason on stderr, nothing written;\n"
    "also a file without meshes under --list); 2 bad usage.\n";

// What the command line asks for.
struct Settings {
    // Both file names hold the bytes from RawArgument, while the object, mesh and texture names
    // below are UTF-8 text from the parser.
    std::string input;
    std::string output;  // empty: beside the input
    std::string objectName = "MeshObject";
    bool withScene = false;
    bool listOnly = false;
    bool classic = false;
    bool quiet = false;
    int threads = 0;                                            // 0: one per hardware thread
    std::vector<std::pair<std::string, std::string>> textures;  // (mesh, texture), in order
    std::vector<std::string> exclusions;
};

// What ParseCommandLine decided. Settings is complete only for Run, and the problem text is set
// only for BadUsage.
enum class Request { Run, Help, Version, BadUsage };

// For names and messages; file names go through RawArgument instead, because decoding and encoding
// again can change their bytes.
std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// File names are passed on as the bytes the shell gave, so that a name which is not valid
// UTF-8 still names the same file.
std::string RawArgument(const QString& decoded, int argc, char** argv) {
    // The parser hands back decoded text only, so the original is found by decoding each argument
    // again and comparing. The search starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == decoded) return argv[i];
    }
    return decoded.toLocal8Bit().toStdString();
}

// Checks run from the general to the particular: syntax, then help and version, then the file
// names, then option values, then combinations. The first failure ends the parse, so `problem`
// holds one reason and `settings` may be partly filled.
Request ParseCommandLine(int argc, char** argv, Settings& settings, std::string& problem) {
    QCommandLineParser parser;
    // Letters after a single dash are read as short options run together, so "-sq" means "-s -q".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QCommandLineOption name({"n", "name"}, "object name", "NAME");
    const QCommandLineOption scene({"s", "scene"}, "include the default scene");
    const QCommandLineOption exclude({"x", "exclude"}, "leave a mesh out", "MESH");
    const QCommandLineOption texture({"t", "texture"}, "assign a texture", "MESH=TEX");
    const QCommandLineOption list({"l", "list"}, "scan only");
    const QCommandLineOption classic("classic", "the classic reading");
    const QCommandLineOption quiet({"q", "quiet"}, "no progress display");
    const QCommandLineOption threads("threads", "threads of the reading", "N");
    const QCommandLineOption help({"h", "help"}, "show the help");
    const QCommandLineOption version("version", "show the version");
    parser.addOptions(
        {name, scene, exclude, texture, list, classic, quiet, threads, help, version});

    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // The parser takes the first entry as the program's name, so the list must hold one even when
    // argv is empty.
    if (arguments.isEmpty()) arguments << kProgram;
    // parse() only reports a failure, where process() would print and end the program itself; the
    // streams and exit status stay in the hands of Run.
    if (!parser.parse(arguments)) {
        problem = Utf8(parser.errorText());
        return Request::BadUsage;
    }
    // Help and version are answered before INPUT is required, so "--help" alone is good usage. An
    // unknown option has already been refused by then, even beside "--help".
    if (parser.isSet(help)) return Request::Help;
    if (parser.isSet(version)) return Request::Version;

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        problem = "Missing INPUT.";
        return Request::BadUsage;
    }
    if (positional.size() > 2) {
        problem = "Too many arguments: only INPUT and OUTPUT are taken.";
        return Request::BadUsage;
    }
    settings.input = RawArgument(positional[0], argc, argv);
    if (positional.size() == 2) settings.output = RawArgument(positional[1], argc, argv);
    settings.withScene = parser.isSet(scene);
    settings.listOnly = parser.isSet(list);
    settings.classic = parser.isSet(classic);
    settings.quiet = parser.isSet(quiet);
    if (parser.isSet(name)) settings.objectName = Utf8(parser.value(name));
    if (parser.isSet(threads)) {
        constexpr int kMostThreads = 1024;
        const QString value = parser.value(threads);
        bool ok = false;
        const int count = value.toInt(&ok);
        // Comparing with the number printed back accepts only the plain spelling: "8" passes,
        // while "08" and "+8" read as 8 but are refused. 0 is refused too, although Settings uses
        // it inside for the default.
        if (!ok || count < 1 || count > kMostThreads || value != QString::number(count)) {
            problem = "--threads takes a count from 1 to 1024, not '" + Utf8(value) + "'.";
            return Request::BadUsage;
        }
        settings.threads = count;
    }
    for (const QString& value : parser.values(exclude)) settings.exclusions.push_back(Utf8(value));
    for (const QString& value : parser.values(texture)) {
        const auto equals = value.indexOf('=');
        // The split is at the first "=": "Link_2=Gold" gives "Link_2" and "Gold", and any later
        // "=" stays in the texture name. The position is -1 without "=" and 0 with an empty mesh
        // name; both are refused. An empty texture name passes here and is left to
        // EnterTextureName.
        if (equals <= 0) {
            problem = "--texture takes MESH=TEX, not '" + Utf8(value) + "'.";
            return Request::BadUsage;
        }
        settings.textures.emplace_back(Utf8(value.left(equals)), Utf8(value.mid(equals + 1)));
    }
    // The name is tested with isSet because "--name MeshObject" would look the same as the default
    // in `settings`. --classic, --threads and --quiet affect the scan or its display and so go
    // with --list.
    if (settings.listOnly && (positional.size() == 2 || parser.isSet(name) || settings.withScene ||
                              !settings.exclusions.empty() || !settings.textures.empty())) {
        problem = "--list scans only: it takes no OUTPUT, --name, --scene, --exclude or --texture.";
        return Request::BadUsage;
    }
    return Request::Run;
}

// A progress message ends in " (", a whole percentage and "%)": "Converting to mesh2. (42%)".
bool IsProgressMessage(std::string_view text) {
    // The text is eaten from its end. For the example above, "%)" goes first, then the digits 2
    // and 4, and what is left must end in " (". At least one digit is needed, so " (%)" is not
    // progress.
    if (!text.ends_with("%)")) return false;
    text.remove_suffix(2);
    std::size_t digits = 0;
    while (!text.empty() && text.back() >= '0' && text.back() <= '9') {
        text.remove_suffix(1);
        ++digits;
    }
    return digits > 0 && text.ends_with(" (");
}

// The window's controls as far as the converter needs them: the message panel, the two
// summary labels and the mesh list are kept for printing; the progress bar and its messages
// become one line on the terminal, rewritten in place.
class CliControls final : public Controls {
  public:
    // `err` is kept by reference and must outlive this object.
    CliControls(std::ostream& err, bool showProgress) : err_(err), showProgress_(showProgress) {}

    // Each text holds the latest value the core set. It is kept even when progress is not shown,
    // since RunConversion takes refusal reasons from `message`.
    std::string message;
    std::string inputSummary;
    std::string outputSummary;
    std::vector<std::string> meshEntries;

    // One step of progress is a message and a value, which the core sets in either order;
    // the line is drawn once both have arrived.
    void SetMessage(const std::string& text) override {
        message = text;
        if (!showProgress_ || !IsProgressMessage(text)) return;
        // A second message before any value means the earlier step will get none, so that step is
        // drawn with the last known value before its text is replaced.
        if (messageFresh_) DrawStep();
        progressText_ = text;
        messageFresh_ = true;
        if (valueFresh_) DrawStep();
    }
    void SetProgress(float value) override {
        // Zero marks the end of an operation, not a step, so the line is cleared rather than drawn
        // with an empty bar.
        if (value <= 0) {
            EndProgress();
            return;
        }
        if (!showProgress_) return;
        // The mirror case of SetMessage: two values in a row, so the first is drawn with the last
        // known message. In the usual order, "(42%)" then 42, the message waits and the value
        // draws the line once.
        if (valueFresh_) DrawStep();
        progress_ = value;
        valueFresh_ = true;
        if (messageFresh_) DrawStep();
    }
    void SetInputSummary(const std::string& text) override { inputSummary = text; }
    bool HasSurface() const override { return false; }  // a picture nobody sees is not drawn
    void SetOutputSummary(const std::string& text) override { outputSummary = text; }
    void ClearMeshList() override { meshEntries.clear(); }
    void AddMeshEntry(const std::string& text) override { meshEntries.push_back(text); }

    // Clears the progress line, leaving the cursor at the start of the empty line.
    void EndProgress() {
        // Overwrites the line with as many spaces as were drawn. When progress is not shown
        // `drawn_` stays 0 and nothing reaches `err`, so calling this repeatedly or without need
        // is harmless.
        if (drawn_ > 0) err_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
        drawn_ = 0;
        progressText_.clear();
        messageFresh_ = valueFresh_ = false;
    }

  private:
    void DrawStep() {
        // A value that arrives before any progress message has no text to go with it and is
        // dropped. Both flags are cleared either way, so the next step starts afresh.
        if (!progressText_.empty()) DrawLine();
        messageFresh_ = valueFresh_ = false;
    }

    void DrawLine() {
        constexpr int kCells = 20;
        // Adding 0.5 before the cut rounds to the nearest cell: 42 gives 8.4 + 0.5 = 8.9, so 8
        // cells of 20 are filled. The clamp below keeps both string lengths from going negative
        // when a value lies above 100.
        int filled = static_cast<int>(progress_ / 100 * kCells + 0.5f);
        filled = filled < 0 ? 0 : (filled > kCells ? kCells : filled);
        std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kCells - filled), '.') + "] " +
                           progressText_;
        const std::size_t length = line.size();
        // A shorter line is padded with spaces, or the tail of the longer one before it would
        // remain on the terminal.
        if (length < drawn_) line.append(drawn_ - length, ' ');
        err_ << '\r' << line << std::flush;
        // Keeps the longest length drawn so far, so that EndProgress clears every column used.
        drawn_ = length > drawn_ ? length : drawn_;
    }

    std::ostream& err_;
    bool showProgress_;
    float progress_ = 0;
    std::string progressText_;
    bool messageFresh_ = false;  // set since the line was last drawn
    bool valueFresh_ = false;
    std::size_t drawn_ = 0;  // characters on the progress line
};

// The summaries separate their lines with '\r', which on a terminal would write each line over the
// one before.
void PrintLabel(std::ostream& out, const std::string& text) {
    for (const char c : text) out << (c == '\r' ? '\n' : c);
    out << '\n';
}

// The row of the mesh named `key` as listed ("Mesh001"), or given by its row index ("1");
// -1 when there is no such mesh.
int FindMesh(const AppState& state, const std::string& key) {
    for (std::int64_t row = 0; row < state.scan.MeshCount(); ++row) {
        if (state.scan.meshes[static_cast<std::size_t>(row)].name == key)
            return static_cast<int>(row);
    }
    // The name the file declares it by (the first mesh declared so, should several be).
    for (std::int64_t row = 0; row < state.scan.MeshCount(); ++row) {
        const MeshRow& mesh = state.scan.meshes[static_cast<std::size_t>(row)];
        if (!mesh.declaredName.empty() && mesh.declaredName == key) return static_cast<int>(row);
    }
    // Only digits may be a row index, which also keeps out "-1". Names were tried first, so an
    // index counts only when no mesh is called that.
    if (key.empty() || key.find_first_not_of("0123456789") != std::string::npos) return -1;
    std::int64_t row = 0;
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), row);
    // A number too large for 64 bits gives an error code and is treated like any row past the end.
    // Rows count from 0: with two meshes "1" is the second and "2" is unknown.
    if (ec != std::errc() || end != key.data() + key.size() || row >= state.scan.MeshCount())
        return -1;
    return static_cast<int>(row);
}

// scene.inc gives scene_mesh2.inc, in the same folder.
std::string DefaultOutput(const std::string& input) {
    // Only the last extension is replaced: "a.b.inc" gives "a.b_mesh2.inc". A bare file name has
    // an empty parent path, so the result stays relative to the current folder.
    const std::filesystem::path path(input);
    return (path.parent_path() / (path.stem().string() + "_mesh2.inc")).string();
}

// Flushing `out` first keeps the listing ahead of the refusal when both streams share a terminal.
// The status is returned so that callers can leave with it directly.
int Refuse(std::ostream& out, std::ostream& err, const std::string& message) {
    out << std::flush;
    err << message << '\n' << std::flush;
    return kExitRefused;
}

// Gives mesh `row` the texture `name`, as typed for it in the window. False, with the
// reason in the message, when the name was not taken.
bool GiveTexture(AppState& state, CliControls& controls, int row, const std::string& name) {
    // EnterTextureName is given no row, so the mesh has to be made current and selected before it
    // is called.
    controls.SetCurrentMesh(row);
    SelectMesh(state, controls, row);
    return EnterTextureName(state, controls, name) >= 0;
}

// Loads, lists, edits and converts in that order, and leaves at the first refusal. The output is
// not touched before ConvertScene, so an unknown mesh or a refused texture stops the run while an
// existing output is still as it was.
int RunConversion(const Settings& settings, std::ostream& out, std::ostream& err,
                  bool showProgress) {
    AppState state;
    ResetToStartDefaults(state);
    // The choices of the command line are laid over the start defaults, so they must come after
    // the reset.
    if (settings.classic) state.reading = Reading::Classic;
    state.scanThreads = settings.threads;
    CliControls controls(err, showProgress);

    const LoadOutcome loaded = LoadScene(state, controls, settings.input);
    controls.EndProgress();
    // An unreadable file has no summary worth printing. An empty file or one without meshes goes
    // on, so its input summary is printed before the refusal below.
    if (loaded == LoadOutcome::Unreadable) return Refuse(out, err, controls.message);

    // Every note begins with a space, so the colon is followed by none here.
    if (const std::string notes = LoadNotes(state.scan); !notes.empty())
        err << kProgram << ":" << notes << '\n' << std::flush;
    for (const std::string& entry : controls.meshEntries) out << entry << '\n';
    if (!controls.meshEntries.empty()) out << '\n';
    PrintLabel(out, controls.inputSummary);
    out << std::flush;
    // Tested before `listOnly`, which is why a file without meshes gives status 1 even when only a
    // listing was asked for.
    if (loaded != LoadOutcome::Loaded) return Refuse(out, err, controls.message);
    if (settings.listOnly) return kExitDone;

    const std::string output =
        settings.output.empty() ? DefaultOutput(settings.input) : settings.output;
    // The output path is set directly further down, without ChooseOutput, so its check against
    // overwriting the input is made here.
    if (IsInputFile(state, output)) {
        return Refuse(out, err, FileName(output) + " is the input file!  File not processed.");
    }

    for (const auto& [mesh, texture] : settings.textures) {
        // The key is looked up again for each assignment, so a mesh may be named several times and
        // in different ways; assignments run in the order given.
        const int row = FindMesh(state, mesh);
        if (row < 0) return Refuse(out, err, "Unknown mesh " + mesh + "!  File not processed.");
        if (!GiveTexture(state, controls, row, texture)) {
            return Refuse(out, err, controls.message);
        }
    }
    for (const std::string& mesh : settings.exclusions) {
        const int row = FindMesh(state, mesh);
        if (row < 0) return Refuse(out, err, "Unknown mesh " + mesh + "!  File not processed.");
        SetMeshIncluded(state, controls, row, false);
    }

    state.output.withScene = settings.withScene;
    // ConvertScene takes the destination from the state, not as an argument, so this must be set
    // before the call.
    state.outFile.path = output;
    const bool written = ConvertScene(state, controls, settings.objectName);
    controls.EndProgress();
    if (!written) return Refuse(out, err, controls.message);

    out << '\n';
    // The controls hold the latest text of each label, so this is the input summary as it stands
    // after the conversion.
    PrintLabel(out, controls.inputSummary);
    out << '\n';
    PrintLabel(out, controls.outputSummary);
    out << '\n' << controls.message << '\n' << std::flush;
    return kExitDone;
}

// Runs the command line; RunConvert checks what it printed.
int Run(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    Settings settings;
    std::string problem;
    switch (ParseCommandLine(argc, argv, settings, problem)) {
        case Request::Help:
            out << kHelp << std::flush;
            return kExitDone;
        case Request::Version:
            out << kVersion << '\n' << std::flush;
            return kExitDone;
        case Request::BadUsage:
            err << kProgram << ": " << problem << '\n'
                << kSynopsis << '\n'
                << "Run \"" << kProgram << " --help\" for the options.\n"
                << std::flush;
            return kExitUsage;
        case Request::Run:
            break;
    }
    // Progress needs both a terminal and no --quiet; in a redirected stderr the '\r' rewriting
    // would leave every step in the file.
    return RunConversion(settings, out, err, errIsTerminal && !settings.quiet);
}

}  // namespace

int RunConvert(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const int code = Run(argc, argv, out, err, errIsTerminal);
    // What was printed must have arrived: a full disk under stdout is an error, not a success.
    out.flush();
    // A stream's error state stays set after a failed write, so this one test covers everything
    // printed before it as well as the flush.
    if (out) return code;
    err << kProgram << ": Could not write to standard output.\n" << std::flush;
    // Only a success is turned into a refusal; a run that already failed keeps its own status, so
    // bad usage stays 2.
    return code == kExitDone ? kExitRefused : code;
}

}  // namespace polyknit::cli
