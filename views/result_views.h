#pragma once
// Result views: a special computation drawing its own graph in the element's
// rectangle, and the name and value of one optical function or final number.
//
// Stored after the element base:
//   special computation view: list_index, the_color, mode (int32 each)
//   optical function and final number views: list_index | from 2.18
//     the_color | above 2.36 mode
// list_index is the object's position in its list of the engine main window
// when stored (-1 for none) and is turned back into the object by
// update_pointers.

#include <cstdint>
#include <string>

#include "views/view_element.h"

inline constexpr long double gate_result_color = 2.18L;
inline constexpr long double gate_result_mode = 2.36L;

class special_computation_view : public generic_view {
 public:
  special_computation_view();
  vexor_object* this_object = nullptr;  // not owned
  std::int32_t list_index = -1;
  colorref the_color = 0;
  std::int32_t mode = 0;

  void take_source(vexor_object* object) override { this_object = object; }
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_pointers() override;
  bool delete_ok(vexor_object& object) override;
  std::string column_name(int column) override;
  void edit() override;
  // A synchronised parameter variation takes the place and size of the
  // element it draws into; moving or sizing moves or sizes that element.
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool flag) override;
  void shift_action(int x0, int y0, int x1, int y1, bool resize) override;
  void size_action(int x, int y0, int y1) override;

 private:
  generic_view* synchronized_element() const;
};

// Optical function and final number views.
class result_value_view : public generic_view {
 public:
  result_value_view(view_engine::result_list list, const char* type, const char* name, const char* kind_label);
  const void* the_quantity = nullptr;  // not owned
  std::int32_t list_index = -1;
  colorref the_color = 0;
  std::int32_t mode = 0;

  // The position of the object in its list, -1 when it is not there.
  int position() const;
  void set_position(int index);
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void update_pointers() override;
  bool delete_ok(vexor_object& object) override;
  std::string column_name(int column) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;

 protected:
  view_engine::result_list list_;
  std::string kind_label_;
};

class optical_function_view : public result_value_view {
 public:
  optical_function_view();
};

class final_number_view : public result_value_view {
 public:
  final_number_view();
};

void register_result_view_types();
