#include "journeys/Journey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "app/frame/cSystem.h"
#include "app/server/cServerConnectManager.h"  // the save record packs the versions record
#include "app/storage/cIOManager.h"
#include "app/storage/cPreferenceManager.h"
#include "support/TestHost.h"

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
  // Also before the first start: the server reads a file it finds, with its defaults for missing keys.
  QDir().mkpath(dataDir);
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

DriveRun Drive(const QString& lines, const QString& dataDir, const StandIn* server, const QStringList& options,
               int seconds) {
  EnsureApp();
  QProcess drive;
  // The software renderer's compiled shaders and the window system keep allocations that a leak
  // check reports from unknown code; the app's own leaks are checked by the display-free tests.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
  drive.setProcessEnvironment(environment);
  QStringList args{"-a", "-s", "-screen 0 1280x1024x24", ZEFRA_DRIVE, "--data-dir", dataDir};
  if (server) args << "--server" << server->url << "--ca-file" << server->ca;
  drive.start("xvfb-run", args + options);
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

bool EditSave(const QString& dataDir, const std::function<void(cSaveDataInfo&)>& edit, cSaveDataInfo* read) {
  // The cipher's key and vector are settings of the app's assets, which a test host loads.
  test::TestHost host;
  host.Start();
  cSystem::LoadGlobalSetting();
  const std::string path = dataDir.toStdString() + "/" + std::string(cPreferenceManager::FILE_NAME) +
                           std::string(Library::Common::qbzDefine::BIN_EXTENSION);
  if (!QFile::exists(QString::fromStdString(path))) return false;
  std::optional<cSaveDataInfo> record = cIOManager::Read<cSaveDataInfo>(path, true);
  if (!record) return false;
  if (edit) {
    edit(*record);
    cIOManager::Write(path, *record, true);
  }
  if (read) *read = *record;
  return true;
}

}  // namespace journey
