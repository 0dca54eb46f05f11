// A Controls implementation that records every call, for the core tests.
#pragma once

#include <string>
#include <vector>

#include "state/controls.h"

namespace polyknit::test {

struct RecordedSegment {
    Segment segment;
    LineColour colour;
};

// A face handed over by DrawShadedFaces: the points of its three corners and its colour.
struct RecordedShadedFace {
    ShadedPoint corner[3];
    FaceColour colour;
};

class RecordingControls : public Controls {
  public:
    // Every call in order, as "Name(args)" texts, e.g. "SetMessage(Converting to mesh2.)".
    std::vector<std::string> calls;

    std::string message;
    std::vector<std::string> messages;  // every message set, in order
    float progress = 0;
    std::vector<float> progressValues;  // every progress value set, in order
    std::string inputSummary;
    std::string outputSummary;
    std::vector<std::string> meshEntries;
    int currentMesh = -1;
    std::vector<std::string> textureEntries;
    int currentTexture = -1;
    bool textureBoxEnabled = false;
    std::vector<RecordedSegment> segments;  // segments of the picture being drawn / last shown
    std::vector<RecordedSegment> shown;     // the picture last shown
    // The same for the shaded view, with the light's eye of the last DrawShadedFaces.
    std::vector<RecordedShadedFace> shadedFaces;
    std::vector<RecordedShadedFace> shownShaded;
    int shadedCalls = 0;
    bool shadedPerspective = false;
    double shadedEyeDistance = 0;
    int clears = 0;
    int shows = 0;
    float scale[4] = {0, 0, 0, 0};
    std::string toolTip;
    int scrollH = 0;
    int scrollV = 0;
    bool enabled[5] = {false, false, false, false, false};

    bool IsEnabled(ControlGroup g) const { return enabled[static_cast<int>(g)]; }

    void SetMessage(const std::string& text) override;
    void SetProgress(float value) override;
    void SetInputSummary(const std::string& text) override;
    void SetOutputSummary(const std::string& text) override;
    void ClearMeshList() override;
    void AddMeshEntry(const std::string& text) override;
    void SetCurrentMesh(int row) override;
    void ClearTextureBox() override;
    void AddTextureEntry(const std::string& text) override;
    void SetCurrentTexture(int row) override;
    void SetTextureBoxEnabled(bool on) override;
    void SelectTextureText() override;
    void FocusTextureBox() override;
    void FocusObjectName() override;
    void ClearSurface() override;
    void SetSurfaceScale(float left, float top, float width, float height) override;
    void DrawSegments(const Segment* s, std::size_t count, LineColour colour) override;
    void DrawShadedFaces(const ShadedFaces& faces) override;
    void ShowSurface() override;
    void SetSurfaceToolTip(const std::string& text) override;
    void SetScrollPositions(int horizontal, int vertical) override;
    void SetEnabled(ControlGroup group, bool on) override;

    // The user's stop: CancelRequested answers true from its (cancelAfter + 1)th question on;
    // -1 never. cancelAsks counts the questions.
    int cancelAfter = -1;
    int cancelAsks = 0;
    bool CancelRequested() override { return cancelAfter >= 0 && cancelAsks++ >= cancelAfter; }
};

// Joins `lines` with a single carriage return, as the summary labels do.
std::string JoinCr(const std::vector<std::string>& lines);

// A temporary folder removed at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Writes `content` to a file `name` in the folder and gives its full path.
    std::string Write(const std::string& name, const std::string& content) const;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace polyknit::test
