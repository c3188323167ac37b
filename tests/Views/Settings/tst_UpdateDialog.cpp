/*
 * Drives the update dialog from the settings window against an HTTP server on the loopback
 * interface, and checks what the dialog shows and opens. A test sets the server's answer, presses
 * the check button, waits for the checker's finish signal and then reads the dialog's state, texts
 * and buttons. The server's answer has to be in place before the check starts. The tests that
 * close something early skip the wait and expect a cancelled result at once.
 */
#include "AppStateHarness.h"
#include "LoopbackHttpServer.h"
#include "RecordingWorkspace.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "App/SoftwareUpdater.h"
#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/Updates/UpdateChecker.h"
#include "Views/Components/PushButton.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/UpdateDialog.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Builds a feed with one item. The build number in version is what makes a release newer, while
// the display version is fixed at 9.9. CDATA lets the notes carry raw HTML, so they must not
// contain the sequence that closes it; version and link go in unescaped and must already be valid
// XML text.
QByteArray feed(const QByteArray& version, const QByteArray& notes, const QByteArray& link)
{
    return "<rss xmlns:app=\"urn:x\"><channel><item><app:version>" + version
        + "</app:version><app:shortVersionString>9.9</app:shortVersionString><description><![CDATA["
        + notes + "]]></description><link>" + link + "</link></item></channel></rss>";
}

// Keeps the dialog's own button order, so comparing the result also fixes which button comes
// first.
QStringList buttonTexts(const UpdateDialog& dialog)
{
    QStringList texts;
    for (PushButton* button : dialog.buttons())
        texts << button->text();
    return texts;
}

} // namespace

class UpdateDialogTest : public QObject
{
    Q_OBJECT

private:
    // Declared in the order they are built: the view refers to the state and the updater, so
    // destruction in reverse takes it first.
    std::unique_ptr<AppStateHarness> m_harness;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<SoftwareUpdater> m_updater;
    std::unique_ptr<SettingsView> m_view;

    // The updater owns the checker once init has moved it in, so this reference ends with
    // m_updater.
    UpdateChecker& checker() { return m_updater->updaterController(); }

    // Presses "Check for Updates..." on the General tab and returns the dialog that came up.
    UpdateDialog* startCheck()
    {
        // The button is looked up by object name. A renamed button gives a null pointer here, and
        // the click would crash instead of failing a check.
        m_view->findChild<PushButton*>(u"checkForUpdates"_s)->click();
        return m_view->updateDialog();
    }

    // Waits for the running check to end, whatever its outcome, and returns false after five
    // seconds without a signal. The spy sees nothing emitted before it exists, so call this right
    // after startCheck, before anything else runs the event loop.
    bool waitForEnd()
    {
        QSignalSpy finished(&checker(), &UpdateChecker::checkFinished);
        return !finished.isEmpty() || finished.wait(5000);
    }

private Q_SLOTS:
    // Several expected texts are written out in English, so the language is fixed for the whole
    // run.
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void init()
    {
        m_harness = std::make_unique<AppStateHarness>(rome(2025, 3, 12, 9, 41));
        m_server = std::make_unique<LoopbackHttpServer>();
        // The installed build is 42: a feed with 43 offers an update, one with 42 does not.
        auto checker = std::make_unique<UpdateChecker>(m_server->url(u"/appcast.xml"_s), u"42"_s);
        // The timeout has to be set before the move on the next line, which leaves the local
        // pointer null.
        checker->setTimeout(400);
        m_updater = std::make_unique<SoftwareUpdater>(std::move(checker));
        m_view = std::make_unique<SettingsView>(*m_harness->state, *m_updater);
        m_view->show();
    }

    // Reverse order of init, so that nothing outlives what it refers to. A test may already have
    // reset the view; resetting it again does nothing.
    void cleanup()
    {
        m_view.reset();
        m_updater.reset();
        m_server.reset();
        m_harness.reset();
    }

    void showsTheNewerReleaseAndOpensItsPage()
    {
        m_server->setResponse("/appcast.xml",
            LoopbackHttpServer::Response { 200,
                feed("43", "<p>Faster <b>start</b>.</p>", "https://mirelo.example/get"), {},
                false });
        UpdateDialog* dialog = startCheck();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The event loop has not run since the click, so the dialog still shows its first state.
        QCOMPARE(dialog->state(), UpdateDialog::State::Checking);
        QCOMPARE(dialog->title(), Localized::text("update.checking"));
        QCOMPARE(buttonTexts(*dialog), QStringList { Localized::text("Cancel") });
        QVERIFY(waitForEnd());

        QCOMPARE(dialog->state(), UpdateDialog::State::UpdateAvailable);
        // The title carries the display version 9.9, not the build number 43 that was compared.
        QCOMPARE(dialog->title(), u"Mirelo 9.9 is available"_s);
        QCOMPARE(dialog->message(),
            u"You have version %1."_s.arg(QString::fromLatin1(BuildInfo::version)));
        // The notes are read back as plain text: the paragraph and bold tags are gone, the words
        // stay.
        QCOMPARE(dialog->releaseNotes(), u"Faster start."_s);
        // The parentheses are needed because the preprocessor would take the comma inside the
        // braces as a separator between macro arguments.
        QCOMPARE(buttonTexts(*dialog),
            (QStringList {
                Localized::text("update.notNow"), Localized::text("update.openDownloadPage") }));

        // The recorder is not handed to the dialog; it has to exist before the click to catch the
        // opened address.
        RecordingWorkspace workspace;
        // Turns null when the dialog is destroyed. The destruction may come after the click
        // returns, hence the retrying check, and the raw pointer must not be used from then on.
        QPointer<UpdateDialog> guard(dialog);
        dialog->defaultButton()->click();
        QCOMPARE(workspace.opened, QList<QUrl> { QUrl(u"https://mirelo.example/get"_s) });
        QTRY_VERIFY(guard.isNull());
    }

    // A newer build with a plain http link is still announced, but the download button is left
    // out. The one remaining button, OK, is then the default and opens nothing.
    void withoutASecureLinkThereIsNothingToOpen()
    {
        m_server->setResponse("/appcast.xml",
            LoopbackHttpServer::Response {
                200, feed("43", "", "http://mirelo.example/get"), {}, false });
        UpdateDialog* dialog = startCheck();
        QVERIFY(waitForEnd());
        QCOMPARE(dialog->state(), UpdateDialog::State::UpdateAvailable);
        QCOMPARE(dialog->releaseNotes(), QString());
        QCOMPARE(buttonTexts(*dialog), QStringList { Localized::text("OK") });
        RecordingWorkspace workspace;
        dialog->defaultButton()->click();
        QVERIFY(workspace.opened.isEmpty());
    }

    void releaseNotesLoadNothingAndOpenOnlyHttps()
    {
        m_server->setResponse("/appcast.xml",
            LoopbackHttpServer::Response { 200,
                feed("43", "<img src=\"file:///etc/passwd\"><a href=\"javascript:alert(1)\">x</a>",
                    "https://mirelo.example/get"),
                {}, false });
        UpdateDialog* dialog = startCheck();
        QVERIFY(waitForEnd());
        auto* notes = dialog->findChild<QTextBrowser*>(u"releaseNotes"_s);
        QVERIFY(notes);
        // Asks the browser directly for the file, as the layout would for an image. An invalid
        // variant means nothing was loaded.
        QVERIFY(!notes->loadResource(QTextDocument::ImageResource, QUrl(u"file:///etc/passwd"_s))
                     .isValid());
        // With openLinks on, QTextBrowser would follow a clicked link itself instead of leaving it
        // to the dialog.
        QVERIFY(!notes->openLinks());
        RecordingWorkspace workspace;
        // Emitting the signal by hand reaches the dialog's handler without having to hit the
        // link's text. The https address comes last and is opened, which shows that the handler is
        // connected and that the empty list before it was a refusal.
        Q_EMIT notes->anchorClicked(QUrl(u"javascript:alert(1)"_s));
        Q_EMIT notes->anchorClicked(QUrl(u"file:///etc/passwd"_s));
        QVERIFY(workspace.opened.isEmpty());
        Q_EMIT notes->anchorClicked(QUrl(u"https://mirelo.example/notes"_s));
        QCOMPARE(workspace.opened, QList<QUrl> { QUrl(u"https://mirelo.example/notes"_s) });
    }

    // Notes that name files of this computer show none of them: not as an image, not as a
    // background, not through a data address.
    void releaseNotesShowNoLocalFiles()
    {
        QTemporaryDir folder;
        const QString red = folder.filePath(u"red.png"_s);
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The picture must really exist, otherwise finding no red below would prove nothing.
        QVERIFY(picture.save(red));
        // The same file is named in two ways, as a bare path and as an encoded file URL, because
        // the two can be resolved differently.
        const QByteArray path = red.toUtf8();
        const QByteArray address = QUrl::fromLocalFile(red).toEncoded();
        m_server->setResponse("/appcast.xml",
            LoopbackHttpServer::Response { 200,
                feed("43",
                    "<p>Notes</p><img src=\"" + path + "\"><img src=\"" + address
                        + "\"><p style=\"background-image: url(" + path
                        + ")\">a</p><table background=\"" + address
                        + "\" width=\"80\" height=\"40\"><tr><td>b</td></tr></table>",
                    "https://mirelo.example/get"),
                {}, false });
        UpdateDialog* dialog = startCheck();
        QVERIFY(waitForEnd());
        auto* notes = dialog->findChild<QTextBrowser*>(u"releaseNotes"_s);
        QVERIFY(notes && notes->isVisible());
        for (const QUrl& url : { QUrl::fromLocalFile(red), QUrl(QString::fromUtf8(path)) }) {
            const QVariant resource
                = notes->document()->resource(QTextDocument::ImageResource, url);
            // The document may answer with a valid but empty value, so the check is for no image
            // type and no bytes rather than for an invalid variant.
            QVERIFY2(resource.userType() != QMetaType::QPixmap
                    && resource.userType() != QMetaType::QImage && resource.toByteArray().isEmpty(),
                qPrintable(url.toString()));
        }
        // Looks at the pixels actually drawn. One picture shown at full size would add up to 40 x
        // 40 = 1600 pure red pixels.
        const QImage shown = notes->viewport()->grab().toImage();
        int redPixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                redPixels += shown.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        }
        QCOMPARE(redPixels, 0);
        // The text is still there, so the missing red is not due to blank notes.
        QVERIFY(dialog->releaseNotes().contains(u"Notes"_s));
    }

    // Feed and installed build are both 42. An equal build is not an update, even though the feed
    // has a display version of its own.
    void saysWhenUpToDate()
    {
        m_server->setResponse("/appcast.xml",
            LoopbackHttpServer::Response { 200, feed("42", "", "https://m.example/"), {}, false });
        UpdateDialog* dialog = startCheck();
        QVERIFY(waitForEnd());
        QCOMPARE(dialog->state(), UpdateDialog::State::UpToDate);
        QCOMPARE(dialog->title(), Localized::text("update.upToDate"));
        QCOMPARE(buttonTexts(*dialog), QStringList { Localized::text("OK") });
    }

    void showsTheError()
    {
        UpdateDialog* dialog = startCheck(); // nothing served: 404
        QVERIFY(waitForEnd());
        QCOMPARE(dialog->state(), UpdateDialog::State::Failed);
        QCOMPARE(dialog->title(), Localized::text("update.failed"));
        // The HTTP status is filled into the translated pattern, so the user sees the number 404.
        QCOMPARE(dialog->message(), Localized::text("update.error.status %lld", { 404 }));
    }

    void closingWhileCheckingCancels()
    {
        m_server->setResponse("/appcast.xml", LoopbackHttpServer::Response { 200, {}, {}, true });
        UpdateDialog* dialog = startCheck();
        // Waits until the request has reached the server, so that the click interrupts a check
        // that is really under way.
        QTRY_COMPARE(m_server->requestCount(), 1);
        QPointer<UpdateDialog> guard(dialog);
        dialog->buttons().constFirst()->click();
        // Read without running the event loop again: cancelling has to record its result before
        // the click returns.
        QCOMPARE(checker().lastResult()->outcome, UpdateCheckResult::Outcome::Cancelled);
        QVERIFY(m_updater->canCheckForUpdates());
        QTRY_VERIFY(guard.isNull());
    }

    // Here the whole settings view is destroyed, not just the dialog. The updater lives on,
    // records the cancellation and must be ready for another check.
    void closingTheWindowWhileCheckingCancels()
    {
        m_server->setResponse("/appcast.xml", LoopbackHttpServer::Response { 200, {}, {}, true });
        QVERIFY(startCheck());
        QTRY_COMPARE(m_server->requestCount(), 1);
        m_view.reset();
        QCOMPARE(checker().lastResult()->outcome, UpdateCheckResult::Outcome::Cancelled);
        QVERIFY(m_updater->canCheckForUpdates());
    }
};

// Q_OBJECT stands in a .cpp file, so the moc output has to be included after the class.
MIRELO_TEST_MAIN(UpdateDialogTest)
#include "tst_UpdateDialog.moc"
