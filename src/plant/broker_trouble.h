#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plant/broker_stream_guard.h"

namespace vzr {

/// Title of the notice that the live values do not reach the broker.
inline constexpr std::string_view kMqttTroubleTitle = "ЖИВЫЕ ЗНАЧЕНИЯ НЕ ПЕРЕДАЮТСЯ";
/// Start of that notice; the broker (HOST:PORT), ": ", the reason and
/// kMqttTroubleEnd follow.
inline constexpr std::string_view kMqttTroubleText =
    "Живые значения по MQTT не передаются на брокер ";
/// End of that notice.
inline constexpr std::string_view kMqttTroubleEnd =
    ". Измерение продолжается; программа подключается к брокеру снова и возобновит передачу, "
    "как только он её примет.";

/// The broker as the operator wrote it: HOST:PORT, an IPv6 address in brackets.
std::string brokerText(const std::string& host, int port);

/// The notice's whole text for `broker` (brokerText) and `reason`.
std::string mqttTroubleNotice(std::string_view broker, std::string_view reason);

/// What the TLS library said of a failed handshake, as far as it tells the
/// operator something.
enum class TlsTrouble { None, HostName, Unverified, CaUnreadable };

/// The TLS trouble a message of the MQTT client library's log names, or None.
TlsTrouble tlsTroubleOfLog(std::string_view message);

/// Why a connection ended, or could not be made, in words for the operator,
/// from what the relay saw on the broker's side. `tls`: TLS was asked for;
/// `answered`: the broker had accepted the connection.
std::string relayReason(RelayEnd end, std::uint64_t figure, bool tls, bool answered,
                        const std::string& host, std::uint32_t largestPacket);

/// The reason for a CONNACK that refuses (MQTT 3.1.1 codes 1 to 5, or another).
std::string connackReason(int code);

/// The reason for an error code of the MQTT client library (MOSQ_ERR_...)
/// that ended a connection, with what its log said of TLS.
std::string libraryReason(int code, TlsTrouble trouble, const std::string& host);

}  // namespace vzr
