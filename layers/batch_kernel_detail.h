#pragma once
// Plain descriptions handed from the batch entries (batch_kernel.cpp) to the
// vector bodies (batch_kernel_impl.h), which are compiled once per instruction
// set. Internal to the layers library. Nothing here is a template or an inline
// function, so that a body built for a wider instruction set never supplies
// code to the rest of the program.

#include <cstddef>
#include <cstdint>

namespace layers {
struct spectral_inputs;
}

namespace layers::batch_detail {

// Values of every entry at every point, entry-major: entry i at point p is at
// i * points + p. Corrections only matter for entries with a rough interface.
struct columns {
  std::size_t points = 0;
  const float* wavenumber = nullptr;
  const float* re = nullptr;
  const float* im = nullptr;
  const float* rho_correction = nullptr;
  const float* tau_correction = nullptr;
  // Per point values of the angle of incidence, or null where the plan's one
  // angle serves every point: sin and cos_front as the stack plan's, sin^2
  // as the compact plan's s2.
  const double* sin_alpha = nullptr;
  const double* cos_front = nullptr;
  const double* s2 = nullptr;
};

// The material columns of `in` (no per-point angles).
columns columns_of(const spectral_inputs& in);

// s and p results of one point (same layout as sp_results).
struct point_results {
  float refl[2];
  float trans[2];
};

// The structure of a computational list as the stack path reads it.
struct stack_plan {
  int N = 0;
  const double* thickness = nullptr;         // per entry
  const std::uint8_t* rough = nullptr;       // per entry: has a rough interface
  int parts = 0;
  const int* part_top = nullptr;             // per part
  const int* part_bottom = nullptr;
  int spaces = 0;
  const int* space_layer = nullptr;          // per incoherent layer
  const std::uint8_t* space_screen = nullptr;  // screen print
  const double* space_area = nullptr;        // its covered fraction
  bool from_last = true;  // light from entry N-1 (angle up to 90 degrees)
  int entrance = 0;       // N-1 or 0
  double sin_alpha = 0.0, cos_front = 0.0;  // sin of the angle; cos (from N-1) or -cos (from 0)
  int pol_first = 0, pol_last = 1;          // the polarisations computed (0 s, 1 p)
  // A partial stack (compute_partial_r_t): the entries are a stretch of a
  // list and both sides of every part are computed; entrance_inner when its
  // entrance is an incoherent layer inside the list rather than a halfspace
  // (the transmittance correction of stack_kernel's inner_exit_power_factor).
  bool partial = false;
  bool entrance_inner = false;
  // Optional output of a whole-list pass (not partial): per point p and
  // polarisation pol, the net flow into incoherent layer k as
  // compute_intensity_flow leaves it, at flows[(2 p + pol) spaces + k].
  double* flows = nullptr;
};

// The structure of a list as the compact kernel reads it.
struct plain_plan {
  int N = 0;
  const double* thickness = nullptr;
  const std::uint8_t* rough = nullptr;
  const int* number_array = nullptr;  // plate table
  int P = 0;                          // position of its last element
  const std::uint8_t* all_reflections = nullptr;  // per entry
  const float* factors = nullptr;                 // per entry 7 factors
  double s2 = 0.0;                                // sin^2 of the angle
};

// Scalar pieces shared with the per-point kernels (defined in batch_kernel.cpp).
struct scalar_pair {
  double re, im;
};
// Root with non-negative imaginary part by the library's hypot (optics_math imag_sqrt).
scalar_pair library_imag_sqrt(double re, double im);
// Phase factor of the stack path for a = w Im q, b = w Re q (1e300 scale, 0 cut-off, polynomial).
scalar_pair stack_phase(double a, double b);
// exp(-a)(cos b + i sin b) (lanes::damped_phase).
scalar_pair damped_phase(double a, double b);
// Transmittance correction of the compact kernel: s in re, p in im.
scalar_pair plain_exit_corrections(double re0, double im0, double re_entrance, double im_entrance, double s2);
double exp_of(double x);

// Vector bodies: scratch must hold scratch_doubles(N) doubles, 64-byte aligned.
std::size_t stack_scratch_doubles(int N);
// The part of a stack scratch that one block of points uses (a multiple of 8).
std::size_t stack_block_doubles(int N);
std::size_t plain_scratch_doubles(int N);
void stack_batch_sse2(const stack_plan& plan, const columns& in, point_results* out, double* scratch);
void stack_batch_avx2(const stack_plan& plan, const columns& in, point_results* out, double* scratch);
void plain_batch_sse2(const plain_plan& plan, const columns& in, point_results* out, double* scratch);
void plain_batch_avx2(const plain_plan& plan, const columns& in, point_results* out, double* scratch);
void stack_batch_avx512(const stack_plan& plan, const columns& in, point_results* out, double* scratch);
void plain_batch_avx512(const plain_plan& plan, const columns& in, point_results* out, double* scratch);

}  // namespace layers::batch_detail
