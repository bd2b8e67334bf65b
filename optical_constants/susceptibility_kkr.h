#pragma once
// Kramers-Kronig reconstruction of the terms that give only Im chi
// (kkr_necessary): the summed imaginary part on an equidistant grid is
// continued oddly to negative wavenumbers and its real part is obtained by a
// discrete Hilbert transform with the fast Fourier transform,
//   Re chi(x) = (1/pi) P Int Im chi(x')/(x' - x) dx' = (2/pi) P Int_0^inf x' Im chi(x')/(x'^2 - x^2) dx',
// without a constant term (it tends to 0 far from the absorption). The first
// grid point stands for wavenumber 0 of the continuation, so the transform is
// exact in this sense for grids that start at 0, and accurate when Im chi has
// decayed at the grid's end.
//
// These are the computing parts of the Kramers-Kronig models and of the terms
// that nest such a model; the models themselves keep their term list and grid.

#include <span>
#include <vector>

#include "optical_constants/susceptibility_terms.h"

// The transform with its work area (2N Singles twice), reused between calls.
class kramers_kronig_transform {
 public:
  // re[i] := the Kramers-Kronig real part of im on the N = im.size() points.
  // N must be a power of two; otherwise the transforms fail, re is 0 and the
  // result is false. Nothing is shown here: the model that runs the
  // transform reports "FFT not successfull!" once per recalculation.
  bool real_part(std::span<const float> im, std::span<float> re);

 private:
  std::vector<float> wr_, wi_;
};

// The recalculation of a Kramers-Kronig model on its grid (wavenumbers x_i):
// 1. preparation of every term in list order;
// 2. without terms that need the transform: (re, im) := sum of calc(x_i);
// 3. otherwise im := sum of Im calc of the kkr_necessary terms, re := its
//    Kramers-Kronig real part, then the other terms' calc added to both;
// 4. shift_to_zero (variant II): re[i] -= re[0], so that re[0] = 0.
// Returns false when the transform failed (see kramers_kronig_transform).
bool kramers_kronig_sum(std::span<susceptibility* const> terms, std::span<const float> wavenumbers,
                        std::span<float> re, std::span<float> im, kramers_kronig_transform& work,
                        bool shift_to_zero);

// The fit parameters of a term list, counted through the terms in list
// order: parameter n belongs to the first term whose running total reaches n.
struct term_parameter_location {
  int term = -1;  // position in the list from 0; -1 when n is out of range
  int local = 0;  // the term's own parameter number from 1
};
int total_fit_parameters(std::span<susceptibility* const> terms);
term_parameter_location locate_fit_parameter(std::span<susceptibility* const> terms, int n);
