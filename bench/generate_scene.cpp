// generate_scene: writes a large POV-Ray scene of smooth triangles, the same bytes on every run,
// for the benchmark and the rendering tests.
//
//   generate_scene --faces N [--meshes M] [--layout line|split|crlf|cr] [--style STYLE]
//                  [--objects] OUTPUT
//
// The scene is a chain of M interlocking tori ("links", four unless --meshes says otherwise,
// never more than one per face), each declared as
// `#declare Link_K = mesh { ... }` and together holding exactly N smooth triangles (the first
// N mod M links take one more). Each link is a grid over the torus that wraps around in both
// directions, so neighbouring triangles share their corners and a link has about half as many
// distinct points as faces. Numbers are written as exporters write them: points with four
// fixed decimals (-3.5200), normals with three (0.941), the normal being the torus's own.
//
// Layouts:
//   line   one smooth_triangle per line, tab-indented, LF line ends (the default);
//   split  one corner per line group, vectors broken across lines after a comma or a "<";
//   crlf   as line, with CR LF line ends;
//   cr     as line, with lone CR line ends (as old Mac exporters wrote).
//
// Styles (how exporters write the numbers and the triangles; with the line layouts):
//   fixed4   the numbers above, "\tsmooth_triangle { <...>, <...>, ... }" (the default);
//   fixed6   six fixed decimals throughout, no blanks: "smooth_triangle{<...>,<...>,...}";
//   double   full-precision doubles, %.12g: <0.123456789012, -1.98765432101, 3.14159265358>;
//   sci      scientific notation, %.4e: <-3.5200e+00, 1.2345e-05, 0.0000e+00>;
//   lines    each vector on a line of its own, indented by spaces, the braces on their own;
//   flat     flat triangles, "\ttriangle { <p>, <p>, <p> }", four decimals;
//   soup     as fixed4 with six decimals, each corner's point moved by its own millionths,
//            so that no vertex text repeats (a triangle soup).
// In every style but soup each point is a corner of six triangles.
// --objects adds one `object { Link_K }` statement per link at the end, so that the file
// places the chain in a scene of its own; without it the file only declares the links.
//
// Exit status: 0 written, 1 the output could not be written, 2 bad usage.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

enum class Layout { kLine, kSplit, kCrlf, kCr };
enum class Style { kFixed4, kFixed6, kDouble, kSci, kLines, kFlat, kSoup };

struct StyleName {
    Style style;
    const char* name;
};
constexpr StyleName kStyles[] = {{Style::kFixed4, "fixed4"}, {Style::kFixed6, "fixed6"},
                                 {Style::kDouble, "double"}, {Style::kSci, "sci"},
                                 {Style::kLines, "lines"},   {Style::kFlat, "flat"},
                                 {Style::kSoup, "soup"}};

struct Options {
    std::int64_t faces = 0;
    std::int64_t meshes = 0;  // 0: four, or one per face when there are fewer faces
    Layout layout = Layout::kLine;
    Style style = Style::kFixed4;
    bool objects = false;
    std::string output;
};

constexpr const char* kUsage =
    "usage: generate_scene --faces N [--meshes M] [--layout line|split|crlf|cr] "
    "[--style fixed4|fixed6|double|sci|lines|flat|soup] [--objects] OUTPUT\n";

// Tori of the chain, in scene units: every link has major radius 4 and tube radius 1; links
// stand 5.8 apart along x and alternate between the xz and the xy plane, so each one passes
// through the holes of its neighbours without touching them.
constexpr double kMajor = 4.0;
constexpr double kMinor = 1.0;
constexpr double kSpacing = 5.8;

// One formatted vector: at most "<" + 3 x 24 characters + separators + ">".
struct VectorText {
    std::array<char, 96> chars;
    std::size_t size = 0;
    std::string_view view() const { return {chars.data(), size}; }
};

// Writes `v` with `decimals` fixed decimals, as printf("%.*f") would but without the locale.
char* PutFixed(char* out, char* end, double v, int decimals) {
    return std::to_chars(out, end, v, std::chars_format::fixed, decimals).ptr;
}

// Writes `v` as the style writes its numbers (`decimals` for the fixed styles).
char* PutNumber(char* out, char* end, double v, int decimals, Style style) {
    switch (style) {
        case Style::kDouble:
            return std::to_chars(out, end, v, std::chars_format::general, 12).ptr;
        case Style::kSci:
            return std::to_chars(out, end, v, std::chars_format::scientific, 4).ptr;
        case Style::kFixed6:
        case Style::kSoup:
            return PutFixed(out, end, v, 6);
        default:
            return PutFixed(out, end, v, decimals);
    }
}

VectorText FormatVector(const double (&v)[3], int decimals, bool splitAfterFirst,
                        Style style = Style::kFixed4) {
    VectorText t;
    char* p = t.chars.data();
    char* const end = p + t.chars.size();
    *p++ = '<';
    for (int k = 0; k < 3; ++k) {
        p = PutNumber(p, end, v[k], decimals, style);
        if (k < 2) {
            *p++ = ',';
            // The split layout breaks a point after its first comma; a marker byte stands for
            // the line break, which the writer expands with the line end and indent.
            if (style != Style::kFixed6) *p++ = (splitAfterFirst && k == 0) ? '\n' : ' ';
        }
    }
    *p++ = '>';
    t.size = static_cast<std::size_t>(p - t.chars.data());
    return t;
}

// The corner texts of one ring of a link: the point and the normal of each grid position
// around the tube, at one position along the ring.
struct Ring {
    std::vector<VectorText> points;
    std::vector<VectorText> normals;
    std::vector<std::array<double, 3>> values;  // the points' numbers (for the soup)
};

class Link {
  public:
    Link(std::int64_t index, std::int64_t count, std::int64_t faces, bool split, Style style)
        : faces_(faces), split_(split), style_(style) {
        // A grid of around x along (u) by v around the tube gives 2uv faces; the ring is kept
        // about four times as long as the tube's circumference, like the torus itself.
        const double cells = static_cast<double>(faces) / 2.0;
        around_ = std::max<std::int64_t>(3, std::llround(std::sqrt(cells / 4.0)));
        along_ = std::max<std::int64_t>(3, (faces + 2 * around_ - 1) / (2 * around_));
        centre_ = (static_cast<double>(index) - static_cast<double>(count - 1) / 2.0) * kSpacing;
        upright_ = index % 2 == 1;
    }

    std::int64_t along() const { return along_; }
    std::int64_t around() const { return around_; }
    std::int64_t faces() const { return faces_; }

    // Fills `ring` with the texts of grid row `i` (taken modulo the grid, so the last row of
    // quads shares its texts with the first).
    void FillRing(std::int64_t i, Ring& ring) const {
        ring.points.resize(static_cast<std::size_t>(around_));
        ring.normals.resize(static_cast<std::size_t>(around_));
        ring.values.resize(static_cast<std::size_t>(around_));
        const double u =
            2.0 * std::numbers::pi * static_cast<double>(i % along_) / static_cast<double>(along_);
        for (std::int64_t j = 0; j < around_; ++j) {
            const double v =
                2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(around_);
            // Torus in its own frame: the ring in the (a, b) plane, the tube's axis along c.
            const double na = std::cos(v) * std::cos(u);
            const double nb = std::cos(v) * std::sin(u);
            const double nc = std::sin(v);
            const double ring_r = kMajor + kMinor * std::cos(v);
            const double pa = ring_r * std::cos(u);
            const double pb = ring_r * std::sin(u);
            const double pc = kMinor * nc;
            double point[3];
            double normal[3];
            if (upright_) {  // ring in the xy plane
                point[0] = centre_ + pa, point[1] = pb, point[2] = pc;
                normal[0] = na, normal[1] = nb, normal[2] = nc;
            } else {  // ring in the xz plane
                point[0] = centre_ + pa, point[1] = pc, point[2] = pb;
                normal[0] = na, normal[1] = nc, normal[2] = nb;
            }
            const auto k = static_cast<std::size_t>(j);
            ring.points[k] = FormatVector(point, 4, split_, style_);
            ring.normals[k] = FormatVector(normal, 3, false, style_);
            ring.values[k] = {point[0], point[1], point[2]};
        }
    }

  private:
    std::int64_t faces_;
    bool split_;
    Style style_;
    std::int64_t around_ = 3;
    std::int64_t along_ = 3;
    double centre_ = 0.0;
    bool upright_ = false;
};

// Buffered output to a FILE, flushed in large blocks.
class Writer {
  public:
    Writer(std::FILE* file, std::string_view eol) : file_(file), eol_(eol) {
        buffer_.reserve(kBlock + 4096);
    }

    void Put(std::string_view s) {
        buffer_.append(s);
        if (buffer_.size() >= kBlock) Flush();
    }
    // Puts a vector text, expanding its line-break markers into a line end and `indent`.
    void PutVector(const VectorText& t, std::string_view indent) {
        for (const char c : t.view()) {
            if (c == '\n') {
                buffer_.append(eol_);
                buffer_.append(indent);
            } else {
                buffer_.push_back(c);
            }
        }
    }
    void EndLine() { Put(eol_); }
    bool Flush() {
        if (!buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
            failed_ = true;
        }
        buffer_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }

  private:
    static constexpr std::size_t kBlock = std::size_t{8} << 20;
    std::FILE* file_;
    std::string_view eol_;
    std::string buffer_;
    bool failed_ = false;
};

std::string Number(std::int64_t n) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

void WriteLink(Writer& w, const Link& link, std::int64_t index, Layout layout, Style style,
               std::int64_t& corners) {
    w.Put("#declare Link_" + Number(index + 1) + " = mesh {");
    w.EndLine();
    Ring current;
    Ring next;
    link.FillRing(0, current);
    std::int64_t written = 0;
    const auto around = static_cast<std::size_t>(link.around());
    for (std::int64_t i = 0; i < link.along() && written < link.faces(); ++i) {
        link.FillRing(i + 1, next);
        for (std::size_t j = 0; j < around && written < link.faces(); ++j) {
            const std::size_t j1 = (j + 1) % around;
            // The quad's corners a(i,j) b(i+1,j) c(i+1,j+1) d(i,j+1) as triangles abc and acd.
            const std::pair<const Ring*, std::size_t> a{&current, j}, b{&next, j}, c{&next, j1},
                d{&current, j1};
            const std::array<std::array<std::pair<const Ring*, std::size_t>, 3>, 2> tris{
                {{a, b, c}, {a, c, d}}};
            for (const auto& tri : tris) {
                if (written == link.faces()) break;
                if (style == Style::kFixed6) {
                    w.Put("smooth_triangle{");
                    for (int k = 0; k < 3; ++k) {
                        const auto& [ring, at] = tri[static_cast<std::size_t>(k)];
                        if (k > 0) w.Put(",");
                        w.PutVector(ring->points[at], "");
                        w.Put(",");
                        w.PutVector(ring->normals[at], "");
                    }
                    w.Put("}");
                    w.EndLine();
                } else if (style == Style::kLines) {
                    w.Put("  smooth_triangle {");
                    w.EndLine();
                    for (int k = 0; k < 3; ++k) {
                        const auto& [ring, at] = tri[static_cast<std::size_t>(k)];
                        w.Put("    ");
                        w.PutVector(ring->points[at], "");
                        w.Put(",");
                        w.EndLine();
                        w.Put("    ");
                        w.PutVector(ring->normals[at], "");
                        if (k < 2) w.Put(",");
                        w.EndLine();
                    }
                    w.Put("  }");
                    w.EndLine();
                } else if (style == Style::kFlat) {
                    w.Put("\ttriangle { ");
                    for (int k = 0; k < 3; ++k) {
                        const auto& [ring, at] = tri[static_cast<std::size_t>(k)];
                        if (k > 0) w.Put(", ");
                        w.PutVector(ring->points[at], "");
                    }
                    w.Put(" }");
                    w.EndLine();
                } else if (style == Style::kSoup) {
                    w.Put("\tsmooth_triangle { ");
                    for (int k = 0; k < 3; ++k) {
                        const auto& [ring, at] = tri[static_cast<std::size_t>(k)];
                        if (k > 0) w.Put(", ");
                        // Millionths of its own on x: the corner's point is written once.
                        std::array<double, 3> moved = ring->values[at];
                        moved[0] += static_cast<double>(corners++) * 1e-6;
                        const double point[3] = {moved[0], moved[1], moved[2]};
                        w.PutVector(FormatVector(point, 6, false, style), "");
                        w.Put(", ");
                        w.PutVector(ring->normals[at], "");
                    }
                    w.Put(" }");
                    w.EndLine();
                } else if (layout == Layout::kSplit) {
                    w.Put("\tsmooth_triangle {");
                    w.EndLine();
                    for (int k = 0; k < 3; ++k) {
                        const auto& [ring, at] = tri[static_cast<std::size_t>(k)];
                        w.Put("\t\t");
                        w.PutVector(ring->points[at], "\t\t ");
                        // The normal breaks right after its "<".
                        w.Put(", <");
                        w.EndLine();
                        w.Put("\t\t ");
                        w.Put(ring->normals[at].view().substr(1));
                        if (k < 2) w.Put(",");
                        w.EndLine();
                    }
                    w.Put("\t}");
                    w.EndLine();
                } else {
                    w.Put("\tsmooth_triangle { ");
                    for (int k = 0; k < 3; ++k) {
                        const auto& [ring, at] = tri[static_cast<std::size_t>(k)];
                        if (k > 0) w.Put(", ");
                        w.PutVector(ring->points[at], "");
                        w.Put(", ");
                        w.PutVector(ring->normals[at], "");
                    }
                    w.Put(" }");
                    w.EndLine();
                }
                ++written;
            }
        }
        std::swap(current, next);
    }
    w.Put("}");
    w.EndLine();
    w.EndLine();
}

bool ParseCount(std::string_view text, std::int64_t& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out > 0;
}

// Reads the command line into `opt`; gives false (after a message) on bad usage.
bool ParseOptions(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--faces" && hasValue) {
            if (!ParseCount(argv[++i], opt.faces)) {
                std::fprintf(stderr, "generate_scene: --faces needs a positive count\n");
                return false;
            }
        } else if (arg == "--meshes" && hasValue) {
            if (!ParseCount(argv[++i], opt.meshes)) {
                std::fprintf(stderr, "generate_scene: --meshes needs a positive count\n");
                return false;
            }
        } else if (arg == "--layout" && hasValue) {
            const std::string_view v = argv[++i];
            if (v == "line") {
                opt.layout = Layout::kLine;
            } else if (v == "split") {
                opt.layout = Layout::kSplit;
            } else if (v == "crlf") {
                opt.layout = Layout::kCrlf;
            } else if (v == "cr") {
                opt.layout = Layout::kCr;
            } else {
                std::fprintf(stderr, "generate_scene: unknown layout %s\n", argv[i]);
                return false;
            }
        } else if (arg == "--style" && hasValue) {
            const std::string_view v = argv[++i];
            bool known = false;
            for (const StyleName& style : kStyles) {
                if (v == style.name) {
                    opt.style = style.style;
                    known = true;
                }
            }
            if (!known) {
                std::fprintf(stderr, "generate_scene: unknown style %s\n", argv[i]);
                return false;
            }
        } else if (arg == "--objects") {
            opt.objects = true;
        } else if (!arg.empty() && arg[0] != '-' && opt.output.empty()) {
            opt.output = arg;
        } else {
            std::fprintf(stderr, "generate_scene: unexpected argument %s\n", argv[i]);
            return false;
        }
    }
    if (opt.faces == 0 || opt.output.empty()) return false;
    if (opt.meshes == 0) opt.meshes = std::min<std::int64_t>(4, opt.faces);
    if (opt.meshes > opt.faces) {
        std::fprintf(stderr, "generate_scene: more meshes than faces\n");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseOptions(argc, argv, opt)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::FILE* file = std::fopen(opt.output.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "generate_scene: cannot create %s: %s\n", opt.output.c_str(),
                     std::strerror(errno));
        return 1;
    }
    const std::string_view eol = opt.layout == Layout::kCrlf ? "\r\n"
                                 : opt.layout == Layout::kCr ? "\r"
                                                             : "\n";
    Writer w(file, eol);
    const char* layoutName = opt.layout == Layout::kSplit  ? "split"
                             : opt.layout == Layout::kCrlf ? "crlf"
                             : opt.layout == Layout::kCr   ? "cr"
                                                           : "line";
    const char* styleName = "fixed4";
    for (const StyleName& style : kStyles)
        if (style.style == opt.style) styleName = style.name;
    w.Put("// Written by generate_scene: " + Number(opt.faces) +
          (opt.style == Style::kFlat ? " triangles in " : " smooth triangles in ") +
          Number(opt.meshes) + (opt.meshes == 1 ? " link" : " links") + " of a chain, layout " +
          layoutName + (opt.style == Style::kFixed4 ? "" : std::string(", style ") + styleName) +
          ".");
    w.EndLine();
    w.EndLine();
    std::int64_t corners = 0;
    for (std::int64_t m = 0; m < opt.meshes; ++m) {
        const std::int64_t faces = opt.faces / opt.meshes + (m < opt.faces % opt.meshes ? 1 : 0);
        WriteLink(w, Link(m, opt.meshes, faces, opt.layout == Layout::kSplit, opt.style), m,
                  opt.layout, opt.style, corners);
    }
    if (opt.objects) {
        for (std::int64_t m = 0; m < opt.meshes; ++m) {
            w.Put("object { Link_" + Number(m + 1) + " }");
            w.EndLine();
        }
    }
    const bool flushed = w.Flush();
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        std::fprintf(stderr, "generate_scene: could not write %s: %s\n", opt.output.c_str(),
                     std::strerror(errno));
        std::remove(opt.output.c_str());
        return 1;
    }
    return 0;
}
