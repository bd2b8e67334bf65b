#include "core/gui/help_pages.h"

#include <QString>
#include <filesystem>
#include <system_error>

#include "core/file_access.h"
#include "core/folders.h"
#include "core/user_interaction.h"

QUrl help_page(const std::string& link) {
  const QString text = QString::fromStdString(link);
  if (text.startsWith("http://", Qt::CaseInsensitive) || text.startsWith("https://", Qt::CaseInsensitive))
    return QUrl(text);
  const std::filesystem::path manual = std::filesystem::path(file_in_executable_directory("help")).lexically_normal();
  const std::filesystem::path file = (manual / link).lexically_normal();
  std::error_code ec;
  if (link.empty() || !path_inside_folder(file.string(), manual.string()) || !std::filesystem::is_regular_file(file, ec))
    return {};
  return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

bool show_help_page(const std::string& link, const std::string& caption) {
  const QUrl page = help_page(link);
  if (page.isEmpty()) {
    user_interaction_service().show_message(caption, "The online help page " + link + " is not installed.",
                                            message_kind::information);
    return false;
  }
  if (!user_interaction_service().open_with_desktop(caption, page.toString(QUrl::FullyEncoded).toStdString())) {
    user_interaction_service().show_message(caption, "The online help page " + link + " could not be opened.",
                                            message_kind::information);
    return false;
  }
  return true;
}
