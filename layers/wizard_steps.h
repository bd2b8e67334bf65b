#pragma once
// The step machine of the layer wizards: a fixed number of steps, each with
// an explanation and the captions of up to two actions ("-----" marks a step
// without a second action), back and forward, and a picture of the current
// state. The wizard ends with `valid_result` telling its starter whether
// the result may be used. The window (layers/gui) shows what `update` puts
// into the view fields, calls the four buttons' operations and draws the
// picture through draw_display; the model never waits for a person, so the
// computations run the same with and without a window.
//
// Forward: when step_finished accepts the step, the step number grows; past
// max_step valid_result is set and the wizard closes (`closed`); update runs
// in every case. Back: one step down unless in step 1, then update.

#include <initializer_list>
#include <string>
#include <vector>

#include "core/model_object.h"

class drawing_surface;
class Tgeneric_y_field;

inline constexpr const char* type_name_wizard = "Wizzard";
inline constexpr const char* wizard_no_second_action = "-----";

class Tgeneric_wizard : public nv_generic_vexor_object {
 public:
  explicit Tgeneric_wizard(std::string caption = "Wizzard");
  ~Tgeneric_wizard() override;

  int current_step = 1;  // 1-based
  int max_step = 1;
  std::vector<std::string> step_text{"Step 1: Dummy"};
  std::vector<std::string> actions{"No action defined"};
  std::vector<std::string> actions2{wizard_no_second_action};
  bool valid_result = false;
  bool closed = false;  // the forward button left the last step

  // What the window shows, set by update.
  std::string explanation, action_caption, action2_caption, forward_caption = ">";
  bool back_enabled = false;
  bool action_visible = true, action2_visible = true;

  virtual void update();
  virtual void do_it();
  virtual void do_it_2();
  virtual bool step_finished();
  void forward_click();
  void back_click();
  // A new run: step 1, valid_result false, not closed.
  virtual void restart();
  // Runs the wizard modally in its window; without a window library
  // nothing opens and the run ends without a result. Returns valid_result.
  bool run_modally();

  // The picture of the current step in a width x height pixel area.
  virtual void draw_display(drawing_surface& canvas, int width, int height);

 protected:
  // Replaces the three step lists (one entry per step) and max_step.
  void set_steps(const std::vector<std::string>& texts, const std::vector<std::string>& first,
                 const std::vector<std::string>& second);
  // Clears the picture with the button-face colour.
  static void clear_display(drawing_surface& canvas, int width, int height);
  // A text centred horizontally at a height, in the program font.
  static void centred_text(drawing_surface& canvas, int width, int y, int font_height, const std::string& text);
  // A spectrum drawn into the whole picture.
  static void draw_spectrum(drawing_surface& canvas, int width, int height, Tgeneric_y_field& field);
};

// The lines of one step text joined by a line feed and a carriage return.
std::string wizard_lines(std::initializer_list<const char*> lines);

// The import dialog of a spectrum (file and format by the open dialog, the
// spectrum's last file and format proposed); true when the spectrum took new
// data, which is then scaled automatically.
bool wizard_import_spectrum(Tgeneric_y_field& field, const std::string& caption);
