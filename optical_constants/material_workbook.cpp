/*
 * Writes a material's grid to the active sheet of a workbook and offers the file dialog through
 * which a material imports its data. Both exporters use the cursor cell as the top left corner,
 * put a header row there and go down one row per grid point. The dialog only picks path and
 * format; material_import_action does the reading, the naming and the plot update. The templates
 * are defined here and instantiated at the end for two field types, so other units link against
 * these instances.
 */
#include "optical_constants/material_workbook.h"

#include "core/spectral_units.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "optical_constants/nk_file_imports.h"

template <class Field>
void export_all_to_workbook(basic_dielectric_function<Field>& m, workbook_service& book) {
  const std::string sheet = book.active_sheet_name();
  const int r0 = book.row() + 1, c0 = book.col() + 1;
  const char* alpha_text = basic_dielectric_function<Field>::form_based ? "alpha" : "alpha [1/cm]";
  const std::string header[] = {unitstring_from_unit(m.spectral_unit), "e1", "e2", "", "n", "k", "", alpha_text, "",
                                "energy loss"};
  // Empty headings are skipped, so those cells keep what they held. With the cursor in column 0,
  // "e1" goes to cell column 2 and "alpha" to column 8.
  for (int c = 0; c < 10; ++c)
    if (!header[c].empty()) book.write_cell_text(sheet, r0, c0 + c, header[c]);
  for (std::int32_t i = 0; i < m.no_points; ++i) {
    const int r = r0 + 1 + i;
    // Grid positions are in the material's own unit, while n, k, absorption and loss are asked for
    // by wavenumber.
    const float nu = m.wavenumber_from_point(i);
    float n = 0.0f, k = 0.0f;
    m.get_n_kappa(nu, n, k);
    // The offsets below must agree with the header array: 3, 6 and 8 are the gaps.
    book.write_cell_number_and_format(sheet, r, c0, m.xval(i), 2);
    book.write_cell_number_and_format(sheet, r, c0 + 1, m.real_val(i), 4);
    book.write_cell_number_and_format(sheet, r, c0 + 2, m.imag_val(i), 4);
    book.write_cell_number_and_format(sheet, r, c0 + 4, n, 4);
    book.write_cell_number_and_format(sheet, r, c0 + 5, k, 4);
    book.write_cell_number_and_format(sheet, r, c0 + 7, m.intensity_absorption(nu), 2);
    book.write_cell_number_and_format(sheet, r, c0 + 9, m.energy_loss(nu), 2);
  }
}

template <class Field>
void export_xnk_to_workbook(basic_dielectric_function<Field>& m, workbook_service& book) {
  const std::string sheet = book.active_sheet_name();
  const int r0 = book.row() + 1, c0 = book.col() + 1;
  const int decimals = basic_dielectric_function<Field>::form_based ? 4 : 5;
  book.write_cell_text(sheet, r0, c0, unitstring_from_unit(m.spectral_unit));
  book.write_cell_text(sheet, r0, c0 + 1, "n");
  book.write_cell_text(sheet, r0, c0 + 2, "k");
  for (std::int32_t i = 0; i < m.no_points; ++i) {
    float n = 0.0f, k = 0.0f;
    m.get_n_kappa(m.wavenumber_from_point(i), n, k);
    book.write_cell_number_and_format(sheet, r0 + 1 + i, c0, m.xval(i), 2);
    book.write_cell_number_and_format(sheet, r0 + 1 + i, c0 + 1, n, decimals);
    book.write_cell_number_and_format(sheet, r0 + 1 + i, c0 + 2, k, decimals);
  }
}

template <class Field>
bool material_import_dialog(basic_dielectric_function<Field>& m, const std::string& caption) {
  const auto choice = user_interaction_service().open_file_of_type(caption, material_import_filter(), "", 1);
  if (!choice) return false;
  // Kept even when the import is refused afterwards; cancelling the dialog leaves the old index.
  m.opendialog_filterindex = choice->filter_index;
  return material_import_action(m, choice->path, choice->filter_index);
}

#define MATERIAL_WORKBOOK_INSTANTIATE(F)                                                 \
  template void export_all_to_workbook(basic_dielectric_function<F>&, workbook_service&); \
  template void export_xnk_to_workbook(basic_dielectric_function<F>&, workbook_service&); \
  template bool material_import_dialog(basic_dielectric_function<F>&, const std::string&);

// A further field type needs its own line here, or calls with it will not link.
MATERIAL_WORKBOOK_INSTANTIATE(Tgeneric_field)
MATERIAL_WORKBOOK_INSTANTIATE(nv_generic_field)
