/*
 * Builds the two vacuum materials, each passing its name to its base before setting type and plot
 * title.
 */
#include "optical_constants/vacuum.h"

#include <utility>

nv_vacuum::nv_vacuum(std::string name) : nv_dielectric_function(std::move(name)) {
  type_spec = type_name_vacuum;
  plotpara_real->title = type_name_vacuum;
}

Tvacuum::Tvacuum(std::string name) : TDielectric_function(std::move(name)) {
  type_spec = type_name_vacuum;
  plotpara_real->title = type_name_vacuum;
}
