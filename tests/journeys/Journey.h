// What every journey needs: the stand-in server in a data folder of its own, and zefra-drive run
// in a real window on an X server of its own (xvfb-run) with lines on its standard input.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>

// Lists of texts in test failures, one a line.
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << "\n  " << list.join("\n  ").toStdString(); }

class cSaveDataInfo;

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
  // Its log of content transfers, one "<path> <sent>/<size> complete|cut" a line, oldest first.
  QStringList Transfers() const;
  // The catalogue's packages (paths under "Android/"; the catalogue and the dependency-manifest
  // package "Android" left out) whose transfer completed, in the order they did, from line `from` of
  // the log on.
  QStringList CompletedPackages(int from = 0) const;
  // The catalogue served ("packages.json" of its platform folder: file names, sizes, CRCs) under the
  // setting "catalogue" (empty: the content folder's own).
  QJsonObject Catalogue(const QString& catalogue = {}) const;

  QString dataDir, url, ca;
  // The build's packages and catalogue: the server's default resource version sends the app through
  // the content download. Empty: the server's own empty content folder, so no download is offered.
  QString contentDir = BuildContent();
  static QString BuildContent() { return QString(ZEFRA_GENERATED_ASSETS) + "/../content"; }
  int port = 0;
  QProcess process;
};

// The locale that journeys start the app under, as LANG (every other locale variable of the test's
// own environment left out): ZEFRA_JOURNEY_LOCALE, else ja_JP.UTF-8, the users' own.
QString JourneyLocale();

// Variables set in the environment of the apps that journeys start while it lives, over the locale
// and the rest (LANG=en_US.UTF-8 for a journey in English, QT_SCALE_FACTOR=2 for one at a display
// scale). One at a time.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::initializer_list<std::pair<QString, QString>> variables);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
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
void StartDrive(QProcess& drive, const QString& dataDir, const StandIn* server = nullptr,
                const QStringList& options = {});

// zefra-drive steered line by line, for journeys that act between lines (a SIGKILL, a server
// change). Ends the run when it goes.
class DriveSession {
 public:
  DriveSession() = default;
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  bool Start(const QString& dataDir, const StandIn* server = nullptr, const QStringList& options = {});
  // Sends one line and waits for its answer; false on "error: ..." or when none comes in `seconds`.
  // The output before the answer is kept in `lines`.
  bool Line(const QString& line, int seconds = 120);
  // The real zefra-drive process (not the X server's wrapper) killed with SIGKILL, as a phone's
  // system kills an app; then the wrapper ends. False when it was not found.
  bool Kill();
  // Ends the input and waits for the run to end; its exit code (-1: it did not end by itself).
  int Finish(int seconds = 60);
  QString All() const { return lines.join('\n') + "\n" + QString::fromUtf8(process_.readAllStandardError()); }
  std::string Text() const { return All().toStdString(); }

  QStringList lines;

 private:
  mutable QProcess process_;
};

// Runs zefra-drive on the given lines (each answered "ok" or "error: ..."); with a server, every
// environment points at it. Ends the run after `seconds`.
DriveRun Drive(const QString& lines, const QString& dataDir, const StandIn* server = nullptr,
               const QStringList& options = {}, int seconds = 300);

// The download question of a first start, answered once its popup has opened ("tap" waits until
// the button is still and open to touches).
inline const QString kAcceptDownload = "see ダウンロードサイズ\ntap はい\n";

// Packages of the catalogue that are missing from the app's cache folder or fail their CRC there,
// each with why; empty when the cache holds the whole catalogue intact.
QStringList CacheProblems(const QString& appDataDir, const QJsonObject& catalogue);

// Waits, looking every 50 ms, until the condition holds; false after `seconds`.
bool WaitUntil(const std::function<bool()>& condition, double seconds);

// The app's save in a data folder, read and written as the app does (its record, enciphered), so that
// a journey can start from a chosen state. False when there is no readable save yet; a null `edit`
// only reads it into `read`.
bool EditSave(const QString& dataDir, const std::function<void(cSaveDataInfo&)>& edit, cSaveDataInfo* read = nullptr);
inline bool ReadSave(const QString& dataDir, cSaveDataInfo& read) { return EditSave(dataDir, {}, &read); }

}  // namespace journey
