// Script commands, automation and editing commands of a view page.

#include <array>
#include <cmath>
#include <cstdio>

#include "core/message_board.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "views/field_view.h"
#include "views/password_hash.h"
#include "views/view_page.h"

// Hashing stays in one place: this form, the stored form below and the match all go through
// password_hash, so a change of hash there reaches all three.
std::string page_password_form(const std::string& password) { return password_hash_form(password); }

// The hash routine reports trouble through its second argument. A non-empty report becomes a
// stream_error, so a caller never gets back a form that was reported as bad.
std::string page_password_stored_form(const std::string& text) {
  std::string problem;
  std::string form = password_stored_form(text, problem);
  if (!problem.empty()) throw stream_error(problem);
  return form;
}

bool page_password_matches(const std::string& stored_form, const std::string& typed) {
  return password_hash_matches(stored_form, typed);
}

// ----- commands by element name -----

void TView_list::process_object_command(const std::string& command_line) {
  // Item 2 names the element, item 3 is the command word, and items 4 to 6 are arguments whose
  // meaning depends on that word. A slide of Box could carry "Box", "slide left", "0", "50" and
  // "10" in items 2 to 6.
  const std::string element_name = item_from_string_comma(command_line, 2);
  const std::string word = item_from_string_comma(command_line, 3);
  const std::string a4 = item_from_string_comma(command_line, 4);
  const std::string a5 = item_from_string_comma(command_line, 5);
  const std::string a6 = item_from_string_comma(command_line, 6);
  // A number argument that is no number leaves the element unchanged.
  const auto number = [](const std::string& text, double& value) { return double_from_string(text, value); };

  // Hands out a pointer into the element, so one lookup serves both the direct setting and the
  // slide. An unknown word gives nullptr and falls through to the next branch.
  const auto field_of = [](generic_view& e, const std::string& which) -> std::int32_t* {
    if (which == "left") return &e.left;
    if (which == "top") return &e.top;
    if (which == "width") return &e.width;
    if (which == "height") return &e.height;
    return nullptr;
  };

  // There is no early exit: every element with the name obeys, so duplicates are changed together,
  // in list order.
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (!equal_ignoring_case(e->name, element_name)) continue;
    if (word == "show") {
      e->visible = true;
    } else if (word == "hide") {
      e->visible = false;
    } else if (std::int32_t* field = field_of(*e, word)) {
      double v = 0.0;
      // Arguments are in hundreds of page units: "12.5" is stored as 1250. Text that is no number
      // leaves the field alone.
      if (number(a4, v)) *field = round_to_int(v * 100.0);
    } else if (word.rfind("slide ", 0) == 0 && field_of(*e, word.substr(6))) {
      // The first six characters are "slide ", so "slide left" leaves "left" for the lookup.
      std::int32_t* target = field_of(*e, word.substr(6));
      double from = 0.0, to = 0.0, steps = 0.0;
      if (!number(a4, from) || !number(a5, to) || !number(a6, steps)) continue;
      // Both ends are converted like a direct setting; the field's present value plays no role as
      // the starting point.
      const std::int32_t F = round_to_int(from * 100.0);
      const std::int32_t T = round_to_int(to * 100.0);
      // With "0" or a negative count the loop below does not run and the field keeps its value, so
      // the division by N never meets zero.
      const std::int32_t N = round_to_int(steps);
      // Without an engine the steps are still computed, but nothing is drawn in between and the
      // field goes straight to its final value.
      view_engine* engine = view_engine_of(e->the_boss);
      for (std::int32_t step = 1; step <= N; ++step) {
        // 32-bit arithmetic, division truncating toward zero: the last step lands on T.
        const auto span = static_cast<std::int32_t>(static_cast<std::uint32_t>(T) - static_cast<std::uint32_t>(F));
        // Multiplying before dividing keeps rounding errors from adding up. From 1000 to 0 in 3
        // steps the span is -1000, and the steps give -333, -666 and -1000, so the field takes
        // 667, 334 and 0.
        const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(span) * static_cast<std::uint32_t>(step));
        *target = scaled / N + F;
        // The drawing and the wait happen inside the loop, so the call returns after the whole
        // slide, and elements sharing the name slide one after another.
        if (engine) {
          engine->update_plot();
          Delay(25);
        }
      }
    } else if (word == "set string") {
      e->set_string(a4, a5);
    }
  }
}

// Stops at the first element with the name, unlike process_object_command. True means that an
// element was found; it says nothing about whether the element understood the command.
bool TView_list::object_command(const std::string& element_name, const std::string& command) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (equal_ignoring_case(e->name, element_name)) {
      e->execute_command(command);
      return true;
    }
  }
  return false;
}

void TView_list::broadcast(const std::string& message) {
  for (int i = 0; i < item_count(); ++i) element(i)->handle_broadcast_message(message);
}

// Runs every script element with the name. The count is read again on each pass, so the loop bound
// follows if a running script changes the list.
void TView_list::execute_script_by_name(const std::string& script_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (auto* script = dynamic_cast<script_element_role*>(e))
      if (equal_ignoring_case(e->name, script_name)) script->do_it();
  }
}

// Compares names with regard to case and changes all labels of that name. Elements that have the
// name but no label role are passed over.
void TView_list::set_label(const std::string& element_name, const std::string& text) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    if (e->name != element_name) continue;
    if (auto* label = dynamic_cast<label_element_role*>(e)) {
      label->set_label_text(text);
      // Must follow the new text: the text-lines element, for one, holds translated lines beside
      // its own lines.
      e->translate();
    }
  }
}

// Searches from the end and changes just the last glazing element with the exact name, then
// refreshes the window at once.
void TView_list::set_glazing_string(const std::string& element_name, const std::string& text) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    auto* glazing = dynamic_cast<glazing_element_role*>(e);
    if (glazing && e->name == element_name) {
      glazing->set_component_string(text);
      refresh_window();
      return;
    }
  }
}

// Sets the flag on all pictures with the exact name. Nothing is redrawn here, so the change shows
// with the next drawing; hide_bitmap works the same way.
void TView_list::show_bitmap(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (dynamic_cast<picture_element_role*>(e) && e->name == element_name) e->visible = true;
  }
}

void TView_list::hide_bitmap(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (dynamic_cast<picture_element_role*>(e) && e->name == element_name) e->visible = false;
  }
}

// Takes the last element with the name, whatever its type; the virtual call decides what the
// setting means for it.
void TView_list::set_keep_aspect_ratio(const std::string& element_name, bool keep) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    if (equal_ignoring_case(e->name, element_name)) {
      e->set_keep_aspect_ratio(keep);
      return;
    }
  }
}

namespace {
// The last picture element with the name (without regard to case), or none.
generic_view* last_picture(const TView_list& page, const std::string& element_name, bool exact) {
  for (int i = page.element_count() - 1; i >= 0; --i) {
    generic_view* e = page.element(i);
    // The role is tested before the name, so a text element that shares the picture's name does
    // not end the search.
    if (!dynamic_cast<picture_element_role*>(e)) continue;
    if (exact ? e->name == element_name : equal_ignoring_case(e->name, element_name)) return e;
  }
  return nullptr;
}
}  // namespace

// Finds its target without regard to case, as paste_from_stream does, while copy wants the exact
// name: "logo" pastes into "Logo" but does not copy from it. With no match, nothing happens.
void TView_list::paste(const std::string& element_name) {
  if (generic_view* e = last_picture(*this, element_name, false)) e->paste_action(0, 0);
}

void TView_list::paste_from_stream(const std::string& element_name, object_stream& stream) {
  if (generic_view* e = last_picture(*this, element_name, false)) e->paste_from_stream_action(0, 0, stream);
}

void TView_list::copy(const std::string& element_name) {
  if (generic_view* e = last_picture(*this, element_name, true)) e->copy_action();
}

// Loads the file into every picture with the name, whereas paste fills just the last one.
void TView_list::import_image(const std::string& element_name, const std::string& file_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    auto* picture = dynamic_cast<picture_element_role*>(e);
    if (picture && equal_ignoring_case(e->name, element_name)) picture->import_image(file_name);
  }
}

void TView_list::clear_image(const std::string& element_name) {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    auto* picture = dynamic_cast<picture_element_role*>(e);
    if (picture && equal_ignoring_case(e->name, element_name)) picture->clear_image();
  }
}

// Acts on the last element with the exact name, of whatever type, and hands the four numbers on
// unchanged.
void TView_list::rescale(const std::string& element_name, int a, int b, int c, int d) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    if (e->name == element_name) {
      e->rescale(a, b, c, d);
      return;
    }
  }
}

void TView_list::modify_selected_field(const std::string& element_name, int action) {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    auto* plot = dynamic_cast<plot_element_role*>(e);
    // A non-plot element with the same name does not stop the search; the next plot towards the
    // front of the list is still found.
    if (plot && e->name == element_name) {
      plot->modify_plot(action);
      return;
    }
  }
}

// The search runs from the end, so of several field views the one with the highest index is used.
// The engine receives its name, not a pointer.
void TView_list::select_first_field() {
  for (int i = item_count() - 1; i >= 0; --i) {
    generic_view* e = element(i);
    if (dynamic_cast<field_view*>(e)) {
      if (view_engine* engine = view_engine_of(the_boss)) engine->set_view_object_name(e->name);
      return;
    }
  }
}

// ----- automation and editing -----

void TView_list::process_automation_step(double time, int automation_time, int automation_step) {
  for (int i = 0; i < item_count(); ++i) element(i)->process_automation_step(time, automation_time, automation_step);
}

// List order decides which grid applies: each element snaps to the nearest grid before it, and
// elements ahead of the first grid stay put. In the order grid A, text, grid B, plot, the text
// snaps to A and the plot to B.
void TView_list::snap_to_grids() {
  generic_view* grid = nullptr;
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    // Has to come before the grid is replaced: a second grid thus snaps to the one before it and
    // not to itself.
    if (grid) e->snap_to_grid(*grid);
    if (dynamic_cast<grid_element_role*>(e)) grid = e;
  }
  if (view_engine* engine = view_engine_of(the_boss)) engine->update_plot();
  refresh_window();
}

void TView_list::find_first_active_grid() {
  for (int i = 0; i < item_count(); ++i) {
    generic_view* e = element(i);
    if (!dynamic_cast<active_grid_role*>(e)) continue;
    if (view_engine* engine = view_engine_of(e->the_boss)) engine->set_active_view_object(e);
  }
}

void TView_list::find_next_active_grid(generic_view* current) {
  // No current element gives -1, which skips the forward search and starts at the front of the
  // list.
  const int found = current ? index_of(current) : -1;
  bool done = false;
  if (found >= 0) {
    // The old grid gives up the focus before the search, so two grids do not hold it at once.
    if (auto* grid = dynamic_cast<active_grid_role*>(current)) grid->has_keyboard_focus = false;
    for (int i = found + 1; i < item_count() && !done; ++i) {
      generic_view* e = element(i);
      if (auto* grid = dynamic_cast<active_grid_role*>(e)) {
        grid->has_keyboard_focus = true;
        if (view_engine* engine = view_engine_of(e->the_boss)) engine->set_active_view_object(e);
        done = true;
      }
    }
  }
  // Wraps round to the front when no active grid follows. If the current grid is the sole one, it
  // gets back the focus it has just lost.
  if (!done) {
    for (int i = 0; i < item_count(); ++i) {
      generic_view* e = element(i);
      auto* grid = dynamic_cast<active_grid_role*>(e);
      view_engine* engine = view_engine_of(e->the_boss);
      // Here a grid without an engine is passed over; the forward search above accepts one and
      // gives it the focus.
      if (grid && engine) {
        engine->set_active_view_object(e);
        grid->has_keyboard_focus = true;
        break;
      }
    }
  }
  update_command();
}

// The parameter list and the data are brought up to date before the plot that follows them. The
// window is refreshed even when the page has no engine.
void TView_list::update_command() {
  if (view_engine* engine = view_engine_of(the_boss)) {
    engine->update_fit_para_list();
    engine->update_data();
    engine->update_plot();
  }
  refresh_window();
}

bool TView_list::verify_password() {
  auto answer = user_interaction_service().input_box("Password protection",
                                                     "This view is password protected. Enter password: ", "",
                                                     input_echo::password);
  // A cancelled box counts as a refusal, the same as a wrong password.
  if (!answer) return false;
  return page_password_matches(password, *answer);
}

void TView_list::edit_password() {
  auto answer = user_interaction_service().input_box("Password protection", "Enter password: ", "", input_echo::password);
  // Cancelling keeps the old password. An empty answer confirmed with OK is not a cancel and
  // replaces it.
  if (!answer) return;
  password = page_password_form(*answer);
}

// Returns the message to show, or an empty string on success. All checks come before the first
// assignment, so refused input leaves the page's scaling as it was.
std::string TView_list::apply_mode(int mode, const std::string& x_text, const std::string& y_text, bool comments) {
  double x = 0.0, y = 0.0;
  if (!double_from_string(x_text, x)) return x_text + " could not be converted to a number. Try again!";
  if (!double_from_string(y_text, y)) return y_text + " could not be converted to a number. Try again!";
  // y is the divisor of the aspect ratio below.
  if (y == 0.0) return "Numbers must be different from 0. Try again!";
  scaling_mode = mode;
  x_size = static_cast<float>(x);
  y_size = static_cast<float>(y);
  draw_with_comments = comments;
  // "21" by "29.7" gives about 0.707.
  aspect_ratio = x_size / y_size;
  return {};
}

std::vector<std::string> TView_list::set_position_formulas(const std::string& left_text, const std::string& width_text,
                                                           const std::string& top_text,
                                                           const std::string& height_text) {
  std::vector<std::string> errors;
  // Without a selection the result is an empty list, which a caller cannot tell from success.
  generic_view* e = selected_element();
  if (!e) return errors;
  e->left_formula = left_text;
  e->width_formula = width_text;
  e->top_formula = top_text;
  e->height_formula = height_text;
  // Builds the four trees that the checks below look at, so it must come first.
  e->update_formulas();
  const auto check = [&](const std::string& text, const equation::formula_ptr& tree) {
    // An empty text means no formula and is fine; a text without a tree did not parse. Such a text
    // stays stored, and its coordinate is not moved by a formula.
    if (!text.empty() && !tree) errors.push_back("Error processing the expression " + text);
  };
  check(left_text, e->left_func);
  check(width_text, e->width_func);
  check(top_text, e->top_func);
  check(height_text, e->height_func);
  for (const auto& message : errors) show_error_message(message);
  return errors;
}

void TView_list::edit_formula(const std::string& coordinate) {
  generic_view* e = selected_element();
  if (!e) return;
  // Points at the formula text inside the element, so the answer is written straight into it. The
  // names match with regard to case; "left" finds nothing and no box opens.
  std::string* text = nullptr;
  if (coordinate == "Left") text = &e->left_formula;
  if (coordinate == "Top") text = &e->top_formula;
  if (coordinate == "Width") text = &e->width_formula;
  if (coordinate == "Height") text = &e->height_formula;
  if (!text) return;
  auto answer = user_interaction_service().input_box(
      object_name, "Enter formula for the time dependence of the object coordinate \"" + coordinate + "\": ", *text);
  *text = answer ? *answer : *text;  // a cancelled box returns the default
  // Parses all four formulas again, not just the edited one, because the trees have to match the
  // texts.
  e->update_formulas();
}

void TView_list::set_comment(const std::string& text) {
  if (generic_view* e = selected_element()) e->comment = text;
}
