#pragma once
// The one conversion of the model's UTF-8 texts into Qt strings for the windows.

#include <QString>
#include <string>

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
