// Feeds arbitrary bytes to the mesh scanner, then converts what it found and redraws it, so
// that the readers, the scanner's brace and comment handling, the number rules, the
// de-duplication and the preview all see hostile input.
//
// An input whose first byte is 1, 2 or 3 is placed after about a read block (1 MiB) of blank
// lines ending in LF or a lone CR, or of comment lines, so that its middle crosses the reader's block boundary.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/commands.h"
#include "text/format.h"
#include "text/text_file.h"
#include "state/controls.h"

namespace {

class NullControls : public polyknit::Controls {
public:
    void SetMessage(const std::string&) override {}
    void SetProgress(float) override {}
    void SetInputSummary(const std::string&) override {}
    void SetOutputSummary(const std::string&) override {}
};

std::string TempPath(const char* name) {
    return std::string("/tmp/polyknit-fuzz-") + std::to_string(::getpid()) + "-" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = TempPath("in.inc");
    static const std::string output = TempPath("out.inc");
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return 0;
    if (size > 0 && data[0] >= 1 && data[0] <= 3) {
        // Lines of 64 characters: the reader sees many of them, the run stays quick.
        static const std::string kBlank(63, ' ');
        static const std::string kFillers[] = {kBlank + "\n", kBlank + "\r",
                                               "// a comment as filler" + std::string(41, '.') + "\n"};
        const std::string filler = kFillers[data[0] - 1];
        ++data;
        --size;
        constexpr std::size_t kReadBlock = 1 << 20;
        const std::size_t room = kReadBlock - size / 2;
        std::string padding;
        padding.reserve(room + filler.size());
        while (padding.size() + filler.size() <= room) padding += filler;
        padding.append(room - padding.size(), ' ');
        std::fwrite(padding.data(), 1, padding.size(), f);
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const double v = polyknit::LeadingNumber(text.substr(0, 64));
    (void)polyknit::CanonicalNumber(v);

    polyknit::AppState state;
    NullControls controls;
    if (polyknit::LoadScene(state, controls, input) == polyknit::LoadOutcome::Loaded) {
        state.outFile.path = output;
        state.output.withScene = size % 2 == 0;
        polyknit::ConvertScene(state, controls, "MeshObject");
    }
    return 0;
}
