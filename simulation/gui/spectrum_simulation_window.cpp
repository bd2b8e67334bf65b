/*
 * Puts a panel and menus around a simulated spectrum and adds the variants for angle scans, x-ray
 * reflectance, the spectra list and the angle list. An edit follows one path:
 * controls_to_parameters() reads the panel into the model, the model recalculates,
 * parameters_to_controls() writes the accepted values back and redraw() repaints and reports the
 * edit. The order matters, since reading the panel overwrites what the model held. Derived windows
 * override the two conversion methods and so join the same path. Drag and drop travels as
 * positions in the configuration's lists, written as text.
 */
#include "simulation/gui/spectrum_simulation_window.h"

#include "simulation/gui/ellipsometry_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <functional>

#include "core/gui/copy_drags.h"
#include "core/gui/list_window.h"
#include "core/text_contrast.h"
#include "core/asked_numbers.h"
#include "core/object_edits.h"
#include "core/gui/basic_dialog.h"
#include "core/gui/text_editors.h"
#include "core/spectral_units.h"
#include "core/text_lines.h"
#include "core/text_routines.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "simulation/angle_list.h"
#include "simulation/angle_scan.h"
#include "simulation/xray_reflectance.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The text a number question opens with.
std::string shown(float current, int width, int decimals) { return trim(single_to_string(current, width, decimals)); }

// The range of a number that must be greater than `minimum`.
number_range above(float minimum) { return {.minimum = minimum, .minimum_excluded = true}; }

// An entry with a check mark that follows a flag of the model.
window_command toggle(std::string id, const char* caption, const QString& menu, bool& flag,
                      std::function<void()> after = {}) {
  // The flag is handed on by reference and used again at each click, so it has to be a field that
  // outlives the menu, not a local variable.
  return flag_command(std::move(id), QString::fromUtf8(caption), menu, flag, std::move(after));
}

// The parameter dialog of the button "Param.": the manipulation formula, the
// constants C1 .. C6 and their names.
class Tspectrum_parameter_dialog : public TBasic_dialog {
 public:
  // Edits the manipulation formula, six constants and their names. The fields work on texts alone;
  // the spectrum is written in user_values_are_ok(), so a cancelled dialog leaves it as it was.
  explicit Tspectrum_parameter_dialog(TSpectrum_simulation& s, QWidget* parent) : TBasic_dialog(parent), s_(s) {
    my_caption = QStringLiteral("Parameters");
    my_description = QStringLiteral("Manipulation formula and the constants C1 ... C6");
    auto* grid = new QGridLayout;
    formula = new QLineEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("Manipulation"), this), 0, 0);
    grid->addWidget(formula, 0, 1, 1, 2);
    for (int k = 0; k < 6; ++k) {
      grid->addWidget(new QLabel(QStringLiteral("C%1").arg(k + 1), this), k + 1, 0);
      values[k] = new QLineEdit(this);
      names[k] = new QLineEdit(this);
      // The same limit of 30 characters is applied again when the names are stored, because
      // setMaxLength() belongs to the field and not to the model.
      names[k]->setMaxLength(30);
      grid->addWidget(values[k], k + 1, 1);
      grid->addWidget(names[k], k + 1, 2);
    }
    content_layout()->addLayout(grid);
  }
  // Fills the fields at the start and again after a constant could not be read, in which case the
  // typed texts are all replaced, the formula and names included.
  void copy_original_values_to_dialog() override {
    TBasic_dialog::copy_original_values_to_dialog();
    formula->setText(q(s_.formula_editor));
    for (int k = 0; k < 6; ++k) {
      values[k]->setText(q(trim(single_to_string(s_.d[static_cast<std::size_t>(k)], 12, 6))));
      names[k]->setText(q(s_.names[static_cast<std::size_t>(k)]));
    }
  }
  bool user_values_are_ok() override {
    if (!TBasic_dialog::user_values_are_ok()) return true;
    // The numbers are first collected here and copied to the spectrum after all six could be read.
    // If C3 holds "abc", the loop stops there and C1 and C2 are not written either.
    std::array<float, 6> v{};
    for (int k = 0; k < 6; ++k)
      if (!number_from_string(trim(values[k]->text().toStdString()), v[static_cast<std::size_t>(k)])) {
        copy_original_values_to_dialog();  // opens again with the stored values
        return false;
      }
    s_.formula_editor = formula->text().toStdString();
    for (int k = 0; k < 6; ++k) {
      s_.d[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k)];
      s_.names[static_cast<std::size_t>(k)] = names[k]->text().left(30).toStdString();
    }
    return true;
  }
  QLineEdit* formula = nullptr;
  QLineEdit* values[6] = {};
  QLineEdit* names[6] = {};

 private:
  TSpectrum_simulation& s_;
};

}  // namespace

// ---------------------------------------------------------------------------

void keep_upper_case(QLineEdit* edit) {
  // textEdited is sent for typing but not for setText(), so the correction below does not call
  // this handler again. The edit is also the context object, which ends the connection together
  // with the field.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
    if (t == t.toUpper()) return;
    // setText() moves the cursor to the end. Without the saved position, a letter typed in the
    // middle of a formula would be followed by the next one at its end.
    const int pos = edit->cursorPosition();
    edit->setText(t.toUpper());
    edit->setCursorPosition(pos);
  });
}

// Common drop handling for a widget that takes stacks. True means that the event is used up and
// the caller's event filter must stop it; false hands it on. With moves set, drag moves are
// answered too, which item views need.
bool take_dropped_stack(QEvent* event, const std::function<void(int position)>& drop, bool moves) {
  if (event->type() == QEvent::DragEnter || (moves && event->type() == QEvent::DragMove)) {
    static_cast<QDragMoveEvent*>(event)->acceptProposedAction();  // every drag is accepted
    return true;
  }
  if (event->type() != QEvent::Drop) return false;
  auto* e = static_cast<QDropEvent*>(event);
  // The data are the stack's position as decimal text, for example "3" for position 3. A drop with
  // another format or an unreadable number calls nothing, but is still accepted and used up.
  if (e->mimeData()->hasFormat(stack_drag_mime_type)) {
    bool ok = false;
    const int position = QString::fromUtf8(e->mimeData()->data(stack_drag_mime_type)).toInt(&ok);
    if (ok) drop(position);
  }
  e->acceptProposedAction();
  return true;
}

// A widget in a tool bar is shown and hidden through the action that the bar made for it; hiding
// the combo box itself would not last. The bars are therefore searched for the action that belongs
// to the selector.
void hide_type_selection(Tv_generic_list& list) {
  for (auto* bar : list.findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (list.Type_selection && bar->widgetForAction(a) == list.Type_selection) a->setVisible(false);
}

// The panel has to exist before parameters_to_controls() writes to it. During this constructor the
// calls reach the versions of this class, not those of a derived window, so a derived window that
// adds fields must fill them in its own constructor.
Tv_spectrum_simulation::Tv_spectrum_simulation(TSpectrum_simulation& s) : y_field_window<Tgeneric_y_field>(s), s_(s) {
  build_controls();
  build_menus();
  parameters_to_controls();
  setAcceptDrops(true);
}

void Tv_spectrum_simulation::build_controls() {
  auto* bar = new QToolBar(QStringLiteral("Spectrum simulation"), this);
  bar->setMovable(false);
  auto* panel = new QWidget(bar);
  auto* g = new QGridLayout(panel);
  g->setContentsMargins(4, 2, 4, 2);
  spectrum_type_selector = new QComboBox(panel);
  // The position of an entry is the value stored in spectrum_type, 0 for reflectance up to 6 for
  // none, so the order must not change.
  spectrum_type_selector->addItems({"Reflectance", "Transmittance", "ATR", "Absorbance", "Refl.-Absorb.", "1-R-T",
                                    "none"});
  polarization_selector = new QComboBox(panel);
  // The position is stored as polarization_type: 0 for s, 1 for p and 2 for mixed.
  polarization_selector->addItems({"s", "p", "mixed"});
  angle_label = new QLabel(QStringLiteral("Angle"), panel);
  angle_editor = new QLineEdit(panel);
  angle_editor->setMaximumWidth(70);
  angle_up = new QToolButton(panel);
  angle_up->setArrowType(Qt::UpArrow);
  angle_down = new QToolButton(panel);
  angle_down->setArrowType(Qt::DownArrow);
  atr_editor = new QLineEdit(panel);
  atr_editor->setMaximumWidth(70);
  manipulation_editor = new QLineEdit(panel);
  manipulation_editor->setMinimumWidth(200);
  param_button = new QPushButton(QStringLiteral("Param."), panel);
  layer_stack_label = new QLabel(panel);
  layer_stack_label->setMinimumWidth(140);
  layer_stack_label->setFrameShape(QFrame::Panel);
  layer_stack_label->setFrameShadow(QFrame::Sunken);
  layer_stack_label->setAcceptDrops(true);
  // Drops onto the label are handled in eventFilter() of this window. The label must accept drops
  // as well, or Qt would not send it the drag events.
  layer_stack_label->installEventFilter(this);
  layer_stack_label->setToolTip(QStringLiteral("Drag a layer stack here to assign it"));
  deviation_label = new QLabel(panel);
  // Room for a deviation in the thousands with its seven decimals, so that
  // the panel laid out before the first value keeps it whole.
  deviation_label->setMinimumWidth(deviation_label->fontMetrics().horizontalAdvance(QStringLiteral("00000.0000000")));
  weight_formula_editor = new QLineEdit(panel);
  weight_formula_editor->setToolTip(QStringLiteral("Edit the point weight for deviation"));
  penalty_editor = new QLineEdit(panel);
  penalty_editor->setToolTip(QStringLiteral("Edit the point weight for deviation"));

  // The next free column of the current row. It has to be set back to 0 before each new row, since
  // labelled() and the single widgets just move it on.
  int c = 0;
  // Places a caption and, beside it, a widget that spans the given number of columns. In row 1 the
  // manipulation caption takes column 0 and its field columns 1 to 3, "Param." takes 4, the stack
  // caption 5 and the stack label 6 to 8.
  auto labelled = [&](const char* text, QWidget* w, int row, int span = 1) {
    auto* caption = new QLabel(QString::fromUtf8(text), panel);
    // The buddy is how caption_of() finds this label later; derived windows rely on it to rename
    // or hide captions.
    caption->setBuddy(w);
    g->addWidget(caption, row, c);
    g->addWidget(w, row, c + 1, 1, span);
    c += 1 + span;
  };
  // Four rows, so that the panel fits the window beside the main window's
  // object tree and the deviation shows whole.
  labelled("Spectrum type", spectrum_type_selector, 0);
  labelled("Polarization", polarization_selector, 0);
  // This label gets no buddy, so caption_of(angle_editor) gives null and a window without an angle
  // has to hide the label by itself.
  g->addWidget(angle_label, 0, c++);
  g->addWidget(angle_editor, 0, c++);
  g->addWidget(angle_up, 0, c++);
  g->addWidget(angle_down, 0, c++);
  c = 0;
  labelled("Manipulation", manipulation_editor, 1, 3);
  g->addWidget(param_button, 1, c++);
  labelled("Layer stack", layer_stack_label, 1, 3);
  c = 0;
  labelled("Weight formula:", weight_formula_editor, 2, 3);
  labelled("Penalty shape:", penalty_editor, 2, 4);
  c = 0;
  labelled("ATR diel. const.", atr_editor, 3);
  labelled("Deviation", deviation_label, 3, 2);
  bar->addWidget(panel);
  addToolBarBreak();
  addToolBar(bar);

  connect(angle_up, &QToolButton::clicked, this, [this] { angle_up_click(); });
  connect(angle_down, &QToolButton::clicked, this, [this] { angle_down_click(); });
  connect(param_button, &QPushButton::clicked, this, [this] {
    Tspectrum_parameter_dialog d(s_, this);
    if (d.user_interaction()) {
      // The new formula must reach the panel before recalc_click(), which starts by reading the
      // panel into the spectrum. In the other order the old text of the manipulation field would
      // overwrite the formula just entered.
      parameters_to_controls();
      recalc_click();
    }
  });
  keep_upper_case(weight_formula_editor);
  keep_upper_case(penalty_editor);
  // Typing alone changes nothing in the model. These fields are taken over by Return, or together
  // with the next action that reads the panel.
  for (QLineEdit* e : {angle_editor, atr_editor, manipulation_editor, weight_formula_editor, penalty_editor})
    connect(e, &QLineEdit::returnPressed, this, [this] { recalc_click(); });
  // A type or polarisation chosen (click or arrow key) recalculates.
  for (QComboBox* box : {spectrum_type_selector, polarization_selector})
    connect(box, &QComboBox::activated, this, [this] { recalc_click(); });
}

// Searches the labels of the window for the one whose buddy is the control. Null means there is no
// such caption, and the callers have to check for it.
QLabel* Tv_spectrum_simulation::caption_of(QWidget* control) const {
  for (QLabel* l : findChildren<QLabel*>())
    if (l->buddy() == control) return l;
  return nullptr;
}

// Makes the three entries show, pen and line mode for one extra curve, under the submenu named by
// the title. The handlers keep references to the flag, the pen and the line mode, so the arguments
// must be fields of the spectrum, which outlive this call. The settings affect the drawing alone,
// so a redraw is enough and nothing is recalculated.
command_table Tv_spectrum_simulation::curve_commands(const std::string& id, const char* title, const char* what,
                                                     bool& flag, std::int32_t& pen, std::int32_t& line_mode) {
  const QString menu = QStringLiteral("&Options > ") + QString::fromUtf8(title);
  // A copy, because the handlers build their question texts from it long after this call has
  // returned.
  const std::string w = what;
  return {toggle(id + ".show", "Show", menu, flag, [this] { redraw(); }),
          {id + ".pen", QStringLiteral("Pen"), menu,
           [this, w, &pen] {
             // A cancelled question returns no value and leaves the pen as it was.
             if (auto v = ask_integer("Pen for drawing the " + w, "Select the pen for drawing the " + w, std::to_string(pen))) {
               pen = *v;
               redraw();
             }
           }},
          {id + ".line_mode", QStringLiteral("Line mode"), menu, [this, w, &line_mode] {
             if (auto v = ask_integer("Line mode for drawing the " + w, "Select the line mode for drawing the " + w,
                                      std::to_string(line_mode))) {
               line_mode = *v;
               redraw();
             }
           }}};
}

// Lets a derived window remove entries that do not suit it. An id without an entry is passed over,
// so a misspelt id shows up just as an entry that stays visible.
void Tv_spectrum_simulation::hide_commands(std::initializer_list<const char*> ids) {
  for (const char* id : ids)
    if (QAction* a = command_action(this, id)) a->setVisible(false);
}

void Tv_spectrum_simulation::hide_submenu(const QString& path) {
  // A menu appears in its parent through its menu action, so that action has to be hidden, not the
  // menu.
  if (QMenu* m = command_menu(menuBar(), path)) m->menuAction()->setVisible(false);
}

void Tv_spectrum_simulation::build_menus() {
  add_commands({{"recalc", QStringLiteral("Recalc"), {}, [this] { recalc_click(); }}}, Import1->menuAction());
  // "Update": the angle state, then the object's update.
  set_command_handler("update", [this] {
    // The panel is read first, so that a text typed without Return also counts for the update.
    controls_to_parameters();
    s_.update_angles();
    update_object();
    parameters_to_controls();
  });

  const QString objects = QStringLiteral("Objects"), actions = QStringLiteral("Actions"),
                acquire = QStringLiteral("Actions > Acquire"), options = QStringLiteral("&Options"),
                interval = QStringLiteral("&Options > Interval amplitude"),
                wvase = QStringLiteral("&Options > WVASE32 import"),
                fft = QStringLiteral("&Options > Global peak search after FFT thickness determination"),
                automation = QStringLiteral("&Options > Automation");
  // The object is fetched through the function at each click and not when the menu is built. An
  // object replaced in the meantime is therefore found, and a missing one makes the entry do
  // nothing.
  const auto open = [&objects](std::string id, const char* caption, std::function<vexor_object*()> object) {
    return window_command{std::move(id), QString::fromUtf8(caption), objects, [object] {
                            if (vexor_object* o = object()) o->show();
                          }};
  };
  // An edit of the measured data, then the recalculation.
  const auto edit = [this, &actions](std::string id, const char* caption, std::function<void()> action) {
    // Wraps a change of the measured data: the deviation depends on these data, so the
    // recalculation comes before the controls and the plot are renewed. Entries that ask questions
    // do not use the wrapper, since a cancelled question must not trigger a recalculation.
    return window_command{std::move(id), QString::fromUtf8(caption), actions, [this, action] {
                            action();
                            s_.recalc();
                            parameters_to_controls();
                            redraw();
                          }};
  };
  command_table rows = {
      open("objects.experiment", "Experiment", [this] { return s_.experiment.get(); }),
      open("objects.polarization", "Polarization", [this] { return s_.polarization_field.get(); }),
      open("objects.reference", "Reference", [this] { return s_.reference_field.get(); }),
      open("objects.target_spectrum", "Target spectrum", [this] { return s_.target_spectrum.get(); }),
      open("objects.angle_distribution", "Angle of incidence distribution",
           [this] { return s_.angle_distribution.get(); }),
      open("objects.power_spectrum", "Power spectrum", [this] { return s_.power_spectrum.get(); }),

      {"actions.open_layer_stack", QStringLiteral("Open assigned layer stack"), actions,
       [this] { open_assigned_layer_stack(); }},
      with_separator({"actions.smooth", QStringLiteral("Smooth experimental data"), actions,
                      [this] {
                        // The three answers are kept in local variables until the last one is
                        // given, so cancelling at any question leaves the stored range and count
                        // untouched.
                        auto a = ask_single("Spectral range for smooting operation", "Minimum: ",
                                            shown(s_.smooth_wn_min, 10, 3), above(0.0f));
                        if (!a) return;
                        // The bound is the minimum just entered, not the stored one, and is itself
                        // excluded: after a minimum of 500, the answer 500 is refused and 500.1 is
                        // accepted.
                        auto b = ask_single("Spectral range for smoothing operation", "Maximum: ",
                                            shown(s_.smooth_wn_max, 10, 3), above(*a));
                        if (!b) return;
                        // The last argument is the smallest count accepted, so at least one
                        // smoothing pass is run.
                        auto n = ask_integer("Data smoothing operation", "Number of 3-point smoothing operations: ",
                                             std::to_string(s_.smooth_times), 1);
                        if (!n) return;
                        s_.smooth_wn_min = *a;
                        s_.smooth_wn_max = *b;
                        s_.smooth_times = *n;
                        s_.do_data_smoothing();
                        s_.recalc();
                        redraw();
                      }}),
      {"actions.repeat_smoothing", QStringLiteral("Repeat data smooting"), actions,
       [this] {
         // Uses the range and count that were stored last, without asking again. The smoothing
         // works on the present measured data, so repeated calls add up.
         s_.do_data_smoothing();
         s_.recalc();
         redraw();
       }},
      {"actions.subtract_average", QStringLiteral("Subtract average"), actions,
       [this] {
         s_.subtract_average();
         s_.recalc();
         redraw();
       }},
      with_separator(edit("actions.values_to_zero", "Set experimental values to zero",
                          [this] { s_.set_experimental_values(0.0f); })),
      edit("actions.values_to_minus_10", "Set experimental values to -10", [this] { s_.set_experimental_values(-10.0f); }),
      edit("actions.delete_measurement", "Delete experimental data", [this] { s_.delete_measurement(); }),
      edit("actions.divide_by_100", "Divide experimental spectra by 100", [this] { s_.experiment->divide_by_100(); }),
      edit("actions.simulated_as_measured", "Save simulated spectrum as measured spectrum",
           [this] { s_.save_simulated_spectrum_as_measured_spectrum(); }),
      edit("actions.simulated_as_target", "Save simulated spectrum as target spectrum",
           [this] { s_.save_simulated_spectrum_as_target_spectrum(); }),
      edit("actions.flip_measured_and_target", "Flip measured and target spectrum",
           [this] { s_.flip_measured_and_target_spectrum(); }),
      with_separator({"actions.fft_thickness", QStringLiteral("FFT thickness analysis"), actions, [this] { fft_dialog(1); }}),
      {"actions.fft_thickness_2", QStringLiteral("FFT thickness analysis 2"), actions, [this] { fft_dialog(2); }},
      {"actions.repeat_fft_thickness", QStringLiteral("Repeat FFT thickness analysis"), actions, [this] { fft_dialog(0); }},
      {"actions.set_model_errors", QStringLiteral("Set model errors"), actions, [this] { s_.set_model_errors(); }},
      {"actions.acquire.spectrum", QStringLiteral("Acquire spectrum"), acquire,
       [this] {
         s_.object_command(s_.object_name, "acquire");
         redraw();
       }},
      {"actions.acquire.show_assignment", QStringLiteral("Show spectrometer assignment"), acquire,
       [this] {
         // The assignment can be missing, and the message below reads names through this pointer,
         // so the entry has to stop here.
         if (!s_.my_spectrometer) {
           user_interaction_service().show_message(s_.object_name, "No spectrometer assigned.");
           return;
         }
         user_interaction_service().show_message(
             s_.object_name, "Spectrometer assignment:\n\r\n\rSpectrometer: " + s_.my_spectrometer->name() +
                                 "\n\r    Spectrum: " + s_.my_spectrometer->name_of_spectrum(s_.spectrometer_spectrum_index));
       }},
      {"actions.acquire.reset_assignment", QStringLiteral("Reset spectrometer assignment"), acquire,
       [this] { s_.my_spectrometer = nullptr; }},

      {"options.resolution", QStringLiteral("Resolution"), options,
       [this] {
         // The unit is read at the click, so the question names the unit the spectrum has at that
         // moment.
         const std::string unit = unitstring_from_unit(s_.spectral_unit);
         if (auto v = ask_single("Change spectral resolution", "Resolution [" + unit + "]", shown(s_.resolution, 10, 4))) {
           s_.resolution = *v;
           // The resolution enters the simulated spectrum, so a redraw without this recalculation
           // would show the old curve.
           s_.recalc();
           redraw();
         }
       }},
      {"options.interval_amplitude.set_interval", QStringLiteral("Set interval"), interval,
       [this] {
         if (auto v = ask_single(s_.object_name, "Set length of interval for amplitude fit: ",
                                 shown(s_.interval_amplitude_base_length, 10, 3))) {
           s_.interval_amplitude_base_length = *v;
           s_.recalc();
           redraw();
         }
       }},
      toggle("options.interval_amplitude.fit", "Fit", interval, s_.interval_amplitude_fit,
             [this] {
               // Switching the interval fit changes the result and not just the drawing, so this
               // check mark recalculates, unlike those that show or hide a curve.
               s_.recalc();
               redraw();
             }),
  };
  // The curve groups get the fields of the spectrum by reference, so these entries and the drawing
  // work on the same values.
  append_commands(rows, curve_commands("options.difference", "Difference", "difference", s_.difference_flag,
                                       s_.difference_pen, s_.difference_line_mode));
  append_commands(rows, curve_commands("options.weight", "Weight", "weight", s_.weight_flag, s_.weight_pen,
                                       s_.weight_line_mode));
  append_commands(rows, curve_commands("options.target_spectrum", "Target spectrum", "target spectrum",
                                       s_.show_target_spectrum, s_.target_spectrum_pen, s_.target_spectrum_line_mode));
  append_commands(
      rows,
      {with_separator(toggle("options.import_measured_data", "Import measured data", options, s_.import_measured_data)),
       toggle("options.divide_after_import", "Divide measured data by 100 after import", options, s_.divide_by_100),
       toggle("options.smooth_after_import", "Automatic smoothing after import", options, s_.smooth_after_import),
       {"options.smoothing_minimum", QStringLiteral("Minimum"), options,
        [this] {
          if (auto v = ask_single("Spectral range for smooting operation", "Minimum: ", shown(s_.smooth_wn_min, 10, 3),
                                  above(0.0f)))
            s_.smooth_wn_min = *v;
        }},
       {"options.smoothing_maximum", QStringLiteral("Maximum"), options,
        [this] {
          // Here the stored minimum is the bound, read when the entry is clicked: with a stored
          // minimum of 400 the maximum must be greater than 400. The value is just stored; no
          // smoothing is run.
          if (auto v = ask_single("Spectral range for smoothing operation", "Maximum: ", shown(s_.smooth_wn_max, 10, 3),
                                  above(s_.smooth_wn_min)))
            s_.smooth_wn_max = *v;
        }},
       {"options.smoothing_operations", QStringLiteral("Number of smooting operations"), options,
        [this] {
          if (auto v = ask_integer("Data smoothing operation", "Number of 3-point smoothing operations: ",
                                   std::to_string(s_.smooth_times), 1))
            s_.smooth_times = *v;
        }},
       {"options.validation_rules", QStringLiteral("Validation rules for measured data"), options,
        [this] { edit_validation_rules(); }},
       {"options.wvase32.search_string", QStringLiteral("Search string"), wvase,
        [this] {
          if (auto v = user_interaction_service().input_box(
                  "Import WVASE32 data",
                  "Enter spectrum type to search for (pT, sT, uT, pR, sR, uR, pRb, sRb, uRb, pRr, sRr, uRr):",
                  s_.wvase32_search_string))
            s_.wvase32_search_string = trim(*v);
        }},
       {"options.wvase32.angle", QStringLiteral("Angle of incidence"), wvase,
        [this] {
          if (auto v = ask_single("Import WVASE32 data", "Enter angle of incidence:",
                                  shown(s_.wvase32_search_angle_setting, 6, 3)))
            s_.wvase32_search_angle_setting = *v;
        }},
       toggle("options.peak_search_after_fft.do_it", "Do it", fft, s_.global_peak_search_after_fft),
       {"options.peak_search_after_fft.set_command", QStringLiteral("Set command"), fft,
        [this] {
          if (auto v = user_interaction_service().input_box("Set global peak search command", "Execute this: ",
                                                            s_.global_peak_search_after_fft_command))
            s_.global_peak_search_after_fft_command = *v;
        }},
       toggle("options.export_power_spectrum", "Export power spectrum", options, s_.export_power_spectrum),
       toggle("options.automation.automatic_export", "Automatic spectrum export", automation, s_.automation_export),
       {"options.automation.export_file", QStringLiteral("Set export filename and format"), automation,
        [this] {
          // Chooses the target of the automatic export and writes no file. The format table is
          // that of the form based spectra.
          const auto& table = export_format_table(spectrum_family::form_based);
          const std::string suggested = s_.automation_export_file.empty() ? "*.std" : s_.automation_export_file;
          if (auto choice = user_interaction_service().save_file_of_type(s_.object_name + ": Save spectrum",
                                                                         file_dialog_filter(table), suggested,
                                                                         s_.automation_export_format)) {
            // Path and format number are stored together, because the number has a meaning just
            // for the table from which the dialog was built.
            s_.automation_export_format = choice->filter_index;
            s_.automation_export_file = choice->path;
          }
        }},
       {"options.u_value_parameters", QStringLiteral("Parameters U-value computation"), options,
        [this] { s_.edit_u_value_parameters(); }}});
  // Moves the finished table into the window. The separator below looks its menus up by path, so
  // it has to wait until the rows have been added.
  add_commands(std::move(rows));
  // The acquisition entries sit below a line of their own.
  command_menu(menuBar(), actions)->insertSeparator(command_menu(menuBar(), acquire)->menuAction());
}

// Edits the rules as one text with a rule on each line. The text is built from the stored rules,
// and a cancelled editor returns before anything is changed. Afterwards the new rules are applied
// to the present measured data at once, so the stored result never belongs to the old set.
void Tv_spectrum_simulation::edit_validation_rules() {
  std::string text;
  for (const std::string& r : s_.validate_measured_spectra_rules) text += r + "\n";
  if (!edit_memo_string("Validation rules for measured spectrum", text)) return;
  s_.validate_measured_spectra_rules.clear();
  // Lines that are blank after trimming are left out, but the others are stored as typed. Two
  // rules with an empty line between them therefore give two entries, and leading spaces in a rule
  // remain.
  for (std::string& line : lines_of_text(text))
    if (!trim(line).empty()) s_.validate_measured_spectra_rules.push_back(std::move(line));
  s_.measured_data_validation_ok = s_.measured_data_validation();
  user_interaction_service().show_message(s_.object_name,
                                          s_.measured_data_validation_ok ? "Validation ok" : "Validation failed!");
}

// The variants 1 and 2 ask for the settings and then run the first or the second analysis. Variant
// 0 asks nothing and runs the first analysis with the settings stored last. The analysis leaves
// its result in fft_d and fft_strength, from which the message is built.
void Tv_spectrum_simulation::fft_dialog(int variant) {
  if (variant != 0) {
    fft_thickness_settings& f = s_.fft;
    auto a = ask_single("Wavenumber range", "Wavenumber range minimum  [1/cm]", shown(f.wn_min, 10, 2), above(0.0f));
    if (!a) return;
    // The minimum is greater than 0 already.
    auto b = ask_single("Wavenumber range", "Wavenumber range maximum  [1/cm]", shown(f.wn_max, 10, 2), above(*a));
    if (!b) return;
    // The full integer range is allowed here so that a wrong number is judged by the list of
    // lengths at the end. The answer 1000 is then refused with the text that names the four
    // permitted values, and the question is asked again.
    auto n = ask_integer(
        "Wavenumber range", "Data points (1024, 2048, 4096, or 8192):", std::to_string(f.np), INT32_MIN, INT32_MAX,
        refusals_saying([](const std::string& answer) {
          return answer + ": the number of data points must be 1024, 2048, 4096 or 8192. Try again!";
        }),
        [](std::int32_t x) { return x == 1024 || x == 2048 || x == 4096 || x == 8192; });
    if (!n) return;
    auto d1 = ask_single("Thickness range", "Expected thickness minimum  [micron]", shown(f.d_min, 10, 2), above(0.0f));
    if (!d1) return;
    // The upper thickness has to be greater than the lower one just entered, as with the
    // wavenumbers above; equal values are refused.
    auto d2 = ask_single("Thickness range", "Expected thickness maximum  [micron]", shown(f.d_max, 10, 2), above(*d1));
    if (!d2) return;
    auto r = ask_single("Refractive index", "Enter refractive index of layer", shown(f.n, 10, 4), above(0.0f));
    if (!r) return;
    // Reached after the last question has been answered. Cancelling any of them returns earlier,
    // so the stored settings never become a mixture of old and new values.
    f.wn_min = *a;
    f.wn_max = *b;
    f.np = *n;
    f.d_min = *d1;
    f.d_max = *d2;
    f.n = *r;
  }
  if (variant == 2)
    s_.do_FFT_thickness_analysis_2();
  else
    s_.do_FFT_thickness_analysis();
  user_interaction_service().show_message(s_.object_name, "Obtained thickness: " + single_to_string(s_.fft_d, 8, 2) +
                                                              "\n  Peak strength: " + single_to_string(s_.fft_strength, 12, 6));
}

// Reads the whole panel into the spectrum. It computes nothing, so the caller has to follow with a
// recalculation. Because the whole panel is taken, a value set in the model must be shown by
// parameters_to_controls() before this method runs again, or the old control text replaces it.
void Tv_spectrum_simulation::controls_to_parameters() {
  // A combo box without a selection has the index -1, which becomes 0 here; cast directly to the
  // unsigned byte it would turn into 255.
  s_.spectrum_type = static_cast<std::uint8_t>(std::max(0, spectrum_type_selector->currentIndex()));
  s_.polarization_type = static_cast<std::uint8_t>(std::max(0, polarization_selector->currentIndex()));
  // Angle and ATR value are handed over as text, so the spectrum decides what to take from them;
  // the panel shows the outcome when it is next filled.
  s_.set_angle_text(angle_editor->text().toStdString());
  s_.set_atr_text(atr_editor->text().toStdString());
  s_.formula_editor = manipulation_editor->text().toStdString();
  s_.weight_editor = weight_formula_editor->text().toStdString();
  s_.penalty_editor = penalty_editor->text().toStdString();
  // The flag follows from the text: an empty penalty field switches the penalty shape off and any
  // other text switches it on.
  s_.penalty_shape_flag = !s_.penalty_editor.empty();
}

// The counterpart of controls_to_parameters(). Setting texts and indexes by code does not fire
// returnPressed, textEdited or activated, so filling the panel does not start a recalculation.
void Tv_spectrum_simulation::parameters_to_controls() {
  // Limited to the last entry, since a number beyond the list would leave the box without a
  // selection. With the seven plain types the largest index is 6; a derived window with a longer
  // list gets its own limit through count().
  spectrum_type_selector->setCurrentIndex(std::min<int>(s_.spectrum_type, spectrum_type_selector->count() - 1));
  polarization_selector->setCurrentIndex(std::min<int>(s_.polarization_type, 2));
  angle_editor->setText(q(trim(single_to_string(s_.incidence_angle, 6, 2))));
  atr_editor->setText(q(trim(single_to_string(s_.atr_n, 6, 2))));
  manipulation_editor->setText(q(s_.formula_editor));
  weight_formula_editor->setText(q(s_.weight_editor));
  penalty_editor->setText(q(s_.penalty_editor));
  // Brings the angle state up to date before the flag below is used for the controls. With a
  // distribution of angles the single angle has no say, so its field and label are greyed.
  s_.update_angles();
  angle_label->setEnabled(!s_.use_angle_distribution);
  angle_editor->setEnabled(!s_.use_angle_distribution);
  refresh();
}

// The common end of Return in a field and of a choice in a selector. After the calculation the
// controls are filled from the model, so a text that the spectrum did not take is replaced by the
// value in use. The two conversions are virtual, so the extra fields of a derived window are
// included.
void Tv_spectrum_simulation::recalc_click() {
  controls_to_parameters();
  s_.recalc();
  parameters_to_controls();
  redraw();
}

void Tv_spectrum_simulation::angle_up_click() {
  // Takes over an angle that was typed but not confirmed with Return, so the step starts from the
  // number on screen and not from the last one stored.
  controls_to_parameters();
  s_.angle_up();
  parameters_to_controls();
  s_.recalc();
  redraw();
}

void Tv_spectrum_simulation::angle_down_click() {
  // As with the step up, the typed angle is the starting point of the step down.
  controls_to_parameters();
  s_.angle_down();
  parameters_to_controls();
  s_.recalc();
  redraw();
}

void Tv_spectrum_simulation::open_assigned_layer_stack() {
  if (s_.layer_stack) s_.layer_stack->show();
}

// The position counts in the configuration's stack list. Without a list or a stack there, the
// assigned stack stays and the result is false. Otherwise recalc_click() runs the complete path,
// which also renews the stack label through refresh().
bool Tv_spectrum_simulation::assign_stack(int position) {
  if (!s_.layer_stacks || !s_.layer_stacks->stack(position)) return false;
  s_.layer_stack = s_.layer_stacks->stack(position);
  recalc_click();
  return true;
}

// Reads a file into the measured data. The last file and format are kept in the experiment object
// rather than in the simulation, so this dialog and the xrdml import share the suggested path.
void Tv_spectrum_simulation::import_from_file() {
  const auto& table = import_format_table(family);
  Tgeneric_y_field& e = *s_.experiment;
  const std::string suggested = e.last_import_file.empty() ? "*.std" : e.last_import_file;
  // Filter numbers count from 1; a stored 0 means that none was chosen, and the first format is
  // offered.
  const int index = e.last_import_filter_index > 0 ? e.last_import_filter_index : 1;
  if (auto choice = user_interaction_service().open_file_of_type(s_.object_name + " data import",
                                                                 file_dialog_filter(table), suggested, index)) {
    e.last_import_file = choice->path;
    e.last_import_filter_index = choice->filter_index;
    if (s_.import_measured_file(choice->path, choice->filter_index)) {
      // The range is settled before recalc(), so the calculation already works with it. The
      // question is left out when the experiment is set to skip it.
      if (!e.skip_range_dialog_after_import) e.do_range_dialog(1);
      s_.recalc();
    }
  }
  // Reached after a cancelled dialog and a failed import as well.
  redraw();
}

void Tv_spectrum_simulation::export_to_file() { s_.export_simulated_spectrum_dialog(); }

// The leading colons in the body call the free function. Without them the name would mean this
// method itself, which takes no argument, and the call would not compile.
void Tv_spectrum_simulation::data_from_clipboard() {
  // The clipboard's grid for the simulation, its values for the measured data.
  ::data_from_clipboard(s_);
  s_.import_measured_from_clipboard();
  parameters_to_controls();
  redraw();
}

// The flag tells whether the data lie in rows or in columns of the workbook, and is passed on
// unchanged.
void Tv_spectrum_simulation::workbook_import(bool rows) {
  s_.import_measured_from_workbook(rows);
  redraw();
}

void Tv_spectrum_simulation::workbook_export(bool rows) {
  // Without a workbook the user gets a message and the export is not started. The service is used
  // again at the end to show the new cells.
  if (!report_window()) return field_window_not_available("The workbook window");
  if (rows)
    s_.export_xy_rows_to_workbook();
  else
    s_.export_xy_to_workbook();
  report_window()->grid_update();
}

// Renews what is only displayed: the check marks of the menus, the deviation and the stack label.
// It reads nothing from the controls, so it can be called at any time without changing the
// spectrum.
void Tv_spectrum_simulation::refresh() {
  y_field_window<Tgeneric_y_field>::refresh();
  refresh_commands(this);
  // Without the labels of build_controls() there is nothing more to fill, and the commands above
  // are refreshed all the same.
  if (!deviation_label) return;
  deviation_label->setText(q(s_.deviation_text()));
  // The stack's list colour (a system colour is the palette's button face),
  // the text in black or white, whichever reads on it; empty on white.
  const QColor back = s_.layer_stack ? qcolor_of(s_.layer_stack->color_in_list, palette()) : QColor(Qt::white);
  layer_stack_label->setText(s_.layer_stack ? q(s_.layer_stack->object_name) : QString());
  layer_stack_label->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                       .arg(back.name())
                                       .arg(takes_white_text(back.red(), back.green(), back.blue())
                                                ? QStringLiteral("white")
                                                : QStringLiteral("black")));
}

bool Tv_spectrum_simulation::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  // Tested before the focus, so that F7 opens the view even while one of the formula fields below
  // is being edited.
  if (key == Qt::Key_F7) {
    s_.show_view();
    return true;
  }
  QWidget* focus = QApplication::focusWidget();
  // False leaves the key to the text field; otherwise letters of a formula could be taken as
  // shortcuts of the window. The angle and ATR fields are not in this test, so their keys go on to
  // the base class.
  if (focus == manipulation_editor || focus == weight_formula_editor || focus == penalty_editor) return false;
  return y_field_window<Tgeneric_y_field>::process_key_input(key, modifiers);
}

bool Tv_spectrum_simulation::eventFilter(QObject* watched, QEvent* event) {
  // True keeps the handled event from the label. Drag moves are not claimed here, as the label is
  // no item view that would refuse them.
  if (watched == layer_stack_label && take_dropped_stack(event, [this](int position) { assign_stack(position); }))
    return true;
  return y_field_window<Tgeneric_y_field>::eventFilter(watched, event);
}

// Repaints from the values at hand and calculates nothing, so a change that affects the spectrum
// needs recalc() before it. The paint mode must be set before update_plot(), which does the
// drawing.
void Tv_spectrum_simulation::redraw() {
  drawing().paint_mode = 10;
  s_.update_plot();
  // Every edit of the window ends here: the configuration follows it.
  notify_object_edited(s_);
}

// ---------------------------------------------------------------------------

Tv_angle_scan::Tv_angle_scan(Tangle_scan& scan) : Tv_spectrum_simulation(scan), scan_(scan) {
  // Replaces the handler of the existing "range" command, because a scan needs two questions: the
  // fixed spectral point and the range of angles.
  set_command_handler("range", [this] { range_click(); });
}

void Tv_angle_scan::range_click() {
  // The spectral point with its unit ...
  if (const range_dialog_handler& handler = current_range_dialog_handler()) {
    range_dialog_request q;
    // A range dialog reduced to one number and its unit. The minimum field carries the spectral
    // point, so the maximum and the number of points are switched off, and the entries are checked
    // with the same mode 3.
    q.mode = 3;
    q.caption = "Spectral point";
    q.minimum = trim(single_to_string(scan_.spectral_point, 10, 3));
    q.unit = scan_.spectral_point_unit;
    q.show_maximum = q.show_points = false;
    if (const auto entries = handler(q))
      if (const auto r = check_range_entries(3, *entries)) {
        // Reached when the dialog was confirmed and its entries passed the check; in the other
        // cases point and unit stay together as they were. The question about the angles follows
        // either way.
        scan_.spectral_point = r->minimum;
        scan_.spectral_point_unit = r->unit;
      }
  }
  // ... then the angles of the grid, which keep the unit none.
  scan_.do_range_dialog(2);
  // Set after the dialog, so that a unit it may have left is overwritten. The x axis holds angles
  // here, not spectral positions.
  scan_.spectral_unit = spec_unit_type::none;
  scan_.recalc();
  drawing().paint_mode = 10;
  scan_.update_plot();
}

// Adds one more import to the angle scan window and otherwise uses it unchanged, the two-step
// range question included.
Tv_xrr::Tv_xrr(TXRR& xrr) : Tv_angle_scan(xrr), xrr_(xrr) {
  add_commands({{"import.from_xrdml_file", QStringLiteral("from xrdml file"), QStringLiteral("&Import"),
                 [this] { from_xrdml_file(); }}});
}

void Tv_xrr::from_xrdml_file() {
  const auto& table = import_format_table(family);
  // The xrdml entry is appended behind the formats of the table. Since filter numbers count from
  // 1, its number is the size of the table plus one: with 10 formats it is 11, and the dialog
  // opens with it selected.
  const std::string filter = file_dialog_filter(table) + ";;xrdml file (*.xrdml)";
  Tgeneric_y_field& e = *xrr_.experiment;
  const std::string suggested = e.last_import_file.empty() ? "*.xrdml" : e.last_import_file;
  if (auto choice = user_interaction_service().open_file_of_type(xrr_.object_name + " data import", filter, suggested,
                                                                 static_cast<int>(table.size()) + 1)) {
    // Just the path is remembered. The filter number of this dialog counts one entry more than the
    // table that import_from_file() uses, so it is not stored.
    e.last_import_file = choice->path;
    xrr_.import_data_reading_xrdml_file(choice->path);
    xrr_.recalc();
  }
  drawing().paint_mode = 10;
  xrr_.update_plot();
}

Tv_spectra_list::Tv_spectra_list(Tspectra_list& list) : Tv_generic_list(list, list), spectra_(list) {
  // The spectrum types in their groups; an empty entry separates them.
  Type_selection->clear();
  Type_selection->addItems({"R,T,ATR", "Layer mix", "Ellipsometry spectrum", "Ellipsometry stack average", "",
                            "Layer absorption", "Charge carrier generation", "", "Pure peak fit", "", "PL spectrum",
                            "EL spectrum", "EL spectrum 2", "", "Angle scan", "XRR"});
  // Wraps an action on the whole list. The data and the plot are brought up to date after the
  // action, and the grid is filled last so that it shows the new state.
  const auto bulk = [this](std::string id, const char* caption, std::function<void()> action) {
    return window_command{std::move(id), QString::fromUtf8(caption), QStringLiteral("Actions"), [this, action] {
                            action();
                            spectra_.update_data();
                            spectra_.update_plot();
                            set_grid();
                          }};
  };
  add_commands({
      bulk("actions.simulated_as_measured", "Save simulated spectra as measured spectra",
           [this] { spectra_.save_simulated_spectra_as_measured_spectra(); }),
      bulk("actions.simulated_as_target", "Save simulated spectra as target spectra",
           [this] { spectra_.save_simulated_spectra_as_target_spectra(); }),
      bulk("actions.flip_measured_and_target", "Flip measured and target spectra",
           [this] { spectra_.flip_measured_and_target_spectra(); }),
      bulk("actions.show_target_spectra", "Show all target spectra", [this] { spectra_.show_all_target_spectra(); }),
      bulk("actions.hide_target_spectra", "Hide all target spectra", [this] { spectra_.hide_all_target_spectra(); }),
      bulk("actions.delete_measurements", "Delete all measurements", [this] { spectra_.delete_all_measurements(); }),
      bulk("actions.set_divide_by_100", "Set 'Divide by 100' option for all spectra",
           [this] { spectra_.set_divide_by_100_option_for_all(true); }),
      bulk("actions.remove_divide_by_100", "Remove 'Divide by 100' option for all spectra",
           [this] { spectra_.set_divide_by_100_option_for_all(false); }),
      bulk("actions.error_limits", "Set experimental error limits for all spectra",
           [this] { spectra_.set_experimental_error_limits_for_all_spectra_dialog(); }),
  });
  // Mouse events over the cells of an item view arrive at its viewport, so the filter is installed
  // there and not on the grid.
  grid->viewport()->installEventFilter(this);
  set_grid();
}

// Adds two gestures to the grid: a right click opens the spectrum of that row, and dragging a row
// carries its position to another window. Other events go on to the base class.
bool Tv_spectra_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      // Kept for each button press, because the later mouse moves are compared with this point to
      // tell a drag from a small movement during a click.
      press_ = e->position().toPoint();
      if (e->button() == Qt::RightButton) {
        // rowAt() gives -1 below the last row, which becomes 0 and fails the test that follows.
        // The first row gives 0 and becomes list row 1.
        const int row = grid->rowAt(press_.y()) + 1;  // list rows count from 1
        if (row >= 1 && row <= spectra_.count()) {
          // The list's current row is set before the window opens, so it points to the spectrum on
          // which the user clicked. spectrum() counts from 0, hence row - 1.
          spectra_.grid_row = row;
          if (TSpectrum_simulation* s = spectra_.spectrum(row - 1)) s->show();
        }
        // The right button is used up even when no row was hit, so the table does not change its
        // selection.
        return true;
      }
    }
    if (event->type() == QEvent::MouseMove) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (drags_from(e, press_)) {
        // The left press went on to the table and made its row the current one, so the dragged row
        // is read from there.
        const int row = grid->currentRow() + 1;
        if (row >= 1 && row <= spectra_.count()) {
          auto* mime = new QMimeData;
          // The position is sent as text and counts from 0: dragging the third row gives
          // currentRow() 2, row 3 and the text "2". The receiver has to look it up in the same
          // spectra list. The object name goes along as plain text.
          mime->setData(spectrum_drag_mime_type, QByteArray::number(row - 1));
          mime->setText(QString::fromStdString(spectra_.spectrum(row - 1)->object_name));
          run_drag(this, mime);
          // Stops the move here, since the table would otherwise also treat it as an extension of
          // the selection.
          return true;
        }
      }
    }
  }
  return Tv_generic_list::eventFilter(watched, event);
}

// Hides the type choice and the edit and update entries of the general list window. Each button or
// action is tested first because it may be absent, and the grid is filled at the end.
Tv_angle_list::Tv_angle_list(Tangle_list& list) : Tv_generic_list(list, list) {
  if (edit_button) edit_button->setVisible(false);
  hide_type_selection(*this);
  if (Edit1) Edit1->setVisible(false);
  if (Update1) Update1->setVisible(false);
  set_grid();
}

void install_simulation_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // From the most derived type to the most general: an XRR object is also an angle scan, and an
    // angle scan is also a spectrum simulation. Tested in another order, it would get the more
    // general window and lose its own commands.
    if (auto* x = dynamic_cast<TXRR*>(&o)) return std::make_unique<Tv_xrr>(*x);
    if (auto* a = dynamic_cast<Tangle_scan*>(&o)) return std::make_unique<Tv_angle_scan>(*a);
    if (auto* s = dynamic_cast<TSpectrum_simulation*>(&o)) return std::make_unique<Tv_spectrum_simulation>(*s);
    if (auto* l = dynamic_cast<Tspectra_list*>(&o)) return std::make_unique<Tv_spectra_list>(*l);
    if (auto* a = dynamic_cast<Tangle_list*>(&o)) return std::make_unique<Tv_angle_list>(*a);
    return nullptr;
  });
  // Comes last, because these windows must take precedence over the creator above: ellipsometry
  // spectra, layer mixes and peak fits are spectrum simulations too and would match its general
  // case.
  install_ellipsometry_windows();
}
