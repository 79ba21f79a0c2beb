#include "journeys/Journey.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

namespace journey {
namespace {

// QProcess needs an application object; the journeys share one.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "journey_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

}  // namespace

bool StandIn::Start() {
  EnsureApp();
  QStringList args{"--data-dir", dataDir};
  if (!contentDir.isEmpty()) args << "--content-dir" << contentDir;
  if (port > 0) args << "--port" << QString::number(port);
  process.start(ZEFRA_SERVER, args);
  if (!process.waitForReadyRead(20000)) return false;
  const QStringList parts = QString::fromUtf8(process.readLine()).trimmed().split(' ');
  if (parts.size() < 3 || parts[0] != "listening") return false;
  url = parts[1];
  ca = parts[2].mid(3);
  port = url.section(':', -1).toInt();
  return true;
}

void StandIn::Stop() {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(5000)) process.kill();
  process.waitForFinished();
}

void StandIn::Settings(const QJsonObject& changes) const {
  QFile file(dataDir + "/settings.json");
  QJsonObject settings;
  if (file.open(QIODevice::ReadOnly)) settings = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  for (auto it = changes.begin(); it != changes.end(); ++it) settings[it.key()] = it.value();
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(QJsonDocument(settings).toJson());
}

QJsonObject StandIn::Users() const {
  QFile file(dataDir + "/state.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object()["users"].toObject();
}

void StartDrive(QProcess& drive, const QString& dataDir, const StandIn* server, const QStringList& options) {
  EnsureApp();
  // The software renderer's compiled shaders and the window system keep allocations that a leak
  // check reports from unknown code; the app's own leaks are checked by the display-free tests.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
  drive.setProcessEnvironment(environment);
  QStringList args{"-a", "-s", "-screen 0 1280x1024x24", ZEFRA_DRIVE, "--data-dir", dataDir};
  if (server) args << "--server" << server->url << "--ca-file" << server->ca;
  drive.start("xvfb-run", args + options);
}

DriveRun Drive(const QString& lines, const QString& dataDir, const StandIn* server, const QStringList& options,
               int seconds) {
  QProcess drive;
  StartDrive(drive, dataDir, server, options);
  drive.write(lines.toUtf8());
  drive.closeWriteChannel();
  if (!drive.waitForFinished(seconds * 1000)) {
    drive.kill();
    drive.waitForFinished();
  }
  DriveRun run;
  run.exitCode = drive.exitStatus() == QProcess::NormalExit ? drive.exitCode() : -1;
  run.lines = QString::fromUtf8(drive.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  run.errors = QString::fromUtf8(drive.readAllStandardError());
  return run;
}

}  // namespace journey
