// gl_bench: the shaded preview's redraw by the core's rasterizer against Qt's OpenGL.
//
//   gl_bench [FACES]    (FACES: the model's faces, about 1,000,000 unless given)
//   xvfb-run -a -s "-screen 0 1600x1200x24" gl_bench     (Mesa's llvmpipe without a GPU)
//
// Builds the torus of shade_bench (each vertex text once in the pool, six faces about each) and,
// at 1000x1000 and 1600x1600 pixels, times side by side:
//   - the own path: DrawPreview filling the shaded view with RasterizeShaded into a 32-bit
//     image, on 1 thread and on every hardware thread;
//   - the OpenGL path: the same faces, flat-lit from the eye with a depth buffer, drawn by the
//     OpenGL of Qt Gui (QOpenGLContext, QOpenGLExtraFunctions) into a framebuffer object of the
//     picture's size, as a QOpenGLWidget draws: the first frame with the upload of the vertex and
//     index buffers (a load), a redraw after a turn of the view (only the matrix changes) to
//     glFinish, the same shown in a window (the frame copied to the window and swapped), and
//     read back into a QImage (what grabFramebuffer does, which the tests and the screenshots
//     need).
// Every redraw figure is the best of 5, each at a view turned one degree further. The window is a
// QWindow with an OpenGL surface; where none can be made current (the offscreen platform without
// a display), a QOffscreenSurface; where OpenGL cannot be had at all, the own path is timed alone.
// The two pictures are compared pixel by pixel at the same view.

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "preview/draw_preview.h"
#include "preview/shade_raster.h"
#include "preview/view_transform.h"
#include "state/app_state.h"
#include "torus_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using polyknit::AppState;

constexpr double kTarget = 0.100;  // seconds: a redraw at interactive speed
constexpr int kRuns = 5;
constexpr std::uint32_t kPaper = 0xffffffff;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The model of shade_bench, shown shaded.
AppState Torus(int around, int across) {
    AppState s = polyknit::bench::Torus(around, across);
    s.view.shaded = true;
    return s;
}

// The view turned `run` degrees further about y than the state's own.
AppState Turned(const AppState& state, int run) {
    AppState turned = state;
    turned.view.angles.horizontal += run;
    return turned;
}

// ---- the own path ------------------------------------------------------------------------------

// A surface of size x size pixels that fills the shaded view as the window's does.
class ImageSurface : public polyknit::Controls {
  public:
    ImageSurface(int size, double viewSize, int threads)
        : size_(size),
          threads_(threads),
          mapping_(polyknit::MapUserToPixels(-viewSize / 2, viewSize / 2, viewSize, -viewSize, size,
                                             size)),
          image_(static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {}

    const std::vector<std::uint32_t>& Image() const { return image_; }

    void SetMessage(const std::string&) override {}
    void SetProgress(float) override {}
    void SetInputSummary(const std::string&) override {}
    void SetOutputSummary(const std::string&) override {}
    void ClearSurface() override { std::fill(image_.begin(), image_.end(), kPaper); }
    void DrawSegments(const polyknit::Segment*, std::size_t, polyknit::LineColour) override {}
    void DrawShadedFaces(const polyknit::ShadedFaces& faces) override {
        polyknit::RasterizeShaded(image_.data(), size_, size_, size_, mapping_, faces, threads_);
    }

  private:
    int size_;
    int threads_;
    polyknit::PixelMapping mapping_;
    std::vector<std::uint32_t> image_;
};

// The best of kRuns redraws, each turned one degree further.
double OwnRedraw(const AppState& state, int size, int threads) {
    ImageSurface surface(size, polyknit::PreviewViewSize(state), threads);
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        const AppState turned = Turned(state, run + 1);
        const auto start = Clock::now();
        polyknit::DrawPreview(turned, surface);
        best = std::min(best, Since(start));
    }
    return best;
}

std::vector<std::uint32_t> OwnPicture(const AppState& state, int size) {
    ImageSurface surface(size, polyknit::PreviewViewSize(state), 0);
    polyknit::DrawPreview(state, surface);
    return surface.Image();
}

// ---- the OpenGL path ---------------------------------------------------------------------------

// The vertex shader turns the centred vertex as TurnView does and maps the view square onto the
// picture (orthographic, y up); nearer is smaller depth, so GL_LESS keeps the first of faces
// equally near as the own rasterizer does. The fragment shader lights the face by its geometric
// normal against the direction to the eye (+z), either side, as ShadedPixel does.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat3 turn;
uniform float halfView;
out vec3 eye;
void main() {
    eye = turn * position;
    gl_Position = vec4(eye.x / halfView, eye.y / halfView, -eye.z / halfView, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 eye;
uniform vec3 base;
uniform float ambient;
out vec4 colour;
void main() {
    vec3 normal = cross(dFdx(eye), dFdy(eye));
    float size = max(length(normal), 1e-30);
    float facing = clamp(abs(normal.z) / size, 0.0, 1.0);
    colour = vec4(base * (ambient + (1.0 - ambient) * facing), 1.0);
}
)";

struct Upload {
    double arrays = 0;   // building the vertex and index arrays from the core's tables
    double buffers = 0;  // glBufferData of both, to glFinish
    double total = 0;    // both and the first draw, to glFinish
};

struct Redraw {
    double draw = 1e300;      // turned and drawn into the frame, to glFinish
    double shown = 1e300;     // the same, copied to the window and swapped, to glFinish
    double readBack = 1e300;  // the same, read back into a QImage
};

class GlPath {
  public:
    ~GlPath() {
        if (context_ && context_->makeCurrent(Surface())) {
            DeleteFrame();
            gl_->glDeleteBuffers(2, buffers_);
            gl_->glDeleteVertexArrays(1, &vao_);
            gl_->glDeleteProgram(program_);
            context_->doneCurrent();
        }
    }

    // Makes the context current on a window, or failing that on an offscreen surface, and
    // builds the program. Gives the reason when OpenGL cannot be had.
    bool Start(std::string& why) {
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(24);
        format.setSwapInterval(0);
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(format);
        if (!context_->create()) {
            why = "no OpenGL context can be created on the '" +
                  QGuiApplication::platformName().toStdString() + "' platform";
            return false;
        }
        window_ = std::make_unique<QWindow>();
        window_->setSurfaceType(QSurface::OpenGLSurface);
        window_->setFormat(context_->format());
        window_->resize(1000, 1000);
        window_->show();
        const auto start = Clock::now();
        while (!window_->isExposed() && Since(start) < 5) {
            QGuiApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (!window_->isExposed() || !context_->makeCurrent(window_.get())) {
            window_.reset();
            offscreen_ = std::make_unique<QOffscreenSurface>();
            offscreen_->setFormat(context_->format());
            offscreen_->create();
            if (!offscreen_->isValid() || !context_->makeCurrent(offscreen_.get())) {
                why =
                    "the OpenGL context can be made current on neither a window nor an "
                    "offscreen surface";
                return false;
            }
        }
        gl_ = context_->extraFunctions();
        const QSurfaceFormat got = context_->format();
        if (got.majorVersion() * 10 + got.minorVersion() < 33) {
            why = "OpenGL 3.3 is not available (got " + std::to_string(got.majorVersion()) + "." +
                  std::to_string(got.minorVersion()) + ")";
            return false;
        }
        const auto start2 = Clock::now();
        if (!BuildProgram(why)) return false;
        gl_->glGenVertexArrays(1, &vao_);
        gl_->glGenBuffers(2, buffers_);
        gl_->glBindVertexArray(vao_);
        gl_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        gl_->glEnableVertexAttribArray(0);
        gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        gl_->glEnable(GL_DEPTH_TEST);
        gl_->glDepthFunc(GL_LESS);
        gl_->glFinish();
        setup_ = Since(start2);
        return CheckError("setting up", why);
    }

    bool OnWindow() const { return window_ != nullptr; }
    double Setup() const { return setup_; }
    std::string String(GLenum name) const {
        const GLubyte* text = gl_->glGetString(name);
        return text ? reinterpret_cast<const char*>(text) : "?";
    }
    std::string SurfaceName() const {
        return OnWindow() ? "a QWindow" : "a QOffscreenSurface (no window could be made current)";
    }

    // The frame of size x size pixels (colour texture and depth-stencil, as QOpenGLWidget's)
    // and the window at that size. Gives the window's framebuffer size.
    bool Resize(int size, std::string& why) {
        size_ = size;
        if (window_) {
            window_->resize(size, size);
            const auto start = Clock::now();
            while (Since(start) < 0.5) QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        context_->makeCurrent(Surface());
        DeleteFrame();
        gl_->glGenTextures(1, &colour_);
        gl_->glBindTexture(GL_TEXTURE_2D, colour_);
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          nullptr);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_->glGenRenderbuffers(1, &depth_);
        gl_->glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
        gl_->glGenFramebuffers(1, &frame_);
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, frame_);
        gl_->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_,
                                    0);
        gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                       depth_);
        if (gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            why = "the framebuffer object is incomplete";
            return false;
        }
        return CheckError("making the frame", why);
    }

    // The window's size in device pixels (0 without a window).
    QSize WindowPixels() const {
        return window_ ? window_->size() * window_->devicePixelRatio() : QSize();
    }

    // A load: the vertex and index arrays built from the core's tables (the vertices centred,
    // every pool text one vertex as the own path turns them; the faces of the shown meshes in
    // table order), uploaded, and the first frame drawn.
    Upload Load(const AppState& state) {
        gl_->glFinish();
        Upload u;
        const auto start = Clock::now();
        const polyknit::Vec3 centre = state.scan.center;
        const std::size_t points = state.scan.pool.Size();
        vertices_.resize(3 * points);
        for (std::uint32_t id = 0; id < points; ++id) {
            const polyknit::Vec3& v = state.scan.pool.Values(id);
            vertices_[3 * id] = static_cast<float>(v.x - centre.x);
            vertices_[3 * id + 1] = static_cast<float>(v.y - centre.y);
            vertices_[3 * id + 2] = static_cast<float>(v.z - centre.z);
        }
        indices_.clear();
        for (const polyknit::MeshRow& mesh : state.scan.meshes) {
            if (!mesh.included) continue;
            const polyknit::CornerRow* corners = state.scan.corners.data() + mesh.firstCorner;
            for (std::int64_t r = 0; r < 3 * mesh.faceCount; ++r) {
                indices_.push_back(corners[r].vertex);
            }
        }
        u.arrays = Since(start);
        const auto uploading = Clock::now();
        gl_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * 4),
                          vertices_.data(), GL_STATIC_DRAW);
        gl_->glBindVertexArray(vao_);
        gl_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * 4),
                          indices_.data(), GL_STATIC_DRAW);
        gl_->glFinish();
        u.buffers = Since(uploading);
        Draw(state);
        gl_->glFinish();
        u.total = Since(start);
        return u;
    }

    // The best of kRuns of each redraw, each turned one degree further than the last.
    Redraw Redraws(const AppState& state) {
        Redraw r;
        QImage picture;
        for (int run = 0; run < kRuns; ++run) {
            const AppState turned = Turned(state, run + 1);
            gl_->glFinish();
            auto start = Clock::now();
            Draw(turned);
            gl_->glFinish();
            r.draw = std::min(r.draw, Since(start));
            if (window_) {
                gl_->glFinish();
                start = Clock::now();
                Draw(turned);
                Show();
                gl_->glFinish();
                r.shown = std::min(r.shown, Since(start));
            }
            gl_->glFinish();
            start = Clock::now();
            Draw(turned);
            picture = ReadBack();
            r.readBack = std::min(r.readBack, Since(start));
        }
        return r;
    }

    // The picture at the state's view as a 0xffRRGGBB image, top row first.
    std::vector<std::uint32_t> Picture(const AppState& state) {
        Draw(state);
        const QImage image = ReadBack().convertToFormat(QImage::Format_ARGB32);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size_) *
                                          static_cast<std::size_t>(size_));
        for (int y = 0; y < size_; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            std::copy(row, row + size_, pixels.begin() + static_cast<std::ptrdiff_t>(y) * size_);
        }
        return pixels;
    }

    bool CheckError(const char* what, std::string& why) const {
        const GLenum error = gl_->glGetError();
        if (error == GL_NO_ERROR) return true;
        why = std::string("OpenGL error ") + std::to_string(error) + " " + what;
        return false;
    }

  private:
    QSurface* Surface() const {
        return window_ ? static_cast<QSurface*>(window_.get())
                       : static_cast<QSurface*>(offscreen_.get());
    }

    bool BuildProgram(std::string& why) {
        program_ = gl_->glCreateProgram();
        for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, kVertexShader},
                                           std::pair{GL_FRAGMENT_SHADER, kFragmentShader}}) {
            const GLuint shader = gl_->glCreateShader(static_cast<GLenum>(type));
            const char* text = source;
            gl_->glShaderSource(shader, 1, &text, nullptr);
            gl_->glCompileShader(shader);
            GLint ok = 0;
            gl_->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok) {
                char log[2048] = {};
                gl_->glGetShaderInfoLog(shader, sizeof log, nullptr, log);
                why = std::string("a shader does not compile: ") + log;
                return false;
            }
            gl_->glAttachShader(program_, shader);
            gl_->glDeleteShader(shader);
        }
        gl_->glLinkProgram(program_);
        GLint ok = 0;
        gl_->glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            why = "the program does not link";
            return false;
        }
        gl_->glUseProgram(program_);
        turn_ = gl_->glGetUniformLocation(program_, "turn");
        halfView_ = gl_->glGetUniformLocation(program_, "halfView");
        // The shown meshes' colour of the own rasterizer (its light blue-grey) and its ambient.
        gl_->glUniform3f(gl_->glGetUniformLocation(program_, "base"), 172.0f / 255, 188.0f / 255,
                         212.0f / 255);
        gl_->glUniform1f(gl_->glGetUniformLocation(program_, "ambient"),
                         static_cast<float>(polyknit::kShadeAmbient));
        return true;
    }

    // Clears the frame and draws the faces at the state's view: only the matrix changes.
    void Draw(const AppState& state) {
        const polyknit::ViewSetup view = polyknit::PrepareView(state);
        const double cy = view.cosY, sy = view.sinY, cx = view.cosX, sx = view.sinX;
        // TurnView's turn about y then about x, column by column.
        const float turn[9] = {static_cast<float>(cy),       static_cast<float>(sx * sy),
                               static_cast<float>(-cx * sy), 0.0f,
                               static_cast<float>(cx),       static_cast<float>(sx),
                               static_cast<float>(sy),       static_cast<float>(-sx * cy),
                               static_cast<float>(cx * cy)};
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, frame_);
        gl_->glViewport(0, 0, size_, size_);
        gl_->glClearColor(1, 1, 1, 1);
        gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl_->glUniformMatrix3fv(turn_, 1, GL_FALSE, turn);
        gl_->glUniform1f(halfView_, static_cast<float>(polyknit::PreviewViewSize(state) / 2));
        gl_->glBindVertexArray(vao_);
        gl_->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT,
                            nullptr);
    }

    // The frame copied to the window and swapped, as the widget's window is composed.
    void Show() {
        gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_);
        gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, context_->defaultFramebufferObject());
        const QSize pixels = WindowPixels();
        gl_->glBlitFramebuffer(0, 0, size_, size_, 0, pixels.height() - size_, size_,
                               pixels.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        context_->swapBuffers(window_.get());
    }

    // The frame read into a QImage, top row first, as grabFramebuffer reads it.
    QImage ReadBack() {
        QImage image(size_, size_, QImage::Format_RGBA8888);
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, frame_);
        gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_->glReadPixels(0, 0, size_, size_, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        return image.mirrored();
    }

    void DeleteFrame() {
        if (frame_) gl_->glDeleteFramebuffers(1, &frame_);
        if (depth_) gl_->glDeleteRenderbuffers(1, &depth_);
        if (colour_) gl_->glDeleteTextures(1, &colour_);
        frame_ = depth_ = colour_ = 0;
    }

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QWindow> window_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    QOpenGLExtraFunctions* gl_ = nullptr;
    double setup_ = 0;
    GLuint program_ = 0, vao_ = 0, buffers_[2] = {}, frame_ = 0, depth_ = 0, colour_ = 0;
    GLint turn_ = -1, halfView_ = -1;
    int size_ = 0;
    std::vector<float> vertices_;
    std::vector<std::uint32_t> indices_;
};

// Pixels not paper, and pixels with a channel that differs by more than `tolerance` between two
// pictures.
std::size_t Inked(const std::vector<std::uint32_t>& image) {
    return static_cast<std::size_t>(
        std::count_if(image.begin(), image.end(), [](std::uint32_t p) { return p != kPaper; }));
}

std::size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                      int tolerance) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int p = static_cast<int>((a[i] >> shift) & 0xff);
            const int q = static_cast<int>((b[i] >> shift) & 0xff);
            if (std::abs(p - q) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

const char* Meets(double seconds) { return seconds < kTarget ? "under 100 ms" : "OVER 100 ms"; }

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    const long faces = args.size() > 1 ? args[1].toLong() : 1000000;
    if (faces < 8 || faces > 100000000) {
        std::fprintf(stderr, "gl_bench: FACES must be 8 to 100,000,000\n");
        return 2;
    }
    const int across =
        std::max(2, static_cast<int>(std::lround(std::sqrt(static_cast<double>(faces) / 4))));
    const int around = std::max(2, static_cast<int>(faces / (2L * across)));
    const AppState state = Torus(around, across);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int all = static_cast<int>(cores);
    const char* lpThreads = std::getenv("LP_NUM_THREADS");
    std::printf("torus of %lld faces, %zu vertices; %u hardware threads; Qt platform '%s'\n",
                static_cast<long long>(state.scan.meshes[0].faceCount), state.scan.pool.Size() - 1,
                cores, QGuiApplication::platformName().toUtf8().constData());

    GlPath gl;
    std::string why;
    const bool haveGl = gl.Start(why);
    if (haveGl) {
        std::printf("GL_RENDERER  %s\nGL_VERSION   %s\n", gl.String(GL_RENDERER).c_str(),
                    gl.String(GL_VERSION).c_str());
        std::printf("drawn through %s; LP_NUM_THREADS %s; context and shaders %.1f ms\n",
                    gl.SurfaceName().c_str(), lpThreads ? lpThreads : "unset (llvmpipe's default)",
                    gl.Setup() * 1e3);
    } else {
        std::printf("OpenGL: not available: %s\n", why.c_str());
    }
    std::printf("all figures in ms, redraws the best of %d, each at a view turned 1 degree\n",
                kRuns);

    struct Verdict {
        int size;
        double own;
        double gl;
        double glRead;
    };
    std::vector<Verdict> verdicts;
    bool glOk = haveGl;
    for (const int size : {1000, 1600}) {
        std::printf("\n%d x %d\n", size, size);
        const double own1 = OwnRedraw(state, size, 1);
        const double ownAll = OwnRedraw(state, size, all);
        std::printf("  own   redraw, 1 thread              %8.1f   %s\n", own1 * 1e3, Meets(own1));
        std::printf("  own   redraw, %2d threads            %8.1f   %s\n", all, ownAll * 1e3,
                    Meets(ownAll));
        Verdict v{size, ownAll, 0, 0};
        if (glOk && !gl.Resize(size, why)) {
            std::printf("  OpenGL: %s\n", why.c_str());
            glOk = false;
        }
        if (glOk) {
            const Upload first = gl.Load(state);
            Upload load{1e300, 1e300, 1e300};
            for (int run = 0; run < kRuns; ++run) {
                const Upload u = gl.Load(state);
                load = {std::min(load.arrays, u.arrays), std::min(load.buffers, u.buffers),
                        std::min(load.total, u.total)};
            }
            const Redraw r = gl.Redraws(state);
            if (!gl.CheckError("drawing", why)) {
                std::printf("  OpenGL: %s\n", why.c_str());
                glOk = false;
            } else {
                const QSize window = gl.WindowPixels();
                std::printf(
                    "  GL    first frame at this size      %8.1f   (arrays %.1f, upload %.1f)\n",
                    first.total * 1e3, first.arrays * 1e3, first.buffers * 1e3);
                std::printf(
                    "  GL    load: arrays, upload, 1 frame %8.1f   (arrays %.1f, upload %.1f)\n",
                    load.total * 1e3, load.arrays * 1e3, load.buffers * 1e3);
                std::printf("  GL    redraw to glFinish            %8.1f   %s\n", r.draw * 1e3,
                            Meets(r.draw));
                if (gl.OnWindow()) {
                    std::printf(
                        "  GL    redraw shown in the window    %8.1f   %s  (window %d x %d)\n",
                        r.shown * 1e3, Meets(r.shown), window.width(), window.height());
                }
                std::printf("  GL    redraw and read back          %8.1f   %s\n", r.readBack * 1e3,
                            Meets(r.readBack));
                const std::vector<std::uint32_t> own = OwnPicture(state, size);
                const std::vector<std::uint32_t> drawn = gl.Picture(state);
                std::printf(
                    "  pictures: %zu px inked (own), %zu (GL); %zu px differ, %zu by more "
                    "than 2 in a channel\n",
                    Inked(own), Inked(drawn), Differing(own, drawn, 0), Differing(own, drawn, 2));
                v.gl = gl.OnWindow() ? r.shown : r.draw;
                v.glRead = r.readBack;
            }
        }
        verdicts.push_back(v);
    }

    std::printf("\n");
    for (const Verdict& v : verdicts) {
        if (v.gl <= 0) {
            std::printf("verdict %d px: own %.1f ms on %d threads (%s); OpenGL not measured\n",
                        v.size, v.own * 1e3, all, Meets(v.own));
            continue;
        }
        std::printf(
            "verdict %d px: %s redraws faster (%.2fx): own %.1f ms on %d threads (%s), OpenGL "
            "%.1f ms (%s), %.1f ms with read-back (%s)\n",
            v.size, v.own < v.gl ? "the own rasterizer" : "OpenGL",
            v.own < v.gl ? v.gl / v.own : v.own / v.gl, v.own * 1e3, all, Meets(v.own), v.gl * 1e3,
            Meets(v.gl), v.glRead * 1e3, Meets(v.glRead));
    }
    return 0;
}
