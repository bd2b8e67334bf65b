#pragma once
// Confidence interval of one fit parameter ("Find confidence limits of
// selected fit parameter"): how far the parameter can move up and down
// before the model leaves the confidence limits of the measured spectra,
// while every other fit parameter is re-fitted at each trial value. The
// search steps outward from the current value v with a step of 0.01 |v|,
// doubling the step while the model stays inside the limits (violation
// below 1), and then narrows the crossing point by re-entering and leaving
// the range with halved steps. Results go to the message board; every fit
// parameter gets its var mode and value back afterwards.
//
// The operation is Tfit_parameter_list::find_confidence_interval
// (fit_parameter_list.h). It runs on the model's thread and waits for
// each re-fit while window events keep flowing.

inline constexpr int confidence_interval_max_iterations = 20;
// Safety bound of the stepping loops that return into or leave the range.
inline constexpr int confidence_interval_max_steps = 200;
