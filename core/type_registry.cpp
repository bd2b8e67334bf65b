#include "core/type_registry.h"

#include "core/form_object.h"
#include "core/model_object.h"

type_registry::type_registry() {
  const auto nv_root = [](const std::string& name) -> std::unique_ptr<vexor_object> {
    return std::make_unique<nv_generic_vexor_object>(name);
  };
  add(nv_list_family, "Generic vexor object", nv_root);
  add(nv_list_family, "Vexor object", nv_root);
  const auto form_root = [](const std::string& name) -> std::unique_ptr<vexor_object> {
    return std::make_unique<Tgeneric_vexor_object>(name);
  };
  add(form_list_family, "Generic vexor object", form_root);
  // The root stores itself as "Vexor object"; without this name a stored
  // form-based root could not be read back.
  add(form_list_family, "Vexor object", form_root);
}

void type_registry::add(const std::string& family, const std::string& type_name, object_factory factory) {
  std::lock_guard lock(mutex_);
  auto& types = families_[family];
  for (auto& entry : types) {
    if (entry.first == type_name) {
      entry.second = std::move(factory);
      return;
    }
  }
  types.emplace_back(type_name, std::move(factory));
}

bool type_registry::knows(const std::string& family, const std::string& type_name) const {
  std::lock_guard lock(mutex_);
  auto f = families_.find(family);
  if (f == families_.end()) return false;
  for (const auto& entry : f->second)
    if (entry.first == type_name) return true;
  return false;
}

std::unique_ptr<vexor_object> type_registry::create(const std::string& family, const std::string& type_name,
                                                    const std::string& object_name) const {
  object_factory factory;
  {
    std::lock_guard lock(mutex_);
    auto f = families_.find(family);
    if (f == families_.end()) return nullptr;
    for (const auto& entry : f->second)
      if (entry.first == type_name) factory = entry.second;
  }
  // Called outside the lock: a constructor may look up types itself.
  return factory ? factory(object_name) : nullptr;
}

std::vector<std::string> type_registry::type_names(const std::string& family) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  auto f = families_.find(family);
  if (f != families_.end())
    for (const auto& entry : f->second) names.push_back(entry.first);
  return names;
}

std::vector<std::string> type_registry::families() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [family, types] : families_)
    if (!types.empty()) names.push_back(family);
  return names;
}

type_registry& object_types() {
  static type_registry registry;
  return registry;
}
