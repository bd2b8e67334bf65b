/*
 * Leads a privately owned n,k inversion window through four steps: import R, import T, set
 * thickness and range, then format and store the result. do_it runs the main action of the current
 * step and do_it_2 the division by 100; both end in update(), which sets the button visibility and
 * the result flag again. Spectra, thickness and computed constants live in the window, so every
 * method works on that one object.
 */
#include "layers/pane_wizard.h"

#include "core/program_settings.h"
#include "core/text_routines.h"
#include "optical_constants/direct_nk_inversion.h"

Tpane_wizard::Tpane_wizard() : Tgeneric_wizard("Pane wizard"), nk_inversion_window(std::make_unique<TMainWindow>()) {
  nk_inversion_window->owner = this;
  set_steps({wizard_lines({"Step 1: Import the reflectance spectrum of the pane.",
                           "The spectrum must be scaled from 0 to 1.",
                           "Use the \"Divide by 100\" if your spectra are given in % (i.e. scaled from 0 to 100)"}),
             "Step 2: Import the transmittance spectrum of the pane",
             wizard_lines({"Step 3: Set thickness of pane and spectral range of output data.",
                           "Both R and T must be larger than 0 for valid results."}),
             wizard_lines({"Step 4: Check and format results to create optical constants", "for database."})},
            {"Import reflectance spectrum", "Import transmittance spectrum", "Set thickness and spectral range",
             "Change graphics settings"},
            {"Divide by 100", "Divide by 100", "-----", "-----"});
  update();
}

// Defined here and not in the header, because unique_ptr can delete TMainWindow only where that
// type is complete.
Tpane_wizard::~Tpane_wizard() = default;

void Tpane_wizard::update() {
  Tgeneric_wizard::update();
  action_visible = true;
  action2_visible = current_step <= 2;
  // New spectra or a new thickness make an earlier result stale, so the flag drops in steps 1 to
  // 3; step 4 leaves it alone here.
  if (current_step <= 3) valid_result = false;
}

void Tpane_wizard::do_it() {
  TMainWindow& w = *nk_inversion_window;
  switch (current_step) {
    case 1: wizard_import_spectrum(*w.refl, actions[0]); break;
    case 2: wizard_import_spectrum(*w.trans, actions[1]); break;
    case 3:
      w.Thickness2Click();
      w.do_range_dialog(0);
      w.Update1Click();
      w.the_df->set_display_quantity(1);
      valid_result = true;
      break;
    case 4:
      w.edit_plotpara_real();
      valid_result = true;
      break;
    default: break;
  }
  // update() clears the flag in step 3, so the value set above is saved and put back. Steps 1 and
  // 2 do not restore it: an import leaves the result invalid.
  const bool keep = valid_result;
  update();
  if (current_step >= 3) valid_result = keep;
}

void Tpane_wizard::do_it_2() {
  TMainWindow& w = *nk_inversion_window;
  if (current_step == 1) {
    w.refl->divide_by_100();
    w.refl->auto_scale_graphics(true, true);
  } else if (current_step == 2) {
    w.trans->divide_by_100();
    w.trans->auto_scale_graphics(true, true);
  }
  update();
}

bool Tpane_wizard::step_finished() {
  TMainWindow& w = *nk_inversion_window;
  if (current_step == 3) {
    // Recomputes on leaving the step, so the result is also refreshed when do_it was not used
    // here.
    w.Update1Click();
    w.the_df->set_display_quantity(1);
  }
  if (current_step == 4) {
    // Without a database connection the method returns false before anything is stored; otherwise
    // SpeedButton2Click decides.
    if (!w.connect_database(program_wide_settings().database_path)) return false;
    w.database_connected = true;
    return w.SpeedButton2Click();
  }
  return true;
}

void Tpane_wizard::draw_display(drawing_surface& canvas, int W, int H) {
  TMainWindow& w = *nk_inversion_window;
  switch (current_step) {
    case 1: draw_spectrum(canvas, W, H, *w.refl); break;
    case 2: draw_spectrum(canvas, W, H, *w.trans); break;
    case 3:
      clear_display(canvas, W, H);
      centred_text(canvas, W, H / 2 - 20, 40,
                   "Pane thickness [microns]: " + single_to_string(static_cast<float>(w.thickness), 10, 2));
      break;
    default: {
      clear_display(canvas, W, H);
      drawing_target_scope scope(&canvas, &canvas, 0, 0, W, H);
      w.the_df->do_plot(canvas);
    }
  }
}
