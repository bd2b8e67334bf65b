#pragma once
// Quantities of the layer stack behind the assigned spectrum and of other
// quantities: the solar absorptance of the front pane, the sheet resistance,
// a formula of integral quantities, and the sound insulation values looked
// up in the list's tables.

#include <vector>

#include "integral_quantities/integral_quantities.h"

// "Front pane absorption": with r, t of the whole stack (no gas gap) or
// r of the whole stack, rbottom of sections 0..g and rb, t of sections
// g+1..last seen from the other side (g the gas gap with the highest
// position), A = sum_i w_i [(1 - r_i) - (1 - rbottom_i) t_i / (1 - rb_i rbottom_i)]
// with the DIN 67507 solar weights w_i.
class front_pane_absorption : public integral_quantity {
 public:
  front_pane_absorption();
  void compute() override;
};

class sheet_resistance : public integral_quantity {
 public:
  sheet_resistance();
  void compute() override;
};

// "Function of int. quant.": a formula evaluated with X and C1..C6 all 0.
class iq_function : public integral_quantity {
 public:
  iq_function();
  std::string the_function = "1.0";
  void compute() override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;
  void edit() override;
};

// Sound insulation: the glazing key built from the stack (glass "G" + mm,
// gas abbreviation + mm, foil abbreviations per foil, joined by "/") looked
// up in the glazing table, in stack order and then reversed.
class sound_insulation : public integral_quantity {
 public:
  sound_insulation();
  Tint_quant_list* my_int_quant_list = nullptr;  // not owned
  std::string result_string;
  std::string warning_text = "---";
  std::vector<std::string> the_stack;
  void compute() override { basic_computation(1); }
  void basic_computation(int column);
  // The glazing key of a stack description (name, thickness in um pairs).
  std::string glazing_key(const std::vector<std::string>& stack) const;
  // "37 -1 -4" -> "37 (-1; -4)"; other texts only trimmed.
  static std::string format_result(const std::string& text);
};

#define IQ_SOUND(cls, name, col)                                 \
  class cls : public sound_insulation {                          \
   public:                                                       \
    cls() {                                                      \
      type_spec = name;                                          \
      required_object_generation = 4.54f;                        \
    }                                                            \
    void compute() override { basic_computation(col); }          \
  };
IQ_SOUND(sound_insulation_rw, "Sound insulation Rw", 1)
IQ_SOUND(sound_insulation_ra, "Sound insulation Ra", 3)
IQ_SOUND(sound_insulation_ratr, "Sound insulation Ra,tr", 4)
IQ_SOUND(sound_insulation_c, "Sound insulation C", 5)
IQ_SOUND(sound_insulation_ctr, "Sound insulation Ctr", 6)
#undef IQ_SOUND
