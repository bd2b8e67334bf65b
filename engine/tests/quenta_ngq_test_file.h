#pragma once
// A Quenta NGQ file "Line1_Plate12.csv" of six positions (x 1 .. 6 at
// positions 10 .. 60) with one reflectance spectrum each at 400, 500 and
// 600 nm (0.1 p, 0.1 p + 0.01, 0.1 p + 0.02), written into `dir`.

#include <filesystem>
#include <fstream>

inline std::filesystem::path write_quenta_ngq_test_file(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / "Line1_Plate12.csv";
  std::ofstream out(file);
  out << "Quenta NGQ export\nSTAMP;head;x;Position\n";
  for (int p = 1; p <= 6; ++p) out << "2024;a;" << p << ";" << 10 * p << "\n";
  out << "end\n;;R\nSpectrum\nwavelengths\n400;500;600\nvalues\n";
  for (int p = 1; p <= 6; ++p) out << 0.1 * p << ";" << 0.1 * p + 0.01 << ";" << 0.1 * p + 0.02 << "\n";
  return file;
}
