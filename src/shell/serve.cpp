// The application's own origin: the embedded web files served through the
// "kemrit" URI scheme, with the content security policy as a response header.
#include <libsoup/soup.h>

#include "shell/desktop.h"

namespace kemrit::shell {
namespace {

void respond(WebKitURISchemeRequest* request, guint status, const char* reason, std::string body,
             const std::string& content_type, const std::string& csp) {
  auto* owned = new std::string(std::move(body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), +[](gpointer p) { delete static_cast<std::string*>(p); }, owned));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  soup_message_headers_append(headers.get(), "Content-Type", content_type.c_str());
  soup_message_headers_append(headers.get(), "Content-Security-Policy", csp.c_str());
  soup_message_headers_append(headers.get(), "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers.get(), "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* desktop = static_cast<GtkDesktop*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!uri || !is_own_origin(uri) || !path) {
    respond(request, 404, "Not Found", "", "text/plain", desktop->csp());
    return;
  }
  // The path as the page wrote it: "%20" in a request is the space of the file name.
  GStrPtr decoded(g_uri_unescape_string(path, nullptr));
  if (!decoded) {
    respond(request, 400, "Bad Request", "", "text/plain", desktop->csp());
    return;
  }
  std::string key = std::string_view(decoded.get()) == "/" || decoded.get()[0] == '\0' ? "/index.html" : decoded.get();
  std::optional<std::string> body = desktop->context().assets.get(key);
  if (!body) {
    respond(request, 404, "Not Found", "", "text/plain", desktop->csp());
    return;
  }
  respond(request, 200, "OK", std::move(*body), mime_type(key), desktop->csp());
}

}  // namespace

void register_scheme(GtkDesktop& desktop, WebKitWebContext* web_context) {
  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_request, &desktop, nullptr);
  // Secure and CORS-enabled: module scripts, Web Crypto and a stable origin
  // for local storage need it.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kemrit::shell
