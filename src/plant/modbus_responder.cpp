#include "plant/modbus_responder.h"

#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "plant/modbus_request.h"

namespace vzr {
namespace {

std::string reason(int error) {
  switch (error) {
    case EADDRINUSE:
      return "адрес уже занят другой программой";
    case EACCES:
      return "нет прав (порты ниже 1024 открывает только администратор)";
    case EADDRNOTAVAIL:
      return "такого адреса нет у этой машины";
    default:
      return "ошибка системы " + std::to_string(error);
  }
}

// False when the bound address is a broadcast address of one of the
// machine's networks (127.255.255.255, 192.168.1.255 on a /24): the system
// listens on it, but refuses every connection to it. The system's own route
// decides: a datagram socket is refused a connection to a broadcast address
// unless it asks for broadcasts, and nothing is sent.
bool connectable(int listener) {
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size) != 0) return true;
  if (bound.sin_addr.s_addr == htonl(INADDR_ANY)) return true;
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return true;
  const bool refused =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0 &&
      errno == EACCES;
  (void)::close(probe);
  return !refused;
}

}  // namespace

struct ModbusResponder::Library {
  modbus_t* ctx = nullptr;
  modbus_mapping_t* map = nullptr;
  std::string address;
  int port = 0;
};

ModbusResponder::ModbusResponder(const ModbusEndpoint& endpoint) : lib_(new Library) {
  lib_->address = endpoint.address;
  lib_->port = endpoint.port;
  lib_->ctx = modbus_new_tcp(endpoint.address.c_str(), endpoint.port);
  constexpr auto kCount = static_cast<unsigned>(modbus_reg::kCount);
  // No coils and no discrete inputs: the functions that read them are
  // refused before the map is asked.
  lib_->map = modbus_mapping_new_start_address(0, 0, 0, 0, 0, kCount, 0, kCount);
}

ModbusResponder::~ModbusResponder() {
  if (lib_->map != nullptr) modbus_mapping_free(lib_->map);
  if (lib_->ctx != nullptr) modbus_free(lib_->ctx);
  delete lib_;
}

Result<int> ModbusResponder::listen(int backlog) {
  const auto failed = [&](int error) {
    return Failure{error, "modbus: " + lib_->address + ":" + std::to_string(lib_->port) +
                              " не открывается для приёма (" + reason(error) +
                              "), значений по Modbus не будет"};
  };
  if (lib_->ctx == nullptr || lib_->map == nullptr) return failed(ENOMEM);
  errno = 0;
  const int fd = modbus_tcp_listen(lib_->ctx, backlog);
  if (fd < 0) return failed(errno);
  if (!connectable(fd)) {
    (void)::close(fd);
    return failed(EADDRNOTAVAIL);
  }
  return fd;
}

void ModbusResponder::load(const ModbusRegisters& registers) {
  if (lib_->map == nullptr) return;
  std::copy(registers.begin(), registers.end(), lib_->map->tab_registers);
  std::copy(registers.begin(), registers.end(), lib_->map->tab_input_registers);
}

bool ModbusResponder::answer(int fd, std::span<const std::uint8_t> frame) {
  const ModbusVerdict verdict = judgeModbusRequest(frame);
  if (verdict == ModbusVerdict::Close || lib_->ctx == nullptr || lib_->map == nullptr) return false;
  // libmodbus reads the request from the frame and writes the answer to the
  // context's socket; it never reads from it here.
  (void)modbus_set_socket(lib_->ctx, fd);
  // A quantity out of range is refused here: libmodbus would also discard
  // whatever else the client has sent, requests that the framer has not read yet.
  const int rc =
      verdict == ModbusVerdict::Read
          ? modbus_reply(lib_->ctx, frame.data(), static_cast<int>(frame.size()), lib_->map)
          : modbus_reply_exception(lib_->ctx, frame.data(),
                                   verdict == ModbusVerdict::IllegalValue
                                       ? MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE
                                       : MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
  (void)modbus_set_socket(lib_->ctx, -1);
  return rc > 0;
}

}  // namespace vzr
