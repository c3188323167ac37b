// The event editor: opening it to its first painted frame over a large store, and one keystroke
// in its title field with the parse and the preview, for a title of 60 characters. Prints wall
// time and the main thread's own CPU time.
//
//   editor_bench [ROUNDS]
#include "App/AppState.h"
#include "BenchTiming.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "StoreGenerator.h"
#include "Views/Components/Animation.h"
#include "Views/EventEditor/EventEditorPanel.h"
#include "Views/EventEditor/EventEditorView.h"
#include "Views/EventEditor/EventEditorWindow.h"
#include "Views/EventEditor/NaturalLanguageField.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using BenchTiming::median;
using BenchTiming::runToEnd;
using BenchTiming::threadCpuMs;

// Notes the first paint of a widget.
class FirstPaint : public QObject
{
public:
    // Stays true after the first paint, so later paints don't quit a loop again.
    bool painted = false;
    // Not owned. With null here a paint is only noted and nobody is woken.
    QEventLoop* loop = nullptr;

protected:
    // The filter sees the event before the widget does, but quit() takes effect only when control
    // is back in the loop. The paint therefore finishes before the waiting code goes on. The base
    // class returns false, which lets the event through to the widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            if (loop)
                loop->quit();
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Sample
{
    double wall = 0;
    double cpu = 0;
};

// The list must not be empty, as the end iterator would be dereferenced. The callers fill at least
// one entry because main keeps the rounds at 1 or more.
double worst(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// From open() to the first paint of the new window's form, and on to the loaded values.
void measureOpening(AppState& state, int rounds)
{
    // These hold the repeated openings only, one entry per round; the very first opening is kept
    // in the two variables below.
    std::vector<double> paintWall, paintCpu, builtCpu, loadedWall;
    double first = 0;
    double firstCpu = 0;
    // One round more than asked for, because round 0 is reported separately. With 30 rounds the
    // editor is opened 31 times and the medians cover 30.
    for (int i = 0; i < rounds + 1; ++i) {
        FirstPaint watcher;
        QEventLoop loop;
        watcher.loop = &loop;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadCpuMs();
        EventEditorPanel::shared().open(state, nullptr);
        // CPU time inside open() alone. The figure taken after the paint starts from the same
        // reading and so includes it.
        const double built = threadCpuMs() - cpuBefore;
        EventEditorView* form = EventEditorPanel::shared().form();
        form->installEventFilter(&watcher);
        // Bounds the wait: without a paint the round ends after about 5 seconds instead of
        // hanging. The loop is the timer's context object, so a timer still pending when the loop
        // is destroyed never fires.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!watcher.painted)
            loop.exec();
        // Both paint figures are read before the wait for loading, which would otherwise be
        // counted in them.
        const double wall = timer.nsecsElapsed() / 1e6;
        const double cpu = threadCpuMs() - cpuBefore;
        // Loading may already have finished while the paint was awaited. Its signal would then be
        // in the past, and connecting to it now would wait out the full 5 seconds.
        if (!form->hasLoaded()) {
            QEventLoop loaded;
            QObject::connect(form, &EventEditorView::loaded, &loaded, &QEventLoop::quit);
            QTimer::singleShot(5000, &loaded, &QEventLoop::quit);
            loaded.exec();
        }
        // Read from the timer started before open(), so it includes the time to the first paint.
        const double loadedMs = timer.nsecsElapsed() / 1e6;
        // The first opening also pays for whatever is set up once, and would distort the worst
        // value of the others.
        if (i == 0) {
            first = wall;
            firstCpu = cpu;
        } else {
            paintWall.push_back(wall);
            paintCpu.push_back(cpu);
            builtCpu.push_back(built);
            loadedWall.push_back(loadedMs);
        }
        // The watcher lives on the stack and ends with this round, while the form may live longer.
        form->removeEventFilter(&watcher);
    }
    std::printf("open the editor to its first painted frame: first %.2f ms (main thread %.2f ms), "
                "then median %.2f ms, worst %.2f ms; main thread busy (median) %.2f ms  "
                "[goal: < 50 ms]\n",
        first, firstCpu, median(paintWall), worst(paintWall), median(paintCpu));
    std::printf("  of which open() itself, building and showing the window: median %.2f ms\n",
        median(builtCpu));
    std::printf("  ... to the calendars and defaults loaded: median %.2f ms\n", median(loadedWall));
    if (EventEditorWindow* window = EventEditorPanel::shared().panel())
        window->close();
}

// One key typed at the end of a 59-character title, until the field has drawn its change.
void measureKeystrokes(const QString& base, const char* label, int rounds)
{
    NaturalLanguageField field;
    field.resize(300, 60);
    field.show();
    QLineEdit* edit = field.lineEdit();
    std::vector<double> handled, drawn;
    for (int i = 0; i < rounds; ++i) {
        // Every round starts from the same title, so the text doesn't grow from key to key.
        // Processing events afterwards gets the repaint of this reset out of the way before the
        // clock starts.
        field.setText(base);
        edit->setCursorPosition(int(base.size()));
        QApplication::processEvents();
        const QChar key = QLatin1Char(char('a' + i % 26));
        // The key code and the text must name the same letter: round 0 types "a", round 25 "z" and
        // round 26 "a" again. The codes from Key_A to Key_Z are consecutive.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, key);
        const double cpuBefore = threadCpuMs();
        // sendEvent() returns only after the field has handled the event, so the first figure
        // covers the direct work. The second starts from the same reading and adds what was
        // queued, such as the repaint.
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
        handled.push_back(threadCpuMs() - cpuBefore);
        QApplication::processEvents();
        drawn.push_back(threadCpuMs() - cpuBefore);
        // Guards against timing a key that changed nothing: a base of 59 characters must have
        // become 60. The sample is still counted.
        if (field.text().size() != base.size() + 1)
            std::fprintf(stderr, "the key did not reach the field\n");
    }
    std::printf("keystroke, %s (%d characters): parse and preview median %.3f ms, worst %.3f ms; "
                "with the repaint median %.3f ms  [goal: < 2 ms]\n",
        label, int(base.size()) + 1, median(handled), worst(handled), median(drawn));
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when the platform plugin is
    // chosen. No display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    Animation::setEnabled(false);
    // An argument that isn't a number reads as 0 and is raised to 1, which keeps the sample lists
    // from being empty.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    // A fixed instant in a fixed zone makes "tomorrow" mean 18 March 2025 in every run.
    const QDateTime now(QDate(2025, 3, 17), QTime(9, 0), QTimeZone("Europe/Rome"));
    Clock::setSource([now] { return now; });

    // Declared before the defaults and the state, so the folder is deleted only after both have
    // been destroyed.
    QTemporaryDir folder;
    const QString root = folder.path() + QStringLiteral("/calendars");
    StoreGenerator::generate(root);
    UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
    defaults.setBool(QStringLiteral("MeetingNotificationsEnabled"), false);
    AppState state(defaults, root, nullptr);
    // The store is loaded before anything is timed, so its cost stays out of the first opening.
    runToEnd(state.requestAccessAndLoad());
    measureOpening(state, rounds);

    // 59 characters, then one more key: the date phrase stays, the preview shows.
    const QString withDate
        = QStringLiteral("Quarterly review with the design team tomorrow at 3pm at Ro");
    const QString withoutDate
        = QStringLiteral("Quarterly review with the design team about the new logo and");
    measureKeystrokes(withDate, "date and place", rounds * 10);
    // This string has 60 characters, one more than the other; cutting it to 59 makes the two
    // titles equally long.
    measureKeystrokes(withoutDate.left(59), "no date", rounds * 10);
    // The date changes at every key, so the preview formats a new one each time.
    std::vector<double> changing;
    {
        NaturalLanguageField field;
        field.resize(300, 60);
        field.show();
        // The stem ends in "1" and a digit from 1 to 9 follows, giving March 11 to March 19 and
        // then March 11 again. Neighbouring rounds never share a date.
        const QString stem = QStringLiteral("Quarterly review with the design team on March 1");
        for (int i = 0; i < rounds * 10; ++i) {
            const QString text
                = stem + QString::number(i % 9 + 1) + QStringLiteral(" at 3pm in Rome");
            const double before = threadCpuMs();
            // The whole text is replaced instead of sending a key, and no events are processed
            // before the second reading, so a queued repaint isn't included.
            field.setText(text);
            changing.push_back(threadCpuMs() - before);
        }
    }
    std::printf("keystroke, a new date at every key: parse and preview median %.3f ms, worst "
                "%.3f ms  [goal: < 2 ms]\n",
        median(changing), worst(changing));
    return 0;
}
