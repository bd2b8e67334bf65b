#pragma once
// The control window of a peripheral (the Trinamic traverse, the sensor and
// actuator devices, the speech reader, the camera): a modal dialog that
// shows the device's panel (peripheral_panel.h) with its title, edit fields,
// drop-down lists, check boxes, state labels, action buttons and OK/Cancel.
// Before every action and on OK the fields are written into the model; after
// every action the labels and fields are read again. A failing device call
// shows its reason instead of ending the program.

#include <QDialog>
#include <functional>
#include <vector>

#include "core/engine_services.h"

class peripheral_panel;
class QLabel;
class QPushButton;
class vexor_object;

class Tperipheral_window : public QDialog, public object_window {
  Q_OBJECT
 public:
  Tperipheral_window(vexor_object& object, peripheral_panel& panel);
  ~Tperipheral_window() override;

  // object_window
  void set_geometry(int left, int top, int width, int height) override;
  void get_geometry(int& left, int& top, int& width, int& height) const override;
  void set_caption(const std::string& caption) override;
  void set_border_style(window_border_style) override {}
  void check_position_on_screen() override {}
  void show() override;
  void show_modal() override;
  void hide() override;
  bool visible() const override;
  void save_settings_before_close() override {}
  void refresh() override;

  QPushButton* button(const QString& caption) const;
  std::vector<QLabel*> state_labels;
  QLabel* picture_label = nullptr;

 private:
  void write_fields();
  // The state labels, the buttons and the picture (not the fields).
  void show_state();
  void run(const std::function<void()>& action);
  peripheral_panel& panel_;
  std::vector<std::function<void()>> writers_, readers_;
  std::vector<std::pair<QPushButton*, std::function<bool()>>> buttons_;
};

// Adds the peripheral windows to the window factory.
void install_peripheral_windows();
