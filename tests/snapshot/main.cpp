// The picture program: renders every registered scene, for the fixed store and clock, in
// English and Italian, with a light and a dark palette, into PNG files of a folder.
//
//     build/tests/snapshot OUTDIR [NAME...]
//
// With names, only the scenes whose name contains one of them are rendered.

#include "Snapshot.h"

#include "AppStateHarness.h"
#include "SnapshotFavicons.h"
#include "SnapshotStore.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include "App/AppState.h"
#include "Extensions/Localized.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Views/Components/Animation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The scene tables are built before main(), in an order between source files that C++ leaves open.
// A static inside a function is made on first use, so the list exists whichever table comes first.
std::vector<Scene>& sceneList()
{
    static std::vector<Scene> scenes;
    return scenes;
}

// Starts from Fusion's own palette and replaces just the roles below; the others keep Fusion's
// values. The style is created only to be asked for that palette and goes at the end of the
// function.
QPalette lightPalette()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    QPalette palette = fusion->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf4));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, QColor(0xf6, 0xf5, 0xf4));
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// Sets the dark colours role by role. setColor() without a group writes the active, inactive and
// disabled groups alike, so the three disabled text colours have to come last or they would be
// overwritten.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x24, 0x24, 0x24);
    const QColor text(0xf2, 0xf2, 0xf2);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2c, 0x2c, 0x2c));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0xf2, 0xf2, 0xf2, 110));
    palette.setColor(QPalette::Light, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::Midlight, QColor(0x38, 0x38, 0x38));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2, 100));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xf2, 0xf2, 0xf2, 100));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2, 100));
    return palette;
}

// A scene is wanted if its name contains one of the filters, with case respected, or if there are
// none. "worldclock" selects both settings-worldclock and settings-worldclock-empty.
bool wanted(const QString& name, const QStringList& filters)
{
    if (filters.isEmpty())
        return true;
    for (const QString& filter : filters) {
        if (name.contains(filter))
            return true;
    }
    return false;
}

} // namespace

// The zone is given explicitly, so the moment is 08:41 UTC whatever zone the machine is in.
QDateTime SnapshotContext::now()
{
    return QDateTime(QDate(2025, 3, 12), QTime(9, 41), QTimeZone("Europe/Rome"));
}

bool SnapshotContext::waitUntil(const std::function<bool()>& condition, int timeoutMs) const
{
    return TaskRunner::waitUntil(condition, timeoutMs);
}

// Runs a nested event loop for the whole time given; it does not end early when nothing is left to
// do. Use waitUntil() where there is a condition to wait for.
void SnapshotContext::settle(int milliseconds) const
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

SceneTable::SceneTable(std::initializer_list<Scene> scenes)
{
    // The scenes are copied, because the elements of an initializer list don't outlive the table's
    // definition.
    for (const Scene& scene : scenes)
        sceneList().push_back(scene);
}

const std::vector<Scene>& registeredScenes()
{
    return sceneList();
}

int main(int argc, char** argv)
{
    // Qt reads the platform when the application object is made, so this must come before it. A
    // value the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the application starts, so that local times are Rome's from the beginning.
    TestEnvironment::setTimeZone("Europe/Rome");
    TestEnvironment environment; // a temporary home: nothing touches the user's files
    QApplication app(argc, argv);
    // Qt has already taken out the options it knows itself; mid(1) drops the program's name.
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: snapshot OUTDIR [NAME...]\n");
        return 2;
    }
    const QString outDir = arguments.first();
    const QStringList filters = arguments.mid(1);
    // mkpath() also succeeds when the folder exists, so a folder can be used again and pictures of
    // the same name are replaced.
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "snapshot: cannot make %s\n", qPrintable(outDir));
        return 1;
    }

    // The same pixels on every machine: one style, one font, fixed palettes, no motion.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QApplication::setFont(QFont(u"DejaVu Sans"_s, 10));
    Animation::setEnabled(false);
    // Done once for the whole run and before the first state is made, so all pictures share the
    // same icon service.
    SnapshotFavicons::install();

    const QList<std::pair<QString, QLocale>> languages = {
        { u"en"_s, QLocale(QLocale::English, QLocale::UnitedStates) },
        { u"it"_s, QLocale(QLocale::Italian, QLocale::Italy) },
    };
    int written = 0;
    int failed = 0;
    QElapsedTimer timer;
    timer.start();
    // Two languages and two palettes make four pictures of each wanted scene.
    for (const auto& [language, locale] : languages) {
        // The locale governs dates and numbers, the installed language the texts. Both are set
        // before any widget of the pass is built, since widgets may take their texts as they are
        // made.
        QLocale::setDefault(locale);
        Localized::installLanguage(language);
        for (const bool dark : { false, true }) {
            QApplication::setPalette(dark ? darkPalette() : lightPalette());
            for (const Scene& scene : registeredScenes()) {
                if (!wanted(scene.name, filters))
                    continue;
                // Each picture gets its own folder, defaults and state. The harness is declared
                // before the widget, so the widget is destroyed first on the early continue paths
                // too.
                AppStateHarness harness(SnapshotContext::now());
                // The files have to be in place before the load that follows, or it would find an
                // empty store.
                SnapshotStore::write(harness.storeRoot());
                TaskRunner::run(harness.state->requestAccessAndLoad());
                // The context holds references into this harness, so it is valid for this one
                // picture only.
                SnapshotContext context { *harness.state, harness.defaults, harness.clock,
                    harness.storeRoot(), language, dark };
                std::unique_ptr<QWidget> widget = scene.build(context);
                if (!widget) {
                    std::fprintf(
                        stderr, "snapshot: scene %s built nothing\n", qPrintable(scene.name));
                    // A failed scene is counted and the run goes on; the exit code reports it at
                    // the end.
                    ++failed;
                    continue;
                }
                // Gives layouts and repaints queued by the scene time to run before the picture is
                // taken.
                context.settle();
                // For example settings-about-it-dark.png. The three values are filled in by one
                // call, so a percent sign in one of them would not be taken for a placeholder.
                const QString file = QDir(outDir).filePath(
                    u"%1-%2-%3.png"_s.arg(scene.name, language, dark ? u"dark"_s : u"light"_s));
                // grab() draws the widget itself, without a window frame, and save() takes the
                // format from the file's suffix.
                if (!widget->grab().save(file)) {
                    std::fprintf(stderr, "snapshot: cannot write %s\n", qPrintable(file));
                    ++failed;
                    continue;
                }
                std::printf("%s\n", qPrintable(file));
                ++written;
                // The window goes first, while the state it uses still exists; the harness then
                // does its own, longer wait when it leaves scope.
                widget.reset();
                // The loads and refreshes the scene started end before its state goes.
                context.waitUntil([] { return DetachedTask::running() == 0; });
            }
        }
    }
    // Filters that match no scene give 0 pictures and still exit with 0, as nothing failed.
    std::printf("snapshot: %d pictures in %lld ms%s\n", written, qint64(timer.elapsed()),
        failed ? qPrintable(u", %1 failed"_s.arg(failed)) : "");
    return failed ? 1 : 0;
}
