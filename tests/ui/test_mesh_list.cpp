// The mesh list's additions: each mesh's texture beside its entry, and including every mesh
// or none at once.
#include "ui_support.h"

using namespace polyknit::ui;
using namespace polyknit::ui::test;

class MeshListWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    QTemporaryDir dir_;
    QString two_;

  private slots:
    void initTestCase() {
        UseTestSettings(settingsDir_);
        ClearSettings();
        two_ = WriteFile(dir_, "two.inc", kTwoMeshes);
    }

    // The texture column shows what the texture box shows for each mesh, nothing for none.
    void textureBesideEachMesh() {
        Harness h;
        h.Input(two_);
        EntryList* list = h.MeshList();
        QCOMPARE(list->SideText(0), QString());
        h.ClickMesh(1);
        h.TypeTexture("Chrome");
        QCOMPARE(list->SideText(1), QStringLiteral("Chrome"));
        QCOMPARE(list->SideText(0), QString());
        h.ClickMesh(0);
        h.ChooseTexture(1);
        QCOMPARE(list->SideText(0), QStringLiteral("Chrome"));
        h.ChooseTexture(0);
        QCOMPARE(list->SideText(0), QString());
        QCOMPARE(list->item(1)->text(), QStringLiteral("Mesh001 Tail (1 faces)"));
    }

    // None, then All: check marks, included meshes and the texture box follow; Process then
    // refuses and accepts as the marks say.
    void includeAllAndNone() {
        Harness h;
        QVERIFY(!h.Action("includeAll")->isEnabled());
        h.Input(two_);
        h.Output(dir_.filePath("all.inc"));
        h.ClickMeshCheckBox(1);
        const int redraws = h.window->redraws;
        h.Action("includeNone")->trigger();
        QCOMPARE(h.window->redraws, redraws + 1);
        QVERIFY(!h.MeshList()->IsChecked(0) && !h.MeshList()->IsChecked(1));
        QVERIFY(!h.Textures()->isEnabled());
        h.Process();
        QCOMPARE(h.Message(), QStringLiteral("No meshes selected!  File not processed."));

        h.Action("includeAll")->trigger();
        QVERIFY(h.MeshList()->IsChecked(0) && h.MeshList()->IsChecked(1));
        QVERIFY(h.Textures()->isEnabled());
        QCOMPARE(h.state.view.includedCount, 2);
        h.Process();
        QVERIFY2(h.Message().startsWith("all.inc written."), qPrintable(h.Message()));
        QVERIFY(h.Label("inputSummary").contains("# meshes:   2 (2 used)"));
        QVERIFY(h.MeshList()->actions().contains(h.Action("includeNone")));
    }
};

QTEST_MAIN(MeshListWindowTest)
#include "test_mesh_list.moc"
