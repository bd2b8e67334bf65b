/*
 * Runs a wizard as a step counter with view fields: set_steps loads the texts, update copies the
 * current step's entries into the fields a window shows, and the click handlers move the counter
 * and refresh. Leaving the last step forward sets valid_result and closed, which run_modally
 * reports to its caller. The rest draws step pictures and imports a spectrum through a file
 * dialog.
 */
#include "layers/wizard_steps.h"

#include <algorithm>

#include "core/drawing_surface.h"
#include "core/user_interaction.h"
#include "spectra/spectrum.h"
#include "spectra/spectrum_formats.h"

std::string wizard_lines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) {
    if (!out.empty()) out += "\n\r";
    out += l;
  }
  return out;
}

// During construction the virtual update resolves to this class's version, so a derived override
// first takes effect on a later call such as restart.
Tgeneric_wizard::Tgeneric_wizard(std::string caption) : nv_generic_vexor_object(std::move(caption)) {
  type_spec = type_name_wizard;
  update();
}

Tgeneric_wizard::~Tgeneric_wizard() {
  step_text.clear();
  actions.clear();
  actions2.clear();
}

// The view fields keep their old text until update runs; current_step is not reset here either.
void Tgeneric_wizard::set_steps(const std::vector<std::string>& texts, const std::vector<std::string>& first,
                                const std::vector<std::string>& second) {
  step_text = texts;
  actions = first;
  actions2 = second;
  max_step = static_cast<int>(texts.size());
}

void Tgeneric_wizard::update() {
  const auto entry = [this](const std::vector<std::string>& list) {
    // For step 0 the cast wraps to a huge index, so the range test has to come before the access.
    // A list shorter than the step count yields an empty caption.
    const auto i = static_cast<std::size_t>(current_step - 1);
    return current_step >= 1 && i < list.size() ? list[i] : std::string{};
  };
  explanation = entry(step_text);
  action_caption = entry(actions);
  action2_caption = entry(actions2);
  back_enabled = current_step != 1;
  forward_caption = current_step == max_step ? "Finish!" : ">";
  action_visible = action2_visible = true;
}

void Tgeneric_wizard::do_it() { user_interaction_service().show_message(object_name, "No action defined!"); }
void Tgeneric_wizard::do_it_2() { user_interaction_service().show_message(object_name, "No action defined!"); }
bool Tgeneric_wizard::step_finished() { return true; }

void Tgeneric_wizard::forward_click() {
  if (closed) return;
  // A refused step leaves the counter alone but still refreshes the view. With max_step 3,
  // accepting step 3 gives 4, which is clamped back to 3 and closes the wizard without another
  // update.
  if (step_finished()) ++current_step;
  if (current_step > max_step) {
    current_step = max_step;
    valid_result = true;
    closed = true;  // the window closes itself when it sees this
    return;
  }
  update();
}

void Tgeneric_wizard::back_click() {
  if (current_step > 1) --current_step;
  update();
}

void Tgeneric_wizard::restart() {
  current_step = 1;
  valid_result = false;
  closed = false;
  update();
}

// Restarting first clears an earlier run's valid_result, so a window closed early returns false.
bool Tgeneric_wizard::run_modally() {
  restart();
  showmodal();
  return valid_result;
}

void Tgeneric_wizard::clear_display(drawing_surface& canvas, int width, int height) {
  canvas.set_pen(surface_pen{pen_style::null, 1, 0});
  canvas.set_brush(surface_brush{true, make_rgb(240, 240, 240)});
  canvas.rectangle(0, 0, width, height);
}

void Tgeneric_wizard::centred_text(drawing_surface& canvas, int width, int y, int font_height,
                                   const std::string& text) {
  // The font must be set before measuring. Width 300 with text 100 wide starts at x = 100; text
  // wider than the area starts at 0.
  canvas.set_font(surface_font{drawing().font_string, font_height, 0});
  canvas.set_text_color(0);
  const text_size s = canvas.text_extent(text);
  canvas.text_out(std::max(0, (width - s.width) / 2), y + s.ascent, text);
}

void Tgeneric_wizard::draw_spectrum(drawing_surface& canvas, int width, int height, Tgeneric_y_field& field) {
  clear_display(canvas, width, height);
  drawing_target_scope scope(&canvas, &canvas, 0, 0, width, height);
  field.do_plot(canvas);
}

void Tgeneric_wizard::draw_display(drawing_surface& canvas, int width, int height) {
  clear_display(canvas, width, height);
}

bool wizard_import_spectrum(Tgeneric_y_field& field, const std::string& caption) {
  const auto& table = import_format_table(spectrum_family::form_based);
  const std::string filter = file_dialog_filter(table);
  const int index = field.last_import_filter_index > 0 ? field.last_import_filter_index : 1;
  const auto choice = user_interaction_service().open_file_of_type(caption, filter, field.last_import_file, index);
  if (!choice) return false;
  // A failed import returns before the remembered path and filter change, so the next dialog
  // proposes the previous ones.
  if (!import_spectrum_into(field, choice->path, choice->filter_index, 0, spectrum_family::form_based, true))
    return false;
  field.last_import_file = choice->path;
  field.last_import_filter_index = choice->filter_index;
  field.data_changed = true;
  field.auto_scale_graphics(true, true);
  return true;
}
