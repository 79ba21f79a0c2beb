// zefra-drive: the real app in its real window, steered by lines on standard input. Each line is
// answered with its output and then "ok" or "error: why". Waits are checked once a logic frame and
// end with an error after the time-out (20 s unless changed by "timeout SECONDS").
#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Scene.h"
#include "app/AppMain.h"
#include "base/NumberFormat.h"
#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Graphic.h"
#include "host/GameWidget.h"
#include "host/Host.h"
#include "host/Modules.h"
#include "host/Options.h"

namespace {

// Printed after the host's own usage text, both for the help option and for a wrong one. Nothing
// ties this list to the words that Parse and ParseWaits know, so a change to a command has to be
// made here as well.
const char* const kLines =
    "\nLines on standard input:\n"
    "  scene NAME            wait until that scene is current\n"
    "  see TEXT              wait until a visible label contains the text\n"
    "  tap TEXT | tap /Path  wait until that label or object is shown, still and open to touches,\n"
    "                        then press and release at its centre\n"
    "  ready TEXT | ready /Path  wait until that label or object could be tapped (as tap does)\n"
    "  touch X Y             press and release at a point (fractions of the window from its top left)\n"
    "  tap|touch ... until T the same until T (a label's text or /Path) shows, again each 1.5 s\n"
    "  tap|touch ... until gone T                  ... until T no longer shows\n"
    "  taps T1 | T2 ...      wait for one of the targets, then tap the first that shows until none does\n"
    "  gone TEXT | gone /P   wait until no visible label contains the text, or the object is inactive\n"
    "  state /Path STATE     wait until a state machine on the object is in that state\n"
    "  reads /Path TEXT      wait until the label on the object reads exactly the text\n"
    "  watch TEXT            from now on, note whether a label with the text ever shows\n"
    "  saw TEXT              an error unless a watched text has shown since its watch\n"
    "  type TEXT             commit text as an input method does\n"
    "  key back              press and release the back key (Escape)\n"
    "  page SCRIPT           run JavaScript in the web view and print the result\n"
    "  texts                 the visible labels, one a line\n"
    "  tree                  the active objects with their state machines' states\n"
    "  shapes /Object/Path   the blend-shape weights above 0 of its skinned meshes\n"
    "  frames                how many frames the window has drawn so far\n"
    "  locale                the app's locale: the C library's categories, the toolkit's and the\n"
    "                        language that its texts are shown in\n"
    "  display               the device pixel ratio, the window's size and its size in pixels\n"
    "  shot FILE             save a PNG of the window\n"
    "  sleep SECONDS         pause\n"
    "  timeout SECONDS       the limit of each wait (default 20)\n";

// Taken from the steady clock, so that a change of the system's time neither ends a wait early nor
// stretches it. Only differences between two results mean anything.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Seconds as the lines give them, "1.5" in every locale.
bool ParseNumber(const std::string& text, double& out) {
  // Zero passes and a negative number does not; a caller that needs more than 0, as "timeout"
  // does, checks that itself. On failure `out` keeps its old value.
  const auto number = base::ParseDouble(text);
  if (!number || *number < 0) return false;
  out = *number;
  return true;
}

// A step of a command: called at once and then once a frame until it reports done. It fills `output`
// lines and, on failure, `error`.
struct Outcome {
  // The default, not done, means "call me again next frame", which is why steps return {} while
  // they wait. {true, {}} is success and {true, "text"} is failure. An error given with `done`
  // false is not reported: the step goes on, or the time-out writes its own text over it.
  bool done = false;
  std::string error;
};
using Step = std::function<Outcome(std::vector<std::string>& output)>;

// Lines read from standard input on the reader thread, taken by the main thread once a frame.
struct Inbox {
  // Guards both fields below. The end is flagged only after the last line was pushed, so whoever
  // sees the flag under the lock can also see the last of the lines.
  std::mutex mutex;
  std::deque<std::string> lines;
  bool endOfInput = false;
};

// Runs one command at a time on the main thread. Poll, called after a frame, takes a line, has
// Parse turn it into a Step, and calls that Step once a frame until it is done or the deadline
// passes; Answer then prints the result and the next line gets its turn. What a command has to
// remember between frames lives in its Step, while the deadline and the text for a time-out are
// members shared by all of them.
class Driver : public QObject {
 public:
  Driver(host::Host& host, std::shared_ptr<Inbox> inbox)
      : host_(host), widget_(host.widget()), inbox_(std::move(inbox)) {
    // This signal is the only thing that moves the commands on: without frames no line is read,
    // answered or timed out.
    connect(&widget_, &host::GameWidget::frameRan, this, &Driver::Poll);
    // Decided once for the whole run. With xdotool, clicks and the back key go through the X
    // server; on another platform, or without the tool, Click and KeyBack send events straight to
    // the widget.
    useXdotool_ = QGuiApplication::platformName() == "xcb" && !QStandardPaths::findExecutable("xdotool").isEmpty();
  }

  // Stays true after the first line that failed and decides the exit code, so it is read after
  // AppQuit, which may still add errors.
  bool HadError() const { return hadError_; }
  // The app closed while a line was still waiting.
  void AppQuit() {
    // The line being worked on has already left lines_, so it needs an answer of its own besides
    // those still queued.
    if (current_) Answer({}, "the app quit");
    for (std::size_t i = 0; i < lines_.size(); ++i) Answer({}, "the app quit");
    lines_.clear();
  }

 private:
  void Poll() {
    // Done before any command runs and also while another one waits, so that a label which shows
    // for only a few frames is still noted. A text once seen is not looked up again.
    for (auto& [text, seen] : watched_)
      if (!seen) seen = drive::FindLabel(text).has_value();
    {
      // Held just long enough to move the lines over; the commands below run without it, so the
      // reader thread is not blocked by a slow step.
      std::lock_guard lock(inbox_->mutex);
      for (auto& line : inbox_->lines) lines_.push_back(std::move(line));
      inbox_->lines.clear();
      endOfInput_ = inbox_->endOfInput;
    }
    // Several lines can be answered in one frame: "texts" followed by "frames" are both done on
    // their first call. The loop leaves only when a step has to wait or no line is left.
    while (true) {
      if (!current_) {
        if (lines_.empty()) {
          // Reached only when the queue is empty and no step is running, so input that ends early,
          // as from a pipe, still has its lines carried out first.
          if (endOfInput_) host_.Quit(hadError_ ? 1 : 0);
          return;
        }
        // Spaces at the end are cut along with the carriage return of a CRLF line, so no command
        // can ask for a text that ends in a space.
        std::string line = lines_.front();
        lines_.pop_front();
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Blank lines and comments get no answer at all, not even "ok"; whoever counts answers
        // must not count these lines.
        if (line.empty() || line.front() == '#') continue;
        std::string error;
        // An empty Step means the line was refused, and Parse must then have set `error`: with an
        // empty one, Answer would print "ok".
        current_ = Parse(line, error);
        if (!current_) {
          Answer({}, error);
          continue;
        }
        // Set after Parse, so the time-out in force is the one that Parse leaves behind. The step
        // may still move the deadline, as "sleep" does.
        deadline_ = Now() + timeout_;
        // Emptied once a line and not once a frame. A step that appends must therefore do so only
        // in the call that ends it, or its lines would be printed several times.
        output_.clear();
      }
      Outcome outcome;
      // An exception becomes the error of this one line, and the lines after it still run.
      try {
        outcome = current_(output_);
      } catch (const std::exception& e) {
        outcome = {true, e.what()};
      }
      if (!outcome.done) {
        // Checked after the step was called, so a step that finishes in this frame succeeds even
        // if its time has just run out. waiting_ is read after that call too and holds the latest
        // reason.
        if (Now() < deadline_) return;  // again next frame
        outcome.error = "timed out after " + Seconds(timeout_) + " s " + waiting_;
      }
      // Frees the step with the state it captured, and tells the next round of the loop to take a
      // new line.
      current_ = nullptr;
      Answer(output_, outcome.error);
    }
  }

  void Answer(const std::vector<std::string>& output, const std::string& error) {
    // Lines gathered before a failure are printed too, ahead of the error.
    for (const auto& line : output) std::fprintf(stdout, "%s\n", line.c_str());
    if (error.empty()) {
      std::fputs("ok\n", stdout);
    } else {
      hadError_ = true;
      std::fprintf(stdout, "error: %s\n", error.c_str());
    }
    // Output to a pipe is held back in a buffer; without the flush, a caller that waits for "ok"
    // before it sends the next line would wait for good.
    std::fflush(stdout);
  }

  static std::string Seconds(double s) { return base::FormatShortest(s); }

  // Splits at the first space: "state /Menu Open" gives the word "state" and the rest "/Menu
  // Open". The steps copy what they need from these strings, since they run long after this call
  // has returned. Some commands do their work right here and return a step that only reports
  // success.
  Step Parse(const std::string& line, std::string& error) {
    const auto space = line.find(' ');
    const std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    auto needs = [&](const char* what) {
      if (!rest.empty()) return true;
      error = word + " needs " + what;
      return false;
    };

    if (word == "scene") {
      if (!needs("a scene name")) return nullptr;
      waiting_ = "for the scene " + rest + " (current: " + drive::ActiveSceneName() + ")";
      return [this, rest](std::vector<std::string>&) -> Outcome {
        // Built anew each frame, so that a time-out names the scene that is current then and not
        // the one at the start.
        waiting_ = "for the scene " + rest + " (current: " + drive::ActiveSceneName() + ")";
        return {drive::ActiveSceneName() == rest, {}};
      };
    }
    if (word == "see") {
      if (!needs("a text")) return nullptr;
      waiting_ = "to see \"" + rest + "\"";
      return [rest](std::vector<std::string>&) -> Outcome { return {drive::FindLabel(rest).has_value(), {}}; };
    }
    if (word == "tap") {
      if (!needs("a label's text or an object path")) return nullptr;
      // Splits at the first " until ", which is 7 characters long: in "Start until Menu" it is
      // found at 5, so the target is the first 5 characters and the condition begins at 12,
      // "Menu". A label whose own text contains " until " can't be named whole here.
      if (const auto at = rest.find(" until "); at != std::string::npos)
        return TapUntil(rest.substr(0, at), rest.substr(at + 7));
      return Tap(rest);
    }
    if (word == "ready") {
      if (!needs("a label's text or an object path")) return nullptr;
      return Ready(rest);
    }
    if (word == "touch") {
      double x = 0, y = 0;
      std::string until;
      // The condition has to be cut off before the numbers are read, or it would be taken as part
      // of Y.
      if (const auto at = rest.find(" until "); at != std::string::npos) {
        until = rest.substr(at + 7);
        rest.erase(at);
      }
      const auto gap = rest.find(' ');
      if (gap == std::string::npos || !ParseNumber(rest.substr(0, gap), x) || !ParseNumber(rest.substr(gap + 1), y) ||
          x > 1 || y > 1) {
        error = "touch needs X Y as fractions 0..1 of the window from its top left";
        return nullptr;
      }
      if (!until.empty())
        return TapUntil(
            [this, x, y](QPointF& at) {
              // Worked out at the time of the press and not when the line is read, so the fraction
              // holds for the window's size at that moment: 0.5 in a window 800 wide is 400.
              at = QPointF(x * widget_.width(), y * widget_.height());
              return true;
            },
            "touching", until);
      // Unlike "tap", this asks neither whether something is there nor whether it is still moving;
      // it only waits for the first frame.
      return Press(
          [this, x, y](QPointF& at, std::string&) {
            at = QPointF(x * widget_.width(), y * widget_.height());
            return true;
          },
          "to touch");
    }
    if (word == "type") {
      if (!needs("a text")) return nullptr;
      return Type(rest);
    }
    if (word == "key") {
      if (rest != "back") {
        error = "the keys are: back";
        return nullptr;
      }
      return KeyBack();
    }
    if (word == "page") {
      if (!needs("a script")) return nullptr;
      return RunInPage(rest);
    }
    // A word that takes no argument is matched only without one, so "texts now" falls through to
    // the unknown-line error.
    if (word == "texts" && rest.empty()) {
      return [](std::vector<std::string>& out) -> Outcome {
        for (const auto& label : drive::VisibleLabels()) out.push_back(label.text);
        return {true, {}};
      };
    }
    if (word == "frames" && rest.empty()) {
      return [this](std::vector<std::string>& out) -> Outcome {
        out.push_back(std::to_string(widget_.FramesDrawn()));
        return {true, {}};
      };
    }
    if (word == "locale" && rest.empty()) {
      return [](std::vector<std::string>& out) -> Outcome {
        for (const auto& [name, category] : {std::pair{"LC_CTYPE", LC_CTYPE},
                                             {"LC_NUMERIC", LC_NUMERIC},
                                             {"LC_TIME", LC_TIME},
                                             {"LC_MESSAGES", LC_MESSAGES}}) {
          // With a null pointer, setlocale only reports the setting and changes nothing. The
          // result is copied at once, because a later setlocale call may overwrite the string it
          // points to.
          const char* now = std::setlocale(category, nullptr);
          out.push_back(std::string(name) + " " + (now ? now : "?"));
        }
        out.push_back("toolkit " + QLocale().name().toStdString());
        out.push_back("language " + engine::Application::SystemLanguage());
        return {true, {}};
      };
    }
    if (word == "display" && rest.empty()) {
      return [this](std::vector<std::string>& out) -> Outcome {
        // Waits for the window to show, as its ratio and size may still change until then.
        if (!widget_.isVisible()) return {};
        out.push_back("ratio " + base::FormatShortest(widget_.devicePixelRatioF()));
        out.push_back("window " + std::to_string(widget_.width()) + "x" + std::to_string(widget_.height()));
        out.push_back("pixels " + std::to_string(widget_.PixelWidth()) + "x" + std::to_string(widget_.PixelHeight()));
        return {true, {}};
      };
    }
    if (word == "tree" && rest.empty()) {
      return [](std::vector<std::string>& out) -> Outcome {
        out = drive::Tree();
        return {true, {}};
      };
    }
    if (word == "shapes") {
      if (!needs("an object path")) return nullptr;
      return Shapes(rest);
    }
    if (word == "shot") {
      if (!needs("a file name")) return nullptr;
      return Shot(rest);
    }
    if (word == "sleep") {
      double seconds = 0;
      if (!ParseNumber(rest, seconds)) {
        error = "sleep needs SECONDS";
        return nullptr;
      }
      // Counted from the moment the line is taken up, not from when it was sent.
      const double until = Now() + seconds;
      // Pausing is the point here; it still wakes once a frame like every other line, and the
      // time-out does not cut it short.
      return [this, until](std::vector<std::string>&) -> Outcome {
        // Poll sets the deadline after Parse, and calls the step before it checks that deadline,
        // so raising it here is in time. "sleep 30" under a time-out of 20 s gets a deadline at 31
        // s and ends at 30.
        deadline_ = std::max(deadline_, until + 1);
        return {Now() >= until, {}};
      };
    }
    if (word == "timeout") {
      double seconds = 0;
      if (!ParseNumber(rest, seconds) || seconds <= 0) {
        error = "timeout needs SECONDS above 0";
        return nullptr;
      }
      // Holds from this line on until another "timeout" changes it.
      timeout_ = seconds;
      return [](std::vector<std::string>&) -> Outcome { return {true, {}}; };
    }
    // ParseWaits returns no step both for a word it does not know and for a bad argument; only the
    // second sets `error`. Both empty means that the word is unknown.
    if (Step wait = ParseWaits(word, rest, error); wait || !error.empty()) return wait;
    error = "unknown line '" + line + "'";
    return nullptr;
  }

  // ---- Waits on what the scene shows: gone, state, taps, touch ... until ----

  // Whether a target shows: a visible label containing the text, or an active object by /Path. With
  // `at`, also where to tap it (false when it has no place on the window).
  bool Shows(const std::string& target, QPointF* at = nullptr) {
    std::optional<engine::Rect> rect;
    std::string why;
    if (target.front() == '/') {
      // Without `at` it is enough that the object is active, even if it has no rectangle on the
      // screen; with `at` the same object can fail here.
      if (!at) return drive::ObjectActive(target);
      rect = drive::ObjectRect(target, why);
    } else if (auto label = drive::FindLabel(target)) {
      if (!at) return true;
      // A label with neither width nor height gives no point to press, so `rect` stays empty and
      // the answer is false.
      if (label->screen.width > 0 || label->screen.height > 0) rect = label->screen;
    }
    if (!rect) return false;
    *at = widget_.ToWidget(rect->center());
    // The far edges are outside: in a window 800 wide, 799.5 counts and 800 does not. `at` is
    // written in both cases, so callers must go by the result.
    return at->x() >= 0 && at->y() >= 0 && at->x() < widget_.width() && at->y() < widget_.height();
  }

  Step ParseWaits(const std::string& word, const std::string& rest, std::string& error) {
    if (word == "gone") {
      if (rest.empty()) {
        error = "gone needs a text or an object path";
        return nullptr;
      }
      waiting_ = "for \"" + rest + "\" to go";
      // Succeeds on the first look if the target is not there yet. To wait for something to come
      // and then go, a "see" has to come first.
      return [this, rest](std::vector<std::string>&) -> Outcome { return {!Shows(rest), {}}; };
    }
    if (word == "state") {
      const auto gap = rest.find(' ');
      if (rest.empty() || rest.front() != '/' || gap == std::string::npos) {
        error = "state needs /Path STATE";
        return nullptr;
      }
      // The first space ends the path, so a path can't contain a space but a state's name can.
      const std::string path = rest.substr(0, gap), state = rest.substr(gap + 1);
      return [this, path, state](std::vector<std::string>&) -> Outcome {
        const std::vector<std::string> states = drive::MachineStates(path);
        std::string now;
        for (const auto& s : states) now += (now.empty() ? "" : ", ") + s;
        waiting_ = "for " + path + " to be in " + state + " (now: " + (now.empty() ? "no machine" : now) + ")";
        // One match among the object's states is enough, and the name must match in full.
        return {std::find(states.begin(), states.end(), state) != states.end(), {}};
      };
    }
    if (word == "reads") {
      const auto gap = rest.find(' ');
      if (rest.empty() || rest.front() != '/' || gap == std::string::npos) {
        error = "reads needs /Path TEXT";
        return nullptr;
      }
      const std::string path = rest.substr(0, gap), text = rest.substr(gap + 1);
      return [this, path, text](std::vector<std::string>&) -> Outcome {
        const std::optional<std::string> now = drive::LabelText(path);
        waiting_ = "for " + path + " to read \"" + text + "\" (now: " + (now ? "\"" + *now + "\"" : "no label") + ")";
        // An empty optional equals no string, so a missing label keeps the wait going instead of
        // ending it.
        return {now == text, {}};
      };
    }
    if (word == "watch" || word == "saw") {
      if (rest.empty()) {
        error = word + " needs a text";
        return nullptr;
      }
      // Both words act while the line is parsed. "watch" starts the note afresh with whether the
      // text shows right now, so a second watch of a text forgets the earlier sighting; "saw"
      // never waits and answers from the note as it stands.
      if (word == "watch")
        watched_[rest] = drive::FindLabel(rest).has_value();
      else if (!watched_.contains(rest))
        error = "\"" + rest + "\" is not watched";
      else if (!watched_[rest])
        error = "\"" + rest + "\" never showed since its watch";
      if (!error.empty()) return nullptr;
      return [](std::vector<std::string>&) -> Outcome { return {true, {}}; };
    }
    if (word == "taps") {
      std::vector<std::string> targets;
      // For "A | B", 5 characters long, the bar is found at 1, which gives "A" and moves `from` to
      // 4; no further bar is found, so "B" runs to the end and `from` becomes 8, past the size,
      // which ends the loop. Empty parts are skipped.
      for (std::size_t from = 0; from <= rest.size();) {
        std::size_t bar = rest.find(" | ", from);
        if (bar == std::string::npos) bar = rest.size();
        if (bar > from) targets.push_back(rest.substr(from, bar - from));
        from = bar + 3;
      }
      if (targets.empty()) {
        error = "taps needs targets (a label's text or /Path) parted by \" | \"";
        return nullptr;
      }
      return TapWhileShown(std::move(targets));
    }
    return nullptr;
  }

  // Waits for one of the targets, then taps the first that shows, each tap once the last one has
  // arrived and the scene has had a few frames to answer, until none shows.
  Step TapWhileShown(std::vector<std::string> targets) {
    struct State {
      bool started = false;
      // `releases` is the widget's count from before the last tap, or -1 with no tap on its way.
      // `frames` is the frame in which that tap's arrival was noticed, or 0 before that.
      long long releases = -1, frames = 0;
      int taps = 0;
    };
    // Shared, because the step is a const lambda inside a std::function, which may be copied: the
    // copies must go on with the same record. The other steps with a record of their own do the
    // same.
    auto state = std::make_shared<State>();
    waiting_ = "for one of the targets to show";
    return [this, targets, state](std::vector<std::string>&) -> Outcome {
      if (!widget_.isVisible() || widget_.FramesRun() == 0) return {};
      if (state->releases >= 0) {  // a tap on its way
        // The count has to pass the one noted before the tap: noted at 4, it waits for 5.
        if (widget_.PointerReleases() <= state->releases) return {};
        if (state->frames == 0) state->frames = widget_.FramesRun();
        // Arrival noticed at frame 100 means that the targets are looked at again from frame 103.
        // Looking sooner could find a target that the scene is just about to hide and tap it
        // twice.
        if (widget_.FramesRun() < state->frames + 3) return {};
        state->releases = -1;
        state->frames = 0;
      }
      // The order of the targets is their rank: while the first shows, the later ones are not
      // tapped.
      for (const auto& target : targets) {
        QPointF at;
        if (!Shows(target, &at)) continue;
        state->started = true;
        // Must be read before Click, which may deliver the release itself; read afterwards, the
        // count could already include it and the wait would not end.
        state->releases = widget_.PointerReleases();
        ++state->taps;
        waiting_ = "while tapping (" + std::to_string(state->taps) + " taps, last on \"" + target + "\")";
        std::string error = Click(at);
        return {!error.empty(), error};
      }
      // With nothing showing, the line is done only if it has tapped before; until then it keeps
      // waiting for the first target.
      return {state->started, {}};
    };
  }

  // Presses where `locate` says (false: not there yet), and again each 1.5 s while the target does
  // not show.
  Step TapUntil(std::function<bool(QPointF&)> locate, std::string doing, std::string target) {
    struct State {
      long long releases = -1;
      // The earliest time of the next press; 0 lets the first one go out at once.
      double next = 0;
      int presses = 0;
    };
    auto state = std::make_shared<State>();
    waiting_ = "for \"" + target + "\" after " + doing;
    // "gone T": until T no longer shows.
    const bool gone = target.rfind("gone ", 0) == 0;
    // "gone Menu" becomes "Menu", and `gone` turns the test around.
    if (gone) target.erase(0, 5);
    return [this, locate, doing, target, state, gone](std::vector<std::string>&) -> Outcome {
      if (!widget_.isVisible() || widget_.FramesRun() == 0) return {};
      // Done when the target shows, or with `gone` when it does not. This comes before any press,
      // so a condition that already holds ends the line with nothing pressed.
      if (Shows(target) != gone) return {true, {}};
      // No new press while the last one has not arrived, even if the 1.5 s are over, so presses
      // can't pile up in a slow scene.
      if (state->releases >= 0 && widget_.PointerReleases() <= state->releases) return {};
      QPointF at;
      // When `locate` finds no point, the time of the next press stays as it is, and it looks
      // again in the next frame.
      if (Now() < state->next || !locate(at)) return {};
      state->releases = widget_.PointerReleases();
      state->next = Now() + 1.5;
      ++state->presses;
      waiting_ = "for \"" + target + "\" after " + doing + " " + std::to_string(state->presses) + " times";
      std::string error = Click(at);
      return {!error.empty(), error};
    };
  }
  Step TapUntil(const std::string& what, const std::string& target) {
    // Needs only that the target shows on the window, not that it is still or uncovered as a plain
    // "tap" does; a press that comes too early is made up for by the next one.
    return TapUntil([this, what](QPointF& at) { return Shows(what, &at); }, "tapping \"" + what + "\"", target);
  }

  // Waits for the object, then lists the blend-shape weights of its skinned meshes.
  Step Shapes(const std::string& path) {
    waiting_ = "for the object " + path;
    return [this, path](std::vector<std::string>& out) -> Outcome {
      std::string why;
      auto lines = drive::BlendShapes(path, why);
      if (!lines) {
        waiting_ = "for the object " + path + " (" + why + ")";
        return {false, {}};
      }
      out = std::move(*lines);
      return {true, {}};
    };
  }

  // Finds a label or object that a person could tap: shown, still (the same rectangle over three
  // looks, one a frame, so that a popup that scales in has arrived), fully faded in and open to
  // touches, with nothing over its centre. False (with why) until then.
  std::function<bool(QPointF&, std::string&)> Tappable(const std::string& target) {
    // `target` must not be empty; "tap" and "ready" check that before they come here.
    const bool isPath = target.front() == '/';
    struct Still {
      engine::Rect last;
      float alpha = -1;
      int looks = 0;
    };
    auto still = std::make_shared<Still>();
    return [this, target, isPath, still](QPointF& at, std::string& why) {
      std::optional<engine::Rect> rect;
      engine::Ref<engine::SceneObject> object;
      if (isPath) {
        rect = drive::ObjectRect(target, why);
        if (rect) object = engine::SceneObject::Find(target);
      } else if (auto label = drive::FindLabel(target)) {
        if (label->screen.width > 0 || label->screen.height > 0)
          rect = label->screen, object = label->object;
        else
          why = "the label \"" + target + "\" has no rectangle on the screen";
      }
      if (!rect || !object) {
        // A target that goes away starts its count from the beginning, even if it comes back at
        // the same place.
        still->looks = 0;
        return false;
      }
      // Still: the same rectangle and the same alpha of its own graphic (a fade of the graphic's
      // colour has ended) over three looks.
      float alpha = 1;
      // An object without a graphic of its own counts as alpha 1, so only its rectangle decides.
      if (auto graphic = object->GetComponent<engine::Graphic>()) alpha = graphic->InheritedAlpha();
      // Counts looks that agree: unchanged in frames 10, 11 and 12 gives 1, 2 and 3, and the
      // target is still at 12. A move seen at 12 puts it back to 1. This relies on being called
      // once a frame.
      still->looks = *rect == still->last && alpha == still->alpha ? still->looks + 1 : 1;
      still->last = *rect;
      still->alpha = alpha;
      if (still->looks < 3) {
        why = "it still moves";
        return false;
      }
      // Asked only once the target is still, as what lies over its centre can change while things
      // move.
      if (!drive::TakesTouches(*object, rect->center(), why)) return false;
      at = widget_.ToWidget(rect->center());
      if (at.x() < 0 || at.y() < 0 || at.x() >= widget_.width() || at.y() >= widget_.height()) {
        why = "the target's centre is outside the window";
        return false;
      }
      return true;
    };
  }

  static std::string Describe(const std::string& target) {
    return target.front() == '/' ? "for the object " + target : "for a label with \"" + target + "\"";
  }

  // Waits until the target could be tapped, then presses and releases at its centre.
  Step Tap(const std::string& target) { return Press(Tappable(target), Describe(target)); }

  // Waits until the target could be tapped, and taps nothing.
  Step Ready(const std::string& target) {
    // Made once, outside the step, because it holds the count of looks; made anew each frame, it
    // would never get to three.
    auto tappable = Tappable(target);
    const std::string waiting = Describe(target);
    waiting_ = waiting;
    return [this, tappable, waiting](std::vector<std::string>&) -> Outcome {
      if (!widget_.isVisible() || widget_.FramesRun() == 0) return {};
      QPointF at;
      std::string why;
      if (tappable(at, why)) return {true, {}};
      waiting_ = waiting + (why.empty() ? "" : ": " + why);
      return {};
    };
  }

  // Finds a point (false: not yet), then sends a real press and release there and waits until the
  // engine has had a frame with both.
  Step Press(std::function<bool(QPointF&, std::string&)> locate, std::string waiting) {
    struct State {
      bool sent = false;
      long long releases = 0, frames = 0;
    };
    auto state = std::make_shared<State>();
    waiting_ = waiting;
    return [this, locate, state, waiting](std::vector<std::string>&) -> Outcome {
      // The first part runs until the press has gone out, the second waits for it to arrive.
      // `sent` keeps a later frame from pressing again.
      if (!state->sent) {
        if (!widget_.isVisible() || widget_.FramesRun() == 0) return {};
        QPointF at;
        std::string why;
        if (!locate(at, why)) {
          if (!why.empty()) waiting_ = waiting + ": " + why;
          return {};
        }
        // Read before Click, so that a release delivered within that call still counts as new.
        state->releases = widget_.PointerReleases();
        state->sent = true;
        std::string error = Click(at);
        if (!error.empty()) return {true, error};
        waiting_ = "for the press and release to arrive";
        return {};
      }
      if (widget_.PointerReleases() <= state->releases) return {};
      // Notes the frame in which the release was first seen and ends one frame later: seen at
      // frame 50, done at 51. 0 can stand for "not seen", since nothing is pressed before a first
      // frame has run.
      if (state->frames == 0) state->frames = widget_.FramesRun();
      return {widget_.FramesRun() > state->frames, {}};
    };
  }

  // `at` is in the widget's device-independent pixels.
  std::string Click(QPointF at) {
    // Cut to a whole pixel, to which 0.5 is added below, so the press lands in the pixel's middle:
    // 120.7 becomes 120 and then 120.5.
    const int x = static_cast<int>(at.x()), y = static_cast<int>(at.y());
    if (useXdotool_) {
      // The X server counts its own pixels from the window's corner: under a display scale
      // (QT_SCALE_FACTOR, a dense screen) each device-independent pixel is several of them.
      QWidget* window = widget_.window();
      // With a ratio of 2 and the widget 30 below the window's top, the point 100.5, 50.5 becomes
      // 100.5, 80.5 in the window and 201, 161 for the X server.
      const QPointF pixel = widget_.mapTo(window, QPointF(x + 0.5, y + 0.5)) * window->devicePixelRatioF();
      QProcess tool;
      tool.start("xdotool", {"mousemove", "--window", QString::number(window->winId()),
                             QString::number(static_cast<int>(pixel.x())), QString::number(static_cast<int>(pixel.y())),
                             "click", "1"});
      // Blocks the main thread, and with it the frames, for up to 5 s. It is also false when the
      // tool could not be started.
      if (!tool.waitForFinished(5000) || tool.exitCode() != 0)
        return "xdotool failed: " + tool.readAllStandardError().trimmed().toStdString();
      return {};
    }
    // No X server tool: the same events straight to the widget.
    const QPointF local(x + 0.5, y + 0.5);
    const QPointF global = widget_.mapToGlobal(local);
    // The last two mouse arguments are the button that changed and the buttons held afterwards, so
    // the press names the left button twice and the release ends with none held. sendEvent returns
    // only after the widget has handled the event, so events on the stack are fine.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget_, &release);
    return {};
  }

  Step KeyBack() {
    // -1 until the key has been sent, then the count of key releases from before it; the rest
    // works as in Press.
    auto releases = std::make_shared<long long>(-1);
    auto frames = std::make_shared<long long>(0);
    waiting_ = "for the back key to arrive";
    return [this, releases, frames](std::vector<std::string>&) -> Outcome {
      if (*releases < 0) {
        if (!widget_.isVisible() || widget_.FramesRun() == 0) return {};
        *releases = widget_.KeyReleases();
        if (useXdotool_) {
          const QString window = QString::number(widget_.window()->winId());
          QProcess tool;
          // Without a window of its own, xdotool's "key" goes to whatever has the focus, so the
          // focus is set first in the same call.
          tool.start("xdotool", {"windowfocus", window, "key", "Escape"});
          if (!tool.waitForFinished(5000) || tool.exitCode() != 0)
            return {true, "xdotool failed: " + tool.readAllStandardError().trimmed().toStdString()};
        } else {
          QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QCoreApplication::sendEvent(&widget_, &press);
          QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
          QCoreApplication::sendEvent(&widget_, &release);
        }
        return {};
      }
      if (widget_.KeyReleases() <= *releases) return {};
      if (*frames == 0) *frames = widget_.FramesRun();
      return {widget_.FramesRun() > *frames, {}};
    };
  }

  // Text arrives as an input method's commit, the way Japanese text reaches a field.
  Step Type(const std::string& text) {
    auto frames = std::make_shared<long long>(-1);
    waiting_ = "for the text to arrive";
    return [this, text, frames](std::vector<std::string>&) -> Outcome {
      if (*frames < 0) {
        if (!widget_.isVisible() || widget_.FramesRun() == 0) return {};
        // Only a commit string and no text in composition, so the whole text arrives in one event.
        // The string is read as UTF-8.
        QInputMethodEvent event;
        event.setCommitString(QString::fromStdString(text));
        QCoreApplication::sendEvent(&widget_, &event);
        *frames = widget_.FramesRun();
        return {};
      }
      // Waits for a later frame and no more; whether a field took the text is for a "reads" or
      // "see" to check.
      return {widget_.FramesRun() > *frames, {}};
    };
  }

  // Waits for a page shown at its own origin, runs the script there and prints its result as JSON.
  Step RunInPage(const std::string& script) {
    struct Run {
      bool started = false, answered = false;
      std::string result;
    };
    auto run = std::make_shared<Run>();
    waiting_ = "for a page to show";
    return [this, script, run](std::vector<std::string>& output) -> Outcome {
      if (!run->started) {
        const host::WebModule* web = host::LoadedWebModule();  // no page has shown before it is loaded
        engine::WebView* view = web ? web->shown() : nullptr;
        if (!view) return {};
        // Set before the call, so that the script is run once and not again in the next frame.
        run->started = true;
        waiting_ = "for the page to answer";
        // The answer comes on this thread between frames; a late one, after a time-out, is dropped
        // with the shared record.
        view->RunScript(script, [run](const std::string& result) {
          // Writes only to the shared record and touches neither the driver nor `output`, which
          // may belong to another line by the time the answer comes.
          run->answered = true;
          run->result = result;
        });
        return {};
      }
      if (!run->answered) return {};
      output.push_back(run->result);
      return {true, {}};
    };
  }

  Step Shot(const std::string& file) {
    waiting_ = "for the first frame";
    return [this, file](std::vector<std::string>&) -> Outcome {
      if (!widget_.isVisible() || widget_.FramesRun() == 0) return {};
      // Takes the top-level window with all that is in it, not just the game's widget.
      QPixmap picture = widget_.window()->grab();
      if (picture.isNull()) return {true, "the window could not be read"};
      // The format is given by name, so the file's extension does not matter.
      if (!picture.save(QString::fromStdString(file), "PNG")) return {true, "cannot write " + file};
      return {true, {}};
    };
  }

  host::Host& host_;
  host::GameWidget& widget_;
  std::shared_ptr<Inbox> inbox_;
  bool useXdotool_ = false;
  // Lines already taken from the inbox; only the main thread uses them, so they need no lock.
  std::deque<std::string> lines_;
  bool endOfInput_ = false;
  bool hadError_ = false;
  // Empty when the next line can be taken.
  Step current_;
  std::vector<std::string> output_;
  double timeout_ = 20;
  double deadline_ = 0;
  // The end of the time-out message: "for the text to arrive" gives "timed out after 20 s for the
  // text to arrive".
  std::string waiting_;
  std::map<std::string, bool> watched_;  // watched texts, and whether each has shown since
};

}  // namespace

// Exits with 2 for wrong options, with 1 if the app could not be made, ended with a code other
// than 0 or a line failed, and otherwise with 0.
int main(int argc, char** argv) {
  host::Options options;
  std::string error;
  switch (host::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    case host::ParseOutcome::Help:
      std::fputs((host::Usage("zefra-drive") + kLines).c_str(), stdout);
      return 0;
    case host::ParseOutcome::Error:
      std::fprintf(stderr, "zefra-drive: %s\n%s", error.c_str(), (host::Usage("zefra-drive") + kLines).c_str());
      return 2;
    case host::ParseOutcome::Run:
      break;
  }
  auto app = host::Host::Create(argc, argv, options, error);
  if (!app) {
    std::fprintf(stderr, "zefra-drive: %s\n", error.c_str());
    return 1;
  }
  zefra_app_start(app->runtime(), AppOptions{options.server});
  app->runtime().Start("Logo");

  // Standard input is read on a thread of its own, which may still be blocked in a read when the
  // app quits; it shares only the inbox.
  auto inbox = std::make_shared<Inbox>();
  std::thread([inbox] {
    std::string line;
    // Waits for input without holding the lock; taken around the read, it would stop Poll, and so
    // the app, until the next line came.
    while (std::getline(std::cin, line)) {
      std::lock_guard lock(inbox->mutex);
      inbox->lines.push_back(line);
    }
    std::lock_guard lock(inbox->mutex);
    inbox->endOfInput = true;
  }).detach();
  // Declared after `app`, so it is destroyed first, while the host and widget it refers to still
  // exist. Lines read before the first frame simply wait in the inbox.
  Driver driver(*app, inbox);

  const int code = app->Run();
  // Has to come before HadError is read: a line cut off by the app's end counts as an error and
  // makes the exit code 1 even if Run returned 0.
  driver.AppQuit();
  return code != 0 || driver.HadError() ? 1 : 0;
}
