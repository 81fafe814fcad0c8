/*
 * Loads the mosquitto library at run time, calls through its function table without a broker, and
 * checks that a failed load names the missing file.
 */
#ifndef VZR_NO_MQTT
#include "plant/mosquitto_library.h"

#include <gtest/gtest.h>

namespace vzr {
namespace {

TEST(MosquittoLibrary, LoadsTheInstalledOneAndNamesOneThatIsMissing) {
  const auto lib = loadMosquittoLibrary();
  ASSERT_TRUE(lib.ok()) << lib.failure().message;
  // The functions are the library's own: a call through the table answers.
  ASSERT_EQ(lib->lib_init(), MOSQ_ERR_SUCCESS);
  // A null id has the library generate one, which it allows only with a clean session.
  mosquitto* m = lib->create(nullptr, true, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(lib->int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311), MOSQ_ERR_SUCCESS);
  EXPECT_EQ(lib->disconnect(m), MOSQ_ERR_NO_CONN);
  lib->destroy(m);

  const auto missing = loadMosquittoLibrary("libvzr-no-such-library.so.7");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.failure().message.find("libvzr-no-such-library.so.7"), std::string::npos)
      << missing.failure().message;
}

}  // namespace
}  // namespace vzr
#endif
