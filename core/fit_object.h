#pragma once
// Fit-parameter access for plain objects that are not model objects (the
// layers of a layer stack, the terms of a material model), so that the fit
// machinery can enumerate, read and set their parameters like those of the
// object roots. Parameters are numbered from 1 to no_of_fit_parameters().

#include <string>

class fit_object {
 public:
  virtual ~fit_object() = default;

  virtual int no_of_fit_parameters() const { return 0; }
  // The value of parameter n and the decimals to show it with.
  virtual void get_fit_parameter(int /*n*/, int& decimals, float& value) const {
    decimals = 3;
    value = 0.0f;
  }
  virtual std::string name_of_fit_parameter(int /*n*/) const { return "noname"; }
  virtual void set_fit_parameter(int /*n*/, float /*value*/) {}
  // Whether parameter n is offered in the standard selection.
  virtual bool fit_parameter_is_standard(int /*n*/) const { return true; }
  // Whether the object (compared by identity) may be deleted as far as this
  // object is concerned.
  virtual bool delete_ok(const void* /*object*/) const { return true; }
  // Whether parameter n belongs to the given parameter level.
  virtual bool fit_parameter_is_level(int /*n*/, int /*level*/) const { return false; }
};
