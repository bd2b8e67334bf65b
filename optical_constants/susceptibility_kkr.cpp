/*
 * Fills a model's grid arrays from its term list and finds the owner of a list-wide fit parameter
 * number. kramers_kronig_sum lets the terms add into re and im and, where needed, passes im
 * through the transform, which overwrites re. The caller owns the arrays and the work object,
 * whose buffers survive between calls, so calls running at the same time need separate ones.
 */
#include "optical_constants/susceptibility_kkr.h"

#include <algorithm>

#include "core/fft.h"

bool kramers_kronig_transform::real_part(std::span<const float> im, std::span<float> re) {
  const std::size_t N = im.size();
  const std::size_t M = 2 * N;
  // Allocates only when N changes; the lines below rewrite all M entries, so nothing of an earlier
  // call remains.
  if (wr_.size() != M) {
    wr_.assign(M, 0.0f);
    wi_.assign(M, 0.0f);
  }
  // i g with g the odd continuation of im: g(-x) = -g(x), g at the middle 0.
  for (std::size_t i = 0; i < N; ++i) {
    wr_[i] = 0.0f;
    wr_[M - 1 - i] = 0.0f;
    wi_[i] = im[i];
  }
  for (std::size_t k = 1; k < N; ++k) wi_[M - k] = -wi_[k];
  if (N > 0) wi_[N] = 0.0f;

  bool ok = true;
  int error = 0;
  FastFT(static_cast<int>(M), wr_, wi_, false, error);
  if (error != 0) ok = false;
  // Analytic signal: positive frequencies doubled, negative ones removed.
  for (std::size_t i = 0; i < N; ++i) {
    wi_[i] = 0.0f;
    wi_[N + i] = 0.0f;
    wr_[i] = 2.0f * wr_[i];
    wr_[N + i] = 0.0f;
  }
  FastFT(static_cast<int>(M), wr_, wi_, true, error);
  // ok is only ever lowered, so a failed first transform outlasts a successful second one.
  if (error != 0) ok = false;
  // Its real part is the Kramers-Kronig real part of g; a failed transform
  // gives none.
  for (std::size_t i = 0; i < N; ++i) re[i] = ok ? wr_[i] : 0.0f;
  return ok;
}

bool kramers_kronig_sum(std::span<susceptibility* const> terms, std::span<const float> wavenumbers,
                        std::span<float> re, std::span<float> im, kramers_kronig_transform& work,
                        bool shift_to_zero) {
  const std::size_t n = wavenumbers.size();
  for (susceptibility* t : terms) t->preparation();
  std::fill(re.begin(), re.begin() + n, 0.0f);
  std::fill(im.begin(), im.begin() + n, 0.0f);
  const bool transform = std::any_of(terms.begin(), terms.end(), [](const susceptibility* t) { return t->kkr_necessary; });
  bool ok = true;
  if (!transform) {
    for (susceptibility* t : terms) t->add_on_grid(wavenumbers, re, im);
  } else {
    // The imaginary-only terms give re = 0, so re serves as scratch here.
    for (susceptibility* t : terms)
      if (t->kkr_necessary) t->add_on_grid(wavenumbers, re, im);
    // Has to run between the two groups: it overwrites re, and terms added before it would have
    // their Im transformed too.
    ok = work.real_part(im.first(n), re.first(n));
    for (susceptibility* t : terms)
      if (!t->kkr_necessary) t->add_on_grid(wavenumbers, re, im);
  }
  if (shift_to_zero && n > 0) {
    // Copied first, because the loop's first step sets re[0] itself to 0.
    const float r0 = re[0];
    for (std::size_t i = 0; i < n; ++i) re[i] -= r0;
  }
  return ok;
}

int total_fit_parameters(std::span<susceptibility* const> terms) {
  int total = 0;
  for (susceptibility* t : terms) total += t->no_of_fit_parameters();
  return total;
}

term_parameter_location locate_fit_parameter(std::span<susceptibility* const> terms, int n) {
  if (n < 1) return {};
  int before = 0;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    const int count = terms[i]->no_of_fit_parameters();
    // Terms with 3 and 2 parameters, n = 4: 0 + 3 < 4, then 3 + 2 >= 4, giving term 1, local 1.
    if (before + count >= n) return {static_cast<int>(i), n - before};
    before += count;
  }
  return {};
}
