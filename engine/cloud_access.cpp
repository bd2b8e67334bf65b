// The configuration cloud: site table, transfers and the engine's cloud
// download, upload and save.

#include "engine/cloud_access.h"

#include <filesystem>
#include <random>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/secret_store.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/engine_model.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* secret_reference = "secret-store:";

std::string secret_name(const std::string& key) { return "cloud site password " + key; }

std::string new_key() {
  static std::mutex m;
  static std::mt19937_64 engine{std::random_device{}()};
  std::lock_guard lock(m);
  const std::uint64_t a = engine(), b = engine();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return buf;
}

void remove_quietly(const std::string& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

}  // namespace

const std::vector<std::string>& Tcloud_access_dialog::column_titles() {
  static const std::vector<std::string> titles{"", "Website", "User", "Password", "Filename", "Comment", "Date"};
  return titles;
}

Tcloud_access_dialog::Tcloud_access_dialog()
    : Tcloud_access_dialog(file_in_application_directory("websites.bin"), std::make_shared<secret_store>()) {}

Tcloud_access_dialog::Tcloud_access_dialog(std::string table_file, std::shared_ptr<secret_store> secrets)
    : table_file_(std::move(table_file)), secrets_(std::move(secrets)) {
  table.my_title = "Websites";
  table.clear();
  for (int c = 2; c < static_cast<int>(column_titles().size()); ++c) table.neue_sprache(column_titles()[c]);
  table.set_wort(0, 0, "Nickname");
  table.set_wort(0, 1, column_titles()[1]);
  keys_.assign(1, {});
}

Tcloud_access_dialog::~Tcloud_access_dialog() = default;

bool Tcloud_access_dialog::load_table(std::string* error) {
  std::error_code ec;
  if (!fs::exists(table_file_, ec)) return true;
  sprachen read;
  if (!read.load_from_file(table_file_)) {
    if (error) *error = "The site table " + table_file_ + " could not be read.";
    return false;
  }
  std::vector<std::string> keys(static_cast<std::size_t>(read.anzahl_vokabeln()));
  for (int r = 1; r < read.anzahl_vokabeln(); ++r) {
    const std::string cell = read.wort(r, 3);
    if (cell.rfind(secret_reference, 0) == 0) {
      const std::string key = cell.substr(std::string(secret_reference).size());
      keys[static_cast<std::size_t>(r)] = key;
      std::string why;
      auto password = secrets_->load(secret_name(key), &why);
      if (!password && !why.empty()) message_board_message(why);
      read.set_wort(r, 3, password.value_or(""));
    }
    // A plain password of an older table stays in memory and moves into
    // the secret store when the table is written.
  }
  table = std::move(read);
  keys_ = std::move(keys);
  selected_row = table.anzahl_vokabeln() > 1 ? 1 : -1;
  return true;
}

bool Tcloud_access_dialog::save_table(std::string* error) {
  sprachen on_disk = table;
  keys_.resize(static_cast<std::size_t>(table.anzahl_vokabeln()));
  bool ok = true;
  for (int r = 1; r < table.anzahl_vokabeln(); ++r) {
    std::string& key = keys_[static_cast<std::size_t>(r)];
    const std::string password = table.wort(r, 3);
    if (password.empty()) {
      if (!key.empty()) secrets_->remove(secret_name(key));
      key.clear();
      on_disk.set_wort(r, 3, "");
      continue;
    }
    if (key.empty()) key = new_key();
    std::string why;
    if (!secrets_->store(secret_name(key), password, &why)) {
      // The password is not written anywhere else.
      ok = false;
      if (error) *error = why;
      on_disk.set_wort(r, 3, "");
      continue;
    }
    on_disk.set_wort(r, 3, secret_reference + key);
  }
  create_user_folders();
  if (!on_disk.save_to_file(table_file_)) {
    if (error) *error = "The site table " + table_file_ + " could not be written.";
    return false;
  }
  return ok;
}

void Tcloud_access_dialog::find_cloud_file(const std::string& website, const std::string& user,
                                           const std::string& password, const std::string& file_name) {
  for (int r = 0; r < table.anzahl_vokabeln(); ++r)
    if (table.wort(r, 1) == website && table.wort(r, 2) == user && table.wort(r, 3) == password &&
        table.wort(r, 4) == file_name) {
      selected_row = r;
      return;
    }
  table.anzahl_vokabeln_plus();
  const int r = table.anzahl_vokabeln() - 1;
  table.set_wort(r, 1, website);
  table.set_wort(r, 2, user);
  table.set_wort(r, 3, password);
  table.set_wort(r, 4, file_name);
  keys_.resize(static_cast<std::size_t>(table.anzahl_vokabeln()));
  selected_row = r;
}

transfer_result Tcloud_access_dialog::ftp_download(const std::string& local_file) {
  return ftp_download_general(selected_website(), selected_user(), local_file, selected_filename(),
                              selected_password());
}

transfer_result Tcloud_access_dialog::ftp_upload(const std::string& local_file) {
  return ftp_upload_general(selected_website(), selected_user(), local_file, selected_filename(),
                            selected_password());
}

transfer_result Tcloud_access_dialog::ftp_download_general(const std::string& host, const std::string& user,
                                                           const std::string& local_file,
                                                           const std::string& remote_file,
                                                           const std::string& password) {
  return ftp_get({host, user, password}, remote_file, local_file, false);
}

transfer_result Tcloud_access_dialog::ftp_upload_general(const std::string& host, const std::string& user,
                                                         const std::string& local_file,
                                                         const std::string& remote_file,
                                                         const std::string& password) {
  return ftp_put({host, user, password}, local_file, remote_file);
}

// ---------------------------------------------------------------------------

cloud_uploader::cloud_uploader() : worker_([this] { run(); }) {}

cloud_uploader::~cloud_uploader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void cloud_uploader::submit(job j) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(j));
  }
  wake_.notify_all();
}

void cloud_uploader::run() {
  for (;;) {
    job j;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      j = std::move(waiting_.front());
      waiting_.pop_front();
      busy_ = true;
    }
    transfer_result r = ftp_put(j.site, j.local_file, j.remote_file);
    std::function<void()> notify;
    {
      std::lock_guard lock(mutex_);
      finished_.emplace_back(std::move(j), std::move(r));
      busy_ = false;
      notify = finished_notify_;
    }
    idle_.notify_all();
    if (notify) notify();
  }
}

void cloud_uploader::set_finished_notify(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  finished_notify_ = std::move(notify);
}

int cloud_uploader::poll() {
  std::vector<std::pair<job, transfer_result>> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  for (auto& [j, r] : done)
    if (j.done) j.done(r);
  return static_cast<int>(done.size());
}

void cloud_uploader::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

// ---------------------------------------------------------------------------

bool cloud_configuration(const TVEXOR_98_main& m) {
  const std::string c = lower_case(m.caption);
  return c.rfind("download", 0) == 0 || c.rfind("upload", 0) == 0;
}

void set_download_caption(TVEXOR_98_main& m) {
  m.caption = "Downloaded from " + site_for_messages(m.ftp_last_website) + "    File: " + m.ftp_last_filename;
}

void set_upload_caption(TVEXOR_98_main& m) {
  m.caption = "Uploaded to " + site_for_messages(m.ftp_last_website) + "    File: " + m.ftp_last_filename;
}

namespace {
void take_selected_row(TVEXOR_98_main& m, const Tcloud_access_dialog& d) {
  m.ftp_last_website = d.selected_website();
  m.ftp_last_user = d.selected_user();
  m.ftp_last_password = d.selected_password();
  m.ftp_last_filename = d.selected_filename();
}
}  // namespace

bool download_configuration(TVEXOR_98_main& m, Tcloud_access_dialog& dialog) {
  create_user_folders();
  const std::string local = temporary_filename_in_user_folder();
  if (local.empty()) {
    show_error_message("Download failed!");
    return false;
  }
  // The work file takes the extension of the remote file, which tells the
  // designer's file body from the engine's.
  std::string work = local;
  const std::string ext = fs::path(dialog.selected_filename()).extension().string();
  if (!ext.empty()) {
    work = fs::path(local).replace_extension(ext).string();
    std::error_code ec;
    if (fs::exists(work, ec)) work = local;
  }
  const transfer_result r = dialog.ftp_download(work);
  bool ok = false;
  if (r.ok) {
    ok = m.load_configuration_file(work);
    if (ok) {
      take_selected_row(m, dialog);
      m.configuration_file.clear();
      m.caption = "Downloaded from " + site_for_messages(m.ftp_last_website) + "    File: " + m.ftp_last_filename;
    }
  } else {
    message_board_message(r.error);
    show_error_message("Download failed!");
  }
  remove_quietly(work);
  if (work != local) remove_quietly(local);
  return ok;
}

bool upload_configuration(TVEXOR_98_main& m, Tcloud_access_dialog& dialog) {
  const std::string caption = m.caption;
  create_user_folders();
  const std::string local = temporary_filename_in_user_folder();
  std::string why;
  const auto bytes = local.empty() ? std::vector<std::uint8_t>{}
                                   : m.configuration_bytes(program_object_version,
                                                           dialog.selected_filename(), &why);
  bool ok = !bytes.empty() && save_file_atomically(local, bytes, &why);
  if (ok) {
    const transfer_result r = dialog.ftp_upload(local);
    ok = r.ok;
    if (!ok) message_board_message(r.error);
  } else if (!why.empty()) {
    message_board_message(why);
  }
  if (ok) {
    m.caption = "Upload to " + site_for_messages(dialog.selected_website()) + ": " + dialog.selected_filename();
    take_selected_row(m, dialog);
  } else {
    show_error_message("Upload failed!");
    m.caption = caption;
  }
  if (!local.empty()) remove_quietly(local);
  return ok;
}

bool upload_cloud_configuration(TVEXOR_98_main& m, const std::string& website, const std::string& user,
                                const std::string& remote_file, const std::string& password) {
  create_user_folders();
  create_folder(upload_directory());
  const std::string local = temporary_filename(upload_directory());
  std::string why;
  const auto bytes =
      local.empty() ? std::vector<std::uint8_t>{}
                    : m.configuration_bytes(program_object_version, remote_file, &why);
  if (bytes.empty() || !save_file_atomically(local, bytes, &why)) {
    if (!local.empty()) remove_quietly(local);
    show_error_message("Saving to local temporary file failed.\n\r" + why);
    return false;
  }
  m.data_changed = false;
  cloud_uploader::job j;
  j.site = {website, user, password};
  j.local_file = local;
  j.remote_file = remote_file;
  TVEXOR_98_main* window = &m;
  j.done = [window, website, remote_file, local](const transfer_result& r) {
    // The window may have been replaced in the meantime; only a living
    // main window of this process takes the caption.
    if (r.ok) {
      remove_quietly(local);
      if (window == engine_main_window_instance() && cloud_configuration(*window)) set_upload_caption(*window);
      if (window == engine_main_window_instance() && window->cloud_caption_changed) window->cloud_caption_changed();
      return;
    }
    message_board_message(r.error);
    show_error_message("Upload failed!\n\rDestination: " + site_for_messages(website) + "\n\rFile: " + remote_file +
                       "\n\r\n\rTemporary file: " + local);
  };
  cloud_uploads().submit(std::move(j));
  return true;
}

bool save_to_cloud_when_cloud_configuration(TVEXOR_98_main& m) {
  if (!cloud_configuration(m)) return false;
  upload_cloud_configuration(m, m.ftp_last_website, m.ftp_last_user, m.ftp_last_filename, m.ftp_last_password);
  return true;
}

// ----- downloads of the action elements -----

bool TVEXOR_98_main::download_from_website(const std::string& address, const std::string& local_file) {
  return http_download(address, local_file);
}

bool TVEXOR_98_main::download_from_ftp(const std::string& host, const std::string& user,
                                       const std::string& password, const std::string& local_file,
                                       const std::string& remote_file) {
  return ftp_download_general(host, user, password, local_file, remote_file);
}

std::string TVEXOR_98_main::template_base_address() const {
  std::string a = program_wide_settings().template_server_address;
  if (a.empty()) return {};
  if (a.back() != '/') a += '/';
  return a + "config_templates/";
}

void TVEXOR_98_main::set_presentation_source(const std::string& path, bool database, bool website) {
  presentation_path = path;
  presentation_path_refers_to_database = database;
  presentation_path_refers_to_website = website;
}

void TVEXOR_98_main::take_ftp_site(const std::string& website, const std::string& user, const std::string& password,
                                   const std::string& file_name) {
  ftp_last_website = website;
  ftp_last_user = user;
  ftp_last_password = password;
  ftp_last_filename = file_name;
  set_download_caption(*this);
  view_command_info = caption;
}

Tcloud_access_dialog& cloud_access_dialog() {
  static Tcloud_access_dialog dialog = [] {
    Tcloud_access_dialog d;
    std::string why;
    if (!d.load_table(&why)) message_board_message(why);
    return d;
  }();
  return dialog;
}

cloud_uploader& cloud_uploads() {
  static cloud_uploader uploader;
  return uploader;
}
