/*
 * Follows one update check from start to result in a single dialog. It opens in the checking state
 * with a busy bar and Cancel, and the checker's checkFinished signal leads to showResult(), which
 * swaps the texts, the notes and the buttons for the outcome. m_state and m_downloadURL steer the
 * rest: the first decides whether closing cancels the check, the second whether the default button
 * opens a page. Release notes go through a text view whose document, image handler and link
 * handling are all replaced.
 */
#include "Views/Settings/UpdateDialog.h"

#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/Workspace/Workspace.h"
#include "Views/Components/Look.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QTextBrowser>
#include <QTextObjectInterface>
#include <QVBoxLayout>

namespace {

constexpr int kDialogWidth = 400;
constexpr int kIconSide = 64;

// Draws an image of the release notes as nothing: Qt's own handler reads an image whose name
// is a path straight from the disk, whatever the document's resources say.
class NoImages : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return {}; }
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override { }
};

// The notes' document: every resource it asks for is empty. Left to itself, a document whose
// view gives it nothing reads local files and data addresses on its own.
class ReleaseNotesDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(QByteArray()); }
};

// Release notes come from the feed, which is outside input: they are shown, but load nothing
// (no images, no style sheets, no files), and a click opens only an https link, in the
// desktop's browser.
class ReleaseNotesView : public QTextBrowser
{
public:
    explicit ReleaseNotesView(QWidget* parent)
        : QTextBrowser(parent)
    {
        // With this off, a click does not make the browser load the target in place of the notes,
        // but anchorClicked is still emitted.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setReadOnly(true);
        setDocument(new ReleaseNotesDocument(this));
        // The handler belongs to the layout of one document, so it has to be registered after
        // setDocument(); set earlier, it would stay with the document that was replaced.
        document()->documentLayout()->registerHandler(QTextFormat::ImageObject, new NoImages(this));
        connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
            // A link with another scheme, such as http or file, or one without a host does
            // nothing.
            if (url.scheme() == u"https" && !url.host().isEmpty())
                Workspace::shared().openURL(url);
        });
    }

    // The view's own lookup is closed too, since QTextBrowser's version searches for the name and
    // reads the file.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace

UpdateDialog::UpdateDialog(UpdateChecker& checker, QWidget* parent)
    : QDialog(parent)
    , m_checker(&checker)
    , m_title(new StyledLabel(TextStyle::Headline, ColorRole::Primary))
    , m_message(new StyledLabel(TextStyle::Callout, ColorRole::Secondary))
    , m_progress(new QProgressBar)
    , m_notes(new ReleaseNotesView(this))
    , m_buttonRow(new QWidget)
{
    setWindowTitle(Localized::text("update.windowTitle"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kDialogWidth);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(
        Spacing::XLarge, Spacing::XLarge, Spacing::XLarge, Spacing::Large + Spacing::XSmall);
    outer->setSpacing(Spacing::Large + Spacing::XSmall);
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/icons/mirelo.svg")).pixmap(kIconSide, kIconSide));
    icon->setFixedSize(kIconSide, kIconSide);
    outer->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(Spacing::Medium);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_title);
    column->addWidget(m_message);
    // Equal bounds of zero make Qt show a busy bar, as the length of a check is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    column->addWidget(m_progress);
    m_notes->setObjectName(QStringLiteral("releaseNotes"));
    m_notes->setFixedHeight(150);
    column->addWidget(m_notes);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, Spacing::XSmall, 0, 0);
    buttons->setSpacing(Spacing::Medium);
    // The stretch comes first, so the buttons that setButtons() appends after it sit at the right
    // end.
    buttons->addStretch(1);
    column->addWidget(m_buttonRow);
    outer->addLayout(column, 1);

    // Connected before the constructor ends, and the checking state shown with it, so a result
    // always finds a finished dialog to change.
    connect(&checker, &UpdateChecker::checkFinished, this, &UpdateDialog::showResult);
    showChecking();
}

QString UpdateDialog::title() const
{
    return m_title->text();
}

QString UpdateDialog::message() const
{
    return m_message->text();
}

QString UpdateDialog::releaseNotes() const
{
    // isHidden() asks whether the notes were hidden on purpose, so this also works before the
    // dialog is on screen, and text left in a hidden view is not returned.
    return m_notes->isHidden() ? QString() : m_notes->toPlainText();
}

// Null while checking, when Cancel is the only button.
PushButton* UpdateDialog::defaultButton() const
{
    for (PushButton* button : m_buttons) {
        if (button->role() == ButtonRole::Default)
            return button;
    }
    return nullptr;
}

void UpdateDialog::showChecking()
{
    m_state = State::Checking;
    m_title->setText(Localized::text("update.checking"));
    m_message->hide();
    m_progress->show();
    m_notes->hide();
    // Cancel needs no code of its own: its click calls accept(), which passes through done(), and
    // that cancels the running check.
    setButtons({ { Localized::text("Cancel"), false } });
}

void UpdateDialog::showResult(const UpdateCheckResult& result)
{
    m_progress->hide();
    // Cleared before any buttons are made, because setButtons() reads it: a leftover address would
    // make a plain OK open a page.
    m_downloadURL.reset();
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::Cancelled:
        close();
        return;
    case UpdateCheckResult::Outcome::UpdateAvailable: {
        // This outcome has to come with an item, as it is dereferenced here.
        const AppcastItem& update = *result.update;
        m_state = State::UpdateAvailable;
        m_downloadURL = update.downloadURL;
        m_title->setText(Localized::text("update.available %@", { update.displayVersion() }));
        m_message->setText(
            Localized::text("update.currentVersion %@", { QString::fromUtf8(BuildInfo::version) }));
        m_message->show();
        // Links in the look's accent colour, which reads on dark windows too.
        m_notes->document()->setDefaultStyleSheet(
            QStringLiteral("a { color: %1; }").arg(Look::color(ColorRole::Accent, this).name()));
        // Qt applies the default style sheet only to HTML set after it, so this call must follow.
        m_notes->setHtml(update.releaseNotes);
        m_notes->setVisible(!update.releaseNotes.isEmpty());
        // Without a page to open, a single OK closes the dialog.
        if (m_downloadURL)
            setButtons({ { Localized::text("update.notNow"), false },
                { Localized::text("update.openDownloadPage"), true } });
        else
            setButtons({ { Localized::text("OK"), true } });
        break;
    }
    case UpdateCheckResult::Outcome::UpToDate:
        m_state = State::UpToDate;
        m_title->setText(Localized::text("update.upToDate"));
        m_message->setText(Localized::text(
            "update.upToDate.message %@", { QString::fromUtf8(BuildInfo::version) }));
        m_message->show();
        m_notes->hide();
        setButtons({ { Localized::text("OK"), true } });
        break;
    case UpdateCheckResult::Outcome::Failed:
        m_state = State::Failed;
        m_title->setText(Localized::text("update.failed"));
        m_message->setText(result.errorDescription);
        m_message->show();
        m_notes->hide();
        setButtons({ { Localized::text("OK"), true } });
        break;
    }
    // The width is fixed, so only the height follows the parts now shown.
    adjustSize();
}

void UpdateDialog::setButtons(QList<std::pair<QString, bool>> buttons)
{
    // Deleted later, so a button is not destroyed while its own click is still being handled. The
    // list is emptied at once, and defaultButton() sees only the new ones.
    for (PushButton* button : std::as_const(m_buttons))
        button->deleteLater();
    m_buttons.clear();
    auto* layout = static_cast<QHBoxLayout*>(m_buttonRow->layout());
    for (const auto& [text, isDefault] : buttons) {
        auto* button = new PushButton(text, isDefault ? ButtonRole::Default : ButtonRole::Cancel);
        button->setDefault(isDefault);
        layout->addWidget(button);
        m_buttons << button;
        // Decided when the button is made and copied into the click handler, so m_downloadURL must
        // be set before setButtons() is called.
        const bool opens = isDefault && m_downloadURL;
        connect(button, &PushButton::clicked, this, [this, opens] {
            if (opens)
                openDownloadPage();
            accept();
        });
    }
    // With no default button, as while checking, the last one takes the focus.
    if (!m_buttons.isEmpty())
        (defaultButton() ? defaultButton() : m_buttons.constLast())->setFocus();
}

void UpdateDialog::openDownloadPage()
{
    // The feed kept only https links.
    if (m_downloadURL)
        Workspace::shared().openURL(*m_downloadURL);
}

UpdateDialog::~UpdateDialog()
{
    // A dialog destroyed without being closed, for instance along with its parent, does not pass
    // through done().
    cancelRunningCheck();
}

// accept(), reject() and closing the visible window all end here, so one call covers every button
// and the title bar.
void UpdateDialog::done(int result)
{
    cancelRunningCheck();
    QDialog::done(result);
}

void UpdateDialog::cancelRunningCheck()
{
    // Once a result is shown the state is no longer Checking, so closing the dialog then leaves
    // the checker alone.
    if (m_state == State::Checking && m_checker && m_checker->isChecking()) {
        // Disconnected first, so that a checkFinished sent by cancel() does not lead back into
        // showResult() while the dialog is closing or being destroyed.
        disconnect(m_checker, nullptr, this, nullptr);
        m_checker->cancel();
    }
}

#include "UpdateDialog.moc"
