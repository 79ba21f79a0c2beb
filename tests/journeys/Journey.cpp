#include "journeys/Journey.h"

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/server/cServerConnectManager.h"  // the save record packs the versions record
#include "app/storage/cIOManager.h"
#include "app/storage/cPreferenceManager.h"
#include "base/Files.h"
#include "base/Hmac.h"
#include "support/TestHost.h"

namespace journey {
namespace {

// QProcess needs an application object; the journeys share one.
void EnsureApp() {
  // QCoreApplication keeps references to argc and argv, so these must live as long as it does.
  // Later calls find the object already built.
  static int argc = 1;
  static char name[] = "journey_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// What a ScopedEnvironment sets, while one lives.
std::vector<std::pair<QString, QString>>& Overrides() {
  static std::vector<std::pair<QString, QString>> overrides;
  return overrides;
}

QProcessEnvironment DriveEnvironment() {
  // The software renderer's compiled shaders and the window system keep allocations that a leak
  // check reports from unknown code; the app's own leaks are checked by the display-free tests.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Replaces an ASAN_OPTIONS of the calling shell instead of adding to it.
  environment.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
  // The locale as a user's desktop gives it: LANG alone, so that no LC_ALL or LC_* of the shell that
  // ran the tests decides it instead.
  for (const QString& name : environment.keys())
    if (name == "LANGUAGE" || name.startsWith("LC_")) environment.remove(name);
  environment.insert("LANG", JourneyLocale());
  // Last, so that an override of LANG wins over the line above and an LC_ variable set on purpose
  // survives the removal.
  for (const auto& [name, value] : Overrides()) environment.insert(name, value);
  return environment;
}

QStringList DriveArguments(const QString& dataDir, const StandIn* server, const QStringList& options) {
  // -a lets xvfb-run pick a free display number, so runs side by side do not collide. The screen
  // setting is one argument, as -s takes a single string for the X server.
  QStringList args{"-a", "-s", "-screen 0 1280x1024x24", ZEFRA_DRIVE, "--data-dir", dataDir};
  if (server) args << "--server" << server->url << "--ca-file" << server->ca;
  return args + options;
}

// The parent process id from /proc/<pid>/stat (after the command's closing parenthesis).
qint64 ParentOf(qint64 pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The command's name may itself hold spaces and parentheses, so the last one counts: in "812 (a)
  // b) S 640 1", skipping four characters from there lands on 640. A process that has gone gives
  // an empty text and -1.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return -1;
  return std::atoll(stat.c_str() + close + 4);  // ") S <ppid>"
}

// A process below `ancestor` whose program is zefra-drive; -1 when none.
qint64 FindDriveBelow(qint64 ancestor) {
  const QString program = QFileInfo(ZEFRA_DRIVE).fileName();
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    // The exe link names the program that really runs; the wrapper has zefra-drive's path only
    // among its arguments and does not match.
    if (!number || QFileInfo(QFile::symLinkTarget("/proc/" + entry + "/exe")).fileName() != program) continue;
    // The wrapper need not be the direct parent, so the whole chain is climbed, until process 1 or
    // a failed look-up (-1). Drives of other tests have other ancestors and are passed over.
    for (qint64 up = ParentOf(pid); up > 1; up = ParentOf(up))
      if (up == ancestor) return pid;
  }
  return -1;
}

}  // namespace

QString JourneyLocale() {
  const QString chosen = qEnvironmentVariable("ZEFRA_JOURNEY_LOCALE");
  return chosen.isEmpty() ? QStringLiteral("ja_JP.UTF-8") : chosen;
}

// Sets the list anew and the destructor empties it, so a nested scope would take the outer one's
// variables away. Apps already started keep the environment they got.
ScopedEnvironment::ScopedEnvironment(std::initializer_list<std::pair<QString, QString>> variables) {
  Overrides().assign(variables.begin(), variables.end());
}

ScopedEnvironment::~ScopedEnvironment() { Overrides().clear(); }

bool WaitUntil(const std::function<bool()>& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the deadline, so it gets one look even with 0 seconds and a
  // last one after the final sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

QStringList StandIn::Transfers() const {
  QFile file(dataDir + "/requests.log");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList StandIn::CompletedPackages(int from) const {
  QStringList packages;
  const QStringList log = Transfers();
  // `from` counts every line of the log, cut transfers included, so a Transfers().size() taken
  // earlier marks the place to go on from.
  for (int i = from; i < log.size(); ++i) {
    const QStringList parts = log[i].split(' ');
    // "Android/story/se/se1 900/900 complete" gives "story/se/se1", the first 8 characters being
    // "Android/". A line still being written lacks the full third word and does not count yet.
    if (parts.size() == 3 && parts[2] == "complete" && parts[0].startsWith("Android/") &&
        parts[0] != "Android/manifest.bytes" && parts[0] != "Android/Android")
      packages << parts[0].mid(8);
  }
  return packages;
}

QJsonObject StandIn::Catalogue(const QString& catalogue) const {
  QFile file(contentDir + (catalogue.isEmpty() ? "" : "/" + catalogue) + "/Android/packages.json");
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList CacheProblems(const QString& appDataDir, const QJsonObject& catalogue) {
  QStringList problems;
  const QJsonArray packages = catalogue["packages"].toArray();
  // Otherwise a catalogue that could not be read would pass for an intact cache.
  if (packages.isEmpty()) problems << "the catalogue lists no packages";
  for (const auto& value : packages) {
    const QJsonObject package = value.toObject();
    const QString name = package["fileName"].toString();
    const auto bytes = base::ReadFile((appDataDir + "/cache/" + name).toStdString());
    if (!bytes) {
      problems << name + ": missing";
      continue;
    }
    const auto crc = static_cast<qint64>(base::Crc32(*bytes));
    // Compared in 64 bits, since a CRC can reach 4294967295, beyond what toInt can return.
    if (crc != package["crc"].toInteger() || static_cast<qint64>(bytes->size()) != package["fileSize"].toInteger())
      problems << QString("%1: %2 bytes with CRC %3, the catalogue says %4 bytes with CRC %5")
                      .arg(name)
                      .arg(bytes->size())
                      .arg(crc)
                      .arg(package["fileSize"].toInteger())
                      .arg(package["crc"].toInteger());
  }
  return problems;
}

DriveSession::~DriveSession() {
  if (process_.state() == QProcess::NotRunning) return;
  // The app goes first, as a kill of the wrapper would not reach it; the kill below serves when no
  // app was found.
  Kill();
  process_.kill();
  process_.waitForFinished(5000);
}

bool DriveSession::Start(const QString& dataDir, const StandIn* server, const QStringList& options) {
  EnsureApp();
  process_.setProcessEnvironment(DriveEnvironment());
  process_.start("xvfb-run", DriveArguments(dataDir, server, options));
  return process_.waitForStarted(10000);
}

bool DriveSession::Line(const QString& line, int seconds) {
  process_.write((line + "\n").toUtf8());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // Takes all whole lines that have come before the state is looked at, so the last answer of a
    // run that has just ended still counts. A half line stays in the buffer.
    while (process_.canReadLine()) {
      const QString answer = QString::fromUtf8(process_.readLine()).trimmed();
      lines << answer;
      if (answer == "ok") return true;
      if (answer.startsWith("error:")) return false;
    }
    if (process_.state() == QProcess::NotRunning) return false;
    // No event loop runs here: this wait is what lets QProcess take in output and notice the end.
    process_.waitForReadyRead(100);
  }
  lines << "(no answer to \"" + line + "\")";
  return false;
}

int DriveSession::Finish(int seconds) {
  process_.closeWriteChannel();
  if (!process_.waitForFinished(seconds * 1000)) {
    Kill();
    return -1;
  }
  // Output that no call of Line has read, kept for the failure text.
  lines += QString::fromUtf8(process_.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

bool DriveSession::Kill() {
  const qint64 pid = FindDriveBelow(process_.processId());
  // Without a running wrapper the process id is 0, which no chain of parents reaches, so the
  // search gives -1.
  if (pid <= 0) return false;
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  // The wrapper ends with its child and takes its X server along.
  process_.closeWriteChannel();
  if (!process_.waitForFinished(20000)) process_.kill();
  process_.waitForFinished();
  return true;
}

bool StandIn::Start() {
  EnsureApp();
  QStringList args{"--data-dir", dataDir};
  if (!contentDir.isEmpty()) args << "--content-dir" << contentDir;
  // 0 until a start has succeeded; from then on the same port is asked for again, so an app
  // holding the old url reaches the restarted server.
  if (port > 0) args << "--port" << QString::number(port);
  process.start(ZEFRA_SERVER, args);
  if (!process.waitForReadyRead(20000)) return false;
  const QStringList parts = QString::fromUtf8(process.readLine()).trimmed().split(' ');
  if (parts.size() < 3 || parts[0] != "listening") return false;
  url = parts[1];
  // "ca=/x/ca.pem" becomes "/x/ca.pem". The port is what follows the last colon, as the scheme has
  // one too.
  ca = parts[2].mid(3);
  port = url.section(':', -1).toInt();
  return true;
}

// url, ca and port stay, so a drive can still be pointed at a server that is down.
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
  // Merged by top-level key: an earlier "appVersion" survives a change of "maintenance", but a
  // nested object is replaced whole.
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
  drive.setProcessEnvironment(DriveEnvironment());
  drive.start("xvfb-run", DriveArguments(dataDir, server, options));
}

DriveRun Drive(const QString& lines, const QString& dataDir, const StandIn* server, const QStringList& options,
               int seconds) {
  QProcess drive;
  StartDrive(drive, dataDir, server, options);
  drive.write(lines.toUtf8());
  // Closes only once the lines above are written; the end of input then ends the run.
  drive.closeWriteChannel();
  if (!drive.waitForFinished(seconds * 1000)) {
    drive.kill();
    drive.waitForFinished();
  }
  DriveRun run;
  // A run killed for taking too long gives -1.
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
  // After the edit, so the caller sees the record as written.
  if (read) *read = *record;
  return true;
}

}  // namespace journey
