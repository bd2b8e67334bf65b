#pragma once
// The engine's server of the formula functions OF, IQ and FP for the equation
// evaluator.

#include "core/equation.h"
#include "engine/engine_model.h"


class TVEXOR_98_main::formula_server : public equation::formula_function_server {
 public:
  explicit formula_server(TVEXOR_98_main& m) : m_(m) {}
  equation::server_answer function_evaluation_by_number(float x) override {
    return {m_.function_evaluation_by_number(x), true};
  }
  equation::server_answer int_value(int i) override { return {m_.int_value(i), true}; }
  equation::server_answer fit_parameter_value(int i) override { return {m_.fit_parameter_value(i), true}; }

 private:
  TVEXOR_98_main& m_;
};
