/*
 * Runs a broker program as a child process and observes it through a client of the mosquitto
 * library. The broker side writes a configuration file, forks, and polls the port until a
 * connection succeeds; pid_ is above zero only while there is a child to signal and reap. The
 * client side runs on the library's network thread, whose callbacks fill the message list and the
 * subscribed flag under a mutex that the test's thread also takes.
 */
#include "support/mqtt_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace vzr::test {
namespace {

// A completed connect shows that something listens on the port; the connection is closed again
// unused.
bool accepting(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// Binds with port 0, so the kernel picks a port, and reads the choice back with getsockname. The
// socket is closed before returning so that a broker can bind the number. Returns -1 on failure.
int MqttBroker::freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

MqttBroker::MqttBroker(std::string program, int port) : program_(std::move(program)), port_(port) {}

Result<std::unique_ptr<MqttBroker>> MqttBroker::start(const std::string& program) {
  const int port = freePort();
  if (port <= 0) return Failure{0, "no free loopback port"};
  return startOn(program, port);
}

Result<std::unique_ptr<MqttBroker>> MqttBroker::startOn(const std::string& program, int port,
                                                        const std::string& settings) {
  // Checked before the fork, because a failed exec would show only as the child's exit status.
  if (::access(program.c_str(), X_OK) != 0)
    return Failure{0, "the MQTT broker \"" + program +
                          "\" is not there (install the mosquitto package: scripts/setup.sh)"};
  std::unique_ptr<MqttBroker> b(new MqttBroker(program, port));
  // The settings follow the listener line, so listener options among them apply to it. They must
  // end with a line end, as the persistence line is appended directly.
  writeFile(b->dir_.file("broker.conf"),
            "listener " + std::to_string(port) + " 127.0.0.1\n" +
                (settings.empty() ? std::string("allow_anonymous true\n") : settings) +
                "persistence false\nlog_dest none\n");
  // On failure the unique_ptr destroys the broker, which ends a child still running.
  if (Status st = b->launch(); !st) return st.failure();
  return b;
}

Status MqttBroker::launch() {
  // Built before the fork so that the child need not allocate memory between fork and exec.
  const std::string conf = dir_.file("broker.conf");
  const pid_t pid = ::fork();
  if (pid < 0) return Failure{0, std::string("fork: ") + std::strerror(errno)};
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(program_.c_str(), program_.c_str(), "-c", conf.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pid_ = pid;
  // 500 tries with 10 ms between them give the 5 s of the message below.
  for (int i = 0; i < 500; ++i) {
    if (accepting(port_)) return {};
    int status = 0;
    // Without WNOHANG this would block for as long as the broker runs. Once the child is reaped,
    // its pid may be reused, so pid_ is cleared to keep kill() from signalling another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // This is the raw wait status: exit code 127 after a failed exec reads as 127 * 256 = 32512.
      return Failure{0, "the MQTT broker ended at once (status " + std::to_string(status) + ")"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill();
  return Failure{0, "the MQTT broker did not take connections within 5 s"};
}

MqttBroker::~MqttBroker() {
  kill();
}

// Can be called repeatedly, as it returns at once without a child. The blocking waitpid ensures
// that the process is gone before restart() launches the next one on the same port.
void MqttBroker::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

Status MqttBroker::restart() {
  kill();
  return launch();
}

void MqttBroker::freeze() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void MqttBroker::thaw() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

MqttSubscriber::MqttSubscriber(int port, const std::string& filter, const Access& access)
    : filter_(filter) {
  mosquitto_lib_init();
  // A null id lets the library generate one, which requires the clean session. The last argument
  // comes back as obj in the callbacks.
  mosq_ = mosquitto_new(nullptr, true, this);
  if (mosq_ == nullptr) return;
  if (!access.user.empty())
    mosquitto_username_pw_set(mosq_, access.user.c_str(), access.password.c_str());
  if (!access.caFile.empty())
    mosquitto_tls_set(mosq_, access.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
  // The callbacks are set before the network thread starts, so the first connection
  // acknowledgement is not missed. If connecting fails, no thread runs and subscribed() stays
  // false.
  mosquitto_connect_callback_set(mosq_, &MqttSubscriber::onConnect);
  mosquitto_subscribe_callback_set(mosq_, &MqttSubscriber::onSubscribe);
  mosquitto_message_callback_set(mosq_, &MqttSubscriber::onMessage);
  if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS)
    mosquitto_loop_start(mosq_);
}

MqttSubscriber::~MqttSubscriber() {
  if (mosq_ == nullptr) return;
  // Disconnecting lets the network thread finish, so the unforced stop can join it. Only then is
  // the client destroyed, with no callback left to touch this object.
  mosquitto_disconnect(mosq_);
  mosquitto_loop_stop(mosq_, false);
  mosquitto_destroy(mosq_);
}

// Subscribing here rather than after connecting also renews the subscription when the library
// reconnects, since a clean session keeps none.
void MqttSubscriber::onConnect(mosquitto* m, void* obj, int rc) {
  if (rc == 0)
    mosquitto_subscribe(m, nullptr, static_cast<MqttSubscriber*>(obj)->filter_.c_str(), 1);
}

void MqttSubscriber::onSubscribe(mosquitto*, void* obj, int, int, const int*) {
  auto* self = static_cast<MqttSubscriber*>(obj);
  const std::lock_guard lock(self->mutex_);
  self->subscribed_ = true;
}

void MqttSubscriber::onMessage(mosquitto*, void* obj, const ::mosquitto_message* msg) {
  auto* self = static_cast<MqttSubscriber*>(obj);
  const std::lock_guard lock(self->mutex_);
  // The library frees the message after the callback, so topic and payload are copied. The payload
  // is taken by length because it may contain zero bytes.
  self->messages_.push_back({msg->topic,
                             std::string(static_cast<const char*>(msg->payload),
                                         static_cast<std::size_t>(msg->payloadlen)),
                             msg->retain});
}

bool MqttSubscriber::subscribed() const {
  const std::lock_guard lock(mutex_);
  return subscribed_;
}

// Returns a copy, so the caller can go through it while more messages arrive.
std::vector<MqttSubscriber::Message> MqttSubscriber::messages() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}

void MqttSubscriber::publish(const std::string& topic, const std::string& payload, bool retain) {
  mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                    1, retain);
}

}  // namespace vzr::test
