#pragma once
// The layer stack view: a schematic cross-section of one layer stack of the
// configuration (halfspaces with wavy outer edges, layers as coloured bands
// with material and thickness, wavy breaks of thick layers, jagged rough
// interfaces), unscaled or with band heights proportional to thickness.
//
// Stored after the element base: the_index (int32, -1 without stack) | from
// 3.97 height_in_microns (Single).

#include <cstdint>
#include <string>
#include <vector>

#include "views/view_element.h"

inline constexpr long double gate_stack_view_height = 3.97L;

// One entry of a stack's flattened layer list as the sketch needs it.
struct sketch_layer {
  enum kind_t { normal, measured_plate, measured_coating, inverted_plate, inverted_coating, inverted_other };
  kind_t kind = normal;
  colorref colour = 0;  // list colour, or a measured layer's own colour
  bool incoherent = false;
  bool rough = false;
  double thickness_cm = 0.0;
  std::string material_text;   // column 2 of the layer's list texts ("" for "Not linked")
  std::string thickness_text;  // column 3
};

// What the layer stack view needs of the engine main window, which
// implements it besides view_engine.
class view_stack_engine {
 public:
  virtual ~view_stack_engine() = default;
  virtual int stack_count() = 0;
  // The stack's identity, caption and prepared layer list (entries 0 and n - 1
  // the halfspaces); false when the list cannot be prepared or the
  // configuration is not consistent.
  virtual const void* stack_object(int index) = 0;
  virtual std::string stack_caption(int index) = 0;
  virtual bool stack_sketch(int index, std::vector<sketch_layer>& layers) = 0;
  virtual void show_stack_editor(int index) = 0;
  virtual bool suppress_material_information() { return false; }
  virtual bool suppress_thickness_information() { return false; }

  // ----- the layer view (defaults: an engine without layers) -----
  // Position of a stack in the stack list, -1 when it is none of them.
  virtual int stack_index_of(const vexor_object* /*stack*/) { return -1; }
  virtual int stack_layer_count(int /*stack*/) { return 0; }
  virtual std::string stack_layer_name(int /*stack*/, int /*layer*/) { return {}; }
  // A concentration-gradient layer plots its gradient definition into the
  // plot area set for the surface; false for any other layer.
  virtual bool plot_layer_gradient(int /*stack*/, int /*layer*/, drawing_surface& /*canvas*/) { return false; }
  // Shows the gradient definition window of a concentration-gradient layer.
  virtual void show_layer_gradient(int /*stack*/, int /*layer*/) {}
};

class layer_stack_view : public generic_view {
 public:
  layer_stack_view();
  std::int32_t the_index = -1;
  float height_in_microns = -1.0f;
  const void* the_object = nullptr;  // not owned

  bool scaled_layer_thickness() const { return height_in_microns >= 0.0f; }
  std::string the_name();
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_pointers() override;
  void edit() override;
  void click(int x, int y, bool flag) override;
  void draw(drawing_surface& canvas) override;
  bool selected(int x, int y) override;
  void snap_to_grid(generic_view& grid) override;
  // Draws the sketch of a prepared layer list.
  void draw_sketch(drawing_surface& canvas, const std::vector<sketch_layer>& layers, bool no_material,
                   bool no_thickness);

 private:
  int position() const;
};

void register_stack_view_types();
