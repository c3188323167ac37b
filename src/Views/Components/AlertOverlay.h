#pragma once

#include "Views/Components/Overlay.h"
#include "Views/Components/PushButton.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QHBoxLayout;
class StyledLabel;

// An alert inside a window: a title, an optional message and buttons with roles. A button
// closes the alert and then runs its action. Escape presses the cancel button (the only button
// when there is one), Return the focused or the default button, else the cancel one. The
// focus starts on the default button, else on the cancel one, so that Return never confirms a
// destructive choice by itself.
class AlertOverlay : public Overlay
{
    Q_OBJECT

public:
    explicit AlertOverlay(QWidget* host);

    void setTitle(const QString& title);
    QString title() const;
    // Plain text, shown as written (a word too long for a line wraps); none hides the message.
    void setMessage(const std::optional<QString>& message);
    std::optional<QString> message() const;

    PushButton* addButton(const QString& text, ButtonRole role, std::function<void()> action = {});
    QList<PushButton*> buttons() const { return m_buttons; }
    PushButton* button(ButtonRole role) const;

protected:
    void escapePressed() override;
    void returnPressed() override;

private:
    void press(PushButton* button);

    StyledLabel* m_title;
    StyledLabel* m_message;
    std::optional<QString> m_messageText;
    QHBoxLayout* m_buttonRow;
    QList<PushButton*> m_buttons;
    QList<std::function<void()>> m_actions;
};
