/*
 * Reports the user's proxy configuration. The GNOME proxy settings are read through GSettings when
 * that schema is installed and its mode is "auto" or "manual". Any other mode, or a missing
 * schema, falls back to the http(s)_proxy and no_proxy environment variables. Empty texts become
 * nullopt, so each field holds either a value or nothing.
 */
#include "platform/proxy_settings.h"

#include <gio/gio.h>

#include <cstdlib>
#include <initializer_list>

#include "platform/glib_ptr_linux.h"
#include "platform/utf8.h"

namespace platform {
namespace {

constexpr char kProxySchema[] = "org.gnome.system.proxy";

using Settings = GObjectPtr<GSettings>;

// GSettings string keys use the empty string for unset, so it maps to nullopt.
std::optional<std::wstring> Present(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return FromUtf8(text);
}

std::string StringSetting(GSettings* settings, const char* key) {
  gchar* value = g_settings_get_string(settings, key);
  std::string text = value ? value : "";
  g_free(value);
  return text;
}

// g_settings_new() aborts the process on a schema that is not installed.
Settings OpenSchema(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return nullptr;
  // A recursive lookup also searches the parent sources; a null result means the schema is not
  // installed.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (!schema) return nullptr;
  // GSettings keeps its own reference to the schema, so ours is dropped right after.
  Settings settings(g_settings_new_full(schema, nullptr, nullptr));
  g_settings_schema_unref(schema);
  return settings;
}

// "scheme=host:port" of one manual proxy, empty when its host is not set.
std::string ManualEntry(GSettings* proxy, const char* scheme) {
  Settings child(g_settings_get_child(proxy, scheme));
  const std::string host = StringSetting(child.get(), "host");
  if (host.empty()) return {};
  // Under "http" with host "proxy.example" and port 8080, this yields "http=proxy.example:8080".
  return std::string(scheme) + "=" + host + ":" +
         std::to_string(g_settings_get_int(child.get(), "port"));
}

std::string IgnoreHosts(GSettings* proxy) {
  gchar** hosts = g_settings_get_strv(proxy, "ignore-hosts");
  std::string joined;
  for (gchar** host = hosts; host && *host; ++host) {
    if (!joined.empty()) joined += ",";
    joined += *host;
  }
  g_strfreev(hosts);
  return joined;
}

std::optional<ProxySettings> FromGnome() {
  const Settings proxy = OpenSchema(kProxySchema);
  if (!proxy) return std::nullopt;
  const std::string mode = StringSetting(proxy.get(), "mode");
  ProxySettings result;
  if (mode == "auto") {
    result.autoConfigUrl = Present(StringSetting(proxy.get(), "autoconfig-url"));
  } else if (mode == "manual") {
    std::string servers = ManualEntry(proxy.get(), "http");
    const std::string https = ManualEntry(proxy.get(), "https");
    // With both set the result is "http=a:80;https=b:443". One alone gets no separator, and
    // neither leaves proxy unset.
    if (!servers.empty() && !https.empty()) servers += ";";
    result.proxy = Present(servers + https);
  } else {
    // Mode "none", or any unknown mode, yields nullopt, so the environment variables are used
    // instead.
    return std::nullopt;
  }
  // The bypass is read in both modes. Ignored hosts are joined by commas: ["localhost", "::1"]
  // becomes "localhost,::1".
  result.bypass = Present(IgnoreHosts(proxy.get()));
  return result;
}

std::optional<std::wstring> FirstVariable(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value && *value) return FromUtf8(value);
  }
  return std::nullopt;
}

}  // namespace

ProxySettings GetUserProxySettings() {
  if (std::optional<ProxySettings> gnome = FromGnome()) return *gnome;
  ProxySettings result;
  // The first non-empty variable in this order wins, so the lower-case names are checked before
  // the upper-case ones.
  result.proxy = FirstVariable({"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"});
  result.bypass = FirstVariable({"no_proxy", "NO_PROXY"});
  return result;
}

}  // namespace platform
