#pragma once
// The fluorescent material ("Fluorescent material"): a dielectric function
// model (its eps is the sum of its terms, exactly as Tdf_model) that also
// carries two formula spectra describing the re-emission of absorbed light:
//   qe        the quantum efficiency (default "0.5" on 300..800 nm, 100 points)
//   emission  the spectral distribution of the emitted radiation (default
//             exp(-((x-700)/100)^2) on the same grid)
// Nothing else in the system evaluates the two spectra.
// Stored: the model's part (material part, susceptibility list), then qe's
// and emission's records (formula spectrum streams).

#include <memory>
#include <string>

#include "optical_constants/dielectric_model.h"
#include "spectra/formula_field.h"

inline constexpr const char* type_name_fluorescent_material = "Fluorescent material";

class Tfluorescent_material : public Tdf_model {
 public:
  explicit Tfluorescent_material(std::string name = {});
  ~Tfluorescent_material() override;

  std::unique_ptr<Ty_field> qe;
  std::unique_ptr<Ty_field> emission;

  // Renames the material and captions its two spectra.
  void change_name(const std::string& name) override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void create_treeview_item(object_tree_node*& parent) override;

  // Menu "Parameters": caption and show the spectrum.
  void Quantumefficiency1Click();
  void Spectraldistributionofemittedradiation1Click();
};

void register_fluorescent_material_type(class type_registry& registry);
