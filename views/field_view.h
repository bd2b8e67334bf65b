#pragma once
// The field view: one model object of the configuration (a spectrum, a
// material, a distribution, a colour box's average spectrum or a device's
// spectrum window) plotted with its own plot routine inside the element's
// rectangle. Stored after the element base as the source list kind and the
// object's position in that list (two int32), recomputed on every store and
// resolved again by update_pointers.

#include <memory>

#include "views/view_element.h"

class field_view : public generic_view, public plot_element_role {
 public:
  field_view();

  vexor_object* the_field = nullptr;                   // not owned
  vexor_object* special_computation_object = nullptr;  // not owned
  std::int32_t list_index = 0;
  std::int32_t object_index = 0;

  void take_source(vexor_object* object) override;
  void edit() override;
  bool delete_ok(vexor_object& object) override;
  void rescale(int a, int b, int c, int d) override;
  std::string cursor_position(float x, float y) override;
  void autoscale_fields() override;
  std::string column_name(int column) override;
  void draw(drawing_surface& canvas) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void update_pointers() override;
  void modify_plot(int action) override;

 private:
  // The share of the element's height the graph took in the last drawing
  // (less than all of it where its texts would leave a narrow cell), for
  // the cursor.
  double height_share_ = 1.0;
};

class Tcollector_main;

// The multiple spectra view: a spectra collector owned by the element and
// plotted in its rectangle, less tall where its texts (captions, tick
// labels, legend) would leave a narrow cell, as a field view's graph.
// Stored after the element base as the collector's own data.
class multiple_spectra_view : public generic_view, public plot_element_role {
 public:
  multiple_spectra_view();
  ~multiple_spectra_view() override;
  std::unique_ptr<Tcollector_main> the_collector_object;

  void rescale(int a, int b, int c, int d) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void handle_broadcast_message(const std::string& message) override;
  void execute_command(const std::string& command) override;
  void modify_plot(int action) override;
};
