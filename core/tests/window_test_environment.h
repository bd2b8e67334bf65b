#pragma once
// The environment of a window test file, registered in one line at
// namespace scope:
//
//   [[maybe_unused]] const auto* const qt_env = add_window_test_environment("test_x_gui", install_program_windows);
//
// A QApplication in the program's Fusion style, with the windows and dialogs
// that `installs` installs (the program's whole set, engine/gui/
// program_windows.h, or a subsystem's own); after the file's last test
// `removes` undoes what else `installs` set and no object window factory is
// left.

#include <QApplication>
#include <QString>
#include <functional>
#include <source_location>
#include <string>
#include <utility>

#include "core/engine_services.h"
#include "core/tests/qt_test_environment.h"

inline ::testing::Environment* add_window_test_environment(
    std::string program_name, std::function<void()> installs = {}, std::function<void()> removes = {},
    std::source_location where = std::source_location::current()) {
  return ::testing::AddGlobalTestEnvironment(new qt_test_environment<QApplication>(
      std::move(program_name),
      [installs = std::move(installs)] {
        QApplication::setStyle(QStringLiteral("Fusion"));
        if (installs) installs();
      },
      [removes = std::move(removes)] {
        if (removes) removes();
        set_object_window_factory(nullptr);
      },
      where));
}
