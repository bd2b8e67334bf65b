#pragma once
// File transfers of the configuration cloud and of downloads: FTP get and
// put and HTTP(S) download, through libcurl.
//
// Addresses. An FTP site is a host name, optionally with ":port", or an
// address "ftp://host[:port]" (plain FTP) or "ftps://host[:port]" (FTP with
// TLS demanded on the control and the data connection, AUTH TLS on the
// normal port). A web address is "http://..." or "https://...". Certificates
// and host names of TLS peers are always checked. User names and passwords
// never become part of an address, so they appear in no message; a site
// given with "user:password@" in it is shown without them.
//
// Downloads land in a temporary file beside the target and are renamed into
// place only when the transfer was complete, so a broken transfer never
// leaves a partial file under the target's name. Uploads go to a temporary
// name beside the remote file and are renamed there when complete, so the
// file in the cloud is replaced only by a whole file.
//
// All calls block the caller; they keep the program's events flowing
// (core/timing.h) while they wait for the network.

#include <cstdint>
#include <string>

struct ftp_site {
  std::string website;  // host, host:port, ftp://host[:port] or ftps://host[:port]
  std::string user;
  std::string password;
};

// Limits of a download: a transfer slower than low_speed_bytes_per_s for
// low_speed_time_s seconds, longer than time_limit_ms or larger than
// max_bytes is stopped, its partial file deleted, and it counts as failed.
// A server need not announce the size: the bytes are counted as they come
// and nothing past the limit is written.
struct transfer_limits {
  std::int64_t low_speed_bytes_per_s = 100;
  std::int64_t low_speed_time_s = 30;
  std::int64_t time_limit_ms = 600000;
  std::int64_t max_bytes = std::int64_t{256} << 20;
};
// The limits of the program's settings (core/program_settings.h).
transfer_limits download_limits();

struct transfer_result {
  bool ok = false;
  std::string error;  // why not, in plain words (no password in it)
};

// FTP get of remote_file into local_file. With fail_if_exists an existing
// local file refuses the transfer (and stays); otherwise it is replaced once
// the whole file has arrived.
transfer_result ftp_get(const ftp_site& site, const std::string& remote_file, const std::string& local_file,
                        bool fail_if_exists, const transfer_limits& limits = download_limits());
// FTP put of local_file to remote_file (replacing it).
transfer_result ftp_put(const ftp_site& site, const std::string& local_file, const std::string& remote_file);

// HTTP(S) download of the address into local_file. The rules of the
// template downloads hold: the transfer fails after time_limit_ms, and a
// content shorter than 1024 bytes (or an error status of the server) counts
// as a failed download. The limits of the settings hold as well (the
// shorter time limit wins).
inline constexpr std::int64_t http_download_time_limit_ms = 20000;
inline constexpr std::int64_t http_download_minimum_size = 1024;
transfer_result http_get(const std::string& url, const std::string& local_file,
                         std::int64_t time_limit_ms = http_download_time_limit_ms,
                         const transfer_limits& limits = download_limits());

// A text for messages: every address in it ("scheme://user:password@host")
// loses its user part, and the secret, when given, is cut out wherever it
// stands. Every message of the transfers passes through it.
std::string address_for_messages(const std::string& text, const std::string& secret = {});
// An FTP site as given (host, "user:password@host" or an address) for messages.
std::string site_for_messages(const std::string& website);

// ----- the routines as the engine and the view elements call them -----

// FTP get into a new local file (an existing one fails); false on any failure.
bool ftp_download_general(const std::string& host, const std::string& user, const std::string& password,
                          const std::string& local_file, const std::string& remote_file);
// HTTP download; on failure the partial file is gone and the message
// "Error: The download of the requested file failed! ..." with the address
// has been shown.
bool http_download(const std::string& url, const std::string& local_file);
