#pragma once
// The Qt application of a window or picture test program, made before its
// first test and deleted after its last: offscreen unless QT_QPA_PLATFORM
// names a platform. `installs` runs once the application exists (window
// factories), `removes` before it goes. Only a run with a test of the file
// that makes the environment sets it up (see file_environment.h).
//
// A whole-program run sets up the environments of several files before its
// first test and they share one application: the first environment makes it,
// of the most capable class that any environment of the run asks for
// (QApplication derives from QGuiApplication, which derives from
// QCoreApplication), so that a window test still finds its QApplication when
// a picture test's QGuiApplication environment came first.

#include <gtest/gtest.h>

#include "core/tests/file_environment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <functional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

// The application each environment of the program makes, with its file.
struct qt_application_kind {
  const char* file;
  int (*depth)();  // how far its class derives from QCoreApplication
  QCoreApplication* (*make)(int& argc, char** argv);
};

template <class Application>
int qt_application_depth() {
  int depth = 0;
  for (const QMetaObject* m = &Application::staticMetaObject; m && m != &QCoreApplication::staticMetaObject;
       m = m->superClass())
    ++depth;
  return depth;
}

inline std::vector<qt_application_kind>& qt_application_kinds() {
  static std::vector<qt_application_kind> kinds;
  return kinds;
}

// The application of the most capable class asked for by an environment whose
// file has a test in this run; `own` when no other asks for more.
inline QCoreApplication* make_shared_qt_application(const qt_application_kind& own, int& argc, char** argv) {
  const qt_application_kind* widest = &own;
  for (const auto& kind : qt_application_kinds())
    if (kind.depth() > widest->depth() && runs_a_test_of(kind.file)) widest = &kind;
  return widest->make(argc, argv);
}

template <class Application>
class qt_test_environment : public ::testing::Environment {
 public:
  explicit qt_test_environment(std::string program_name, std::function<void()> installs = {},
                               std::function<void()> removes = {},
                               std::source_location where = std::source_location::current())
      : name_(std::move(program_name)),
        installs_(std::move(installs)),
        removes_(std::move(removes)),
        file_(where.file_name()) {
    qt_application_kinds().push_back(kind());
  }

  void SetUp() override {
    active_ = runs_a_test_of(file_);
    if (!active_) return;
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = name_.data();
    if (!QCoreApplication::instance()) app_ = make_shared_qt_application(kind(), argc_, argv_);
    if (installs_) installs_();
  }
  void TearDown() override {
    if (!active_) return;
    active_ = false;
    if (removes_) removes_();
    delete app_;
    app_ = nullptr;
  }

 private:
  qt_application_kind kind() const {
    return {file_, &qt_application_depth<Application>,
            [](int& argc, char** argv) -> QCoreApplication* { return new Application(argc, argv); }};
  }
  std::string name_;
  std::function<void()> installs_, removes_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  QCoreApplication* app_ = nullptr;
  const char* file_;
  bool active_ = false;
};
