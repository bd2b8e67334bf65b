#pragma once
// The report of a batch fit as PDF pages: a title page with the batch's
// extremes, then the "Results" table (labels and up to six samples per page)
// and the statistics of the fitted parameters (mean, standard deviation,
// minimum and maximum over the samples that have a fit deviation).

#include <string>

class Tbatch_control;

// False, with the reason, when the file cannot be written.
bool write_batch_report_pdf(Tbatch_control& batch, const std::string& file_name, std::string& why);
