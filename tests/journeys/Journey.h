// What every journey needs: the stand-in server in a data folder of its own, and zefra-drive run
// in a real window on an X server of its own (xvfb-run) with lines on its standard input.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace journey {

// The stand-in server on a data folder; stoppable, and startable again on the same port.
struct StandIn {
  explicit StandIn(QString folder) : dataDir(std::move(folder)) {}
  ~StandIn() { Stop(); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // Starts it and reads its "listening URL ca=FILE" line; false when it does not come.
  bool Start();
  void Stop();
  // Writes settings (merged over the ones written before) while the server is stopped.
  void Settings(const QJsonObject& changes) const;
  // The registered users of its state file, by id.
  QJsonObject Users() const;

  QString dataDir, url, ca;
  // The build's packages and catalogue: the server's default resource version sends the app through
  // the content download. Empty: the server's own empty content folder, so no download is offered.
  QString contentDir = BuildContent();
  static QString BuildContent() { return QString(ZEFRA_GENERATED_ASSETS) + "/../content"; }
  int port = 0;
  QProcess process;
};

struct DriveRun {
  int exitCode = -1;
  QStringList lines;  // standard output: one answer per line given
  QString errors;     // standard error
  QString All() const { return lines.join('\n') + "\n" + errors; }
  std::string Text() const { return All().toStdString(); }
};

// Starts zefra-drive as Drive does, on an X server of its own, and leaves the process to the caller
// (for a test that reads its answers as they come, or kills it).
void StartDrive(QProcess& drive, const QString& dataDir, const StandIn* server = nullptr, const QStringList& options = {});

// Runs zefra-drive on the given lines (each answered "ok" or "error: ..."); with a server, every
// environment points at it. Ends the run after `seconds`.
DriveRun Drive(const QString& lines, const QString& dataDir, const StandIn* server = nullptr,
               const QStringList& options = {}, int seconds = 300);

// The download question of a first start, answered once its popup has opened.
inline const QString kAcceptDownload = "see ダウンロードサイズ\nsleep 1\ntap はい\n";

}  // namespace journey
