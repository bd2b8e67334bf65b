/*
 * Runs a random sampling of the fit parameters and collects its statistics in workbook cells. The
 * menu handler stores the repetition count and passes on to the clock-seeded run, which prepares
 * the sheets once and then, per repetition, draws values, recalculates the model and writes the
 * results. The running minimum and maximum are kept in the cells themselves and not in memory, so
 * the sheets must be prepared before the first write and the repetitions must arrive in order,
 * starting with 1. The sheet list is rebuilt from the model on both the preparing and the writing
 * side, which is what keeps the two in step.
 */
#include "engine/parameter_fluctuation.h"

#include <chrono>
#include <random>
#include <vector>

#include "core/asked_numbers.h"
#include "core/message_board.h"
#include "core/plot_parameters.h"
#include "core/spectral_units.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "engine/engine_model.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "fitting/master_list.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack_list.h"
#include "simulation/ellipsometry_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

// The spectrum and the values are borrowed pointers into the model, so a list of these is built
// where it is used and must not outlive the spectra.
struct fluctuation_sheet {
  std::string name;
  TSpectrum_simulation* spectrum;
  const std::vector<float>* values;
  std::string x_axis_text;
};

std::string axis_text(const xy_plotparameter_object* p) { return p && p->x_axis ? p->x_axis->text : std::string(); }

// An ellipsometry spectrum gives two entries, Psi from y_data and Delta from delta_sim with its
// own axis text; another spectrum gives one. Null spectra are skipped, and without a spectra list
// the result is empty.
std::vector<fluctuation_sheet> fluctuation_sheets(TVEXOR_98_main& m) {
  std::vector<fluctuation_sheet> sheets;
  if (!m.the_spectra) return sheets;
  for (int i = 0; i < m.the_spectra->count(); ++i) {
    TSpectrum_simulation* s = m.the_spectra->spectrum(i);
    if (!s) continue;
    if (auto* e = dynamic_cast<TEllipsometry*>(s)) {
      sheets.push_back({s->object_name + " Psi fluctuation", s, &s->y_data, axis_text(s->plotpara.get())});
      sheets.push_back({s->object_name + " Delta fluctuation", s, &e->delta_sim, axis_text(e->plotpara_delta.get())});
    } else {
      sheets.push_back({s->object_name + " fluctuation", s, &s->y_data, axis_text(s->plotpara.get())});
    }
  }
  return sheets;
}

// The result may be null when neither workbook exists; the callers then return without writing.
workbook_service* fluctuation_workbook(TVEXOR_98_main& m) {
  workbook_service* wb = m.workbook();
  return wb ? wb : report_window();
}

// The designer's numerical integral quantities (nickname, else full name).
std::vector<integral_quantity*> numerical_quantities(TVEXOR_98_main& m) {
  // The position in this list decides the row on the colors sheet (entry k goes to row k + 2), so
  // the names and the values match as long as both are written from this same order.
  std::vector<integral_quantity*> out;
  if (!m.int_quants) return out;
  for (int i = 0; i < m.int_quants->item_count(); ++i)
    if (integral_quantity* q = m.int_quants->item(i); q && q->gives_numerical_value()) out.push_back(q);
  return out;
}
std::string quantity_name(const integral_quantity& q) { return q.nickname.empty() ? q.full_name() : q.nickname; }
constexpr const char* colors_fluctuation_sheet = "Colors fluctuation";

// Called after repetition r has been written, so the label names the one that comes next: with n =
// 10 and r = 3 it reads "4 / 10". The value 0 stands for the preparation before the loop.
void status(TVEXOR_98_main& m, int r) {
  const int n = m.parameter_fluctuation_np;
  if (r == 0) m.fit_label = "Preparing parameter fluctuation ...";
  else if (r == n) m.fit_label = "Parameter fluctuation finished!";
  else m.fit_label = "Parameter fluctuation " + std::to_string(r + 1) + " / " + std::to_string(n);
}

}  // namespace

void start_spectrum_result_sheet(workbook_service& wb, const std::string& sheet, const TSpectrum_simulation& s) {
  wb.make_sure_sheet_exists(sheet);
  wb.select_sheet(sheet);
  wb.clear_sheet();
  const int n = s.no_points;
  for (int p = 0; p < n; ++p) {
    // Positions are spaced evenly from min to max: 400 to 800 with 5 points puts 500 (p = 1) in
    // row 3. A single point takes min, because n - 1 would be a zero divisor.
    const double x = n > 1 ? static_cast<double>(s.min) + (static_cast<double>(s.max) - s.min) * p / (n - 1)
                           : static_cast<double>(s.min);
    wb.write_cell_number(sheet, p + 2, 1, x);
  }
  wb.write_cell_text(sheet, n + 3, 1, unitstring_from_unit(s.spectral_unit));
}

void prepare_writing_fluctuation_results(TVEXOR_98_main& m) {
  workbook_service* wb = fluctuation_workbook(m);
  if (!wb) return;
  for (const fluctuation_sheet& sheet : fluctuation_sheets(m)) {
    start_spectrum_result_sheet(*wb, sheet.name, *sheet.spectrum);
    // The headings have to follow start_spectrum_result_sheet, which clears the sheet.
    wb->write_cell_text(sheet.name, 1, 1, sheet.x_axis_text);
    wb->write_cell_text(sheet.name, 1, 2, "Minimum");
    wb->write_cell_text(sheet.name, 1, 3, "Maximum");
    wb->write_cell_text(sheet.name, 1, 4, "Difference");
  }
  if (m.int_quants) {
    const std::string c = colors_fluctuation_sheet;
    wb->make_sure_sheet_exists(c);
    wb->select_sheet(c);
    wb->clear_sheet();
    wb->write_cell_text(c, 1, 1, "Parameter fluctuation");
    wb->write_cell_text(c, 1, 2, "Minimum");
    wb->write_cell_text(c, 1, 3, "Maximum");
    wb->write_cell_text(c, 1, 4, "Difference");
    const auto q = numerical_quantities(m);
    for (std::size_t k = 0; k < q.size(); ++k) wb->write_cell_text(c, static_cast<int>(k) + 2, 1, quantity_name(*q[k]));
  }
}

// Repetition r goes to column r + 5 and is merged into columns 2 to 4. It relies on r = 1 coming
// first, since that call fills the minimum and maximum cells which later calls read back.
void write_fluctuation_results(TVEXOR_98_main& m, int r) {
  workbook_service* wb = fluctuation_workbook(m);
  if (!wb) return;
  for (const fluctuation_sheet& sheet : fluctuation_sheets(m)) {
    wb->select_sheet(sheet.name);
    wb->write_cell_number(sheet.name, 1, r + 5, r);
    // The shorter of the two lengths counts. A negative no_points is raised to 0 before the cast,
    // which would otherwise turn it into a huge unsigned count.
    const std::size_t n =
        std::min(sheet.values->size(), static_cast<std::size_t>(std::max(0, sheet.spectrum->no_points)));
    for (std::size_t p = 0; p < n; ++p) {
      const int row = static_cast<int>(p) + 2;
      const double y = (*sheet.values)[p];
      wb->write_cell_number(sheet.name, row, r + 5, y);
      double lo = y, hi = y;
      // From the second repetition on, the limits so far come from the sheet. With 0.30 and 0.42
      // stored and y = 0.45, the maximum becomes 0.45 and the difference 0.15.
      if (r > 1) {
        lo = wb->read_cell_number(sheet.name, row, 2);
        hi = wb->read_cell_number(sheet.name, row, 3);
        if (lo > y) lo = y;
        if (hi < y) hi = y;
      }
      wb->write_cell_number(sheet.name, row, 2, lo);
      wb->write_cell_number(sheet.name, row, 3, hi);
      wb->write_cell_number(sheet.name, row, 4, hi - lo);
    }
  }
  if (m.int_quants) {
    const std::string c = colors_fluctuation_sheet;
    wb->select_sheet(c);
    wb->write_cell_number(c, 1, r + 5, r);
    const auto q = numerical_quantities(m);
    for (std::size_t k = 0; k < q.size(); ++k) {
      const int row = static_cast<int>(k) + 2;
      const double v = q[k]->thevalue;
      wb->write_cell_number(c, row, r + 5, v);
      if (r == 1) {
        wb->write_cell_number(c, row, 2, v);
        wb->write_cell_number(c, row, 3, v);
      } else {
        if (v < wb->read_cell_number(c, row, 2)) wb->write_cell_number(c, row, 2, v);
        if (v > wb->read_cell_number(c, row, 3)) wb->write_cell_number(c, row, 3, v);
      }
      // Both limits are read back after the updates above, so the difference fits whichever of
      // them has just changed.
      wb->write_cell_number(c, row, 4, wb->read_cell_number(c, row, 3) - wb->read_cell_number(c, row, 2));
    }
  }
}

void run_parameter_fluctuation(TVEXOR_98_main& m, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  Tfit_parameter_list* list = m.the_fit_parameters.get();
  const int count = list ? list->no_fit_parameters() : 0;
  std::vector<float> remembered;
  // The values are remembered before the first draw overwrites them; put_back returns them by the
  // same index.
  for (int j = 0; j < count; ++j) remembered.push_back(list->item(j)->best_value);
  status(m, 0);
  prepare_writing_fluctuation_results(m);
  // Restores and sends the parameter values but does not recalculate, so update_data has to
  // follow.
  auto put_back = [&] {
    for (int j = 0; j < count; ++j) {
      fit_parameter* p = list->item(j);
      p->best_value = remembered[static_cast<std::size_t>(j)];
      p->send_best_value();
    }
  };
  try {
    for (int r = 1; r <= m.parameter_fluctuation_np; ++r) {
      for (int j = 0; j < count; ++j) {
        fit_parameter* p = list->item(j);
        const double u = uniform(generator);
        // For a range of 10 to 20, u = 0.25 gives 12.5. The arithmetic is done in double and
        // narrowed at the end.
        p->best_value = static_cast<float>(p->range_min + u * (static_cast<double>(p->range_max) - p->range_min));
        p->send_best_value();
      }
      // The recalculation must come before the writing, which takes its numbers from the spectra
      // and quantities of the model.
      m.update_data();
      m.update_plot();
      write_fluctuation_results(m, r);
      status(m, r);
    }
  } catch (...) {
    // A failure in the middle of a run still puts the parameters back and recalculates before the
    // exception goes on to the caller.
    put_back();
    m.update_data();
    throw;
  }
  put_back();
  m.update_data();
  m.update_plot();
  status(m, m.parameter_fluctuation_np);
}

void Repeatparameterfluctuation1Click(TVEXOR_98_main& m) {
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  // The cast keeps the low 32 bits of the clock count, the part that changes fastest, so runs
  // started at different moments draw different values.
  run_parameter_fluctuation(m, static_cast<std::uint32_t>(now));
}

bool Parameterfluctuation1Click(TVEXOR_98_main& m) {
  // The proposal is padded on the left to four characters, so 12 is offered as two spaces and
  // "12".
  std::string proposal = std::to_string(m.parameter_fluctuation_np);
  while (proposal.size() < 4) proposal.insert(0, " ");
  const auto refused = [](const std::string& answer) {
    return "Error in the number of repetitions: " + answer + "   Please try again.\n\nThe number must be in the range 1 ... " +
           std::to_string(parameter_fluctuation_max_repetitions) + ".";
  };
  const auto n = ask_integer("Parameter fluctuation", "Repetitions: ", proposal, 1,
                             parameter_fluctuation_max_repetitions, refusals_saying(refused));
  // Without an accepted number the stored repetition count stays as it was and nothing is run.
  if (!n) return false;
  m.parameter_fluctuation_np = *n;
  Repeatparameterfluctuation1Click(m);
  return true;
}

std::string parameter_fluctuation_settings_text(TVEXOR_98_main& m) {
  std::string text = "Parameter fluctuation settings\n\n";
  if (m.stacks) m.stacks->fl_give_info(text);
  if (m.masters) m.masters->fl_give_info(text);
  return text;
}

void show_parameter_fluctuation_settings(TVEXOR_98_main& m) {
  user_interaction_service().show_message("Parameter fluctuation settings", parameter_fluctuation_settings_text(m));
}
