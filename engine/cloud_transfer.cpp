// FTP and HTTP transfers through libcurl.

#include "engine/cloud_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"

namespace fs = std::filesystem;

namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool starts_with_nocase(const std::string& text, const std::string& prefix) {
  return lower_case(text.substr(0, prefix.size())) == prefix;
}

// The FTP address of a remote file on a site, and whether TLS is demanded.
std::string ftp_url(const ftp_site& site, std::string remote_file, bool& tls) {
  std::string host = trim(site.website);
  tls = false;
  if (starts_with_nocase(host, "ftps://")) {
    tls = true;
    host = host.substr(7);
  } else if (starts_with_nocase(host, "ftp://")) {
    host = host.substr(6);
  }
  while (!host.empty() && host.back() == '/') host.pop_back();
  for (char& c : remote_file)
    if (c == '\\') c = '/';
  while (!remote_file.empty() && remote_file.front() == '/') remote_file.erase(0, 1);
  // Characters that would change the address are escaped, path separators kept.
  std::string path;
  for (unsigned char c : remote_file) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      path += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      path += buf;
    }
  }
  return "ftp://" + host + "/" + path;
}

struct file_sink {
  std::FILE* file = nullptr;
  std::int64_t written = 0;
  std::int64_t max_bytes = 0;  // 0: no limit
  bool failed = false;
  bool too_large = false;
};

size_t write_to_file(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<file_sink*>(user);
  const size_t n = size * count;
  // Servers need not announce the size: nothing past the limit is written.
  if (sink->max_bytes > 0 && sink->written + static_cast<std::int64_t>(n) > sink->max_bytes) {
    sink->too_large = true;
    return 0;
  }
  if (std::fwrite(data, 1, n, sink->file) != n) {
    sink->failed = true;
    return 0;
  }
  sink->written += static_cast<std::int64_t>(n);
  return n;
}

size_t read_from_file(char* buffer, size_t size, size_t count, void* user) {
  return std::fread(buffer, 1, size * count, static_cast<std::FILE*>(user));
}

// Keeps the program's events flowing while a transfer of the main thread waits.
int keep_events_flowing(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* main_thread = static_cast<const std::thread::id*>(user);
  if (std::this_thread::get_id() == *main_thread) Delay(1);
  return application_terminating() ? 1 : 0;
}

const std::thread::id& first_thread() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}

struct easy_handle {
  CURL* h;
  char error[CURL_ERROR_SIZE] = {0};
  easy_handle() : h(curl_easy_init()) {
    if (!h) return;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 15000L);
    // A peer that sends nothing for 30 s has gone.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, keep_events_flowing);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &first_thread());
  }
  ~easy_handle() {
    if (h) curl_easy_cleanup(h);
  }
  easy_handle(const easy_handle&) = delete;
  easy_handle& operator=(const easy_handle&) = delete;
  std::string why(CURLcode code) const {
    std::string text = error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
};

void set_download_limits(easy_handle& e, const transfer_limits& limits, std::int64_t time_limit_ms) {
  curl_easy_setopt(e.h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max<std::int64_t>(1, limits.low_speed_bytes_per_s)));
  curl_easy_setopt(e.h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(1, limits.low_speed_time_s)));
  if (time_limit_ms > 0) curl_easy_setopt(e.h, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit_ms));
  if (limits.max_bytes > 0) curl_easy_setopt(e.h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
}

// Why a download failed, in words (the address shown without its user part).
std::string download_failure(const easy_handle& e, CURLcode code, const file_sink& sink, bool closed,
                             const std::string& local_file, const std::string& shown_address,
                             const transfer_limits& limits, std::int64_t time_limit_ms, const std::string& secret) {
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return "The download of " + shown_address + " is larger than " + std::to_string(limits.max_bytes) +
           " bytes; it was stopped.";
  if (sink.failed || !closed) return "The file " + local_file + " could not be written.";
  if (code == CURLE_OPERATION_TIMEDOUT)
    return "The download of " + shown_address + " took longer than " + std::to_string(time_limit_ms / 1000) +
           " s or ran slower than " + std::to_string(limits.low_speed_bytes_per_s) + " bytes per second for " +
           std::to_string(limits.low_speed_time_s) + " s; it was stopped.";
  return address_for_messages("Transfer of " + shown_address + " failed: " + e.why(code), secret);
}

void set_ftp_login(easy_handle& e, const ftp_site& site, bool tls) {
  curl_easy_setopt(e.h, CURLOPT_USERNAME, site.user.c_str());
  curl_easy_setopt(e.h, CURLOPT_PASSWORD, site.password.c_str());
  curl_easy_setopt(e.h, CURLOPT_FTP_USE_EPSV, 1L);
  if (tls) curl_easy_setopt(e.h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(e.h, CURLOPT_TRANSFERTEXT, 0L);  // binary
}

// Downloads into local_file through core's atomic save: `set_up` gives the
// handle its address and protocol options, the limits and the file sink
// are the same for every download. A download shorter than minimum_size
// bytes counts as failed. Only a complete download gets the name
// local_file; with fail_if_exists a file of that name stays and refuses the
// download.
transfer_result download_to_file(const std::string& local_file, bool fail_if_exists, std::int64_t minimum_size,
                                 const transfer_limits& limits, std::int64_t time_limit_ms,
                                 const std::string& shown_address, const std::string& secret,
                                 const std::function<void(easy_handle&)>& set_up) {
  transfer_result r;
  std::error_code ec;
  // A file of that name refuses the download before anything is fetched,
  // and, should one appear meanwhile, the naming of the finished download.
  if (fail_if_exists && fs::exists(local_file, ec)) {
    r.error = "The file " + local_file + " exists already.";
    return r;
  }
  const auto write = [&](const std::string& temporary, std::string* why) {
    file_sink sink;
    sink.file = std::fopen(temporary.c_str(), "wb");
    if (!sink.file) {
      *why = "The file " + temporary + " could not be written.";
      return false;
    }
    sink.max_bytes = limits.max_bytes;
    easy_handle e;
    CURLcode code = CURLE_FAILED_INIT;
    if (e.h) {
      set_up(e);
      set_download_limits(e, limits, time_limit_ms);
      curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, write_to_file);
      curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &sink);
      code = curl_easy_perform(e.h);
    }
    const bool closed = std::fclose(sink.file) == 0;
    if (code != CURLE_OK || sink.failed || sink.too_large || !closed) {
      *why = download_failure(e, code, sink, closed, local_file, shown_address, limits, time_limit_ms, secret);
      return false;
    }
    if (sink.written < minimum_size) {
      *why = "The download is too short (" + std::to_string(sink.written) + " bytes).";
      return false;
    }
    return true;
  };
  r.ok = fail_if_exists ? save_new_file_atomically_through(local_file, write, &r.error) == new_file_outcome::saved
                        : save_file_atomically_through(local_file, write, &r.error);
  if (r.ok) r.error.clear();
  return r;
}

}  // namespace

std::string address_for_messages(const std::string& text, const std::string& secret) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const auto scheme = text.find("://", from);
    if (scheme == std::string::npos) break;
    const auto host_start = scheme + 3;
    // The user part ends at the last "@" before the address's path (or its end).
    auto end = text.find_first_of("/ \t\r\n\"'", host_start);
    if (end == std::string::npos) end = text.size();
    const auto at = text.rfind('@', end == 0 ? 0 : end - 1);
    out += text.substr(from, host_start - from);
    from = at != std::string::npos && at >= host_start && at < end ? at + 1 : host_start;
  }
  out += text.substr(from);
  // A password of one or two characters would cut letters out of every
  // word; such a password is no protection anyway.
  if (secret.size() < 3) return out;
  for (auto p = out.find(secret); p != std::string::npos; p = out.find(secret, p)) out.replace(p, secret.size(), "***");
  return out;
}

std::string site_for_messages(const std::string& website) {
  const std::string site = trim(website);
  if (site.find("://") != std::string::npos) return address_for_messages(site);
  const auto at = site.rfind('@', site.find('/'));
  return at == std::string::npos ? site : site.substr(at + 1);
}

transfer_limits download_limits() {
  const program_settings& s = program_wide_settings();
  transfer_limits l;
  l.low_speed_bytes_per_s = s.download_low_speed_bytes_per_s;
  l.low_speed_time_s = s.download_low_speed_time_s;
  l.time_limit_ms = std::int64_t{s.download_time_limit_s} * 1000;
  l.max_bytes = std::int64_t{s.download_size_limit_mb} << 20;
  return l;
}

transfer_result ftp_get(const ftp_site& site, const std::string& remote_file, const std::string& local_file,
                        bool fail_if_exists, const transfer_limits& limits) {
  global_init();
  bool tls = false;
  const std::string url = ftp_url(site, remote_file, tls);
  return download_to_file(local_file, fail_if_exists, 0, limits, limits.time_limit_ms,
                          address_for_messages(url, site.password), site.password, [&](easy_handle& e) {
                            curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
                            set_ftp_login(e, site, tls);
                          });
}

transfer_result ftp_put(const ftp_site& site, const std::string& local_file, const std::string& remote_file) {
  global_init();
  transfer_result r;
  std::FILE* in = std::fopen(local_file.c_str(), "rb");
  if (!in) {
    r.error = "The file " + local_file + " could not be read.";
    return r;
  }
  std::error_code ec;
  const auto size = fs::file_size(local_file, ec);
  // The file goes to a temporary name in the remote folder first and is
  // renamed over the old one when it arrived whole.
  std::string remote = remote_file;
  for (char& c : remote)
    if (c == '\\') c = '/';
  const std::string base = file_name_part(remote);
  const std::string folder = folder_name_part(remote);
  const std::string part = base + ".part";
  easy_handle e;
  bool tls = false;
  const std::string url = ftp_url(site, folder + part, tls);
  CURLcode code = CURLE_FAILED_INIT;
  curl_slist* rename = nullptr;
  if (e.h && !base.empty()) {
    rename = curl_slist_append(rename, ("RNFR " + part).c_str());
    rename = curl_slist_append(rename, ("RNTO " + base).c_str());
    curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
    set_ftp_login(e, site, tls);
    curl_easy_setopt(e.h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e.h, CURLOPT_READFUNCTION, read_from_file);
    curl_easy_setopt(e.h, CURLOPT_READDATA, in);
    if (!ec) curl_easy_setopt(e.h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(e.h, CURLOPT_POSTQUOTE, rename);
    code = curl_easy_perform(e.h);
  }
  std::fclose(in);
  if (rename) curl_slist_free_all(rename);
  if (base.empty()) {
    r.error = "No remote file name given.";
    return r;
  }
  if (code != CURLE_OK) {
    r.error = address_for_messages("FTP transfer to " + ftp_url(site, remote_file, tls) + " failed: " + e.why(code),
                                   site.password);
    return r;
  }
  r.ok = true;
  return r;
}

transfer_result http_get(const std::string& url, const std::string& local_file, std::int64_t time_limit_ms,
                         const transfer_limits& limits) {
  if (limits.time_limit_ms > 0 && (time_limit_ms <= 0 || limits.time_limit_ms < time_limit_ms))
    time_limit_ms = limits.time_limit_ms;
  global_init();
  const std::string shown = address_for_messages(url);
  if (!starts_with_nocase(url, "http://") && !starts_with_nocase(url, "https://")) {
    transfer_result r;
    r.error = "Not a web address: " + shown;
    return r;
  }
  return download_to_file(local_file, false, http_download_minimum_size, limits, time_limit_ms, shown, {},
                          [&](easy_handle& e) {
                            curl_easy_setopt(e.h, CURLOPT_URL, url.c_str());
                            curl_easy_setopt(e.h, CURLOPT_PROTOCOLS_STR, "http,https");
                            curl_easy_setopt(e.h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
                            curl_easy_setopt(e.h, CURLOPT_FOLLOWLOCATION, 1L);
                            curl_easy_setopt(e.h, CURLOPT_MAXREDIRS, 5L);
                            curl_easy_setopt(e.h, CURLOPT_FAILONERROR, 1L);
                            curl_easy_setopt(e.h, CURLOPT_USERAGENT, application_name().c_str());
                          });
}

bool ftp_download_general(const std::string& host, const std::string& user, const std::string& password,
                          const std::string& local_file, const std::string& remote_file) {
  const transfer_result r = ftp_get({host, user, password}, remote_file, local_file, true);
  if (!r.ok) message_board_message(r.error);
  return r.ok;
}

bool http_download(const std::string& url, const std::string& local_file) {
  const transfer_result r = http_get(url, local_file);
  if (!r.ok) {
    message_board_message(r.error);
    show_error_message(
        "Error: The download of the requested file failed! Sorry that it did not work out this time.\n\rFile: " +
        address_for_messages(url));
  }
  return r.ok;
}
