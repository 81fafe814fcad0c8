#pragma once

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <functional>

#include "gui/event_hook.h"
#include "link/line_settings.h"
#include "link/port_map.h"
#include "link/receive_buffer.h"
#include "window/serial_link.h"

namespace vzr::gui {

/// The serial link on QSerialPort. Takes every byte the port delivers into
/// a ReceiveBuffer and notifies once at least four bytes are held. When the
/// device goes away (a USB adapter pulled out) it releases it at once, stays
/// open as far as the program knows, drops writes, and re-attaches the same
/// device when it comes back.
class QtSerialLink : public QObject, public SerialLink {
  Q_OBJECT
 public:
  QtSerialLink(PortMap map, AfterEvent after);
  ~QtSerialLink() override;

  void setPortNumber(std::int16_t port) override { port_ = port; }
  Status setSettings(std::string_view settings) override;
  Status open() override;
  void close() override;
  bool isOpen() const override { return open_; }
  void write(std::span<const std::uint8_t> bytes) override;
  std::vector<std::uint8_t> readAll() override;
  void discardInput() override;
  void setNotify(std::function<void(SerialEvent)> handler) override {
    notify_ = std::move(handler);
  }
  std::string deviceFor(std::int16_t port) const override { return map_.device(port); }

  /// The device is released and waiting to come back.
  bool detached() const { return detached_; }
  /// Called after each notification has been handled and drawn (for
  /// measurements of the request-to-display latency).
  void setFrameObserver(std::function<void()> observer) { observer_ = std::move(observer); }
  /// How often a released device is tried again.
  void setReattachInterval(int ms) { reattach_.setInterval(ms); }

 private:
  void onReadyRead();
  void onError(QSerialPort::SerialPortError error);
  void tryReattach();
  bool openDevice();
  void release();
  void report(SerialEvent event);
  /// Moves what the port holds into received_; true when the program is due a notification.
  bool takeDelivered();

  PortMap map_;
  AfterEvent after_;
  QSerialPort port_dev_;
  QTimer reattach_;
  ReceiveBuffer received_;
  std::int16_t port_ = 1;
  LineSettings line_{19200, 'N', 8, 1};
  bool open_ = false;
  bool detached_ = false;
  std::function<void(SerialEvent)> notify_;
  std::function<void()> observer_;
};

/// The operator's words for why a device could not be opened.
std::string openFailureText(QSerialPort::SerialPortError error, const std::string& device,
                            const QString& platformText);

}  // namespace vzr::gui
