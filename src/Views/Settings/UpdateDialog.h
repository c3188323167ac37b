#pragma once

#include "Platform/Updates/UpdateChecker.h"

#include <QDialog>
#include <QPointer>

class PushButton;
class QProgressBar;
class QTextBrowser;
class StyledLabel;

// The small dialog of a check that the user started: "Checking for updates..." while it runs,
// then the newer release with its notes and a button that opens its download page, or that
// the program is up to date, or why the check failed. It downloads nothing; the page opens in
// the desktop's browser.
class UpdateDialog : public QDialog
{
    Q_OBJECT

public:
    enum class State { Checking, UpdateAvailable, UpToDate, Failed };
    Q_ENUM(State)

    // Follows checker's running check; closing the dialog while it runs cancels it.
    UpdateDialog(UpdateChecker& checker, QWidget* parent = nullptr);
    // Going with its window while the check runs cancels the check too.
    ~UpdateDialog() override;

    State state() const { return m_state; }
    QString title() const;
    QString message() const;
    // The release notes as shown (plain text), empty when there are none.
    QString releaseNotes() const;
    QList<PushButton*> buttons() const { return m_buttons; }
    PushButton* defaultButton() const;

    // What the dialog shows for a check's end; a cancelled check closes it.
    void showResult(const UpdateCheckResult& result);

protected:
    void done(int result) override;

private:
    void showChecking();
    void setButtons(QList<std::pair<QString, bool>> buttons);
    void openDownloadPage();
    void cancelRunningCheck();

    QPointer<UpdateChecker> m_checker;
    State m_state = State::Checking;
    std::optional<QUrl> m_downloadURL;
    StyledLabel* m_title;
    StyledLabel* m_message;
    QProgressBar* m_progress;
    QTextBrowser* m_notes;
    QWidget* m_buttonRow;
    QList<PushButton*> m_buttons;
};
