#include "mcp/server.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "common/app_names.h"
#include "common/text.h"
#include "mcp/tools.h"
#include "store/db.h"

namespace kemrit::mcp {

using nlohmann::json;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// Replies copy the request's id, and writing JSON recurses once per level: a
// request nested deeper than this is treated as text that is not JSON.
constexpr int kMaxNesting = 128;
constexpr int kMethodNotFound = -32601;

std::optional<json> parse_request(std::string_view text) {
  // nlohmann skips a byte-order mark silently; as JSON text it is invalid.
  if (text.starts_with(kBom)) return std::nullopt;
  int deepest = 0;
  const json::parser_callback_t track_depth = [&deepest](int depth, json::parse_event_t, json&) {
    if (depth > deepest) deepest = depth;
    return true;
  };
  json value = json::parse(text.begin(), text.end(), track_depth, false);
  if (value.is_discarded() || deepest > kMaxNesting) return std::nullopt;
  return value;
}

json initialize_result() {
  return json{{"protocolVersion", "2024-11-05"},
              {"capabilities", json{{"tools", json::object()}}},
              {"serverInfo", json{{"name", "kemrit-mcp"}, {"version", "0.2.4"}}}};
}

json tools_call_result(const std::string& db_path, const json& request) {
  std::string name;
  json arguments = json::object();
  const auto params = request.find("params");
  if (params != request.end() && params->is_object()) {
    const auto n = params->find("name");
    if (n != params->end() && n->is_string()) name = n->get<std::string>();
    const auto a = params->find("arguments");
    if (a != params->end() && a->is_object()) arguments = *a;
  }
  return call_tool(db_path, name, arguments);
}

// Writes all of `data`, retrying after signals; a failed write is ignored and
// the server reads on.
void write_all(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Lines of standard input, each with its line feed; a last line without one
// is a line too. Reads in blocks and keeps what follows the current line.
class LineReader {
 public:
  // False at end of input or on a read error.
  bool next(std::string& line) {
    for (;;) {
      const std::size_t newline = buffer_.find('\n', scanned_);
      if (newline != std::string::npos) {
        line.assign(buffer_, start_, newline + 1 - start_);
        start_ = scanned_ = newline + 1;
        return true;
      }
      scanned_ = buffer_.size();
      if (eof_) {
        if (start_ == buffer_.size()) return false;
        line.assign(buffer_, start_, std::string::npos);
        start_ = scanned_ = buffer_.size();
        return true;
      }
      if (!fill()) return false;
    }
  }

 private:
  bool fill() {
    if (start_ > 0) {
      buffer_.erase(0, start_);
      scanned_ -= start_;
      start_ = 0;
    }
    char block[65536];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
      if (n > 0) {
        buffer_.append(block, static_cast<std::size_t>(n));
        return true;
      }
      if (n == 0) {
        eof_ = true;
        return true;
      }
      if (errno == EINTR) continue;
      if (errno == EBADF) {  // a closed standard input is the end of input
        eof_ = true;
        return true;
      }
      return false;
    }
  }

  std::string buffer_;
  std::size_t start_ = 0;    // first byte of the next line
  std::size_t scanned_ = 0;  // bytes from start_ known to hold no line feed
  bool eof_ = false;
};

}  // namespace

std::string database_path(const char* kemrit_db_path, const char* home) {
  if (kemrit_db_path && text::is_valid_utf8(kemrit_db_path)) return kemrit_db_path;
  if (home && text::is_valid_utf8(home)) {
    std::string path = home;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + std::string(kDataFolderInHome) + "/" + std::string(kDatabaseFileName);
  }
  return std::string(kDatabaseFileName);
}

std::optional<std::string> reply_to_line(const std::string& db_path, std::string_view line) {
  const std::string_view trimmed = text::trim(line);
  if (trimmed.empty()) return std::nullopt;
  const auto request = parse_request(trimmed);
  // Anything but an object has no id and no method, and so gets no reply.
  if (!request || !request->is_object()) return std::nullopt;

  const auto id_member = request->find("id");
  const bool has_id = id_member != request->end();
  const auto method_member = request->find("method");
  const std::string method =
      method_member != request->end() && method_member->is_string() ? method_member->get<std::string>() : std::string();

  json reply = json::object();
  reply["jsonrpc"] = "2.0";
  reply["id"] = has_id ? *id_member : json();
  if (method == "initialize") {
    reply["result"] = initialize_result();
  } else if (method == "notifications/initialized") {
    return std::nullopt;
  } else if (method == "ping") {
    reply["result"] = json::object();
  } else if (method == "tools/list") {
    reply["result"] = json{{"tools", tool_descriptors()}};
  } else if (method == "tools/call") {
    reply["result"] = tools_call_result(db_path, *request);
  } else if (has_id) {
    reply["error"] = json{{"code", kMethodNotFound}, {"message", "Method not found: " + method}};
  } else {
    return std::nullopt;
  }
  try {
    return reply.dump();
  } catch (const json::exception&) {
    return std::nullopt;  // unreachable: every text in the reply is UTF-8
  }
}

void run_mcp_server() {
  const std::string db_path = database_path(std::getenv("KEMRIT_DB_PATH"), std::getenv("HOME"));
  // A failed set-up is not fatal: each tool call then reports its own error.
  (void)store::init_db(db_path);

  LineReader reader;
  std::string line;
  while (reader.next(line)) {
    if (!text::is_valid_utf8(line)) return;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (auto reply = reply_to_line(db_path, line)) {
      reply->push_back('\n');
      write_all(*reply);
    }
  }
}

}  // namespace kemrit::mcp
