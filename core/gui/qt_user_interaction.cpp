/*
 * Shows modal Qt dialogs and turns their answers into plain C++ values, with an empty optional,
 * false or -1 for a dismissed one. The dialog work runs inside on_gui_thread, so widgets are
 * touched on the main thread whoever calls. A file request goes through its _of_type method, which
 * takes a start path from file_dialog_start, runs file_dialog until a usable name or a cancel
 * comes back, and then records the folder. That record, last_folders_, is the state kept between
 * calls, and its mutex guards it.
 */
#include "core/gui/qt_user_interaction.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <filesystem>

#include "core/file_access.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

// Runs f on the main thread and returns its result.
template <class F>
auto on_gui_thread(F f) -> decltype(f()) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the caller's own thread would deadlock, so the main thread runs f
  // directly. Another thread sleeps until the main event loop has run f, which is why the lambdas
  // may capture locals by reference. Such a caller must not hold a lock the main thread needs
  // meanwhile.
  if (!app || QThread::currentThread() == app->thread()) return f();
  using result_type = decltype(f());
  if constexpr (std::is_void_v<result_type>) {
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
  } else {
    // The result type has to be default constructible. If the call cannot be delivered, this
    // initial value (false, 0 or an empty optional) is what the caller gets.
    result_type result{};
    QMetaObject::invokeMethod(app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

// Serves the message, question, input and choice boxes. The file, folder, colour and text dialogs
// pass their caption on unchanged, so an empty one stays empty there.
QString title_or_application(const std::string& caption) {
  return caption.empty() ? QCoreApplication::applicationName() : q(caption);
}

}  // namespace

bool qt_user_interaction::open_with_desktop(const std::string& /*caption*/, const std::string& address) {
  // True means that the request was handed to the desktop, not that a program has shown the
  // address.
  return on_gui_thread([&] { return QDesktopServices::openUrl(QUrl(q(address))); });
}

void qt_user_interaction::show_message(const std::string& caption, const std::string& text, message_kind kind) {
  on_gui_thread([&] {
    const QString title = title_or_application(caption);
    switch (kind) {
      case message_kind::error: QMessageBox::critical(parent_, title, q(text)); break;
      case message_kind::warning: QMessageBox::warning(parent_, title, q(text)); break;
      default: QMessageBox::information(parent_, title, q(text));
    }
  });
}

bool qt_user_interaction::confirm(const std::string& caption, const std::string& question, bool default_answer) {
  return on_gui_thread([&] {
    // default_answer only sets the preselected button; dismissing the box with Escape counts as No
    // even when Yes is the default.
    return QMessageBox::question(parent_, title_or_application(caption), q(question),
                                 QMessageBox::Yes | QMessageBox::No,
                                 default_answer ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
  });
}

int qt_user_interaction::confirm_cancel(const std::string& caption, const std::string& question, int default_answer) {
  return on_gui_thread([&] {
    // Yes, No and Cancel are coded 1, 0 and -1 in both directions. For the default any positive
    // number means Yes and any negative one Cancel. Closing the box without a button gives Cancel,
    // so -1.
    const auto def = default_answer > 0 ? QMessageBox::Yes : default_answer == 0 ? QMessageBox::No : QMessageBox::Cancel;
    const auto answer = QMessageBox::question(parent_, title_or_application(caption), q(question),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, def);
    return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 0 : -1;
  });
}

std::optional<std::string> qt_user_interaction::input_box(const std::string& caption, const std::string& prompt,
                                                          const std::string& default_value) {
  return input_box(caption, prompt, default_value, input_echo::normal);
}

std::optional<std::string> qt_user_interaction::input_box(const std::string& caption, const std::string& prompt,
                                                          const std::string& default_value, input_echo echo) {
  return on_gui_thread([&]() -> std::optional<std::string> {
    // ok tells Cancel from an accepted empty line: the first gives nullopt, the second an empty
    // string.
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title_or_application(caption), q(prompt),
                                               echo == input_echo::password ? QLineEdit::Password : QLineEdit::Normal,
                                               q(default_value), &ok);
    if (!ok) return std::nullopt;
    return s(text);
  });
}

std::optional<int> qt_user_interaction::choose(const std::string& caption, const std::string& prompt,
                                               const std::vector<std::string>& items, int default_index) {
  return on_gui_thread([&]() -> std::optional<int> {
    QStringList list;
    for (const auto& i : items) list << q(i);
    bool ok = false;
    // An index outside the list preselects the first entry: with three items, 5 and -1 both become
    // 0.
    const int current = default_index >= 0 && default_index < list.size() ? default_index : 0;
    const QString chosen = QInputDialog::getItem(parent_, title_or_application(caption), q(prompt), list, current,
                                                 false, &ok);
    if (!ok) return std::nullopt;
    // getItem returns the text and not its position, so the index is searched for. The items must
    // be distinct for this to tell them apart, as indexOf stops at the first match. An empty list
    // has no match and ends in nullopt.
    const int index = static_cast<int>(list.indexOf(chosen));
    if (index < 0) return std::nullopt;
    return index;
  });
}

namespace {
// Qt's file dialog whose save adds the extension of the filter chosen last
// (in the list, or preselected) to a name that does not end in one of that
// filter's patterns: also to "disc 4.5", which Qt takes for a name with the
// extension "5". The name box then holds the name saved, so the question
// before replacing a file asks about that file.
class typed_file_dialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  void take_extension_of(const QString& filter_entry) { setDefaultSuffix(q(filter_extension(s(filter_entry)))); }
  void accept() override {
    if (acceptMode() == AcceptSave) {
      // With a default suffix set, selectedFiles would return the name with that suffix already
      // added. Clearing it first gives the name as typed, which is what has to be compared with
      // the filter's patterns.
      setDefaultSuffix(QString());
      const QStringList typed = selectedFiles();
      // This is the object name Qt gives the name box of its own dialog. Where no such box exists
      // the name stays as it is here, and file_dialog adds the extension after the dialog has
      // closed.
      auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      // An existing folder is left alone, because accepting one enters it instead of saving under
      // its name.
      if (box && typed.size() == 1 && !QFileInfo(typed.front()).isDir()) {
        const QString saved = q(name_with_filter_extension(s(typed.front()), s(selectedNameFilter())));
        if (saved != typed.front()) box->setText(saved);
      }
    }
    // The base class reads the name box again, so the text must have been replaced before this
    // call.
    QFileDialog::accept();
  }
};

// The file dialog with the filter_index-th filter preselected, started at
// `start` (the suggestion with its folder): the name chosen and the index of
// the filter the person ended with, asked again while the person leaves it
// with a pattern for a name ("*.csv"), which is never read or written. A
// save dialog adds the chosen filter's extension to a name that does not end
// in one of its patterns (and asks before replacing that file), so what is
// saved is listed and opened again under its filter.
std::optional<user_interaction::file_choice> file_dialog(QWidget* parent, bool save, const QString& caption,
                                                         const QString& filter, const QString& start,
                                                         int filter_index) {
  const QStringList filters = filter.split(QStringLiteral(";;"));
  // filter_index counts from 1: with three filters, 1 takes filters[0] and 3 takes filters[2]. 0
  // or 4 leaves selected empty, and the dialog starts with its first filter.
  QString selected = filter_index >= 1 && filter_index <= filters.size() ? filters[filter_index - 1] : QString();
  for (;;) {
    // Each round builds a new dialog at the same start path. Only selected is carried over, so
    // after a refused name the person finds the format chosen last.
    typed_file_dialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    if (save) {
      // A desktop's own dialog tells the filter chosen by the signal.
      dialog.take_extension_of(dialog.selectedNameFilter());
      // The signal reports later changes only; the extension of the preselected filter was set by
      // the call before.
      QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                       [&dialog](const QString& entry) { dialog.take_extension_of(entry); });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    selected = dialog.selectedNameFilter();
    std::string name = s(dialog.selectedFiles().front());
    if (name.empty()) return std::nullopt;
    // A desktop's own dialog took the name as its own rules say.
    if (save) name = name_with_filter_extension(name, s(selected));
    if (!names_a_file_pattern(name)) {
      // The result counts from 1 like the parameter: the second filter is found at 1 and returned
      // as 2. A filter text not found in the list gives back the index passed in.
      const int i = static_cast<int>(filters.indexOf(selected));
      return user_interaction::file_choice{name, i >= 0 ? i + 1 : filter_index};
    }
    QMessageBox::warning(parent, caption, q(file_pattern_refusal(name)));
  }
}
}  // namespace

std::string qt_user_interaction::file_kind(const std::string& filter) {
  // Without a ";;" find returns npos and substr takes the whole filter. Filters whose first format
  // has the same extension therefore share one remembered folder, whatever formats follow.
  return filter_extension(filter.substr(0, filter.find(";;")));
}

std::string qt_user_interaction::file_dialog_start(const std::string& filter, const std::string& suggested) const {
  const std::string shown = file_dialog_suggestion(suggested);
  if (std::filesystem::path(shown).is_absolute()) return shown;
  std::string folder;
  {
    // The lock covers just the lookup. The folder is copied out, so the configuration is asked
    // without holding the mutex.
    std::lock_guard<std::mutex> lock(last_folders_mutex_);
    if (const auto last = last_folders_.find(file_kind(filter)); last != last_folders_.end()) folder = last->second;
  }
  // The source is a callable that may be unset, so it is tested before it is called.
  if (folder.empty() && open_configuration_source()) folder = open_configuration_source()().folder();
  if (folder.empty()) folder = s(QDir::homePath());
  // A relative suggestion is put below the folder: "run.csv" with "/home/data" gives
  // "/home/data/run.csv". An empty one starts in the folder with no name filled in.
  return shown.empty() ? folder : (std::filesystem::path(folder) / shown).string();
}

void qt_user_interaction::note_used_folder(const std::string& filter, const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has no parent path and leaves the remembered folder as it was.
  if (folder.empty()) return;
  std::lock_guard<std::mutex> lock(last_folders_mutex_);
  last_folders_[file_kind(filter)] = folder;
}

std::optional<std::string> qt_user_interaction::open_file(const std::string& caption, const std::string& filter,
                                                          const std::string& suggested) {
  // Index 1 preselects the first filter. The change of thread and the recording of the folder
  // happen in the called method.
  auto choice = open_file_of_type(caption, filter, suggested, 1);
  if (!choice) return std::nullopt;
  return choice->path;
}

std::optional<std::string> qt_user_interaction::save_file(const std::string& caption, const std::string& filter,
                                                          const std::string& suggested) {
  // The path may differ from the name typed, as the extension of the chosen filter can have been
  // added, so callers must write to this path.
  auto choice = save_file_of_type(caption, filter, suggested, 1);
  if (!choice) return std::nullopt;
  return choice->path;
}

std::optional<std::string> qt_user_interaction::choose_folder(const std::string& caption,
                                                              const std::string& suggested) {
  return on_gui_thread([&]() -> std::optional<std::string> {
    const QString name = QFileDialog::getExistingDirectory(parent_, q(caption), q(suggested));
    if (name.isEmpty()) return std::nullopt;
    // last_folders_ is not changed here, since a folder choice has no filter to file it under.
    note_picked_folder(s(name));
    return s(name);
  });
}

std::optional<std::string> qt_user_interaction::edit_text(const std::string& caption, const std::string& text) {
  return on_gui_thread([&]() -> std::optional<std::string> {
    // As in input_box, ok separates Cancel from a text that was emptied on purpose.
    bool ok = false;
    const QString answer = QInputDialog::getMultiLineText(parent_, q(caption), QString(), q(text), &ok);
    if (!ok) return std::nullopt;
    return s(answer);
  });
}

std::optional<std::uint32_t> qt_user_interaction::choose_color(const std::string& caption, std::uint32_t initial) {
  return on_gui_thread([&]() -> std::optional<std::uint32_t> {
    // Red is the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128 and blue
    // 255. The top byte is ignored.
    const QColor start(static_cast<int>(initial & 0xFF), static_cast<int>((initial >> 8) & 0xFF),
                       static_cast<int>((initial >> 16) & 0xFF));
    const QColor c = QColorDialog::getColor(start, parent_, q(caption));
    // Cancel gives an invalid colour, which must be caught before its components are packed as if
    // black had been chosen.
    if (!c.isValid()) return std::nullopt;
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
  });
}

std::optional<user_interaction::file_choice> qt_user_interaction::open_file_of_type(const std::string& caption,
                                                                                    const std::string& filter,
                                                                                    const std::string& suggested,
                                                                                    int filter_index) {
  return on_gui_thread([&]() -> std::optional<file_choice> {
    auto choice = file_dialog(parent_, false, q(caption), q(filter), q(file_dialog_start(filter, suggested)),
                              filter_index);
    // A cancelled dialog leaves the remembered folder alone. The key comes from the first format
    // of the filter, not from the one chosen: a .txt picked from a list that starts with *.csv is
    // recorded under the kind of *.csv.
    if (choice) {
      note_picked_file(choice->path);
      note_used_folder(filter, choice->path);
    }
    return choice;
  });
}

std::optional<user_interaction::file_choice> qt_user_interaction::save_file_of_type(const std::string& caption,
                                                                                    const std::string& filter,
                                                                                    const std::string& suggested,
                                                                                    int filter_index) {
  return on_gui_thread([&]() -> std::optional<file_choice> {
    auto choice = file_dialog(parent_, true, q(caption), q(filter), q(file_dialog_start(filter, suggested)),
                              filter_index);
    // The folder goes under the same key that opening uses, so a later open dialog with this
    // filter starts where the file was saved.
    if (choice) {
      note_picked_file(choice->path);
      note_used_folder(filter, choice->path);
    }
    return choice;
  });
}
