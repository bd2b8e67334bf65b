#pragma once
// The report of a batch fit as PDF pages: a title page with the batch's
// extremes, then the "Results" table (labels and up to six samples per page)
// and the statistics of the fitted parameters (mean, standard deviation,
// minimum and maximum over the samples that have a fit deviation), and
// when asked one picture of the restored model per sample.

#include <QImage>
#include <functional>
#include <string>

class Tbatch_control;

// The picture of one sample column: the sample restored in the model and
// its view drawn (a null image when there is nothing to show).
using batch_sample_picture = std::function<QImage(int column)>;

// False, with the reason, when the file cannot be written. With `picture`,
// one page per sample follows the tables: the sample's name and its
// picture, sample after sample from the first column on.
bool write_batch_report_pdf(Tbatch_control& batch, const std::string& file_name, std::string& why,
                            const batch_sample_picture& picture = {});
