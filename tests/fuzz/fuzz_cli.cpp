// Feeds arbitrary command lines to polyknit-convert: the option parser, the mesh names and
// texture assignments, and the conversion they lead to. The arguments are NUL-separated
// pieces of the input. Every file the run may touch lies in a private folder: a "/" in an
// argument becomes "_", and the folder holds one small scene, "scene.inc".
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/convert_cli.h"

namespace {

constexpr const char* kScene =
    "#declare A = mesh {\n"
    " smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
    " smooth_triangle { <1,0,0>, <0,0,1>, <1,1,0>, <0,0,1>, <0,1,0>, <0,0,1> }\n"
    "}\n"
    "mesh { smooth_triangle { <0,0,2>, <0,1,0>, <1,0,2>, <0,1,0>, <0,1,3>, <0,1,0> } }\n";

// The private folder, made once and entered; "scene.inc" written into it.
bool EnterFolder() {
    static const bool ready = [] {
        char name[] = "/tmp/polyknit-fuzz-cli-XXXXXX";
        if (!::mkdtemp(name) || ::chdir(name) != 0) return false;
        std::FILE* f = std::fopen("scene.inc", "wb");
        if (!f) return false;
        std::fputs(kScene, f);
        std::fclose(f);
        return true;
    }();
    return ready;
}

// Removes what a run wrote, so that the folder keeps only the scene.
void Tidy() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
        if (entry.path().filename() != "scene.inc") std::filesystem::remove_all(entry.path(), ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!EnterFolder()) return 0;
    std::vector<std::string> args{"polyknit-convert"};
    std::string piece;
    for (std::size_t i = 0; i < size && args.size() < 24; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\0') {
            args.push_back(piece);
            piece.clear();
        } else {
            piece += c == '/' ? '_' : c;
        }
    }
    if (!piece.empty() && args.size() < 24) args.push_back(piece);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::ostringstream out, err;
    polyknit::cli::RunConvert(static_cast<int>(args.size()), argv.data(), out, err, false);
    Tidy();
    return 0;
}
