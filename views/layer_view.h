#pragma once
// The layer view: the plot of the gradient definition of one
// concentration-gradient layer inside the element (other layers draw
// nothing). The layer is addressed by the position of its stack in the
// engine's stack list and its position in that stack's layer list.
//
// Stored after the element base: the_layer_stack_index (int32, -1 without
// stack) | the_layer_index (int32, -1 without layer).

#include <cstdint>
#include <string>

#include "views/view_element.h"

class layer_view : public generic_view {
 public:
  layer_view();
  std::int32_t the_layer_stack_index = -1;
  std::int32_t the_layer_index = -1;

  // The layer's name, or "Not assigned".
  std::string the_name();
  // Takes the layer at a position of a stack; its name becomes the element's.
  void take_layer(int stack_index, int layer_index);
  // A stack object takes its position; the layer is given by take_layer.
  void take_source(vexor_object* object) override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_pointers() override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  std::string column_name(int column) override;

 private:
  // Whether the indexes name a layer of the engine now.
  bool has_layer();
};

void register_layer_view_types();
