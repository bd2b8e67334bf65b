#pragma once
// A station in a temporary installation, driven tick by tick against
// scripted engines: the folders of one product, its heads and their
// measurement roads, fast station options and a controllable clock. The
// road tests of the individual spectra and of the scan files derive their
// fixtures from it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/message_board.h"
#include "core/settings_pairs.h"
#include "inline_frontend/station.h"
#include "inline_frontend/tests/fake_engine.h"

class station_fixture : public ::testing::Test {
 protected:
  using path = std::filesystem::path;

  // folder_prefix names the temporary installation; tick_limit is how many
  // ticks tick_until waits at most unless told otherwise.
  station_fixture(std::string folder_prefix, int tick_limit)
      : folder_prefix_(std::move(folder_prefix)), tick_limit_(tick_limit) {}

  // An empty installation whose current product is "P1", with the archive
  // folder and options that neither wait nor retry (a closed file is one
  // that no writer holds open: it is taken at the first look).
  void SetUp() override {
    namespace fs = std::filesystem;
    root = fs::temp_directory_path() / (folder_prefix_ + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    kalda = root.string() + "/";
    message_board().clear();  // what the board says belongs to this test alone
    write_text(root / "database/current_product/P1", "");
    fs::create_directories(root / "archive");
    options.executable_path = (root / "lumexa_inline").string();
    options.closed_file_interval_ms = 0;
    options.retry_wait_ms = 0;
    options.fit_time_margin_seconds = 10.0;
    options.stop_wait_limit_seconds = 1.0;
    options.now = [this] { return clock_now; };
  }
  void TearDown() override {
    station.reset();
    std::filesystem::remove_all(root);
  }

  struct head_spec {
    std::string name, extension;
    float time_limit;
  };
  path product_folder(const std::string& product) const { return root / "database/products" / product; }
  // The product's info file ("<product> title"), and per head its info file
  // (channels R and T), its configuration and its measurement folders.
  void make_product(const std::string& product, const std::vector<head_spec>& heads) {
    const path pf = product_folder(product);
    std::string info = "Product info\n" + product + " title\n-\n-\nNumber of heads\n" +
                       std::to_string(heads.size()) + "\n";
    for (const auto& h : heads) {
      info += "Head\n" + h.name + "\nPrevious head\n" + h.name + "\nTime limit\n" + std::to_string(h.time_limit) + "\n";
      write_text(pf / h.name / "info.txt",
                 "Number of spectra\n2\nSpectrum 1\nR\nSpectrum 2\nT\nSpectrum option 1\n2\nSpectrum option 2\n2\n"
                 "Default extension\n" + h.extension + "\n");
      write_text(pf / h.name / "quor.oqd", "configuration");
      for (const char* sub : {"new", "in progress", "analyzed"})
        std::filesystem::create_directories(pf / "measurements" / h.name / sub);
    }
    write_text(pf / "lumexa_inline.ini", info);
  }

  void start(int instances = 1) {
    options.number_of_instances = instances;
    station = std::make_unique<Tlumexa_inline_analysis>(options, factory.make());
    ASSERT_TRUE(station->start());
    station->tick();  // the first tick only minimises
  }

  // Ticks until the condition holds (at most n ticks, by default the
  // fixture's limit).
  template <class F>
  bool tick_until(F done, int n = 0) {
    if (n <= 0) n = tick_limit_;
    for (int i = 0; i < n; ++i) {
      if (done()) return true;
      station->tick();
    }
    return done();
  }

  static void write_text(const path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // Names of the files directly in a folder, sorted (none for a missing folder).
  static std::vector<std::string> names_in(const path& folder) {
    std::vector<std::string> v;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return v;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.is_regular_file()) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
  // Paths of all files below a folder, relative to it, sorted.
  static std::vector<std::string> files_below(const path& folder) {
    std::vector<std::string> v;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return v;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      if (e.is_regular_file()) v.push_back(std::filesystem::relative(e.path(), folder).string());
    std::sort(v.begin(), v.end());
    return v;
  }
  static std::vector<std::string> lines_of(const path& p) {
    settings_lines lines;
    read_settings_file(p.string(), lines);
    return lines;
  }
  // True when a line of the message board contains the text.
  static bool board_has(const std::string& part) {
    for (const auto& line : message_board().lines())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  path root;
  std::string kalda;
  station_options options;
  fake_engine_factory factory;
  std::unique_ptr<Tlumexa_inline_analysis> station;
  std::chrono::steady_clock::time_point clock_now{};

 private:
  std::string folder_prefix_;
  int tick_limit_;
};
