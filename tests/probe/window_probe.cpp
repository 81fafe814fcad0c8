// A toolkit plugin that reads the running program's window from inside its
// process, for the checks of a built or installed program: loaded into the
// unchanged program by QT_PLUGIN_PATH=<folder of generic/> and
// QT_QPA_GENERIC_PLUGINS=vzrprobe. It never ends the program; the caller does.
//
//   VZR_PROBE_OUT=FILE      where the report goes (written once, at the end)
//   VZR_PROBE_LOAD=FILE     a layer program loaded through the File menu first
//   VZR_PROBE_RUN=1         the run button pressed after the load
//   VZR_PROBE_SECONDS=S     how long the frequency is watched (default 1)
//   VZR_PROBE_GRAB=FILE.png a picture of the main window, taken at the end
//
// The report has one "key=value" line each: the first and the last text of
// the frequency display, the frames it changed on, the window title and the
// run button's caption.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

namespace {

QString env(const char* name) {
  return qEnvironmentVariable(name);
}

class Probe : public QObject {
 public:
  Probe() {
    seconds_ = env("VZR_PROBE_SECONDS").isEmpty() ? 1.0 : env("VZR_PROBE_SECONDS").toDouble();
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    timer_.start();
  }

 private:
  enum class Stage { WaitWindow, Loading, WaitFrequency, Watching, Done };

  QMainWindow* window() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMainWindow*>(w); m != nullptr && m->isVisible()) return m;
    return nullptr;
  }

  QString frequency() const {
    auto* l = window_ ? window_->findChild<QLabel*>("labfreq") : nullptr;
    return l ? l->text() : QString();
  }

  void step() {
    switch (stage_) {
      case Stage::WaitWindow:
        window_ = window();
        if (window_ == nullptr) return;
        if (!env("VZR_PROBE_LOAD").isEmpty()) {
          stage_ = Stage::Loading;
          if (QAction* load = window_->findChild<QAction*>("Load")) {
            // The file dialog is modal: this timer keeps running under it.
            QTimer::singleShot(0, load, &QAction::trigger);
            return;
          }
        }
        stage_ = Stage::WaitFrequency;
        return;
      case Stage::Loading:
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
          dialog->selectFile(env("VZR_PROBE_LOAD"));
          static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
          loaded_ = true;
          return;
        }
        if (loaded_ && QApplication::activeModalWidget() == nullptr) {
          if (env("VZR_PROBE_RUN") == "1")
            if (auto* run = window_->findChild<QPushButton*>("Command1")) run->click();
          stage_ = Stage::WaitFrequency;
        }
        return;
      case Stage::WaitFrequency: {
        const QString f = frequency();
        bool number = false;
        f.toDouble(&number);
        if (!number) return;
        first_ = last_ = f;
        clock_.start();
        stage_ = Stage::Watching;
        return;
      }
      case Stage::Watching: {
        const QString f = frequency();
        if (f != last_) ++changes_;
        last_ = f;
        if (clock_.elapsed() < seconds_ * 1000) return;
        finish();
        return;
      }
      case Stage::Done:
        return;
    }
  }

  void finish() {
    stage_ = Stage::Done;
    timer_.stop();
    auto* run = window_->findChild<QPushButton*>("Command1");
    if (const QString grab = env("VZR_PROBE_GRAB"); !grab.isEmpty()) window_->grab().save(grab);
    QFile out(env("VZR_PROBE_OUT"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    const QString report = QString("first=%1\nlast=%2\nchanges=%3\ntitle=%4\nrun=%5\n")
                               .arg(first_, last_)
                               .arg(changes_)
                               .arg(window_->windowTitle(), run ? run->text() : QString());
    out.write(report.toUtf8());
  }

  QTimer timer_;
  Stage stage_ = Stage::WaitWindow;
  QMainWindow* window_ = nullptr;
  bool loaded_ = false;
  double seconds_ = 1.0;
  QElapsedTimer clock_;
  QString first_;
  QString last_;
  int changes_ = 0;
};

class ProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "window_probe.json")

 public:
  QObject* create(const QString& key, const QString&) override {
    return key == "vzrprobe" ? new Probe : nullptr;
  }
};

}  // namespace

#include "window_probe.moc"
