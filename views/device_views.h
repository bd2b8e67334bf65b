#pragma once
// Data acquisition on a page.
//
// The spectrometer view shows one device of the configuration's device list:
// a spectrometer as a picture with its name, where a click in the lower left
// quarter takes a dark spectrum and one in the lower right quarter a
// background spectrum; a peripheral as a text (its name; a trigger's name in
// red while it is active, grey otherwise; the number the speech reader
// speaks).
//
// The measurement series view is a panel for a series of measurements of one
// sample: product, sample, measurements wanted and done, and zones that ask
// for them, acquire the next measurement, repeat the last one or repeat the
// fit. The work is done by the page's script elements "measurement series
// prepare new series", "measurement series measurement script" and
// "measurement series repeat fit"; the series state lives in the engine.
//
// Stored after the element base:
//   spectrometer view: list_index int32 (-1: no device), picture block
//   measurement series: picture block
// (picture block: see save_metafile_block in views/picture_views.h)

#include <cstdint>
#include <string>

#include "views/emf_picture.h"
#include "views/view_element.h"

class spectrometer_view : public generic_view {
 public:
  spectrometer_view();
  vexor_object* the_spectrometer = nullptr;  // a device of the engine's list, not owned
  std::int32_t list_index = 0;
  emf_picture the_metafile;
  bool empty = true;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void paste_action(int x, int y) override;
  void draw(drawing_surface& canvas) override;
  void update_pointers() override;
  std::string column_name(int column) override;
  bool delete_ok(vexor_object& object) override;
  void click(int x, int y, bool mouse_move_flag) override;
  void take_source(vexor_object* object) override;
  // True unless the device is a peripheral; true without a device.
  bool spectrometer_is_spectrometer();
};

class measurement_series_view : public generic_view {
 public:
  measurement_series_view();
  emf_picture the_metafile;
  bool empty = true;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void paste_action(int x, int y) override;
  void draw(drawing_surface& canvas) override;
  std::string column_name(int column) override;
  void click(int x, int y, bool mouse_move_flag) override;

 private:
  void one_measurement(view_engine& e, view_engine::series_panel_state& s);
  void start_new_series(view_engine& e, view_engine::series_panel_state& s);
  void element_command(const std::string& element);
};

void register_device_view_types();
