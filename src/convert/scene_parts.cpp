#include "convert/scene_parts.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

#include "text/format.h"

namespace polyknit {

namespace {

// "<x, y, z>" of three formatted coordinates, with `between` ahead of the y text.
std::string Triple(const std::string (&v)[3], std::string_view betweenY = ", ") {
    std::string text = "<";
    text += v[0];
    text += betweenY;
    text += v[1];
    text += ", ";
    text += v[2];
    text += ">";
    return text;
}

// The camera's coordinate on one axis: three quarters of the way from the origin to the centre
// moved by the view size. Where that sum overflows for finite inputs (bounds near the largest
// double) it is formed again from the two quarters apart, and what still overflows saturates
// to the largest double of its sign; every other value keeps the first formula exactly.
double CameraCoordinate(double center, double viewSize) {
    const double camera = 0.75 * (center + viewSize);
    if (std::isfinite(camera) || !std::isfinite(center) || !std::isfinite(viewSize)) return camera;
    const double apart = 0.75 * center + 0.75 * viewSize;
    if (std::isfinite(apart)) return apart;
    const double largest = std::numeric_limits<double>::max();
    return apart < 0 ? -largest : largest;
}

// The colours the declared textures take in turn.
constexpr std::string_view kPalette[] = {"<1,1,1>", "<1,0,0>", "<0,1,0>", "<0,0,1>",
                                         "<1,1,0>", "<1,0,1>", "<0,1,1>", "<0,0,0>"};

constexpr std::string_view kSettings[] = {
    "global_settings {",
    "  assumed_gamma 1.0",
    "}",
    "",
    "#include \"colors.inc\"",
    "",
    "camera{",
    "  up y",
    "  right x*image_width/image_height",
    "  angle 45",
};

constexpr std::string_view kSky[] = {
    "  rgb 1",
    "}",
    "",
    "background{rgb 0.5}",
    "sky_sphere {",
    "  pigment {",
    "    gradient y",
    "    colour_map{",
    "      [0.0 rgb <0.6,0.7,1.0>]",
    "      [0.7 rgb <0.0,0.1,0.8>]",
    "    }",
    "  }",
    "}",
    "",
};

constexpr std::string_view kFinish[] = {
    "  finish{", "    diffuse 0.6", "    specular 1", "    roughness 0.001", "  }", "}", "",
};

}  // namespace

void WriteSceneParts(const AppState& state, TextWriter& stream, int lastRow) {
    const double center[3] = {state.scan.center.x, state.scan.center.y, state.scan.center.z};
    std::string lookAt[3];
    std::string camera[3];
    for (int a = 0; a < 3; ++a) {
        lookAt[a] = FormatValue(center[a], "0.####");
        camera[a] = FormatValue(CameraCoordinate(center[a], state.scan.viewSize), "0.####");
    }

    for (std::string_view line : kSettings) stream.WriteLine(line);
    stream.WriteLine("  location " + Triple(camera));
    stream.WriteLine("  look_at " + Triple(lookAt));
    stream.WriteLine("}");
    stream.WriteBlankLines();
    stream.WriteLine("light_source{");
    // The light stands at the camera's x and z, at twice its height.
    stream.WriteLine("  " + Triple(camera, ", 2*"));
    for (std::string_view line : kSky) stream.WriteLine(line);

    // One declaration per used texture, in the order of the texture list, each with the next
    // palette colour.
    const int last = std::min(lastRow, static_cast<int>(state.textures.size()) - 1);
    std::size_t n = 0;
    for (int t = 1; t <= last; ++t) {
        const TextureRow& texture = state.textures[static_cast<std::size_t>(t)];
        // A texture given by its whole text needs no declaration.
        if (texture.useCount <= 0 || !texture.text.empty()) continue;
        stream.WriteLine("#declare " + texture.name + " =");
        stream.WriteLine("texture{");
        stream.WriteLine("  pigment{rgb " + std::string(kPalette[n % std::size(kPalette)]) + "}");
        for (std::string_view line : kFinish) stream.WriteLine(line);
        ++n;
    }
}

}  // namespace polyknit
