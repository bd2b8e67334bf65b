/*
 * Writes engine results into worksheets. The two sample exports build the expected row titles from
 * the present configuration, select or create their sheet, compare its first column with those
 * titles and then fill the next free column. Titles and values are produced by separate loops that
 * must visit the same items in the same order, or values land beside the wrong titles. The
 * material export works on a workbook of its own, which it loads from a file if there is one,
 * fills and saves.
 */
#include "engine/workbook_exports.h"

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/file_access.h"
#include "core/message_board.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "optical_constants/material_list.h"
#include "optical_constants/imported_dielectric_function.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/report_window.h"
#include "views/workbook_model.h"

namespace {

// The main window's workbook comes first, the report window's is the fallback. Both may be absent,
// so callers test the result.
workbook_service* book_of(TVEXOR_98_main& m) {
  workbook_service* wb = m.workbook();
  return wb ? wb : report_window();
}

std::string number(double v, int decimals) {
  // The value passes through a float, which holds about seven significant digits, so more decimals
  // than that add nothing. Negative decimals count as none.
  return trim(single_to_string(static_cast<float>(v), 1, std::max(0, decimals)));
}

// A value written with its decimals ("0.2879545") goes into its cell as a
// number that shows those decimals; a text that is no number (a value that
// is not finite) stays a text.
void write_number_text(workbook_service& wb, const std::string& sheet, int row, int col, const std::string& text) {
  double value = 0.0;
  if (!workbook_parse_number(text, value) || !std::isfinite(value)) {
    wb.write_cell_text(sheet, row, col, text);
    return;
  }
  // The cell's format follows from the text: "0.2879545" has 9 characters and its point at index
  // 1, so 9 - 1 - 1 = 7 decimals. Without a point there are none.
  const std::size_t point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  wb.write_cell_number_and_format(sheet, row, col, value, decimals);
}

void write_value(workbook_service& wb, const std::string& sheet, int row, int col, double v, int decimals) {
  write_number_text(wb, sheet, row, col, number(v, decimals));
}

// Selects the sheet of an export, made when missing. A workbook holding
// nothing but its empty first sheet gives that sheet the name instead, so
// that a saved workbook opens on the results, not on an empty sheet.
void select_results_sheet(workbook_service& wb, const std::string& sheet) {
  if (wb.select_sheet(sheet)) return;
  if (wb.no_sheets() == 1) {
    const std::string first = wb.sheet_name(0);
    // last_row and last_col take no sheet name and refer to the active sheet, so the first sheet
    // has to be selected before they are asked. Renaming likewise acts on the active sheet.
    if (wb.select_sheet(first) && wb.last_row() == 0 && wb.last_col() == 0 && wb.cell_is_empty(first, 1, 1)) {
      wb.rename_active_sheet(sheet);
      wb.select_sheet(sheet);
      return;
    }
  }
  wb.make_sure_sheet_exists(sheet);
  wb.select_sheet(sheet);
}

int axis_decimals(const std::unique_ptr<xy_plotparameter_object>& p, bool x) {
  if (!p) return 4;
  const auto& axis = x ? p->x_axis : p->y_axis;
  // The sign of the stored decimals is dropped; without plot parameters or an axis, 4 decimals are
  // used.
  return axis ? std::abs(static_cast<int>(axis->decimals)) : 4;
}

// The title cells a configuration writes now, from row 1 on (empty texts
// are rows left empty); `checked` of them are compared.
struct header {
  std::vector<std::string> rows;
  std::vector<int> checked;  // 1-based rows
};

// Stops at the first difference. Rows outside the checked list may differ freely, so a sheet still
// fits when only those have changed.
bool header_matches(workbook_service& wb, const std::string& sheet, const header& h) {
  for (int r : h.checked)
    if (wb.read_cell_text(sheet, r, 1) != h.rows[static_cast<std::size_t>(r - 1)]) return false;
  return true;
}

// Titles are texts; the rows that are not compared (the x values of the
// measured points) are numbers.
void write_header(workbook_service& wb, const std::string& sheet, const header& h) {
  for (std::size_t r = 0; r < h.rows.size(); ++r) {
    // An empty row is skipped and not written as an empty text, so its cell keeps what it holds;
    // the callers clear the sheet first.
    if (h.rows[r].empty()) continue;
    const int row = static_cast<int>(r) + 1;
    if (std::find(h.checked.begin(), h.checked.end(), row) != h.checked.end())
      wb.write_cell_text(sheet, row, 1, h.rows[r]);
    else
      write_number_text(wb, sheet, row, 1, h.rows[r]);
  }
}

// Row 2 decides because both exports put the sample description there. On a sheet just cleared the
// result is column 2, next to the titles.
int free_column(workbook_service& wb, const std::string& sheet) {
  int c = 2;
  while (!trim(wb.read_cell_text(sheet, 2, c)).empty()) ++c;
  return c;
}

// Ask (mode 1) or replace (mode 2) a header that does not match; false when
// nothing may be written.
bool make_header_fit(workbook_service& wb, const std::string& sheet, const header& h, bool ask) {
  if (header_matches(wb, sheet, h)) return true;
  // A refusal leaves the sheet as it was. Agreeing erases it whole, with the columns of all
  // earlier samples, because their rows would no longer match the new titles.
  if (ask && !user_interaction_service().confirm("Workbook", worksheet_mismatch_question, false)) {
    user_interaction_service().show_message("Workbook", no_data_written_message);
    return false;
  }
  // clear_sheet takes no name and acts on the active sheet, so the right one is selected first.
  wb.select_sheet(sheet);
  wb.clear_sheet();
  write_header(wb, sheet, h);
  return true;
}

header acquisition_header(TVEXOR_98_main& m) {
  header h;
  h.rows = {"Data acquisition results", "Sample"};
  for (int i = 1; i <= m.no_final_numbers(); ++i) h.rows.push_back(m.final_number_name(i));
  // The checked rows are fixed before the spectra are added. With two final numbers rows 1 to 4
  // are compared, while the unit in row 5 and the points from row 6 on are not, so a different
  // measured range does not count as a mismatch.
  for (int r = 1; r <= static_cast<int>(h.rows.size()); ++r) h.checked.push_back(r);
  if (m.the_spectra)
    for (int s = 0; s < m.the_spectra->count(); ++s) {
      const TSpectrum_simulation* sp = m.the_spectra->spectrum(s);
      const Tgeneric_y_field& e = *sp->experiment;
      h.rows.push_back(unitstring_from_unit(e.spectral_unit));
      const int xd = axis_decimals(sp->plotpara, true);
      for (int j = 0; j < e.no_points; ++j) h.rows.push_back(number(e.xval(j), xd));
    }
  return h;
}

// The export relies on these positions. With 2 spectra and 3 parameters the spectra take rows 7
// and 8, row 9 is blank, the parameters take 10 to 12, row 13 is blank and the optical functions
// begin in row 14.
header fit_header(TVEXOR_98_main& m) {
  header h;
  h.rows = {"Fit results", "Sample", "Parameter", "Deviation", "Info", ""};
  for (int r = 1; r <= 5; ++r) h.checked.push_back(r);
  const int S = m.the_spectra ? m.the_spectra->count() : 0;
  for (int s = 0; s < S; ++s) {
    h.rows.push_back(m.the_spectra->spectrum(s)->object_name);
    h.checked.push_back(static_cast<int>(h.rows.size()));
  }
  h.rows.push_back("");
  const int P = m.no_fit_parameters();
  for (int p = 1; p <= P; ++p) {
    h.rows.push_back(m.fitparameter_name(p));
    h.checked.push_back(static_cast<int>(h.rows.size()));
  }
  h.rows.push_back("");
  // These names are not compared, so adding an optical function or final number does not make the
  // sheet a mismatch.
  for (int o = 1; o <= m.no_optical_functions(); ++o) h.rows.push_back(m.optical_function_name(o));
  for (int f = 1; f <= m.no_final_numbers(); ++f) h.rows.push_back(m.final_number_name(f));
  return h;
}

}  // namespace

bool export_data_acquisition_results_to_workbook(TVEXOR_98_main& m, int mode) {
  if (mode < 0 || mode > 2) return false;
  workbook_service* wb = book_of(m);
  if (!wb) return false;
  const std::string sheet = "Data acquisition results";
  select_results_sheet(*wb, sheet);
  const header h = acquisition_header(m);
  // The header alone is written without a question, and columns already on the sheet are erased.
  if (mode == 0) {
    wb->clear_sheet();
    write_header(*wb, sheet, h);
    return true;
  }
  if (!make_header_fit(*wb, sheet, h, mode == 1)) return false;
  const int c = free_column(*wb, sheet);
  // The qualified name picks the member of the base class engine_settings.
  wb->write_cell_text(sheet, 2, c, m.engine_settings::sample_description);
  // The row counter follows acquisition_header step by step: final numbers from row 3, then for
  // each spectrum one row for the axis text beside the unit and one for each point.
  int row = 3;
  for (int i = 1; i <= m.no_final_numbers(); ++i, ++row)
    write_value(*wb, sheet, row, c, m.final_number_value(i), m.final_number_decimals(i));
  if (m.the_spectra)
    for (int s = 0; s < m.the_spectra->count(); ++s) {
      const TSpectrum_simulation* sp = m.the_spectra->spectrum(s);
      const Tgeneric_y_field& e = *sp->experiment;
      wb->write_cell_text(sheet, row++, c, sp->plotpara && sp->plotpara->y_axis ? sp->plotpara->y_axis->text : "");
      const int yd = axis_decimals(sp->plotpara, false);
      for (int j = 0; j < e.no_points; ++j) write_value(*wb, sheet, row++, c, e.yval(j), yd);
    }
  return true;
}

bool export_fit_results_to_workbook(TVEXOR_98_main& m) {
  workbook_service* wb = book_of(m);
  if (!wb) return false;
  const std::string sheet = "Fit results";
  select_results_sheet(*wb, sheet);
  const header h = fit_header(m);
  if (!make_header_fit(*wb, sheet, h, true)) return false;
  const int c = free_column(*wb, sheet);
  wb->write_cell_text(sheet, 2, c, m.engine_settings::sample_description);
  // Rows 3 and 5 carry titles without a result; row 3 gets a dash text and row 5 stays empty.
  wb->write_cell_text(sheet, 3, c, "---");
  write_value(*wb, sheet, 4, c, m.fit_deviation(), 7);
  const int S = m.the_spectra ? m.the_spectra->count() : 0;
  for (int s = 0; s < S; ++s)
    wb->write_cell_text(sheet, 7 + s, c, m.the_spectra->spectrum(s)->experiment->configuration_filename);
  const int P = m.no_fit_parameters();
  // Parameters count from 1, so 7 + S + p steps over the blank row after the spectra: with S = 2
  // the first one goes to row 10.
  for (int p = 1; p <= P; ++p)
    write_value(*wb, sheet, 7 + S + p, c, m.fitparameter(p), m.fitparameter_decimals(p));
  // One blank row follows the parameters: with S = 2 and P = 3 this is row 14, as in fit_header.
  int row = 9 + S + P;
  for (int o = 1; o <= m.no_optical_functions(); ++o, ++row) {
    // The title is written again with each column, since the header check does not cover these
    // rows and a sheet that passed may still hold other names.
    wb->write_cell_text(sheet, row, 1, m.optical_function_name(o));
    write_value(*wb, sheet, row, c, m.optical_function(o), m.optical_function_decimals(o));
  }
  for (int f = 1; f <= m.no_final_numbers(); ++f, ++row) {
    wb->write_cell_text(sheet, row, 1, m.final_number_name(f));
    write_value(*wb, sheet, row, c, m.final_number_value(f), m.final_number_decimals(f));
  }
  // The window's caption names the sample whose column was written.
  m.caption = m.engine_settings::sample_description;
  return true;
}

bool append_material_data_to_excel_file(TVEXOR_98_main& m, const std::string& material, const std::string& file) {
  // Asked before the file is looked at, so a refused path is neither read nor written.
  if (const std::string refusal = m.file_write_refusal("Append material to excel file", file); !refusal.empty()) {
    message_board_message(refusal);
    show_error_message(refusal);
    return false;
  }
  // A book of its own, so the workbook used by the sample exports is not touched.
  Treport_window book(&m);
  // A file that is there but does not read as a workbook is never replaced
  // by one; only a missing file starts a new book.
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is missing also counts as
  // existing. It then fails to load and is left alone.
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  // The workbook there is read through the folder that was checked, as it is written.
  bool read = true;
  if (exists) {
    const checked_reads reads("Append material to excel file", m.configuration_in_use());
    read = book.loadfromfile(file, "2007");
  }
  if (!read) {
    const std::string text = "Append material to excel file: " + file + " was not changed: it could not be read as a workbook" +
                             (book.last_error().empty() ? std::string(".") : " (" + book.last_error() + ").");
    message_board_message(text);
    show_error_message(text);
    return false;
  }
  const std::string sheet = m.engine_settings::sample_description;
  select_results_sheet(book, sheet);
  if (m.the_df_list)
    if (auto* df = dynamic_cast<nv_dielectric_function*>(m.the_df_list->object_by_name(material)))
      for (std::int32_t i = 0; i < df->no_points; ++i) {
        const float nu = df->wavenumber_from_point(i);
        float n = 0, k = 0;
        df->get_n_kappa(nu, n, k);
        // 1e7 divided by a wavenumber in 1/cm gives nanometres: 10000 becomes 1000. A wavenumber
        // of zero has no wavelength and is written as 0. Points start in row 1, as the sheet has
        // no title row.
        write_value(book, sheet, i + 1, 1, nu != 0.0f ? 1e7 / nu : 0.0, 2);
        write_value(book, sheet, i + 1, 2, n, 5);
        write_value(book, sheet, i + 1, 3, k, 5);
      }
  // Stays in force until the function returns, so it covers the save below.
  const checked_writes checked("Append material to excel file", m.configuration_in_use());
  if (!book.savetofile(file, "2007")) {
    show_error_message(book.last_error().empty() ? "The workbook " + file + " could not be saved." : book.last_error());
    return false;
  }
  return true;
}
