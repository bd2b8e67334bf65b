#include "engine/stack_editing.h"

#include <cmath>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/workbook_service.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

Tlayer_controller* stack_of(TVEXOR_98_main& m, int stack_number) {
  if (!m.stacks || stack_number < 1 || stack_number > m.stacks->item_count()) return nullptr;
  return m.stacks->stack(stack_number - 1);
}

}  // namespace

void clear_layer_stack(TVEXOR_98_main& m, int stack_number) {
  Tlayer_controller* s = stack_of(m, stack_number);
  if (!s) return;
  for (int i = 0; i < s->item_count(); ++i) {
    const generic_layer* l = s->item(i);
    // Fit parameters and parameter views point at the layers.
    const bool used = m.the_fit_parameters && m.views && !m.part_delete_ok(static_cast<const fit_object*>(l));
    if (used || l == m.km_fit_layer) {
      show_error_message("Layer stack " + std::to_string(stack_number) +
                         " was not cleared: its layers are still used by fit parameters, views or the KM fit.");
      return;
    }
  }
  s->clear();
  s->row_count = 2;
  s->check_for_halfspaces();
  s->grid_row = s->row_count - 1;
}

void select_layer(TVEXOR_98_main& m, int stack_number, int row) {
  if (Tlayer_controller* s = stack_of(m, stack_number)) s->grid_row = row;
}

bool insert_layer_definition_on_top(TVEXOR_98_main& m, int stack_number, int position, const std::string& definition) {
  Tlayer_controller* s = stack_of(m, stack_number);
  if (!s) return false;
  s->grid_row = position + 1;
  return s->read_infoline(definition, false);
}

bool add_layer_definition_on_top(TVEXOR_98_main& m, int stack_number, const std::string& definition) {
  return insert_layer_definition_on_top(m, stack_number, 1, definition);
}

std::string layer_on_top_definition(const std::string& layer_type, const std::string& material, float thickness,
                                    const std::string& unit) {
  std::string text = single_to_string(thickness, 10, 7);
  double factor = 0.0;
  if (unit == "nm") factor = 1e-7;
  if (unit == "micron") factor = 1e-4;
  if (unit == "mm") factor = 0.1;
  if (unit == "m") factor = 100.0;
  if (factor != 0.0) text = single_to_string(static_cast<float>(thickness * factor), 13, 10);
  // The stack's definition lines separate their fields by tabs (a layer
  // type holds blanks itself).
  return layer_type + "\t" + material + "\t" + trim(text);
}

bool add_layer_on_top(TVEXOR_98_main& m, int stack_number, const std::string& layer_type, const std::string& material,
                      float thickness, const std::string& unit) {
  return add_layer_definition_on_top(m, stack_number, layer_on_top_definition(layer_type, material, thickness, unit));
}

void write_report(TVEXOR_98_main& m, workbook_service& book, int level) {
  if (level != 1) return;
  book.make_sure_sheet_exists("Object info");
  if (!book.select_sheet("Object info")) {
    show_error_message("Worksheet Object info not found");
    return;
  }
  book.line("_____ VEXOR configuration overview _____");
  book.line("");
  book.line("Rating settings:");
  book.line("Level  Threshold    Description");
  for (int k = 1; k <= 5; ++k)
    book.line(std::to_string(k) + "     " + single_to_string(m.rating_threshold[static_cast<std::size_t>(k - 1)], 12, 7) +
              "  " + m.rating_description[static_cast<std::size_t>(k - 1)]);
  book.line(m.show_rating_flag ? "Rating information is displayed" : "Rating information is not displayed");
}

void smooth_data_like_batch_control(TVEXOR_98_main& m) {
  workbook_service* book = m.view_batch_control_workbook();
  if (book && m.the_spectra) {
    int counter = 0;
    for (int i = 0; i < m.the_spectra->count(); ++i) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(i);
      if (!s || !s->import_measured_data) continue;
      if (s->is_ellipsometry()) {
        counter += 2;
        continue;
      }
      ++counter;
      const std::string sheet = "Input options";
      for (int col = 6; !trim(book->read_cell_text(sheet, counter + 1, col)).empty(); col += 3) {
        float lo = 0, hi = 0, times = 0;
        number_from_string(trim(book->read_cell_text(sheet, counter + 1, col)), lo);
        number_from_string(trim(book->read_cell_text(sheet, counter + 1, col + 1)), hi);
        number_from_string(trim(book->read_cell_text(sheet, counter + 1, col + 2)), times);
        s->smooth_wn_min = lo;
        s->smooth_wn_max = hi;
        s->smooth_times = static_cast<std::int32_t>(std::lround(times));
        s->do_data_smoothing();
      }
    }
  }
  m.update_plot();
}
