#pragma once

#include <mosquitto.h>

#include <string>

#include "base/result.h"

namespace vzr {

/// The ABI name of the MQTT client library (Debian's libmosquitto1).
inline constexpr const char* kMosquittoLibraryName = "libmosquitto.so.1";

/// The functions of the MQTT client library that the publisher calls, each
/// with the type the library's header gives it.
struct MosquittoLibrary {
  decltype(&::mosquitto_lib_init) lib_init = nullptr;
  decltype(&::mosquitto_new) create = nullptr;
  decltype(&::mosquitto_destroy) destroy = nullptr;
  decltype(&::mosquitto_threaded_set) threaded_set = nullptr;
  decltype(&::mosquitto_int_option) int_option = nullptr;
  decltype(&::mosquitto_will_set) will_set = nullptr;
  decltype(&::mosquitto_username_pw_set) username_pw_set = nullptr;
  decltype(&::mosquitto_tls_set) tls_set = nullptr;
  decltype(&::mosquitto_socks5_set) socks5_set = nullptr;
  decltype(&::mosquitto_connect_callback_set) connect_callback_set = nullptr;
  decltype(&::mosquitto_disconnect_callback_set) disconnect_callback_set = nullptr;
  decltype(&::mosquitto_publish_callback_set) publish_callback_set = nullptr;
  decltype(&::mosquitto_log_callback_set) log_callback_set = nullptr;
  decltype(&::mosquitto_connect) connect = nullptr;
  decltype(&::mosquitto_reconnect) reconnect = nullptr;
  decltype(&::mosquitto_loop) loop = nullptr;
  decltype(&::mosquitto_publish) publish = nullptr;
  decltype(&::mosquitto_disconnect) disconnect = nullptr;
};

/// Loads the library `name` (the dynamic loader's search, as for a linked
/// library) and takes its functions. The program is not linked with it: it
/// and the TLS libraries it needs are loaded only into a process that
/// publishes live values. A loaded library stays loaded. Fails, naming the
/// library, when it cannot be loaded or lacks one of the functions.
Result<MosquittoLibrary> loadMosquittoLibrary(const std::string& name = kMosquittoLibraryName);

}  // namespace vzr
