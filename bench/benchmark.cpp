// benchmark: Polyknit at scale, against the floor and against POV-Ray's own parse.
//
//   benchmark --data DIR --generator PATH --convert PATH [--csv FILE] [--big]
//
// For 100,000 and 1,000,000 faces (and 4,000,000 and 16,000,000 with --big) it generates the
// scene into DIR (once; again when the generator is newer) and measures, each size in fresh
// child processes:
//   - the floor: one pass over the file that only finds the line ends, as `wc -l` does;
//   - Polyknit's scan (the default reading, as the load command scans), its
//     conversion and its write, each and in total, in process, with one thread and with P
//     (the cores, at most 8);
//   - the peak memory and the wall time of a whole polyknit-convert run, --threads 1 and P,
//     each writing its output anew (and with P threads once more, replacing the output of the
//     run before: the freeing of the old file's pages is the system's work, added to the run);
//   - the loading of the scene into the main window (scan and first redraw, offscreen), the
//     preview redraw, and the same surface drawing the same segments from a prepared array;
//   - where povray is installed, POV-Ray parsing the scene and parsing the written mesh2
//     file (100,000 faces, and 1,000,000 with --big);
//   - at 1,000,000 faces, every exporter's style of generate_scene (--style, and CR LF line
//     ends) as a polyknit-convert run with 1 and P threads.
// It ends with the targets, each said to hold or be missed, with the core count.
// Every figure is the best of 3 runs (peak memory: the largest of the 3; the scan, conversion
// and write figures the best of two rounds of 3 over all sizes; the two draws the best of 9,
// taken in turn). The files are read from the
// page cache: the first run of each figure warms it. The report is a table on stdout and a CSV
// file.
//
// Children (run by the report itself):
//   benchmark --phases SCENE OUTPUT THREADS   floor, scan, conversion and write
//   benchmark --window SCENE          window load, redraw and prepared-array draw
// print "key value" lines on stdout.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_meshes.h"
#include "preview/draw_preview.h"
#include "scan/mesh_scan.h"
#include "scan/whole_scan.h"
#include "state/app_state.h"
#include "state/controls.h"
#include "text/text_file.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/preview_surface.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// ---- child: floor, scan, conversion, write ---------------------------------------------------

// The floor: one pass that reads the file in blocks and finds its line ends.
double FloorPass(const std::string& path, std::int64_t& lineEnds) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::vector<char> block(128 * 1024);
    lineEnds = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got <= 0) break;
        const char* p = block.data();
        const char* const end = p + got;
        while ((p = static_cast<const char*>(
                    std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
            ++lineEnds;
            ++p;
        }
    }
    ::close(fd);
    return Seconds(start, Clock::now());
}

// A window that shows nothing; it notes when the writing of the output file begins, which
// splits ConvertMeshes into its conversion and its write.
class TimingControls : public polyknit::Controls {
  public:
    void SetMessage(const std::string& text) override {
        if (!writeStart && text.rfind("Writing file ", 0) == 0) writeStart = Clock::now();
    }
    void SetProgress(float) override {}
    void SetInputSummary(const std::string&) override {}
    void SetOutputSummary(const std::string&) override {}

    std::optional<Clock::time_point> writeStart;
};

int RunPhases(const std::string& scene, const std::string& output, int threads) {
    double floorBest = 1e300, scanBest = 1e300, convertBest = 1e300, writeBest = 1e300;
    double totalBest = 1e300;
    std::int64_t lineEnds = 0;
    std::int64_t faces = 0, vertices = 0, normals = 0;
    double poolMb = 0, cornersMb = 0, indexMb = 0;
    for (int run = 0; run < kRuns; ++run) {
        floorBest = std::min(floorBest, FloorPass(scene, lineEnds));

        polyknit::AppState state;
        polyknit::ResetToStartDefaults(state);
        state.scanThreads = threads;
        TimingControls controls;
        const auto scanStart = Clock::now();
        state.inFile.path = scene;
        // The default reading, as the window and polyknit-convert read.
        if (const polyknit::Status scanned =
                polyknit::ScanWholeMeshes(scene, state.scan, controls, {threads});
            !scanned.ok()) {
            std::fprintf(stderr, "Could not read %s: %s\n", scene.c_str(), scanned.reason.c_str());
            return 1;
        }
        state.view.includedCount = state.scan.MeshCount();
        const auto scanEnd = Clock::now();

        state.outFile.path = output;
        const auto convertStart = Clock::now();
        if (const polyknit::Status written = polyknit::ConvertMeshes(state, controls);
            !written.ok()) {
            std::fprintf(stderr, "Could not write %s: %s\n", output.c_str(),
                         written.reason.c_str());
            return 1;
        }
        if (!controls.writeStart) return 1;
        const auto convertEnd = Clock::now();

        const double scan = Seconds(scanStart, scanEnd);
        const double convert = Seconds(convertStart, *controls.writeStart);
        const double write = Seconds(*controls.writeStart, convertEnd);
        scanBest = std::min(scanBest, scan);
        convertBest = std::min(convertBest, convert);
        writeBest = std::min(writeBest, write);
        totalBest = std::min(totalBest, scan + convert + write);
        faces = state.scan.CornerCount() / 3;
        poolMb = static_cast<double>(state.scan.pool.MemoryBytes()) / 1e6;
        cornersMb =
            static_cast<double>(state.scan.corners.capacity() * sizeof(polyknit::CornerRow)) / 1e6;
        indexMb =
            static_cast<double>(
                (state.conversion.vertexRemap.capacity() + state.conversion.normalRemap.capacity() +
                 state.conversion.vertices.capacity() + state.conversion.normals.capacity()) *
                sizeof(std::uint32_t)) /
            1e6;
        vertices = static_cast<std::int64_t>(state.conversion.vertices.size());
        normals = static_cast<std::int64_t>(state.conversion.normals.size());
    }
    std::printf("line_ends %lld\nfaces %lld\ndistinct_vertices %lld\ndistinct_normals %lld\n",
                static_cast<long long>(lineEnds), static_cast<long long>(faces),
                static_cast<long long>(vertices), static_cast<long long>(normals));
    std::printf("pool_mb %.3f\ncorners_mb %.3f\nindex_mb %.3f\n", poolMb, cornersMb, indexMb);
    std::printf("floor %.6f\nscan %.6f\nconvert %.6f\nwrite %.6f\ntotal %.6f\n", floorBest,
                scanBest, convertBest, writeBest, totalBest);
    return 0;
}

// ---- child: the window ------------------------------------------------------------------------

class NoDialogs : public polyknit::ui::Dialogs {
  public:
    QString OpenFileName(QWidget*) override { return {}; }
    QString SaveFileName(QWidget*) override { return {}; }
    bool ConfirmOverwrite(QWidget*) override { return false; }
    void ShowAbout(QWidget*) override {}
};

// Keeps the segments of one redraw, batch by batch, as the surface receives them.
class SegmentRecorder : public polyknit::Controls {
  public:
    struct Batch {
        std::vector<polyknit::Segment> segments;
        polyknit::LineColour colour;
    };
    void SetMessage(const std::string&) override {}
    void SetProgress(float) override {}
    void SetInputSummary(const std::string&) override {}
    void SetOutputSummary(const std::string&) override {}
    void DrawSegments(const polyknit::Segment* segments, std::size_t count,
                      polyknit::LineColour colour) override {
        batches.push_back({{segments, segments + count}, colour});
        total += count;
    }
    std::vector<Batch> batches;
    std::size_t total = 0;
};

double BestOf(const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, Seconds(start, Clock::now()));
    }
    return best;
}

int RunWindow(int argc, char** argv, const std::string& scene) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window reads and keeps its place in a settings store of its own here.
    QTemporaryDir settingsDir;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    polyknit::AppState state;
    NoDialogs dialogs;
    polyknit::ui::MainWindow window(state, dialogs);
    window.show();
    QApplication::processEvents();
    auto* pic = window.findChild<polyknit::ui::PreviewSurface*>(QStringLiteral("preview"));
    if (!pic) return 1;

    const QString path = QString::fromLocal8Bit(scene.c_str());
    const double load = BestOf([&] {
        window.OpenFile(path);  // the scan runs on a worker thread: until it has ended
        while (window.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    });
    if (!state.loaded) return 1;

    // The redraw and the prepared-array draw taken in turn, so that both see the machine in
    // the same moments; short enough to take the best of more runs.
    SegmentRecorder recorder;
    polyknit::DrawPreview(state, recorder);
    double redraw = 1e300, prepared = 1e300;
    for (int run = 0; run < 3 * kRuns; ++run) {
        auto start = Clock::now();
        polyknit::DrawPreview(state, window);
        redraw = std::min(redraw, Seconds(start, Clock::now()));
        start = Clock::now();
        pic->Clear();
        for (const auto& batch : recorder.batches)
            pic->Draw(batch.segments.data(), batch.segments.size(), batch.colour);
        pic->Show();
        prepared = std::min(prepared, Seconds(start, Clock::now()));
    }
    std::printf("window_load %.6f\nredraw %.6f\nprepared %.6f\nsegments %zu\npicture %dx%d\n", load,
                redraw, prepared, recorder.total, pic->Picture().width(), pic->Picture().height());
    return 0;
}

// ---- the report -------------------------------------------------------------------------------

struct Child {
    bool ok = false;
    std::string out;
    long maxRssKb = 0;
};

// Runs `args` (args[0] a path) in `dir` when given, collecting its standard output (and its
// error stream too with `withErrors`; otherwise that goes nowhere).
Child Run(const std::vector<std::string>& args, const std::string& dir = {},
          bool withErrors = false) {
    Child result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    const pid_t pid = ::fork();
    if (pid < 0) return result;
    if (pid == 0) {
        ::dup2(fds[1], 1);
        if (withErrors) {
            ::dup2(fds[1], 2);
        } else {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) ::dup2(null, 2);
        }
        ::close(fds[0]);
        ::close(fds[1]);
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.maxRssKb = usage.ru_maxrss;
    return result;
}

std::map<std::string, double> KeyValues(const std::string& text) {
    std::map<std::string, double> values;
    std::istringstream in(text);
    std::string key, value;
    while (in >> key >> value) {
        double v = 0;
        if (std::from_chars(value.data(), value.data() + value.size(), v).ec == std::errc())
            values[key] = v;
    }
    return values;
}

// POV-Ray's "Parse Time: ... (12.345 seconds)".
std::optional<double> ParseTime(const std::string& text) {
    const auto at = text.find("Parse Time:");
    if (at == std::string::npos) return std::nullopt;
    const auto open = text.find('(', at);
    if (open == std::string::npos) return std::nullopt;
    double v = 0;
    const char* first = text.data() + open + 1;
    if (std::from_chars(first, text.data() + text.size(), v).ec != std::errc()) return std::nullopt;
    return v;
}

std::string FindPovray() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
        const std::string candidate = dirs.substr(begin, end - begin) + "/povray";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        begin = end + 1;
    }
    return {};
}

std::optional<double> PovrayParse(const std::string& povray, const std::string& file,
                                  const std::string& workDir) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        // POV-Ray prints its statistics on its error stream.
        const Child c = Run({povray, "-D", "+W1", "+H1", "+I" + file, "+O" + workDir + "/pov.png"},
                            workDir, true);
        const std::optional<double> t = ParseTime(c.out);
        if (!t) return std::nullopt;
        best = std::min(best, *t);
    }
    return best;
}

std::int64_t FileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

double ModifiedTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
}

struct Figures {
    std::int64_t faces = 0;
    std::map<std::string, double> v;  // by metric key; absent = not measured
    std::optional<double> Get(const std::string& key) const {
        const auto it = v.find(key);
        if (it == v.end()) return std::nullopt;
        return it->second;
    }
};

std::string Fixed(std::optional<double> value, int decimals, const char* unit = "") {
    if (!value) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, *value, unit);
    return text;
}

std::optional<double> Ratio(std::optional<double> a, std::optional<double> b) {
    if (!a || !b || *b <= 0) return std::nullopt;
    return *a / *b;
}

struct Row {
    std::string label;
    std::string key;
    double scale;  // shown value = value * scale
    int decimals;
    const char* unit;
};

// The best wall time and the largest peak memory of `runs` polyknit-convert runs.
struct CliFigures {
    std::optional<double> seconds;
    double peakMb = 0;
};

// Each run writes `output` anew (it is removed before, untimed), as a first conversion does;
// with `replacing`, each replaces the output of the run before, whose pages the system frees
// as the new file takes its name.
CliFigures TimeConvert(const std::string& convert, const std::string& scene,
                       const std::string& output, int threads, bool replacing = false) {
    CliFigures figures;
    double best = 1e300;
    long rss = 0;
    for (int run = 0; run < kRuns; ++run) {
        if (!replacing) ::unlink(output.c_str());
        const auto start = Clock::now();
        const Child cli = Run({convert, "-q", "--threads", std::to_string(threads), scene, output});
        const double t = Seconds(start, Clock::now());
        if (!cli.ok) return figures;
        best = std::min(best, t);
        rss = std::max(rss, cli.maxRssKb);
    }
    figures.seconds = best;
    figures.peakMb = static_cast<double>(rss) * 1024 / 1e6;
    return figures;
}

int Report(const std::string& dataDir, const std::string& generator, const std::string& convert,
           const std::string& csvPath, bool big) {
    std::vector<std::int64_t> sizes = {100000, 1000000};
    if (big) {
        sizes.push_back(4000000);
        sizes.push_back(16000000);
    }
    const std::string self = "/proc/self/exe";
    char exe[4096];
    const ssize_t n = ::readlink(self.c_str(), exe, sizeof exe - 1);
    if (n <= 0) return 1;
    exe[n] = 0;
    const std::string benchmark = exe;
    const std::string povray = FindPovray();
    ::mkdir(dataDir.c_str(), 0777);
    // The threads of the parallel figures: one per core, up to 8.
    const int cores = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    const int threads = std::clamp(cores, 1, 8);
    const std::string p = std::to_string(threads);

    // The scenes first; then each kind of figure for every size in turn, so that the timings
    // that are compared across sizes are taken close together (not minutes apart, with
    // POV-Ray's long parses in between).
    std::vector<Figures> all;
    const auto sceneOf = [&](std::int64_t faces) {
        return dataDir + "/scene_" + std::to_string(faces) + ".inc";
    };
    const auto outputOf = [&](std::int64_t faces) {
        return dataDir + "/mesh2_" + std::to_string(faces) + ".inc";
    };
    for (const std::int64_t faces : sizes) {
        const std::string scene = sceneOf(faces);
        if (ModifiedTime(scene) < ModifiedTime(generator)) {
            std::fprintf(stderr, "benchmark: generating %s\n", scene.c_str());
            if (!Run({generator, "--faces", std::to_string(faces), scene}).ok) {
                std::fprintf(stderr, "benchmark: could not generate %s\n", scene.c_str());
                return 1;
            }
        }
        Figures f;
        f.faces = faces;
        f.v["input_mb"] = static_cast<double>(FileBytes(scene)) / 1e6;
        all.push_back(f);
    }

    // Two rounds over the sizes, the best of both kept: a moment when the machine is busy
    // then weighs on every size alike. The parallel figures' keys begin with "p_".
    for (int round = 0; round < 2; ++round) {
        for (Figures& f : all) {
            for (const int t : {1, threads}) {
                std::fprintf(stderr, "benchmark: %lld faces, %d threads: scan, conversion, write\n",
                             static_cast<long long>(f.faces), t);
                const Child phases = Run({benchmark, "--phases", sceneOf(f.faces),
                                          outputOf(f.faces), std::to_string(t)});
                if (!phases.ok) {
                    std::fprintf(stderr, "benchmark: the phases run failed for %lld faces\n",
                                 static_cast<long long>(f.faces));
                    return 1;
                }
                for (const auto& [key, value] : KeyValues(phases.out)) {
                    const std::string name = t == 1 ? key : "p_" + key;
                    const auto it = f.v.find(name);
                    f.v[name] = it == f.v.end() ? value : std::min(it->second, value);
                }
                if (threads == 1) break;
            }
        }
    }

    for (Figures& f : all) {
        std::fprintf(stderr, "benchmark: %lld faces: polyknit-convert\n",
                     static_cast<long long>(f.faces));
        for (const int t : {1, threads}) {
            const CliFigures cli = TimeConvert(convert, sceneOf(f.faces), outputOf(f.faces), t);
            if (!cli.seconds) {
                std::fprintf(stderr, "benchmark: polyknit-convert failed on %lld faces\n",
                             static_cast<long long>(f.faces));
                return 1;
            }
            f.v[t == 1 ? "cli" : "p_cli"] = *cli.seconds;
            f.v[t == 1 ? "peak_mb" : "p_peak_mb"] = cli.peakMb;
        }
        if (const CliFigures again =
                TimeConvert(convert, sceneOf(f.faces), outputOf(f.faces), threads, true);
            again.seconds) {
            f.v["p_cli_replacing"] = *again.seconds;
        }
        f.v["output_mb"] = static_cast<double>(FileBytes(outputOf(f.faces))) / 1e6;
    }

    for (Figures& f : all) {
        if (f.faces > 4000000) continue;  // the window's figures stop at 4,000,000 faces
        std::fprintf(stderr, "benchmark: %lld faces: window and redraw\n",
                     static_cast<long long>(f.faces));
        const Child window = Run({benchmark, "--window", sceneOf(f.faces)});
        if (window.ok) {
            for (const auto& [key, value] : KeyValues(window.out)) f.v[key] = value;
        } else {
            std::fprintf(stderr, "benchmark: the window run failed for %lld faces\n",
                         static_cast<long long>(f.faces));
        }
    }

    for (Figures& f : all) {
        const bool withPovray =
            !povray.empty() && (f.faces == 100000 || (big && f.faces == 1000000));
        if (!withPovray) continue;
        std::fprintf(stderr, "benchmark: %lld faces: POV-Ray parse\n",
                     static_cast<long long>(f.faces));
        const std::string work = dataDir + "/povray";
        ::mkdir(work.c_str(), 0777);
        if (auto t = PovrayParse(povray, sceneOf(f.faces), work)) f.v["pov_input"] = *t;
        if (auto t = PovrayParse(povray, outputOf(f.faces), work)) f.v["pov_mesh2"] = *t;
    }

    for (Figures& f : all) {
        if (auto r = Ratio(f.Get("total"), f.Get("floor"))) f.v["total_per_floor"] = *r;
        if (auto r = Ratio(f.Get("cli"), f.Get("floor"))) f.v["cli_per_floor"] = *r;
        if (auto r = Ratio(f.Get("p_cli"), f.Get("floor"))) f.v["p_cli_per_floor"] = *r;
        if (auto r = Ratio(f.Get("cli"), f.Get("p_cli"))) f.v["speedup"] = *r;
        if (auto r = Ratio(f.Get("scan"), f.Get("p_scan"))) f.v["scan_speedup"] = *r;
        if (auto r = Ratio(f.Get("peak_mb"), f.Get("input_mb"))) f.v["peak_per_input"] = *r;
        if (auto r = Ratio(f.Get("p_peak_mb"), f.Get("input_mb"))) f.v["p_peak_per_input"] = *r;
        if (auto r = Ratio(f.Get("redraw"), f.Get("prepared"))) f.v["redraw_per_prepared"] = *r;
        if (auto r = Ratio(f.Get("pov_input"), f.Get("p_cli"))) f.v["pov_per_cli"] = *r;
        if (auto r = Ratio(f.Get("pov_input"), f.Get("pov_mesh2"))) f.v["pov_input_per_mesh2"] = *r;
    }

    // Growth from one size to the next: 1M / 100k, 4M / 1M and 16M / 4M.
    for (std::size_t i = 1; i < all.size(); ++i) {
        for (const char* key : {"cli", "p_cli", "peak_mb", "p_peak_mb"}) {
            if (auto r = Ratio(all[i].Get(key), all[i - 1].Get(key)))
                all[i].v[std::string("growth_") + key] = *r;
        }
    }

    const std::string pt = " (" + p + " threads)";
    const std::vector<Row> rows = {
        {"input file (MB)", "input_mb", 1, 1, ""},
        {"floor: find the line ends (ms)", "floor", 1e3, 1, ""},
        {"scan: ScanWholeMeshes, 1 thread (ms)", "scan", 1e3, 1, ""},
        {"scan" + pt + " (ms)", "p_scan", 1e3, 1, ""},
        {"scan speed-up", "scan_speedup", 1, 2, " x"},
        {"conversion (ms)", "convert", 1e3, 1, ""},
        {"conversion" + pt + " (ms)", "p_convert", 1e3, 1, ""},
        {"write (ms)", "write", 1e3, 1, ""},
        {"write" + pt + " (ms)", "p_write", 1e3, 1, ""},
        {"total: scan + conversion + write (ms)", "total", 1e3, 1, ""},
        {"total" + pt + " (ms)", "p_total", 1e3, 1, ""},
        {"total / floor", "total_per_floor", 1, 1, " x"},
        {"polyknit-convert --threads 1, wall (ms)", "cli", 1e3, 1, ""},
        {"polyknit-convert --threads " + p + ", wall (ms)", "p_cli", 1e3, 1, ""},
        {"  the same, replacing its earlier output (ms)", "p_cli_replacing", 1e3, 1, ""},
        {"--threads 1 / floor", "cli_per_floor", 1, 1, " x"},
        {"--threads " + p + " / floor", "p_cli_per_floor", 1, 1, " x"},
        {"speed-up, --threads 1 / --threads " + p, "speedup", 1, 2, " x"},
        {"peak memory, --threads 1 (MB)", "peak_mb", 1, 1, ""},
        {"peak memory, --threads " + p + " (MB)", "p_peak_mb", 1, 1, ""},
        {"peak memory / input, --threads 1", "peak_per_input", 1, 2, ""},
        {"peak memory / input, --threads " + p, "p_peak_per_input", 1, 2, ""},
        {"output file (MB)", "output_mb", 1, 1, ""},
        {"window: load = scan + first redraw (ms)", "window_load", 1e3, 1, ""},
        {"preview redraw (ms)", "redraw", 1e3, 1, ""},
        {"same segments, prepared array (ms)", "prepared", 1e3, 1, ""},
        {"redraw / prepared", "redraw_per_prepared", 1, 2, " x"},
        {"POV-Ray parse of the input (s)", "pov_input", 1, 2, ""},
        {"POV-Ray parse of the mesh2 file (s)", "pov_mesh2", 1, 3, ""},
        {"POV-Ray input parse / --threads " + p, "pov_per_cli", 1, 0, " x"},
        {"POV-Ray input parse / mesh2 parse", "pov_input_per_mesh2", 1, 0, " x"},
        {"--threads 1 time vs the previous size", "growth_cli", 1, 2, " x"},
        {"--threads " + p + " time vs the previous size", "growth_p_cli", 1, 2, " x"},
        {"--threads 1 memory vs the previous size", "growth_peak_mb", 1, 2, " x"},
        {"--threads " + p + " memory vs the previous size", "growth_p_peak_mb", 1, 2, " x"},
    };

    std::printf(
        "\nPolyknit benchmark (best of %d runs; scan, conversion, write: of %d; the draws: of %d; "
        "%d cores online, parallel figures with %d threads; files in the page cache)\n\n",
        kRuns, 2 * kRuns, 3 * kRuns, cores, threads);
    std::printf("%-46s", "faces");
    for (const auto& f : all) std::printf("%14lld", static_cast<long long>(f.faces));
    std::printf("\n");
    for (const Row& row : rows) {
        std::printf("%-46s", row.label.c_str());
        for (const auto& f : all) {
            auto value = f.Get(row.key);
            if (value) *value *= row.scale;
            std::printf("%14s", Fixed(value, row.decimals, row.unit).c_str());
        }
        std::printf("\n");
    }

    const auto bySize = [&](std::int64_t faces) -> const Figures* {
        for (const auto& f : all)
            if (f.faces == faces) return &f;
        return nullptr;
    };
    const Figures* m1 = bySize(1000000);
    const Figures* k100 = bySize(100000);
    const Figures* m4 = bySize(4000000);
    const Figures* m16 = bySize(16000000);

    // Every exporter's style at 1,000,000 faces, each a whole polyknit-convert run.
    struct Style {
        const char* label;
        std::vector<std::string> options;  // generate_scene options
        bool soup = false;
    };
    const std::vector<Style> styles = {
        {"fixed4: four decimals, tabs (the scenes above)", {}},
        {"fixed6: six decimals, no blanks", {"--style", "fixed6"}},
        {"double: full-precision %.12g", {"--style", "double"}},
        {"sci: scientific notation %.4e", {"--style", "sci"}},
        {"lines: each vector on its own line", {"--style", "lines"}},
        {"crlf: CR LF line ends", {"--layout", "crlf"}},
        {"flat: flat triangles", {"--style", "flat"}},
        {"soup: no vertex repeats", {"--style", "soup"}, true},
    };
    struct StyleFigures {
        double mb = 0;
        CliFigures one, many;
    };
    std::vector<StyleFigures> styleFigures(styles.size());
    if (m1) {
        for (std::size_t k = 0; k < styles.size(); ++k) {
            std::string file = sceneOf(1000000);
            if (!styles[k].options.empty()) {
                file = dataDir + "/style_" + styles[k].options[1] + "_1000000.inc";
                if (ModifiedTime(file) < ModifiedTime(generator)) {
                    std::fprintf(stderr, "benchmark: generating %s\n", file.c_str());
                    std::vector<std::string> command = {generator, "--faces", "1000000"};
                    command.insert(command.end(), styles[k].options.begin(),
                                   styles[k].options.end());
                    command.push_back(file);
                    if (!Run(command).ok) continue;
                }
            }
            std::fprintf(stderr, "benchmark: style %s\n", styles[k].label);
            styleFigures[k].mb = static_cast<double>(FileBytes(file)) / 1e6;
            const std::string out = dataDir + "/style_out.inc";
            styleFigures[k].one = TimeConvert(convert, file, out, 1);
            styleFigures[k].many = TimeConvert(convert, file, out, threads);
        }
    }
    std::optional<double> fastestOne, fastestMany;
    for (const StyleFigures& f : styleFigures) {
        if (f.one.seconds && (!fastestOne || *f.one.seconds < *fastestOne))
            fastestOne = f.one.seconds;
        if (f.many.seconds && (!fastestMany || *f.many.seconds < *fastestMany))
            fastestMany = f.many.seconds;
    }
    if (m1) {
        std::printf("\nStyles at 1,000,000 faces (polyknit-convert, wall, best of %d)\n", kRuns);
        std::printf("  %-48s %8s %10s %10s %9s %9s %9s\n", "style", "MB", "1 thr ms",
                    (p + " thr ms").c_str(), "vs best", "speed-up", "peak/in");
        for (std::size_t k = 0; k < styles.size(); ++k) {
            const StyleFigures& f = styleFigures[k];
            const auto ms = [](const std::optional<double>& t) {
                return t ? std::optional<double>(*t * 1e3) : std::nullopt;
            };
            std::printf("  %-48s %8.1f %10s %10s %9s %9s %9s\n", styles[k].label, f.mb,
                        Fixed(ms(f.one.seconds), 1).c_str(), Fixed(ms(f.many.seconds), 1).c_str(),
                        Fixed(Ratio(f.many.seconds, fastestMany), 2, " x").c_str(),
                        Fixed(Ratio(f.one.seconds, f.many.seconds), 2, " x").c_str(),
                        Fixed(Ratio(f.many.peakMb, f.mb), 2).c_str());
        }
    }

    // The targets.
    std::printf("\nTargets (%d cores online; parallel figures with %d threads)\n", cores, threads);
    const auto check = [](const std::string& what, std::optional<double> value, double limit,
                          bool atMost, const char* unit) {
        if (!value) {
            std::printf("  %-60s %s\n", what.c_str(), "not measured");
            return;
        }
        const bool holds = atMost ? *value <= limit : *value >= limit;
        std::printf("  %-60s %10.2f%s  (%s %.2f%s)  %s\n", what.c_str(), *value, unit,
                    atMost ? "<=" : ">=", limit, unit, holds ? "holds" : "MISSED");
    };
    if (m1) {
        check("1M: --threads 1 / floor", m1->Get("cli_per_floor"), 10, true, " x");
        check("1M: speed-up with " + p + " threads (0.6 x threads)", m1->Get("speedup"),
              0.6 * threads, false, " x");
        check("1M: --threads " + p + " / floor (about 2 x on 8 cores)", m1->Get("p_cli_per_floor"),
              threads >= 8 ? 2.0 : 10.0 / (0.6 * threads), true, " x");
        check("1M: peak memory / input, --threads " + p, m1->Get("p_peak_per_input"), 0.4, true,
              "");
        std::optional<double> load = m1->Get("window_load");
        check("1M: window load and first picture", load, 0.3, true, " s");
        std::optional<double> redraw = m1->Get("redraw");
        if (redraw) *redraw *= 1e3;
        check("1M: redraw", redraw, 300, true, " ms");
        check("1M: redraw / prepared-array draw", m1->Get("redraw_per_prepared"), 1.5, true, " x");
    }
    // POV-Ray's parse against Polyknit's whole run on the same file: 1M with --big, else 100k.
    const Figures* pov = m1 && m1->Get("pov_input") ? m1 : k100;
    if (pov) {
        check(std::to_string(pov->faces / 1000) + "k: POV-Ray input parse / --threads " + p,
              pov->Get("pov_per_cli"), 300, false, " x");
    }
    if (k100) {
        std::optional<double> redraw = k100->Get("redraw");
        if (redraw) *redraw *= 1e3;
        check("100k: redraw", redraw, 30, true, " ms");
    }
    for (std::size_t k = 0; k < styles.size(); ++k) {
        if (!m1) break;
        check(std::string("style ") + styles[k].label + ", vs the fastest",
              Ratio(styleFigures[k].many.seconds, fastestMany), 2, true, " x");
        if (styles[k].soup)
            check("soup: peak memory / input",
                  Ratio(styleFigures[k].many.peakMb, styleFigures[k].mb), 1.0, true, "");
    }
    for (const Figures* f : {m4, m16}) {
        if (!f) continue;
        const std::string label = f == m4 ? "4M / 1M" : "16M / 4M";
        check(label + ": time, --threads " + p, f->Get("growth_p_cli"), 4.2, true, " x");
        check(label + ": peak memory, --threads " + p, f->Get("growth_p_peak_mb"), 4.2, true, " x");
        check(label.substr(0, label.find(' ')) + ": peak memory / input, --threads " + p,
              f->Get("p_peak_per_input"), 0.4, true, "");
    }

    // Shapes that once took quadratic time or one thread: a million meshes of one face each
    // (the count of checked meshes was recounted for every mesh added), ten thousand meshes of
    // a hundred faces (each chunk's reading stopped at its first mesh's end) and lone CR line
    // ends (the reader searched the rest of its block for a LF on every line; the chunks were
    // cut at LF only). Each is the 1,000,000-face
    // scene above written another way, the same triangles in the same order, and is timed as
    // a whole polyknit-convert run against that scene, per megabyte of input.
    if (const Figures* reference = bySize(1000000)) {
        struct Shape {
            const char* label;
            std::vector<std::string> options;  // generate_scene options; empty: written here
            std::string file;
            int facesPerMesh = 0;  // written here: the scene's triangles in meshes of so many
        };
        std::vector<Shape> shapes = {
            {"1,000,000 meshes of one face", {}, dataDir + "/shape_meshes_1000000.inc", 1},
            {"10,000 meshes of 100 faces", {}, dataDir + "/shape_meshes100_1000000.inc", 100},
            {"lone CR line ends", {"--layout", "cr"}, dataDir + "/shape_cr_1000000.inc"},
        };
        // The triangle lines of the scene in meshes of `per` faces: one face a mesh on one
        // line each, more as declared meshes of a line per triangle.
        const auto writeMeshes = [&](const std::string& from, const std::string& to, int per) {
            std::ifstream in(from);
            std::ofstream out(to);
            std::string line;
            long long faces = 0;
            while (std::getline(in, line)) {
                const auto first = line.find_first_not_of(" \t");
                if (first == std::string::npos || line.compare(first, 15, "smooth_triangle") != 0)
                    continue;
                if (per == 1) {
                    out << "mesh { " << line.substr(first) << " }\n";
                    continue;
                }
                if (faces % per == 0) {
                    if (faces > 0) out << "}\n";
                    out << "#declare Part_" << faces / per << " = mesh {\n";
                }
                out << "  " << line.substr(first) << "\n";
                ++faces;
            }
            if (per > 1 && faces > 0) out << "}\n";
            return static_cast<bool>(out);
        };
        const auto wall = [&](const std::string& scene) -> std::optional<double> {
            return TimeConvert(convert, scene, dataDir + "/shape_out.inc", threads).seconds;
        };
        const std::optional<double> refTime = wall(sceneOf(1000000));
        const double refMb = reference->Get("input_mb").value_or(0);
        std::printf(
            "\nShapes at 1,000,000 faces (polyknit-convert --threads %d run, wall, best of %d)\n",
            threads, kRuns);
        std::printf("  %-34s %10s %10s %14s\n", "input", "MB", "ms", "ms/MB vs ref");
        std::printf(
            "  %-34s %10.1f %10s %14s\n", "reference: 4 meshes, LF", refMb,
            Fixed(refTime ? std::optional<double>(*refTime * 1e3) : std::nullopt, 1).c_str(),
            "1.00 x");
        for (Shape& shape : shapes) {
            if (ModifiedTime(shape.file) < ModifiedTime(sceneOf(1000000))) {
                std::fprintf(stderr, "benchmark: generating %s\n", shape.file.c_str());
                if (shape.options.empty()) {
                    if (!writeMeshes(sceneOf(1000000), shape.file, shape.facesPerMesh)) continue;
                } else {
                    std::vector<std::string> command = {generator, "--faces", "1000000"};
                    command.insert(command.end(), shape.options.begin(), shape.options.end());
                    command.push_back(shape.file);
                    if (!Run(command).ok) continue;
                }
            }
            const double mb = static_cast<double>(FileBytes(shape.file)) / 1e6;
            const std::optional<double> t = wall(shape.file);
            std::optional<double> relative;
            if (t && refTime && mb > 0 && refMb > 0) relative = (*t / mb) / (*refTime / refMb);
            std::printf("  %-34s %10.1f %10s %14s\n", shape.label, mb,
                        Fixed(t ? std::optional<double>(*t * 1e3) : std::nullopt, 1).c_str(),
                        Fixed(relative, 2, " x").c_str());
            check(shape.label, relative, 3, true, " x");
        }
    }

    if (!csvPath.empty()) {
        std::ofstream csv(csvPath);
        csv << "metric";
        for (const auto& f : all) csv << ',' << f.faces;
        csv << '\n';
        for (const Row& row : rows) {
            csv << row.key;
            for (const auto& f : all) {
                csv << ',';
                if (auto value = f.Get(row.key)) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%.6g", *value);
                    csv << text;
                }
            }
            csv << '\n';
        }
        std::printf("\nCSV: %s\n", csvPath.c_str());
    }
    return 0;
}

constexpr const char* kUsage =
    "usage: benchmark --data DIR --generator PATH --convert PATH [--csv FILE] [--big]\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--phases")
        return RunPhases(args[1], args[2], std::atoi(args[3].c_str()));
    if (args.size() == 2 && args[0] == "--window") return RunWindow(argc, argv, args[1]);

    std::string data, generator, convert, csv;
    bool big = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--data" && hasValue) {
            data = args[++i];
        } else if (args[i] == "--generator" && hasValue) {
            generator = args[++i];
        } else if (args[i] == "--convert" && hasValue) {
            convert = args[++i];
        } else if (args[i] == "--csv" && hasValue) {
            csv = args[++i];
        } else if (args[i] == "--big") {
            big = true;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (data.empty() || generator.empty() || convert.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return Report(data, generator, convert, csv, big);
}
