#pragma once
// The one HTTP layer: GET requests over HTTPS (HTTP/1.1, libcurl) for the
// icon-set download, the catalog, the update check and the website logos.
//
//   auto client = build_http_client(download_client_settings());
//   if (!client) ...;  // the caller's own "cannot build" text
//   HttpRequest request;
//   request.url = url;
//   request.max_body_bytes = cap;
//   auto got = client->get(request);  // status, headers and body, or an HttpError
//
// A client owns one libcurl handle and makes one request at a time (its
// connections are reused between them); build one per call and drop it with
// the call. get() blocks: call it from a blocking-pool job, never from a
// scheduler task.
//
// Every client: TLS verification on (the system's root certificates), only
// HTTPS (redirects to anything else fail), at most 10 redirects,
// "Accept-Encoding: gzip, br" with both decoded, and proxies from the
// environment only: HTTPS_PROXY, https_proxy, ALL_PROXY, all_proxy (the first
// that is set and not empty), then NO_PROXY or no_proxy; HTTP_PROXY never.
//
// Tests and benchmarks point the clients at local servers with the variable
// KEMRIT_TEST_NETWORK, which names a JSON file:
//   {"ca": PEM file trusted in place of the system's roots,
//    "mirrors": [4 bases], "repository": base, "catalog": base,
//    "updateServers": [2 bases without the closing "/"],
//    "connectTo": [libcurl CONNECT_TO entries, "host:port:addr:port"],
//    "allowLoopback": bool,
//    "timeouts": {"connect": ms, "read": ms, "total": ms}}
// A missing key keeps the build's setting; a timeout given there replaces
// that timeout of every client. A file that cannot be read or does not have
// this shape makes every client build fail.
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/result.h"

namespace kemrit::downloads {

// The fixed settings of one kind of client.
struct HttpClientSettings {
  std::string user_agent;
  std::optional<std::chrono::milliseconds> connect_timeout;
  // The response must begin within it after the request is sent, and each
  // further piece must arrive within it after the one before.
  std::optional<std::chrono::milliseconds> read_timeout;
  // The whole request, redirects included.
  std::optional<std::chrono::milliseconds> total_timeout;
};

// Icon-set downloads and the catalog: "Kemrit/0.2.2" (a fixed text, not the
// application's version), 12 s connect, 30 s read, 180 s total.
HttpClientSettings download_client_settings();
// The application update check: "Kemrit/" and the version, 6 s connect,
// 10 s total, no read timeout.
HttpClientSettings update_client_settings();
// Website logos: a browser-like user agent, 12 s total.
HttpClientSettings logo_client_settings();

// The application's own version, as the VERSION file gives it ("0.2.4").
std::string_view app_version();

// Where the requests of a client go.
struct Endpoints {
  std::array<std::string, 4> mirrors;
  std::string repository;
  std::string catalog;
  std::array<std::string, 2> update_servers;  // without the closing "/"
};

struct HttpError {
  enum class Kind {
    network,    // no answer (refused, name, TLS, redirects, bad URL), or the
                // connection broke or the body would not decode
    timeout,    // connect, read or total timeout
    status,     // a final status outside 200..299, when only_success asked for it
    too_large,  // the decoded body would pass the request's cap
  };
  Kind kind = Kind::network;
  // Whether the final response's headers had arrived: before them a failure
  // is one of connecting, after them one of reading.
  bool after_headers = false;
  long status = 0;  // the final status when known
};

// A decoded body, kept in the pieces it arrived in: growing it never copies
// what it holds (one contiguous buffer near the 80 MiB cap would need half as
// much again while it grows).
class Body {
 public:
  // Reads the bytes in order, for parsers that take an iterator pair. A
  // draining one (single pass) frees each piece once it has been read.
  template <bool Draining>
  class BasicIterator {
   public:
    using iterator_category = std::conditional_t<Draining, std::input_iterator_tag, std::forward_iterator_tag>;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    using Pieces = std::conditional_t<Draining, std::vector<std::string>, const std::vector<std::string>>;

    BasicIterator() = default;
    BasicIterator(Pieces* pieces, std::size_t piece) : pieces_(pieces), piece_(piece) {}
    reference operator*() const { return (*pieces_)[piece_][offset_]; }
    BasicIterator& operator++() {
      if (++offset_ == (*pieces_)[piece_].size()) {
        if constexpr (Draining) std::string().swap((*pieces_)[piece_]);
        ++piece_;
        offset_ = 0;
      }
      return *this;
    }
    BasicIterator operator++(int) {
      BasicIterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const BasicIterator& other) const { return piece_ == other.piece_ && offset_ == other.offset_; }

   private:
    Pieces* pieces_ = nullptr;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
  };
  using Iterator = BasicIterator<false>;
  using DrainIterator = BasicIterator<true>;

  void append(std::string_view bytes);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Iterator begin() const { return Iterator(&pieces_, 0); }
  Iterator end() const { return Iterator(&pieces_, pieces_.size()); }
  // Reads the body once, handing each piece back to the allocator as soon as
  // it has been read, so that a parser's result and the whole body need not
  // fit in memory together. The body counts as empty from here on.
  std::pair<DrainIterator, DrainIterator> drain();
  // The whole body in one text.
  std::string text() const;

 private:
  std::vector<std::string> pieces_;  // none empty
  std::size_t size_ = 0;
};

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // the final response's, as sent
  Body body;                                                 // decoded
  bool body_read = true;                                     // false: want_body declined it
  bool cut = false;                                          // cut_at_cap ended the body at the cap
};

struct HttpRequest {
  std::string url;
  // Decoded bytes; a body that would pass it fails with too_large as soon as
  // the piece that crosses it arrives (the announced length is not trusted).
  std::size_t max_body_bytes = 0;
  bool follow_redirects = true;
  // A final status outside 200..299 ends the transfer before its body.
  bool only_success = false;
  // Asked before each connection is opened; false refuses it (a network
  // failure). None: every address. Not asked for a connection to the proxy
  // itself (its address and port): through a proxy only the proxy is
  // connected to, and it reaches the host.
  std::function<bool(const sockaddr& address, socklen_t length)> allow_address;
  // Asked once the final response's headers are in; false ends the transfer
  // there, and the response comes back without its body (body_read false).
  std::function<bool(const HttpResponse& head)> want_body;
  // A body that would pass max_body_bytes is cut there and the transfer ends
  // with what came (cut true), in place of too_large.
  bool cut_at_cap = false;
  // For a redirect hop that the caller follows itself: when the first request
  // of the chain began. The total timeout then counts from there.
  std::optional<std::chrono::steady_clock::time_point> started;
};

class HttpClient {
 public:
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  std::expected<HttpResponse, HttpError> get(const HttpRequest& request);

  const Endpoints& endpoints() const;
  // Whether the test network lets logos be fetched from loopback addresses.
  bool allow_loopback() const;

  struct Impl;

 private:
  friend Result<HttpClient> build_http_client(const HttpClientSettings& settings);
  explicit HttpClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A client with these settings, the environment's proxies and, when
// KEMRIT_TEST_NETWORK is set, the test network. The error describes what
// failed (callers show their own text).
Result<HttpClient> build_http_client(const HttpClientSettings& settings);

// Initialises libcurl for the process; call once at start, before any thread
// may build a client. Later calls do nothing.
void init_http();

}  // namespace kemrit::downloads
