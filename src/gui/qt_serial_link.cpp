#include "gui/qt_serial_link.h"

#ifndef _WIN32
#include <sys/ioctl.h>
#endif

namespace vzr::gui {
namespace {

QSerialPort::Parity toParity(char p) {
  switch (p) {
    case 'E':
      return QSerialPort::EvenParity;
    case 'O':
      return QSerialPort::OddParity;
    case 'M':
      return QSerialPort::MarkParity;
    case 'S':
      return QSerialPort::SpaceParity;
    default:
      return QSerialPort::NoParity;
  }
}

}  // namespace

std::string openFailureText(QSerialPort::SerialPortError error, const std::string& device,
                            const QString& platformText) {
  if (device.empty()) return "Порт не назначен ни одному устройству (--port N=УСТРОЙСТВО)";
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      return "Устройство " + device + " не найдено";
    case QSerialPort::PermissionError:
      return "Нет доступа к " + device +
             ": устройство занято другой программой или у пользователя нет прав "
             "(группа dialout)";
    default:
      return "Не удалось открыть " + device + ": " + platformText.toStdString();
  }
}

QtSerialLink::QtSerialLink(PortMap map, AfterEvent after)
    : map_(std::move(map)), after_(std::move(after)) {
  connect(&port_dev_, &QSerialPort::readyRead, this, &QtSerialLink::onReadyRead);
  connect(&port_dev_, &QSerialPort::errorOccurred, this, &QtSerialLink::onError);
  reattach_.setInterval(500);
  connect(&reattach_, &QTimer::timeout, this, &QtSerialLink::tryReattach);
}

QtSerialLink::~QtSerialLink() {
  port_dev_.close();
}

Status QtSerialLink::setSettings(std::string_view settings) {
  auto parsed = parseLineSettings(settings);
  if (!parsed) return parsed.failure();
  line_ = *parsed;
  return {};
}

bool QtSerialLink::openDevice() {
  port_dev_.setPortName(QString::fromStdString(map_.device(port_)));
  port_dev_.setBaudRate(line_.baud);
  port_dev_.setParity(toParity(line_.parity));
  port_dev_.setDataBits(static_cast<QSerialPort::DataBits>(line_.dataBits));
  port_dev_.setStopBits(line_.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  port_dev_.setFlowControl(QSerialPort::NoFlowControl);
  return port_dev_.open(QIODevice::ReadWrite);
}

Status QtSerialLink::open() {
  close();
  const std::string device = map_.device(port_);
  if (device.empty()) return Failure{0, openFailureText(QSerialPort::NoError, device, {})};
  if (!openDevice())
    return Failure{0, openFailureText(port_dev_.error(), device, port_dev_.errorString())};
  open_ = true;
  return {};
}

void QtSerialLink::close() {
  reattach_.stop();
  port_dev_.close();
  received_.clear();
  open_ = false;
  detached_ = false;
}

void QtSerialLink::write(std::span<const std::uint8_t> bytes) {
  if (!open_ || detached_) return;
  port_dev_.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  // QSerialPort only buffers a write and hands it to the device when the
  // event loop next runs: a request made at start-up would wait for the
  // window to be built, and one made by the timer for the rest of its turn.
  // The request is a few bytes, which the device's buffer takes at once.
  port_dev_.flush();
}

bool QtSerialLink::takeDelivered() {
  if (!port_dev_.isOpen()) return false;
  const QByteArray data = port_dev_.readAll();
  return received_.arrive(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                    static_cast<std::size_t>(data.size())));
}

std::vector<std::uint8_t> QtSerialLink::readAll() {
  // Every byte received so far, also any the port took in since its last readyRead.
  (void)takeDelivered();
  return received_.takeAll();
}

void QtSerialLink::discardInput() {
  received_.clear();
  if (!port_dev_.isOpen()) return;
#ifndef _WIN32
  // Flushing a terminal's input waits for the kernel's buffer work, which
  // right after a frame has come is still under way: it was most of the
  // program's system time while polling. With nothing waiting in the
  // kernel, dropping what Qt has read is the whole discard.
  int waiting = 0;
  if (::ioctl(static_cast<int>(port_dev_.handle()), FIONREAD, &waiting) == 0 && waiting == 0) {
    (void)port_dev_.readAll();
    return;
  }
#endif
  port_dev_.clear(QSerialPort::Input);
}

void QtSerialLink::onReadyRead() {
  // Replies may come a byte at a time; the program is told once a whole
  // frame's worth is held.
  if (!takeDelivered() || !notify_) return;
  notify_(SerialEvent::DataReceived);
  if (after_) after_();
  if (observer_) observer_();
}

void QtSerialLink::onError(QSerialPort::SerialPortError error) {
  // The device side has gone: QSerialPort would report this in a busy loop
  // until the device is released.
  if (open_ && !detached_ &&
      (error == QSerialPort::ReadError || error == QSerialPort::ResourceError ||
       error == QSerialPort::WriteError)) {
    release();
  }
}

void QtSerialLink::release() {
  detached_ = true;
  port_dev_.close();
  received_.clear();
  reattach_.start();
  report(SerialEvent::DeviceLost);
}

void QtSerialLink::tryReattach() {
  if (!open_ || !detached_) return reattach_.stop();
  if (openDevice()) {
    detached_ = false;
    reattach_.stop();
    report(SerialEvent::DeviceBack);
  }
}

void QtSerialLink::report(SerialEvent event) {
  if (!notify_) return;
  notify_(event);
  if (after_) after_();
}

}  // namespace vzr::gui
