#pragma once
// The form-based object root. In the older model classes the object was its
// own window; here it is a model object like the non-visual root, with the
// behaviour that tells the two apart:
//   - direct_plot_on_paint starts true;
//   - loading keeps the name when the stored one is empty, applies the stored
//     geometry only while position_update is set and keeps the stored
//     visibility in `vis`;
//   - an object file up to 9.999e-05 newer than the program is read on the
//     first attempt; a newer one is refused with the long message;
//   - saving reports the stage that failed;
//   - deletion questions and show_view climb only through form-based owners
//     (show_view then also reaches owner_object).
// Its window (the object's own form) exists while it is shown.

#include "core/model_object.h"

class Tgeneric_vexor_object : public vexor_object {
 public:
  explicit Tgeneric_vexor_object(std::string name);

  // A non-visual object that owns this one, when there is one (not owned).
  vexor_object* owner_object = nullptr;
  // Stored geometry is applied on loading while set.
  bool position_update = true;

  // How far a file's generation may lie above the program's on the first
  // loading attempt.
  static constexpr float newer_file_tolerance = 9.999e-05f;

  bool load_configuration() override;
  bool save_configuration() override;
  void apply_root_part(const root_part_record& record) override;
  bool can_this_object_be_deleted(vexor_object& object) override;
  void show_view() override;
  void show() override;
  void show_in_new_window() override;

  // Operations of the form-based root only.
  virtual void dopaint() { update_plot(); }
  virtual float fit_parameter_value(int /*n*/) { return 0.0f; }
  virtual bool process_command(const std::string& /*text*/) { return false; }
  virtual colour_value parameter_color(int /*i*/, int /*j*/) { return colour_white; }
  // Releases the window (hidden objects kept by their owner) and gets it back.
  virtual void free_resources();
  virtual void restore_resources();
  // The long refusal of a newer file.
  static std::string newer_file_long_message(float file_generation, float program_generation);

 protected:
  void before_store_root_part() override;
  bool stored_visibility() const override;
};
