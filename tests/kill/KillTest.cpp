// The real app killed at random moments of its start: zefra-drive in its window against the
// stand-in server, taken down with SIGKILL at a seeded moment of its first start (from its first
// answer until as long as a whole start took another device: the logo, the registration and every
// save write, the content download and its installation), then started again. Each next start must reach the home as
// the same user: the server still has one user for this app (a lost or torn save would register anew, or fail its
// login), no save was set aside as unreadable, and the download completes.
//
//   ctest runs a handful of moments; a long run: ZEFRA_KILL_MOMENTS=200 bin/kill_tests
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <random>

#include "journeys/Journey.h"

namespace {

using namespace journey;

constexpr int kCtestMoments = 4;
constexpr std::uint32_t kSeed = 20240101;

// The first start, to the home: the title, its start text, the download question, the home.
const QString kFirstStart = "timeout 40\nscene Title\nsee タップしてスタート\ntap タップしてスタート\n" +
                            kAcceptDownload + "timeout 120\nscene Home\n";
// A later start: the download question comes only while the content is not complete, so its two
// lines may fail; the start succeeds when its last line, the home, is answered "ok".
const QString kNextStart =
    "timeout 40\nscene Title\nsee タップしてスタート\ntap タップしてスタート\n"
    "timeout 12\nsee ダウンロードサイズ\nsleep 1\ntap はい\ntimeout 120\nscene Home\n";

// The zefra-drive process under an xvfb-run process, by their ids.
pid_t DriveUnder(qint64 parent) {
  QDir proc("/proc");
  for (const QString& entry : proc.entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    QFile stat("/proc/" + entry + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QString line = QString::fromUtf8(stat.readAll());
    // "pid (comm) state ppid ..."; comm may hold spaces, so read after its closing parenthesis.
    const int close = line.lastIndexOf(')');
    const QString comm = line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1);
    const QStringList rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2) continue;
    if (comm.startsWith("zefra-drive") && rest[1].toLongLong() == parent) return static_cast<pid_t>(pid);
  }
  return -1;
}

// One start that is killed `delay` seconds after the app answered its first line (or, when it
// reaches the home first, one that simply ends). Returns false when it never answered.
bool KilledStart(const QString& app, const StandIn& server, double delay, QString& log) {
  QProcess drive;
  StartDrive(drive, app, &server);
  drive.write(kFirstStart.toUtf8());
  drive.closeWriteChannel();
  QElapsedTimer sinceStart;
  QString out;
  while (drive.state() != QProcess::NotRunning) {
    drive.waitForReadyRead(20);
    out += QString::fromUtf8(drive.readAllStandardOutput());
    if (!sinceStart.isValid() && out.contains("ok")) sinceStart.start();  // the app runs and answers
    if (sinceStart.isValid() && sinceStart.elapsed() >= delay * 1000) {
      const pid_t app = DriveUnder(drive.processId());
      if (app > 0) ::kill(app, SIGKILL);
      break;
    }
    if (!sinceStart.isValid() && out.contains("error")) break;
  }
  drive.waitForFinished(30000);
  out += QString::fromUtf8(drive.readAllStandardOutput());
  log = out + QString::fromUtf8(drive.readAllStandardError());
  return sinceStart.isValid();
}

struct KillRun : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(server.Start());
    // A whole first start of another device, timed: the window the moments fall in.
    QElapsedTimer timer;
    timer.start();
    const DriveRun probe = Drive(kFirstStart, dir.path() + "/probe", &server);
    if (probe.exitCode != 0) GTEST_SKIP() << "a first start does not reach the home: " << probe.Text();
    window = timer.elapsed() / 1000.0;
    probeUsers = server.Users().keys();
    baseline = probeUsers.size();
  }
  int Registered() const { return static_cast<int>(server.Users().size()) - baseline; }
  QTemporaryDir dir;
  StandIn server{dir.path() + "/server"};
  QString app = dir.path() + "/app";
  double window = 0;  // seconds of the probe's whole start
  int baseline = 0;
  QStringList probeUsers;
};

TEST_F(KillRun, EveryStartAfterAKillReachesTheHomeAsTheSameUser) {
  const char* wanted = std::getenv("ZEFRA_KILL_MOMENTS");
  const int moments = wanted && std::atoi(wanted) > 0 ? std::atoi(wanted) : kCtestMoments;
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> moment(0, window);
  const auto began = std::chrono::steady_clock::now();
  QString firstUser;
  int killed = 0;
  for (int i = 0; i < moments; ++i) {
    // After the first, each round starts with the content gone, so that the download runs again.
    if (i > 0) QDir(app + "/cache").removeRecursively();
    const double delay = moment(random);
    SCOPED_TRACE("moment " + std::to_string(i) + ": killed " + std::to_string(delay) + " s into the start");
    QString log;
    ASSERT_TRUE(KilledStart(app, server, delay, log)) << log.toStdString();
    ++killed;
    const DriveRun next = Drive(kNextStart, app, &server);
    ASSERT_FALSE(next.lines.isEmpty()) << next.Text();
    ASSERT_EQ(next.lines.last(), "ok") << "the start after the kill did not reach the home:\n" << next.Text();
    // One user for this app, the same one every time.
    ASSERT_EQ(Registered(), 1) << next.Text();
    QString user;
    for (const QString& uuid : server.Users().keys())
      if (!probeUsers.contains(uuid)) user = uuid;
    if (firstUser.isEmpty()) firstUser = user;
    EXPECT_EQ(user, firstUser);
    // No save was found torn and set aside.
    const QStringList kept = QDir(app).entryList({"*.unreadable*"});
    ASSERT_TRUE(kept.isEmpty()) << kept.join(' ').toStdString();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("kill: %d moments in a window of %.1f s, %.0f s in all\n", killed, window, seconds);
}

}  // namespace
