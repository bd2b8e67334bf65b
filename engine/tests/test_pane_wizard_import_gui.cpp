// The engine's menu entry "Import pane wizard spectra from a OSTRAND exsitu
// file" on a pane simulated by the stack kernel: the first stack's pane
// wizard window opens at its first step with the imported reflectance, and
// its "Divide by 100" action rescales it; each state photographed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/engine_services.h"
#include "core/gui/object_window.h"
#include "core/program_settings.h"
#include "core/tests/gui_test_support.h"
#include "core/tests/window_test_environment.h"
#include "core/tests/test_folder.h"
#include "core/user_interaction.h"
#include "core/gui/command_table.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/engine_model.h"
#include "layers/gui/layer_windows.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/pane_wizard.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/direct_nk_inversion.h"
#include "optical_constants/material_list.h"
#include "spectra/gui/field_windows.h"

namespace fs = std::filesystem;

namespace {

// Checks the path from a menu command to a wizard window, with the stack kernel as the source of
// the expected spectra. The callback given here installs the window kinds before the test needs
// them. The test then builds a pane in the model's first stack, writes its computed R and T to a
// CSV file and triggers the command with the file name already queued as the answer. From there it
// follows one reflectance value at 600 nm through the import and through the wizard's second
// button.
[[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_pane_wizard_import_gui", [] {
  install_object_windows();
  install_spectra_windows();
  install_layer_windows();
  install_tool_dialogs();
});

TEST(PaneWizardImportWindow, OstrandEntryOpensTheWizardWithTheReflectance) {
  const fs::path dir = make_test_folder("pane_wizard_import_gui");
  // The settings are program wide, so a copy is put back at the end. The model lives in the inner
  // block and is gone by then.
  const program_settings settings_before = program_wide_settings();
  program_wide_settings().ostrand_exsitu_default_position_index = 0;
  {
    TVEXOR_98_main m;
    // air / 0.4 cm glass (n 1.52, weakly absorbing, incoherent) / air
    Tlayer_controller& s = *m.stacks->stack(0);
    // With the row set to the item count, the new layer goes in before the last item, so items 0
    // and count - 1 remain the halfspaces that get air below.
    s.grid_row = s.item_count();
    auto* glass = dynamic_cast<simple_layer*>(s.new_item("Simple layer"));
    ASSERT_NE(glass, nullptr);
    glass->df_ptr = stack_testing::constant_material(*m.the_df_list, "glass", {1.52, 2e-7});
    glass->thickness = 0.4f;
    // The pane wizard accepts incoherent layers only.
    glass->coherent = false;
    auto* air = stack_testing::constant_material(*m.the_df_list, "air", 1.0);
    static_cast<simple_layer*>(s.item(0))->df_ptr = air;
    static_cast<simple_layer*>(s.item(s.item_count() - 1))->df_ptr = air;

    // One position, values in percent as the customer's instrument writes them.
    std::ostringstream o;
    // Two empty columns follow the first, so the single position 1650 heads the fourth column. The
    // data lines below need the same three commas to put their values under it.
    o << "Recipe name,R1,,\nMeasurement position x [mm],,,1650\n\n"
         "Reflectance coating\nL*,,,1\na*,,,0\nb*,,,0\nY,,,8\n\n"
         "Transmittance\nL*,,,1\na*,,,0\nb*,,,0\nY,,,90\n\n";
    for (const char* block : {"Reflectance coating", "Transmittance"}) {
      o << block << "\nWave length [nm]\n";
      for (int nm = 380; nm <= 980; nm += 5) {
        // The kernel takes wavenumbers in 1/cm: 500 nm becomes 1e7 / 500 = 20000.
        const auto v = stack_testing::compute(s, 1e7f / static_cast<float>(nm), 0, 0);
        o << nm << ",,," << 100.0 * (block[0] == 'R' ? v.R : v.T) << "\n";
      }
      o << "\n";
    }
    const fs::path file = dir / "pane.csv";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // import reads it.
    std::ofstream(file, std::ios::binary) << o.str();

    // Declared after the model, so it is destroyed first, together with the commands built on that
    // model.
    QMainWindow window;
    add_menu_commands(&window, window.menuBar(), tool_commands(m, "Actions", "Import", "Export", {}));
    QAction* a = command_action(&window, "import.ostrand_exsitu_pane_wizard");
    ASSERT_NE(a, nullptr);
    // The answer must be queued before the trigger, because the command asks for the file while it
    // runs.
    ui().queue_answer(file.string());
    a->trigger();
    QApplication::processEvents();

    ASSERT_TRUE(s.the_pane_wizard);
    Tpane_wizard& wizard = *s.the_pane_wizard;
    auto* w = dynamic_cast<Tv_wizard*>(wizard.window());
    ASSERT_NE(w, nullptr);
    w->resize(640, 480);
    QApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(wizard.current_step, 1);
    EXPECT_EQ(w->action_button->text(), QStringLiteral("Import reflectance spectrum"));
    EXPECT_EQ(w->action2_button->text(), QStringLiteral("Divide by 100"));
    const float at600 = wizard.nk_inversion_window->refl->interpol(1e7f / 600.0f);
    // Two air/glass surfaces of n 1.52 reflect about 8 percent, so a value already turned into a
    // fraction, about 0.08, would fail here.
    EXPECT_GT(at600, 5.0f);  // percent
    screenshot(w, "pane_wizard_after_ostrand_import");
    w->action2_button->click();
    QApplication::processEvents();
    EXPECT_NEAR(wizard.nk_inversion_window->refl->interpol(1e7f / 600.0f), at600 / 100.0f, 1e-6f);
    screenshot(w, "pane_wizard_after_ostrand_import_divided");
    wizard.hide();
  }
  program_wide_settings() = settings_before;
  fs::remove_all(dir);
}

}  // namespace
