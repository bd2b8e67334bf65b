#pragma once
// What a material writes into and reads from the program's workbook, on the
// active sheet from the cursor cell down (the cursor is 0-based, the cells
// 1-based: the first row written is the cursor's own row):
//   export_all_to_workbook  header: unit text, "e1", "e2", "", "n", "k", "",
//       "alpha" ("alpha [1/cm]" in the non-visual material), "",
//       "energy loss"; per grid point x (2 decimals), eps1, eps2 (4), n, k
//       (4), alpha (2), loss (2), the gaps left empty; n, k, alpha and loss
//       are taken at the point's wavenumber through the interpolation.
//   export_xnk_to_workbook  header: unit text, "n", "k"; per point x (2
//       decimals), n and k (4 decimals form-based, 5 non-visual).
// The material's own import dialog (file dialog with the import formats)
// runs material_import_dialog; false when cancelled or refused.

#include "optical_constants/material.h"

class workbook_service;

template <class Field>
void export_all_to_workbook(basic_dielectric_function<Field>& material, workbook_service& book);
template <class Field>
void export_xnk_to_workbook(basic_dielectric_function<Field>& material, workbook_service& book);
template <class Field>
bool material_import_dialog(basic_dielectric_function<Field>& material, const std::string& caption);
