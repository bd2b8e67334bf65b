#pragma once
// Registers a device class under its type name in the device family of the
// object type registry, so device lists and configuration files can create it.

#include <memory>
#include <string>

#include "acquisition/acquisition_device.h"
#include "core/type_registry.h"

template <class T>
void add_device(const char* type) {
  object_types().add(device_family, type, [](const std::string&) -> std::unique_ptr<vexor_object> {
    return std::make_unique<T>();
  });
}
