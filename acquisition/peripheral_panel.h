#pragma once
// The control window of a peripheral as the model describes it: a caption,
// a title, edit fields bound to the model's values, check boxes, labels the
// model fills, and buttons that run the model's operations. One window class
// in gui/ shows any panel, so a button, a script command and a test end in
// the same code. Fields are written back into the model before every button
// action and when the window closes with OK.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct panel_field {
  explicit panel_field(std::string l) : label(std::move(l)) {}
  panel_field(std::string l, std::string* t) : label(std::move(l)), text(t) {}
  panel_field(std::string l, std::nullptr_t, std::int32_t* i) : label(std::move(l)), integer(i) {}
  panel_field(std::string l, std::nullptr_t, std::nullptr_t, float* n) : label(std::move(l)), number(n) {}
  std::string label;
  // Exactly one of these is set.
  std::string* text = nullptr;
  std::int32_t* integer = nullptr;
  float* number = nullptr;
  std::int32_t* choice = nullptr;  // index into choices (a drop-down list)
  std::vector<std::string> choices;
};

struct panel_check {
  std::string label;
  bool* value = nullptr;
};

struct panel_button {
  std::string caption;
  std::function<void()> action;
  std::function<bool()> enabled;  // always enabled when empty
};

// A picture the window shows (24-bit blue, green, red rows); empty: none.
struct panel_picture {
  int width = 0, height = 0;
  const std::uint8_t* bgr = nullptr;
};

class peripheral_panel {
 public:
  virtual ~peripheral_panel() = default;
  virtual std::string panel_caption() const = 0;
  virtual std::string panel_title() const { return {}; }
  virtual std::vector<panel_field> panel_fields() { return {}; }
  virtual std::vector<panel_check> panel_checks() { return {}; }
  // Texts of the state labels, read after every action.
  virtual std::vector<std::string> panel_labels() { return {}; }
  virtual std::vector<panel_button> panel_buttons() { return {}; }
  virtual panel_picture picture() { return {}; }
  // After OK (the device's own follow-up: copy and initialise).
  virtual void panel_accepted() {}
  // Told when the picture and the state labels changed on their own (a new
  // camera frame); the open window installs it to show them.
  std::function<void()> picture_changed;
};

// A device that has such a window.
class has_peripheral_panel {
 public:
  virtual ~has_peripheral_panel() = default;
  virtual peripheral_panel& panel() = 0;
};
