#pragma once
// Creation of model objects from their type names. Every list creates its
// items through the registry under the name of its item family; each
// subsystem adds its own types at start-up (register_..._types()). The same
// type name may stand for different classes in different families (the
// non-visual and the form-based lists both know "Generic vexor object").
// The registry starts with the two object roots:
//   family nv_list_family:   "Generic vexor object", "Vexor object" -> nv_generic_vexor_object
//   family form_list_family: "Generic vexor object", "Vexor object" -> Tgeneric_vexor_object

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class vexor_object;

inline constexpr const char* nv_list_family = "nv_generic_list";
inline constexpr const char* form_list_family = "Tgeneric_list";

using object_factory = std::function<std::unique_ptr<vexor_object>(const std::string& object_name)>;

class type_registry {
 public:
  type_registry();
  // Adds a type to a family; a type name already there is replaced.
  void add(const std::string& family, const std::string& type_name, object_factory factory);
  bool knows(const std::string& family, const std::string& type_name) const;
  // A new object of the type with the given name; none for an unknown type.
  std::unique_ptr<vexor_object> create(const std::string& family, const std::string& type_name,
                                       const std::string& object_name) const;
  // The type names of a family in the order they were added.
  std::vector<std::string> type_names(const std::string& family) const;
  // The names of the families that hold types, sorted.
  std::vector<std::string> families() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<std::pair<std::string, object_factory>>> families_;
};

// The program's registry.
type_registry& object_types();
