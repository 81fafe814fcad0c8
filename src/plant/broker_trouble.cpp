/*
 * Turns the ways a broker connection can fail into Russian text for the operator. There are three
 * sources of a reason: what the relay saw (relayReason), the broker's refusal (connackReason) and
 * the client library's error code (libraryReason), the last sharpened by what tlsTroubleOfLog()
 * reads from the library's log. mqttTroubleNotice() sets such a reason into the full notice,
 * beside the address from brokerText(). The functions keep no state, so the caller has to carry a
 * TlsTrouble from the log message to the error code.
 */
#include "plant/broker_trouble.h"

#include <mosquitto.h>

#include "base/number_text.h"

namespace vzr {

std::string brokerText(const std::string& host, int port) {
  // A colon can only come from an IPv6 address here, and without brackets its end would run into
  // the port: "::1" with 1883 becomes "[::1]:1883".
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + integerText(port);
}

std::string mqttTroubleNotice(std::string_view broker, std::string_view reason) {
  return std::string(kMqttTroubleText) + std::string(broker) + ": " + std::string(reason) +
         std::string(kMqttTroubleEnd);
}

// The first match wins, so a message holding both the host name phrase and the verification phrase
// counts as HostName. The search is for exact wording, case included; a message worded otherwise
// gives None, and libraryReason() then falls back to its general TLS text.
TlsTrouble tlsTroubleOfLog(std::string_view message) {
  // The library logs OpenSSL's own words.
  if (message.find("host name verification failed") != std::string_view::npos)
    return TlsTrouble::HostName;
  if (message.find("certificate verify failed") != std::string_view::npos)
    return TlsTrouble::Unverified;
  if (message.find("Unable to load CA certificates") != std::string_view::npos)
    return TlsTrouble::CaUnreadable;
  return TlsTrouble::None;
}

std::string relayReason(RelayEnd end, std::uint64_t figure, bool tls, bool answered,
                        const std::string& host, std::uint32_t largestPacket) {
  switch (end) {
    case RelayEnd::NoSuchHost:
      return "имя «" + host + "» не найдено";
    case RelayEnd::LookupFailed:
      return "имя «" + host + "» не удалось найти: служба имён не отвечает";
    case RelayEnd::Refused:
      return "на этом порту никто не принимает подключений";
    case RelayEnd::Unreachable:
      return "до брокера нет пути (сеть или машина недоступна)";
    case RelayEnd::TimedOut:
      return "машина брокера не отвечает";
    case RelayEnd::BrokerClosed:
      // Once the broker has accepted the connection, a wrong TLS setting no longer explains the
      // close, so the hint about TLS is given only before that.
      if (answered) return "брокер разорвал соединение";
      return tls ? "брокер закрыл соединение, не ответив на подключение; ждёт ли он TLS на этом "
                   "порту?"
                 : "брокер закрыл соединение, не ответив на подключение; если он ждёт TLS, "
                   "задайте mqtt_ca_file";
    case RelayEnd::BrokerSpeaksTls:
      return "брокер ждёт TLS: задайте mqtt_ca_file";
    case RelayEnd::Oversize:
      // "Not less than", because the guard stops reading at the length byte that passes the limit:
      // 0x81 0xA0 0x01 announces 20481, but the figure is 4097, from the first two bytes.
      return "брокер прислал пакет длиной не меньше " +
             integerText(static_cast<std::int64_t>(figure)) +
             " байт, а программа принимает не больше " + integerText(std::int64_t{largestPacket});
    case RelayEnd::TlsFlood:
      // The figure is the total received on this connection, not the size of the chunk that broke
      // the limit.
      return "брокер прислал через TLS больше данных, чем бывает (" +
             integerText(static_cast<std::int64_t>(figure)) + " байт)";
    case RelayEnd::ClientClosed:
      break;
  }
  return "связь с брокером прервалась";
}

// For refusals only: 0, which means accepted in MQTT, is not set apart and would read as a refusal
// with code 0.
std::string connackReason(int code) {
  switch (code) {
    case 1:
      return "брокер не знает протокола MQTT 3.1.1";
    case 2:
      return "брокер не принял имя клиента";
    case 3:
      return "брокер сейчас не обслуживает клиентов";
    case 4:
      return "брокер не принял имя пользователя или пароль (mqtt_user, mqtt_password_file)";
    case 5:
      // Mosquitto says so of a wrong password too.
      return "брокер не принял имя пользователя или пароль либо не пускает этого пользователя "
             "(mqtt_user, mqtt_password_file)";
    default:
      return "брокер отказал в подключении (код " + integerText(code) + ")";
  }
}

// `trouble` counts only for the two TLS codes. With another code it is ignored, so a TLS message
// logged earlier does not colour an unrelated reason.
std::string libraryReason(int code, TlsTrouble trouble, const std::string& host) {
  switch (code) {
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
      switch (trouble) {
        case TlsTrouble::HostName:
          return "TLS: сертификат брокера выдан не на имя «" + host + "»";
        case TlsTrouble::Unverified:
          return "TLS: сертификат брокера не подтверждается центром сертификации из "
                 "mqtt_ca_file";
        case TlsTrouble::CaUnreadable:
          return "TLS: файл центра сертификации (mqtt_ca_file) не читается или в нём нет "
                 "сертификата";
        case TlsTrouble::None:
          // Leaves the inner switch only; the general TLS text after it is the answer when the log
          // told nothing.
          break;
      }
      return "TLS: защищённое соединение не установлено";
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET:
    case MOSQ_ERR_MALFORMED_UTF8:
    case MOSQ_ERR_DUPLICATE_PROPERTY:
      return "брокер прислал неверный пакет MQTT";
    case MOSQ_ERR_KEEPALIVE:
      return "брокер перестал отвечать";
    case MOSQ_ERR_NOMEM:
      return "программе не хватило памяти для связи с брокером";
    default:
      break;
  }
  return "связь с брокером прервалась";
}

}  // namespace vzr
