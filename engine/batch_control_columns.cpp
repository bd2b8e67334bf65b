#include "engine/batch_control_columns.h"

#include <cmath>

#include "acquisition/device_list.h"
#include "core/message_board.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "layers/measured_coating_data.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "views/report_window.h"

namespace {

constexpr const char* input_options_sheet = "Input options";
constexpr const char* results_sheet = "Results";

// Advances r to the next row whose column-1 cell is empty.
void skip_to_empty_row(workbook_service& book, int& r) {
  const int last = book.last_row() + 1;
  while (r <= last && !book.cell_is_empty(input_spectra_sheet, r, 1)) ++r;
}

// True when every row of the block from r (to the first empty column-1
// cell) has a value in the sample's column.
bool column_complete(workbook_service& book, int r, int column) {
  const int last = book.last_row() + 1;
  for (; r <= last && !book.cell_is_empty(input_spectra_sheet, r, 1); ++r)
    if (book.cell_is_empty(input_spectra_sheet, r, column)) return false;
  return true;
}

// The smoothing triples of "Input options" row k + 2 from column 6 on, each
// applied to the spectrum in turn.
void smooth_from_options(workbook_service& book, TSpectrum_simulation& s, int k) {
  const int row = k + 2;
  for (int col = 6;; col += 3) {
    if (book.cell_is_empty(input_options_sheet, row, col) || book.cell_is_empty(input_options_sheet, row, col + 1) ||
        book.cell_is_empty(input_options_sheet, row, col + 2))
      break;
    s.smooth_wn_min = static_cast<float>(book.read_cell_number(input_options_sheet, row, col));
    s.smooth_wn_max = static_cast<float>(book.read_cell_number(input_options_sheet, row, col + 1));
    s.smooth_times = static_cast<std::int32_t>(std::lround(book.read_cell_number(input_options_sheet, row, col + 2)));
    s.do_data_smoothing();
  }
}

}  // namespace

bool import_all_spectra_from_batch_control_column(TVEXOR_98_main& m, int column, int* unread) {
  if (unread) *unread = 0;
  workbook_service* book = m.the_batch_control.get();
  if (!book || !book->select_sheet(input_spectra_sheet)) {
    show_error_message(no_input_spectra_message);
    m.update_plot();
    return false;
  }
  // Every block is its name row followed by the points; the reader starts at
  // the first point row, which for the first block is row 4 (the writer puts
  // the name in row 3), and two rows after the empty row that ends the
  // previous block for every later one.
  int r = 2;
  if (m.the_spectra) {
    for (int k = 0; k < m.the_spectra->count(); ++k) {
      TSpectrum_simulation* s = m.the_spectra->spectrum(k);
      r += 2;
      if (s && s->import_measured_data && !column_complete(*book, r, column)) {
        // A sample without values for this spectrum: its data would read as
        // zeros; the spectrum keeps what it had.
        message_board_message("Error: " + s->object_name + " has no values in column " + std::to_string(column) +
                              " of the \"" + input_spectra_sheet + "\" sheet!");
        if (unread) ++*unread;
      } else if (s && s->import_measured_data) {
        spectrum_import_result result =
            import_from_arbitrary_workbook_with_offset(*book, input_spectra_sheet, r, 1, column - 2);
        const bool taken = s->take_measured_data(result);
        result.messages.show();
        if (taken) {
          smooth_from_options(*book, *s, k);
        } else if (unread) {
          ++*unread;
        }
      }
      skip_to_empty_row(*book, r);
    }
  }
  if (m.stacks && m.stacks->number_of_measured_plates() > 0) {
    for (int i = 0; i < m.stacks->item_count(); ++i) {
      Tlayer_controller* stack = m.stacks->stack(i);
      if (!stack) continue;
      for (const auto& layer : stack->the_list) {
        auto* plate = dynamic_cast<Plate_measured*>(layer.get());
        if (!plate || dynamic_cast<Glass_coating*>(plate) || !plate->my_data) continue;
        Tmeasured_coating_data& d = *plate->my_data;
        using reader = bool (Tmeasured_coating_data::*)(workbook_service&, const std::string&, int, int, int);
        for (reader read : {&Tmeasured_coating_data::import_t_from_arbitrary_workbook_with_offset,
                            &Tmeasured_coating_data::import_r_top_from_arbitrary_workbook_with_offset,
                            &Tmeasured_coating_data::import_r_bottom_from_arbitrary_workbook_with_offset}) {
          r += 2;
          const bool read_ok =
              column_complete(*book, r, column) && (d.*read)(*book, input_spectra_sheet, r, 1, column - 2);
          if (!read_ok && unread) ++*unread;
          skip_to_empty_row(*book, r);
        }
        m.update_data();
        m.update_plot();
      }
    }
  }
  m.update_plot();
  return true;
}

void export_all_spectra_to_batch_control_column(TVEXOR_98_main& m, int column) {
  workbook_service* book = m.the_batch_control.get();
  if (!book) return;
  book->select_or_create_sheet(input_spectra_sheet);
  book->write_cell_text(input_spectra_sheet, 1, column, book->read_cell_text(results_sheet, 1, column));
  book->select_sheet(input_spectra_sheet);
  int r = 3;
  if (!m.the_spectra) return;
  for (int k = 0; k < m.the_spectra->count(); ++k) {
    TSpectrum_simulation* s = m.the_spectra->spectrum(k);
    if (!s) continue;
    book->write_cell_text(input_spectra_sheet, r, 1, s->object_name);
    ++r;
    const int n = rows_written_exporting_to_arbitrary_workbook(*book, spectrum_record_of(*s->experiment),
                                                               input_spectra_sheet, r, column);
    r += n + 1;
  }
  book->grid_update();
}

void opc_send_integer(TVEXOR_98_main& m, const std::string& device, const std::string& item, std::int32_t value) {
  if (m.the_spectrometers) m.the_spectrometers->opc_send_integer(device, item, value);
}

void opc_send_boolean(TVEXOR_98_main& m, const std::string& device, const std::string& item, bool value) {
  if (m.the_spectrometers) m.the_spectrometers->opc_send_boolean(device, item, value);
}
