#pragma once
// The vacuum: the neutral material eps = 1 + 0i that stands in for missing
// materials and is the base of the gas fillings. Its grid of 20 points keeps
// its point count for its whole life (change_no_points does nothing), so a
// vacuum answers 1 + 0i at every wavenumber whatever range or unit is set.
//   nv_vacuum  non-visual, the one the material list creates ("Vacuum")
//   Tvacuum    form-based, a base and a type other parts test for

#include <string>

#include "optical_constants/material.h"
#include "optical_constants/imported_dielectric_function.h"

inline constexpr const char* type_name_vacuum = "Vacuum";

class nv_vacuum : public nv_dielectric_function {
 public:
  explicit nv_vacuum(std::string name = {});
  void change_no_points(std::int32_t /*n*/) override {}
};

class Tvacuum : public TDielectric_function {
 public:
  explicit Tvacuum(std::string name = {});
  void change_no_points(std::int32_t /*n*/) override {}
};
