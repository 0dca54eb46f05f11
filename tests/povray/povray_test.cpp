// Renders, with the real POV-Ray 3.7, the meshes that polyknit-convert reads and the mesh2
// object it writes, in the same small scene, and compares the two pictures pixel by pixel.
//
// For every fixture:
//  1. polyknit-convert --scene: its output must render on its own (it includes nothing but
//     colors.inc) and show the object: the picture differs from the same scene without the
//     object statement. Its camera, light and sky are the scene of the comparison below.
//  2. The original objects (flat `triangle` entries taken out, since the conversion passes
//     over them) are rendered in that scene, and so is the converted object; the pictures
//     must agree within the tolerance below. A failing comparison keeps both pictures, a
//     difference picture, the scenes and POV-Ray's logs under failures/ in the build tree.
//  3. POV-Ray reports no warning for the converted scene that it did not report for the
//     original.
//
// Tolerance. The conversion rounds every coordinate to eight decimals (eight decimals of the
// mantissa below 1): a change of at most 5e-9 in absolute terms at and above 1, relative
// below. POV-Ray keeps mesh points and normals in single precision, whose steps are about
// 6e-8 relative, so a rounded coordinate lands on the same float as the original or on its
// neighbour. One float step moves shading by about 1e-7, which can turn an 8-bit channel by
// at most one level where it sits on a rounding boundary: every channel may differ by 1.
// It can also move a silhouette by about 1e-7 of the scene's size, so a ray that grazes an
// edge may hit on one side and miss on the other: a few such pixels, each on an edge of the
// original picture (a neighbour differs from it by more than kEdgeContrast levels), may
// differ by any amount. Anything else is a real difference: a lost, added or moved face, a
// wrong normal or a wrong texture.
//
// POV-Ray runs with a fresh HOME in a temporary folder (it reads the user's settings from
// HOME and may only read and write there, in /tmp and in its working folder), without
// display (-D), without antialiasing (-A), at 160 x 120, writing PPM (+FP).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/recording_controls.h"
#include "text/reserved_words.h"

namespace polyknit::povray {
namespace {

namespace fs = std::filesystem;
using test::ReadWholeFile;
using test::TempDir;

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kShadeLevels = 1;           // any channel of any pixel may differ by this much
constexpr int kMaxEdgeFlips = 3;          // pixels on an edge that may differ by more
constexpr int kEdgeContrast = 32;         // what makes a pixel of the original an edge pixel
constexpr double kMinObjectShare = 0.01;  // the object must change 1% of the picture or more

const char* const kChessInc = "/usr/share/doc/povray/examples/objects/chess.inc";

std::string g_povray;  // the povray program, found on the PATH by main()

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

// ---- running programs ------------------------------------------------------------------------

// Starts `argv` in `folder` with HOME set to that folder, its stdout and stderr going to
// `logPath`. Gives its process id, or -1 when it could not be started.
pid_t StartProgram(const std::vector<std::string>& argv, const std::string& folder,
                   const std::string& logPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(log, 1);
        dup2(log, 2);
        setenv("HOME", folder.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The exit status of the started program `pid`, or -1 when it did not exit normally.
int WaitForProgram(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs `argv` as StartProgram starts it and gives its exit status, or -1 when it did not exit
// normally.
int RunProgram(const std::vector<std::string>& argv, const std::string& folder,
               const std::string& logPath) {
    return WaitForProgram(StartProgram(argv, folder, logPath));
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The warnings in a POV-Ray log ("Parse Warning:", "Possible Parse Error:", ...), without the
// file and line they name.
std::set<std::string> Warnings(const std::string& log) {
    std::set<std::string> found;
    for (const auto& line : Lines(log)) {
        auto at = line.find("Warning:");
        if (at == std::string::npos) at = line.find("Possible ");
        if (at != std::string::npos && line.find("Warning Stream") == std::string::npos) {
            found.insert(line.substr(at));
        }
    }
    return found;
}

// ---- pictures --------------------------------------------------------------------------------

struct Image {
    int width = 0;
    int height = 0;
    std::vector<int> rgb;  // 8-bit levels, three per pixel, rows from the top
    int At(int x, int y, int c) const {
        return rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                       3 +
                   static_cast<std::size_t>(c)];
    }
};

// Reads a binary PPM (P6) of 8 or 16 bits per channel; POV-Ray puts comments in its header.
std::optional<Image> ReadPpm(const std::string& path) {
    const std::string data = ReadWholeFile(path);
    std::size_t at = 0;
    std::vector<long> fields;
    if (data.compare(0, 2, "P6") != 0) return std::nullopt;
    at = 2;
    while (fields.size() < 3 && at < data.size()) {
        if (std::isspace(static_cast<unsigned char>(data[at]))) {
            ++at;
        } else if (data[at] == '#') {
            while (at < data.size() && data[at] != '\n') ++at;
        } else {
            long v = 0;
            bool digits = false;
            while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) {
                v = v * 10 + (data[at++] - '0');
                digits = true;
            }
            if (!digits) return std::nullopt;
            fields.push_back(v);
        }
    }
    if (fields.size() < 3 || at >= data.size() || fields[2] <= 0 || fields[2] > 65535) {
        return std::nullopt;
    }
    ++at;  // the one white-space character before the samples
    Image img;
    img.width = static_cast<int>(fields[0]);
    img.height = static_cast<int>(fields[1]);
    const long maxval = fields[2];
    const std::size_t bytes = maxval > 255 ? 2 : 1;
    const std::size_t samples =
        static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 3;
    if (data.size() - at < samples * bytes) return std::nullopt;
    img.rgb.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        long v = static_cast<unsigned char>(data[at + i * bytes]);
        if (bytes == 2) v = v * 256 + static_cast<unsigned char>(data[at + i * 2 + 1]);
        img.rgb[i] = static_cast<int>((v * 255 + maxval / 2) / maxval);
    }
    return img;
}

void WritePpm(const std::string& path, const Image& img) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << img.width << ' ' << img.height << "\n255\n";
    for (const int v : img.rgb) out.put(static_cast<char>(v));
}

struct Comparison {
    int largest = 0;       // largest channel difference
    long differing = 0;    // pixels that differ at all
    long beyondShade = 0;  // pixels that differ by more than kShadeLevels
    long offEdge = 0;      // of those, pixels that are not on an edge of the original
    bool Agree() const { return offEdge == 0 && beyondShade <= kMaxEdgeFlips; }
};

int PixelDifference(const Image& a, const Image& b, int x, int y) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a.At(x, y, c) - b.At(x, y, c)));
    return d;
}

bool OnEdge(const Image& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height) continue;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(img.At(nx, ny, c) - img.At(x, y, c)) > kEdgeContrast) return true;
            }
        }
    }
    return false;
}

Comparison Compare(const Image& original, const Image& converted) {
    Comparison r;
    for (int y = 0; y < original.height; ++y) {
        for (int x = 0; x < original.width; ++x) {
            const int d = PixelDifference(original, converted, x, y);
            r.largest = std::max(r.largest, d);
            if (d > 0) ++r.differing;
            if (d > kShadeLevels) {
                ++r.beyondShade;
                if (!OnEdge(original, x, y)) ++r.offEdge;
            }
        }
    }
    return r;
}

// Differing pixels in red, brighter the larger the difference; the rest a dim grey copy of the
// original, so that the differences can be placed.
Image DifferencePicture(const Image& original, const Image& converted) {
    Image out = original;
    for (int y = 0; y < original.height; ++y) {
        for (int x = 0; x < original.width; ++x) {
            const int d = PixelDifference(original, converted, x, y);
            const std::size_t i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(original.width) +
                 static_cast<std::size_t>(x)) *
                3;
            if (d == 0) {
                const int grey = (original.rgb[i] + original.rgb[i + 1] + original.rgb[i + 2]) / 6;
                out.rgb[i] = out.rgb[i + 1] = out.rgb[i + 2] = grey;
            } else {
                out.rgb[i] = std::min(255, 128 + 8 * d);
                out.rgb[i + 1] = out.rgb[i + 2] = 0;
            }
        }
    }
    return out;
}

// ---- fixtures --------------------------------------------------------------------------------

struct Fixture {
    std::string name;
    std::string input;                  // the file polyknit-convert reads; empty: generated
    std::vector<std::string> generate;  // generate_scene arguments before the output path
    std::vector<std::string> convert;   // polyknit-convert options
    std::string objName = "MeshObject";
    // Scene text both renders need ahead of the objects (textures the input refers to).
    std::string declarations;
    // What places the original objects, after `#include "original.inc"`: the included
    // meshes only, each with the texture the conversion gives it.
    std::string placement;
    // What places all of them, when some are excluded: it must give a different picture.
    std::string placementAll;
    // Set: the converted picture is the --scene output rendered as it is, and the original is
    // rendered with these textures declared (in this order) as the output declares them.
    bool sceneMode = false;
    std::vector<std::string> sceneTextures;
    // The classic reading (--classic): flat triangles and the file's textures are passed
    // over, so the original is rendered without its flat triangles.
    bool classic = false;
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// The plain texture of both renders where no texture is given.
const char* const kPlain =
    "#default { texture { pigment { rgb <0.9, 0.75, 0.5> } finish { phong 0.4 } } }\n";

// A texture declared as the --scene output declares its k-th used texture.
std::string SceneTexture(const std::string& name, std::size_t k) {
    static const char* const palette[8] = {"<1,1,1>", "<1,0,0>", "<0,1,0>", "<0,0,1>",
                                           "<1,1,0>", "<1,0,1>", "<0,1,1>", "<0,0,0>"};
    return "#declare " + name + " =\ntexture{\n  pigment{rgb " + palette[k % 8] +
           "}\n  finish{\n    diffuse 0.6\n    specular 1\n    roughness 0.001\n  }\n}\n\n";
}

// A copy of `text` without the lines that hold a flat `triangle` entry.
std::string WithoutFlatTriangles(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 8, "triangle") == 0) continue;
        out += line;
        out += '\n';
    }
    return out;
}

// The textures chess.inc names but does not declare (its scene, chess.pov, does).
const char* const kChessTextures =
    "#declare WHITE_KNIGHT_1 = texture { pigment { rgb <0.9, 0.9, 0.85> } finish { phong 0.6 } }\n"
    "#declare BLACK_ROOK_1 = texture { pigment { rgb 0.15 } finish { phong 0.6 } }\n";

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> all;
    {
        Fixture f;
        f.name = "SampleScene";
        f.input = std::string(POLYKNIT_EXAMPLES) + "/sample.inc";
        f.convert = {"--classic", "-t", "Mesh002=Gem_Texture"};
        f.classic = true;
        f.declarations =
            "#declare Gem_Colour = color rgb <0.35, 0.65, 1.0>;\n"
            "#declare Gem_Finish = finish { ambient 0.15 diffuse 0.6 phong 0.9 phong_size 80 }\n"
            "#declare Gem_Texture = texture { pigment { Gem_Colour } finish { Gem_Finish } }\n";
        f.placement = "object { Torus }\nobject { Ribbon }\nobject { Gem }\n";
        all.push_back(f);
    }
    {
        Fixture f;
        f.name = "SomeMeshesExcluded";
        f.generate = {"--faces", "3000", "--meshes", "5", "--layout", "split"};
        f.convert = {"-x", "Mesh001", "-x", "3"};
        f.placement = "object { Link_1 }\nobject { Link_3 }\nobject { Link_5 }\n";
        f.placementAll =
            "object { Link_1 }\nobject { Link_2 }\nobject { Link_3 }\n"
            "object { Link_4 }\nobject { Link_5 }\n";
        all.push_back(f);
    }
    {
        // Mesh002 takes Gold again under another spelling; Copper is carried only by the
        // excluded Mesh004 and is still declared and listed; Mesh003 keeps no texture.
        Fixture f;
        f.name = "TexturesWithScene";
        f.generate = {"--faces", "4000", "--meshes", "5", "--layout", "crlf"};
        f.convert = {"-t", "Mesh000=Gold",   "-t", "Mesh001=Glass", "-t", "Mesh002=gold",
                     "-t", "Mesh004=Copper", "-x", "Mesh004",       "-n", "Chain"};
        f.objName = "Chain";
        f.sceneMode = true;
        f.sceneTextures = {"Gold", "Glass", "Copper"};
        f.placement =
            "object { Link_1 texture { Gold } }\nobject { Link_2 texture { Glass } }\n"
            "object { Link_3 texture { Gold } }\nobject { Link_4 }\n";
        f.placementAll = f.placement + "object { Link_5 texture { Copper } }\n";
        all.push_back(f);
    }
    {
        // POV-Ray's own sample: two bare meshes, each with a texture statement of its own
        // and flat triangles among the smooth ones.
        Fixture f;
        f.name = "PovrayChessPieces";
        f.input = kChessInc;
        f.convert = {"--classic", "-t", "Mesh000=WHITE_KNIGHT_1", "-t", "Mesh001=BLACK_ROOK_1"};
        f.classic = true;
        f.declarations = kChessTextures;
        all.push_back(f);
    }
    {
        // The same pieces read whole: their flat triangles and their own textures kept, with
        // nothing given on the command line.
        Fixture f;
        f.name = "PovrayChessPiecesWhole";
        f.input = kChessInc;
        f.declarations = kChessTextures;
        all.push_back(f);
    }
    {
        Fixture f;
        f.name = "Generated50000Faces";
        f.generate = {"--faces", "50000"};
        f.placement =
            "object { Link_1 }\nobject { Link_2 }\nobject { Link_3 }\nobject { Link_4 }\n";
        all.push_back(f);
    }
    return all;
}

// ---- the test --------------------------------------------------------------------------------

class RenderTest : public ::testing::Test {
  protected:
    // Writes `scene` as NAME.pov in the work folder and renders it to NAME.ppm.
    std::optional<Image> Render(const std::string& name, const std::string& scene) {
        work_.Write(name + ".pov", scene);
        const std::string log = work_.File(name + ".log");
        const int status = RunProgram(
            {g_povray, "-D", "-A", "+W" + std::to_string(kWidth), "+H" + std::to_string(kHeight),
             "+FP", "+O" + name + ".ppm", "+I" + name + ".pov"},
            work_.path(), log);
        logs_[name] = ReadWholeFile(log);
        if (status != 0) {
            ADD_FAILURE() << "povray failed (status " << status << ") on " << name << ".pov:\n"
                          << logs_[name];
            return std::nullopt;
        }
        auto img = ReadPpm(work_.File(name + ".ppm"));
        if (!img || img->width != kWidth || img->height != kHeight) {
            ADD_FAILURE() << "povray wrote no readable " << kWidth << "x" << kHeight
                          << " picture for " << name << ".pov";
            return std::nullopt;
        }
        return img;
    }

    // Runs polyknit-convert with `options` on `input`, writing `output` in the work folder.
    bool Convert(const std::vector<std::string>& options, const std::string& input,
                 const std::string& output) {
        std::vector<std::string> argv = {POLYKNIT_CONVERT_BIN, "-q"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(input);
        argv.push_back(work_.File(output));
        const std::string log = work_.File(output + ".log");
        const int status = RunProgram(argv, work_.path(), log);
        EXPECT_EQ(status, 0) << "polyknit-convert failed on " << input << ":\n"
                             << ReadWholeFile(log);
        return status == 0;
    }

    // Keeps the pictures, their difference, the scenes and the logs under failures/NAME in
    // the build tree, and says where.
    std::string KeepForInspection(const std::string& fixture, const Image& original,
                                  const Image& converted) {
        const fs::path dir = fs::path(POLYKNIT_POVRAY_FAILURES) / fixture;
        std::error_code ec;
        fs::create_directories(dir, ec);
        WritePpm((dir / "original.ppm").string(), original);
        WritePpm((dir / "converted.ppm").string(), converted);
        WritePpm((dir / "difference.ppm").string(), DifferencePicture(original, converted));
        for (const auto& entry : fs::directory_iterator(work_.path())) {
            const auto ext = entry.path().extension();
            if (ext == ".pov" || ext == ".inc" || ext == ".log") {
                fs::copy_file(entry.path(), dir / entry.path().filename(),
                              fs::copy_options::overwrite_existing, ec);
            }
        }
        return dir.string();
    }

    TempDir work_;
    std::map<std::string, std::string> logs_;
};

class FixtureRenderTest : public RenderTest, public ::testing::WithParamInterface<Fixture> {};

TEST_P(FixtureRenderTest, ConvertedObjectRendersLikeTheOriginal) {
    const Fixture& f = GetParam();
    std::error_code ec;
    fs::remove_all(fs::path(POLYKNIT_POVRAY_FAILURES) / f.name, ec);

    // The input as polyknit-convert reads it, and the original objects as POV-Ray reads them.
    std::string input = f.input;
    if (input.empty()) {
        input = work_.File("generated.inc");
        std::vector<std::string> argv = {POLYKNIT_GENERATE_BIN};
        argv.insert(argv.end(), f.generate.begin(), f.generate.end());
        argv.push_back(input);
        ASSERT_EQ(RunProgram(argv, work_.path(), work_.File("generate.log")), 0)
            << ReadWholeFile(work_.File("generate.log"));
    } else if (!fs::exists(input)) {
        if (UnderCi()) FAIL() << input << " is missing (install povray-examples)";
        GTEST_SKIP() << input << " is missing: install Debian's povray-examples to render it";
    }
    const std::string text = ReadWholeFile(input);
    work_.Write("original.inc", f.classic ? WithoutFlatTriangles(text) : text);

    // 1. The --scene output renders on its own and shows the object.
    std::vector<std::string> sceneOptions = f.convert;
    sceneOptions.push_back("--scene");
    ASSERT_TRUE(Convert(sceneOptions, input, "scene_output.inc"));
    const std::string sceneOutput = ReadWholeFile(work_.File("scene_output.inc"));
    const auto lines = Lines(sceneOutput);
    std::string setup;  // everything ahead of the first declaration: camera, light, sky
    for (const auto& line : lines) {
        if (line.rfind("#declare ", 0) == 0) break;
        setup += line + "\n";
    }
    ASSERT_NE(setup.find("camera{"), std::string::npos) << "no camera in the --scene output";
    const std::string objectLine = "object{" + f.objName + "}";
    std::string withoutObject;
    bool placed = false;
    for (const auto& line : lines) {
        if (line == objectLine) {
            placed = true;
        } else {
            withoutObject += line + "\n";
        }
    }
    ASSERT_TRUE(placed) << "the --scene output has no line " << objectLine;
    const auto scene = Render("scene_output", sceneOutput);
    const auto background = Render("scene_without_object", withoutObject);
    ASSERT_TRUE(scene && background);
    const Comparison shown = Compare(*background, *scene);
    EXPECT_GE(shown.differing, kMinObjectShare * kWidth * kHeight)
        << "the --scene output renders as little more than its background";
    const auto backgroundWarnings = Warnings(logs_["scene_without_object"]);
    for (const auto& w : Warnings(logs_["scene_output"])) {
        EXPECT_TRUE(backgroundWarnings.count(w))
            << "POV-Ray warns about the object of the --scene output: " << w;
    }

    // 2. The original and the converted object in the same scene.
    std::string original;
    std::string converted;
    if (f.sceneMode) {
        std::string textures;
        for (std::size_t k = 0; k < f.sceneTextures.size(); ++k) {
            textures += SceneTexture(f.sceneTextures[k], k);
        }
        original = setup + textures + f.declarations + "#include \"original.inc\"\n";
        converted = sceneOutput;
    } else {
        ASSERT_TRUE(Convert(f.convert, input, "converted.inc"));
        const std::string head = "#version 3.7;\n" + setup + kPlain + f.declarations;
        original = head + "#include \"original.inc\"\n";
        converted = head + "#include \"converted.inc\"\nobject { " + f.objName + " }\n";
    }
    const auto originalPicture = Render("original", original + f.placement);
    const auto convertedPicture = f.sceneMode ? scene : Render("converted", converted);
    ASSERT_TRUE(originalPicture && convertedPicture);

    const Comparison c = Compare(*originalPicture, *convertedPicture);
    std::cout << "[ povray   ] " << f.name << ": largest channel difference " << c.largest << ", "
              << c.differing << " of " << kWidth * kHeight << " pixels differ\n";
    if (!c.Agree()) {
        ADD_FAILURE() << "the converted object renders differently: " << c.beyondShade
                      << " pixels differ by more than " << kShadeLevels << " level(s), "
                      << c.offEdge << " of them off an edge (largest difference " << c.largest
                      << "); pictures kept in "
                      << KeepForInspection(f.name, *originalPicture, *convertedPicture);
    }
    const std::string convertedLog = logs_[f.sceneMode ? "scene_output" : "converted"];
    const auto originalWarnings = Warnings(logs_["original"]);
    for (const auto& w : Warnings(convertedLog)) {
        EXPECT_TRUE(originalWarnings.count(w)) << "POV-Ray warns about the converted scene: " << w;
    }

    // 3. Left-out meshes must have been visible, or their absence proves nothing.
    if (!f.placementAll.empty()) {
        const auto all = Render("original_all", original + f.placementAll);
        ASSERT_TRUE(all);
        EXPECT_GE(Compare(*all, *convertedPicture).differing, kMinObjectShare * kWidth * kHeight)
            << "the excluded meshes do not show in the picture of all the original meshes";
    }
}

INSTANTIATE_TEST_SUITE_P(Povray, FixtureRenderTest, ::testing::ValuesIn(Fixtures()),
                         [](const auto& p) { return p.param.name; });

// ---- the whole reading ----------------------------------------------------------------------

// Files of tests/povray/whole: each holds one thing a mesh carries besides literal smooth
// triangles (flat triangles, textures, uv, modifiers, unions, directives, comments); the
// converted object must render like the file's own objects, with no texture given on the
// command line and a #default texture that is not white, so that a lost texture shows.
struct WholeFixture {
    std::string file;
    std::string place;  // what places the file's own objects
    std::string convertedPlace = "object { MeshObject }";
};

void PrintTo(const WholeFixture& f, std::ostream* os) { *os << f.file; }

const char* const kWholeScene =
    "#version 3.7;\n"
    "global_settings { assumed_gamma 1.0 }\n"
    "camera { location <0.3, 1.2, -3.4> look_at <0, 0.2, 0> angle 42 }\n"
    "light_source { <-4, 6, -5> rgb 1 }\n"
    "light_source { <3, 2, -6> rgb 0.45 }\n"
    "background { rgb <0.08, 0.08, 0.16> }\n"
    "#default { texture { pigment { rgb <0.9, 0.75, 0.5> } finish { phong 0.6 phong_size 20 } } }\n"
    "#include \"declarations.inc\"\n";

std::vector<WholeFixture> WholeFixtures() {
    return {
        {"flat_only.inc", "object { Flat_Only }"},
        {"textures.inc", "object { Textured }\nobject { Untextured }"},
        {"uv_mapping.inc", "object { UV_Sheet }"},
        {"body_modifiers.inc", "object { Turned }"},
        {"baked_modifiers.inc", "object { Left_Sheet }\nobject { Right_Sheet }"},
        {"nonuniform_scale.inc", "object { Squashed }"},
        {"matrix.inc", "object { Sheared }"},
        {"texture_translate.inc", "object { Moved_With }\nobject { Moved_Without }"},
        {"union_smooth.inc", "object { Union_Sheet }"},
        {"union_objects.inc", "object { Union_Mixed }"},
        {"mixed_text.inc", "object { Tree_Mesh }\nobject { Leaf }"},
        {"grass.inc", "object { Grass_Patch scale 0.03 rotate <0, 30, 0> }",
         "object { MeshObject scale 0.03 rotate <0, 30, 0> }"},
    };
}

class WholeRenderTest : public RenderTest, public ::testing::WithParamInterface<WholeFixture> {};

TEST_P(WholeRenderTest, ConvertedObjectRendersLikeTheFilesObjects) {
    const WholeFixture& f = GetParam();
    const std::string folder = POLYKNIT_WHOLE_FIXTURES;
    work_.Write("declarations.inc", ReadWholeFile(folder + "/declarations.inc"));
    const std::string input = work_.Write(f.file, ReadWholeFile(folder + "/" + f.file));
    ASSERT_TRUE(Convert({}, input, "converted.inc"));
    const auto original = Render(
        "original", std::string(kWholeScene) + "#include \"" + f.file + "\"\n" + f.place + "\n");
    const auto converted =
        Render("converted",
               std::string(kWholeScene) + "#include \"converted.inc\"\n" + f.convertedPlace + "\n");
    const auto empty = Render("empty", kWholeScene);
    ASSERT_TRUE(original && converted && empty);
    EXPECT_GE(Compare(*empty, *original).differing, kMinObjectShare * kWidth * kHeight)
        << "the file's objects hardly show";
    const Comparison c = Compare(*original, *converted);
    std::cout << "[ povray   ] " << f.file << ": largest channel difference " << c.largest << ", "
              << c.differing << " of " << kWidth * kHeight << " pixels differ\n";
    if (!c.Agree()) {
        ADD_FAILURE() << "the converted object renders differently: " << c.beyondShade
                      << " pixels differ by more than " << kShadeLevels << " level(s), "
                      << c.offEdge << " of them off an edge (largest difference " << c.largest
                      << "); pictures kept in " << KeepForInspection(f.file, *original, *converted);
    }
    const auto originalWarnings = Warnings(logs_["original"]);
    for (const auto& w : Warnings(logs_["converted"])) {
        EXPECT_TRUE(originalWarnings.count(w)) << "POV-Ray warns about the converted scene: " << w;
    }
}

INSTANTIATE_TEST_SUITE_P(Whole, WholeRenderTest, ::testing::ValuesIn(WholeFixtures()),
                         [](const auto& p) {
                             // flat_only.inc gives FlatOnly.
                             std::string name;
                             bool upper = true;
                             for (char c : p.param.file.substr(0, p.param.file.size() - 4)) {
                                 if (c == '_') {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? static_cast<char>(std::toupper(c)) : c;
                                 upper = false;
                             }
                             return name;
                         });

// examples/sample.pov renders by itself and shows its objects.
TEST_F(RenderTest, SampleSceneRendersOnItsOwn) {
    const std::string dir = POLYKNIT_EXAMPLES;
    work_.Write("sample.inc", ReadWholeFile(dir + "/sample.inc"));
    const std::string scene = ReadWholeFile(dir + "/sample.pov");
    const auto objects = scene.find("\nobject");
    ASSERT_NE(objects, std::string::npos);
    const auto full = Render("sample", scene);
    const auto empty = Render("sample_without_objects", scene.substr(0, objects + 1));
    ASSERT_TRUE(full && empty);
    EXPECT_GE(Compare(*empty, *full).differing, 0.1 * kWidth * kHeight);
    EXPECT_TRUE(Warnings(logs_["sample"]).empty()) << logs_["sample"];
}

// A mesh whose numbers lie beyond the range of a double, near the largest one and from 1e21
// on: the --scene output, with those numbers and the camera saturated, parses and renders (no
// token longer than POV-Ray reads, no "0." for an overflowed camera coordinate).
TEST_F(RenderTest, HugeNumbersGiveAFileThatRenders) {
    const std::string input = work_.Write(
        "huge.inc",
        "#declare Huge = mesh {\n"
        "  smooth_triangle { <1e400, -1e400, 1e21>, <0, 0, 1>, <1.5e300, 2, 3>, <0, 1e25, 1>,\n"
        "                    <-1.7976931348623157e308, 1, 1e-400>, <0, 0, -1e30> }\n"
        "}\n");
    ASSERT_TRUE(Convert({"--scene"}, input, "huge_mesh2.inc"));
    const std::string output = ReadWholeFile(work_.File("huge_mesh2.inc"));
    EXPECT_NE(output.find("<1.79769313e+308, -1.79769313e+308, 1.0e+21>"), std::string::npos)
        << output;
    for (const auto& line : Lines(output)) EXPECT_LT(line.size(), 256u) << line.substr(0, 80);
    const std::string log = work_.File("huge.log");
    EXPECT_EQ(RunProgram({g_povray, "-D", "-F", "-A", "+W8", "+H8", "+Ihuge_mesh2.inc"},
                         work_.path(), log),
              0)
        << ReadWholeFile(log);
}

// Every reserved word of the list the names are checked against fails to parse in POV-Ray
// itself as a declared name, and an ordinary name parses. One POV-Ray run per word, many at a
// time.
TEST(ReservedWordTest, PovrayRefusesToDeclareEveryReservedWord) {
    constexpr std::size_t kAtOnce = 32;
    TempDir work;
    struct Run {
        std::string word;
        std::string folder;  // of its own: POV-Ray keeps its settings in HOME
        pid_t pid = -1;
        int status = -1;
    };
    std::vector<Run> runs;
    runs.push_back({"NotAReservedWord_1", ""});  // the control
    for (const std::string_view word : ReservedWords()) runs.push_back({std::string(word), ""});
    const auto start = [&](const Run& r) {
        return StartProgram({g_povray, "-D", "-F", "+W1", "+H1", "+Iscene.pov"}, r.folder,
                            r.folder + "/scene.log");
    };
    for (std::size_t first = 0; first < runs.size(); first += kAtOnce) {
        const std::size_t last = std::min(runs.size(), first + kAtOnce);
        for (std::size_t k = first; k < last; ++k) {
            Run& r = runs[k];
            r.folder = work.File(r.word);
            fs::create_directory(r.folder);
            std::ofstream(r.folder + "/scene.pov") << "#declare " << r.word << " = 1;\n";
            r.pid = start(r);
        }
        for (std::size_t k = first; k < last; ++k) runs[k].status = WaitForProgram(runs[k].pid);
    }
    const auto log = [](const Run& r) { return ReadWholeFile(r.folder + "/scene.log"); };
    const auto refused = [&](const Run& r) {
        return r.status > 0 && log(r).find("Parse Error") != std::string::npos;
    };
    // A run that failed without a parse error (POV-Ray stopped otherwise) is run again alone.
    for (Run& r : runs) {
        if (r.status != 0 && !refused(r)) r.status = WaitForProgram(start(r));
    }
    ASSERT_EQ(runs[0].status, 0) << "POV-Ray does not parse a plain declaration:\n" << log(runs[0]);
    std::string declared;
    for (std::size_t k = 1; k < runs.size(); ++k) {
        if (runs[k].status == 0) {
            declared += " " + runs[k].word;
        } else if (!refused(runs[k])) {
            ADD_FAILURE() << "POV-Ray failed on " << runs[k].word
                          << " without a parse error (status " << runs[k].status << "):\n"
                          << log(runs[k]);
        }
    }
    EXPECT_EQ(declared, "") << "POV-Ray declares these listed words without a parse error";
}

}  // namespace
}  // namespace polyknit::povray

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        polyknit::povray::g_povray = polyknit::povray::FindOnPath("povray");
        if (polyknit::povray::g_povray.empty()) {
            if (polyknit::povray::UnderCi()) {
                std::cerr << "povray is not on the PATH, and CI is set: the POV-Ray tests must "
                             "run here (scripts/install-deps installs povray).\n";
                return 1;
            }
            std::cerr << "povray is not on the PATH: the POV-Ray rendering tests are skipped. "
                         "Install Debian's povray, povray-includes and povray-examples "
                         "(scripts/install-deps) to run them.\n";
            return 77;
        }
    }
    return RUN_ALL_TESTS();
}
