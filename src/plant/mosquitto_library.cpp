/*
 * Opens the MQTT client library at run time and fills a table of function pointers by symbol name.
 * The table is returned only when complete, so callers need no null checks on its members. A
 * library that does not open and one that lacks a symbol give the same failure.
 */
#include "plant/mosquitto_library.h"

#include <dlfcn.h>

namespace vzr {
namespace {

template <typename F>
bool take(void* library, const char* symbol, F& function) {
  // F is deduced from the member passed in; dlsym matches the name alone, not the type.
  function = reinterpret_cast<F>(::dlsym(library, symbol));
  return function != nullptr;
}

Failure notLoaded(const std::string& name) {
  return Failure{0, "mqtt: библиотека MQTT " + name + " не загружается, живых значений не будет"};
}

}  // namespace

Result<MosquittoLibrary> loadMosquittoLibrary(const std::string& name) {
  // Never closed: the publisher's threads may outlive everything else at the exit.
  void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  // With RTLD_NOW a function reference that cannot be resolved fails here, not at a later call.
  if (library == nullptr) return notLoaded(name);
  MosquittoLibrary f;
  // The chain stops at the first missing symbol, leaving later members null.
  const bool all =
      take(library, "mosquitto_lib_init", f.lib_init) && take(library, "mosquitto_new", f.create) &&
      take(library, "mosquitto_destroy", f.destroy) &&
      take(library, "mosquitto_threaded_set", f.threaded_set) &&
      take(library, "mosquitto_int_option", f.int_option) &&
      take(library, "mosquitto_will_set", f.will_set) &&
      take(library, "mosquitto_username_pw_set", f.username_pw_set) &&
      take(library, "mosquitto_tls_set", f.tls_set) &&
      take(library, "mosquitto_socks5_set", f.socks5_set) &&
      take(library, "mosquitto_connect_callback_set", f.connect_callback_set) &&
      take(library, "mosquitto_disconnect_callback_set", f.disconnect_callback_set) &&
      take(library, "mosquitto_publish_callback_set", f.publish_callback_set) &&
      take(library, "mosquitto_log_callback_set", f.log_callback_set) &&
      take(library, "mosquitto_connect", f.connect) &&
      take(library, "mosquitto_reconnect", f.reconnect) &&
      take(library, "mosquitto_loop", f.loop) && take(library, "mosquitto_publish", f.publish) &&
      take(library, "mosquitto_disconnect", f.disconnect);
  if (!all) return notLoaded(name);
  return f;
}

}  // namespace vzr
