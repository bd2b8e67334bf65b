// The designer's worksheets of the parameter variation: "Colors" and the
// three colour component sheets of each colour angle variation quantity.
// (The fluctuation's "Colors fluctuation" sheet is written with the
// engine's fluctuation sheets.)

#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/workbook_service.h"
#include "engine/designer_model.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/integral_quantities.h"

namespace {

constexpr const char* colors_sheet = "Colors";

// The model's own workbook comes first, report_window() is the fallback. The result can still be
// null, so both callers test it and then skip the designer's sheets altogether.
workbook_service* designer_workbook(TVEXOR_98_main& m) {
  workbook_service* wb = m.workbook();
  return wb ? wb : report_window();
}

// The integral quantities that give a number, in list order.
std::vector<integral_quantity*> numerical_quantities(const Tint_quant_list* list) {
  // The position in this vector fixes the cell index k + 2 on "Colors". The preparation and every
  // step build the vector anew, so headings and values match only while the quantity list stays
  // the same during a variation.
  std::vector<integral_quantity*> out;
  if (!list) return out;
  for (int i = 0; i < list->item_count(); ++i)
    if (integral_quantity* q = list->item(i); q && q->gives_numerical_value()) out.push_back(q);
  return out;
}

std::string quantity_name(const integral_quantity& q) { return q.nickname.empty() ? q.full_name() : q.nickname; }

// The colour angle variation proper (the angle variation, its generalisation
// to a formula, has no colour components).
color_variation* colour_angle_variation(integral_quantity* q) {
  // Casting to color_variation alone would also accept an angle_variation, hence the second cast.
  // A null q gives null.
  auto* v = dynamic_cast<color_variation*>(q);
  return v && !dynamic_cast<angle_variation*>(v) ? v : nullptr;
}

// Pairs a sheet title with a pointer to the member that holds its curve, so that one loop can
// serve L*, a* and b*.
struct component {
  const char* title;
  std::vector<float> color_variation::*values;
};
constexpr component components[3] = {{"L*", &color_variation::l_star_field},
                                     {"a*", &color_variation::a_star_field},
                                     {"b*", &color_variation::b_star_field}};

// Both the preparation and the steps take the sheet name from here, which keeps them on the same
// sheet: the nickname "Front" gives "Front L*", "Front a*" and "Front b*".
std::string component_sheet(const integral_quantity& q, const component& c) {
  return quantity_name(q) + " " + c.title;
}

const char* const no_nickname_warning =
    "Warning: You are doing a parameter variation while an object of \"color angle variation\"\n\r"
    "exists in the list of integral quantities. This object must have a nickname for this mechanism\n\r"
    "to work. Unfortunately, your object does not have a nickname yet - please correct this and execute\n\r"
    "the parameter variation again.\n\r"
    "You can set a  nickname in the list of integral quantities by overwriting the text in column\n\r"
    "\"Type (or nickname)\".\n\r"
    "\n\r"
    "Once you have done that it is sufficient to execute the menu command \"Actions/Repeat parameter variation\".";

}  // namespace

// Has to run before the first write_variation_results, which writes to these sheets without
// creating them.
void TPallax_designer::prepare_writing_variation_results(const std::string& parameter_name) {
  TVEXOR_98_main::prepare_writing_variation_results(parameter_name);
  workbook_service* wb = designer_workbook(*this);
  if (!wb) return;
  wb->make_sure_sheet_exists(colors_sheet);
  // clear_sheet takes no sheet name, so the sheet is selected first; otherwise another sheet would
  // be emptied.
  wb->select_sheet(colors_sheet);
  wb->clear_sheet();
  wb->write_cell_text(colors_sheet, 1, 1, parameter_name);
  const std::vector<integral_quantity*> q = numerical_quantities(int_quants.get());
  for (std::size_t k = 0; k < q.size(); ++k) {
    wb->write_cell_text(colors_sheet, static_cast<int>(k) + 2, 1, quantity_name(*q[k]));
    if (!colour_angle_variation(q[k])) continue;
    // A quantity without a nickname keeps its heading on "Colors" and loses only its component
    // sheets.
    if (q[k]->nickname.empty()) {
      show_error_message(no_nickname_warning);
      continue;
    }
    for (const component& c : components) {
      const std::string sheet = component_sheet(*q[k], c);
      wb->make_sure_sheet_exists(sheet);
      wb->select_sheet(sheet);
      wb->clear_sheet();
    }
  }
}

// Steps count from 0, and index 1 holds the headings, so a step goes to index step + 2. The third
// quantity (k = 2) at step 3 is written to cell (4, 5).
void TPallax_designer::write_variation_results(int step, float value) {
  TVEXOR_98_main::write_variation_results(step, value);
  workbook_service* wb = designer_workbook(*this);
  if (!wb) return;
  wb->select_sheet(colors_sheet);
  wb->write_cell_number(colors_sheet, 1, step + 2, value);
  const std::vector<integral_quantity*> q = numerical_quantities(int_quants.get());
  for (std::size_t k = 0; k < q.size(); ++k) {
    wb->write_cell_number_and_format(colors_sheet, static_cast<int>(k) + 2, step + 2, q[k]->thevalue,
                                     q[k]->decimals);
    color_variation* v = colour_angle_variation(q[k]);
    // Without a nickname the quantity has no component sheets (the
    // preparation warned); writing them anyway would land in whatever sheet
    // is active.
    if (!v || v->nickname.empty()) continue;
    // The curves are read straight from the member fields below, so they are computed for the
    // current step first.
    v->compute();
    for (const component& c : components) {
      const std::string sheet = component_sheet(*v, c);
      wb->select_sheet(sheet);
      wb->write_cell_text(sheet, 1, 1, c.title);
      const std::vector<float>& values = v->*c.values;
      // The observation angles are shared by all steps and are written once, at step 0, along the
      // first index from 2 on.
      if (step == 0)
        for (int i = 0; i < v->no_points; ++i)
          wb->write_cell_number_and_format(sheet, i + 2, 1, v->angle_of_point(i), 1);
      wb->write_cell_number(sheet, 1, step + 2, value);
      // The second bound prevents reading past a curve that has fewer values than no_points; the
      // cells left over are not written.
      for (int i = 0; i < v->no_points && i < static_cast<int>(values.size()); ++i)
        wb->write_cell_number_and_format(sheet, i + 2, step + 2, values[static_cast<std::size_t>(i)], 3);
    }
  }
}
