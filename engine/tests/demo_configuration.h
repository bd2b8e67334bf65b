#pragma once
// Configurations the engine window tests open: the demo product's designer
// configuration ("quor.oqd"), which the demo generator writes with the given
// options into a folder of that name below the temporary folder, once per
// test program (removed at exit), and the templates of the engine's program
// folder ("start.vx2", ...).
// Both are empty when the test program was built without the program that
// makes them (or the generator failed).

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

inline std::string demo_configuration(const std::string& folder, const QStringList& options = {}) {
  namespace fs = std::filesystem;
  struct installations {
    std::map<std::string, std::string> file;  // by the folder
    std::vector<fs::path> roots;
    ~installations() {
      std::error_code ec;
      for (const fs::path& root : roots) fs::remove_all(root, ec);
    }
  };
  static installations made;
  if (auto found = made.file.find(folder); found != made.file.end()) return found->second;
  std::string path;
#ifdef DEMO_PRODUCT_PATH
  const fs::path root = fs::temp_directory_path() / folder;
  made.roots.push_back(root);
  QProcess p;
  p.start(QStringLiteral(DEMO_PRODUCT_PATH), QStringList{QString::fromStdString(root.string())} + options);
  if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename() == "quor.oqd") path = e.path().string();
#endif
  made.file[folder] = path;
  return path;
}

inline std::filesystem::path engine_template(const char* name) {
#ifdef ENGINE_TEMPLATE_FOLDER
  return std::filesystem::path(ENGINE_TEMPLATE_FOLDER) / name;
#else
  (void)name;
  return {};
#endif
}
