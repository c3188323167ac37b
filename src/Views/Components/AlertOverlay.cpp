/*
 * Builds an alert's content for the Overlay base class and decides which button a click or a key
 * stands for. Clicks, Escape and Return meet in press, which closes the alert before it runs the
 * button's action. Buttons and actions are kept in two lists that share their indexes, so they
 * must grow together, as they do in addButton.
 */
#include "Views/Components/AlertOverlay.h"

#include "Views/Components/Look.h"
#include "Views/Components/StyledLabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// The most characters between two places where a line of the message may break.
constexpr int kLongestUnbrokenRun = 20;

// The label breaks lines only between words, and cuts a word wider than the alert off at both
// ends; a name or a link of an invitation can be one such word. A zero-width space every so
// many characters of a long run lets it wrap instead, and shows nothing.
QString breakable(const QString& text)
{
    QString result;
    result.reserve(text.size() + text.size() / kLongestUnbrokenRun);
    // Steps by grapheme, so that a break never lands inside a character made of several code
    // units, such as an emoji or a letter with a combining accent.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int run = 0;
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end != -1;
         start = end, end = characters.toNextBoundary()) {
        const QStringView character = QStringView(text).sliced(start, end - start);
        if (character.front().isSpace())
            run = 0;
        else if (++run > kLongestUnbrokenRun) {
            // The space goes in before the character that would exceed the limit, and that
            // character starts the new run. A word of 45 letters gets breaks before its 21st and
            // 41st letters; one of 20 gets none.
            result += QChar(0x200B);
            run = 1;
        }
        result += character;
    }
    return result;
}

} // namespace

AlertOverlay::AlertOverlay(QWidget* host)
    : Overlay(host)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(
        Spacing::XLarge, Spacing::XLarge, Spacing::XLarge, Spacing::Large + 2);
    column->setSpacing(Spacing::Small);

    m_title = new StyledLabel(TextStyle::Headline, ColorRole::Primary);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_message = new StyledLabel(TextStyle::Subheadline, ColorRole::Primary);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    m_message->hide();
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(Spacing::Medium);

    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addSpacing(Spacing::Small);
    column->addLayout(m_buttonRow);
    setContent(content);
    setPanelWidth(Metrics::AlertWidth);
    content->setAccessibleName(QString());
}

void AlertOverlay::setTitle(const QString& title)
{
    m_title->setText(title);
    setAccessibleName(title);
    panel()->setAccessibleName(title);
}

QString AlertOverlay::title() const
{
    return m_title->text();
}

void AlertOverlay::setMessage(const std::optional<QString>& message)
{
    // The original text is kept for message() and the accessible description, so neither contains
    // the added zero-width spaces.
    m_messageText = message;
    m_message->setText(breakable(message.value_or(QString())));
    // Visibility depends on a message being given, not on its length: an empty string still shows
    // the label.
    m_message->setVisible(message.has_value());
    panel()->setAccessibleDescription(message.value_or(QString()));
}

std::optional<QString> AlertOverlay::message() const
{
    return m_messageText;
}

PushButton* AlertOverlay::addButton(
    const QString& text, ButtonRole role, std::function<void()> action)
{
    auto* button = new PushButton(text, role);
    m_buttonRow->addWidget(button, 1);
    m_buttons << button;
    m_actions << std::move(action);
    connect(button, &QAbstractButton::clicked, this, [this, button] { press(button); });
    // A Default button takes the initial focus whenever it is added; a Cancel button takes it only
    // if no Default exists yet. The order of adding the two therefore does not matter.
    if (role == ButtonRole::Default
        || (role == ButtonRole::Cancel && !this->button(ButtonRole::Default)))
        setInitialFocus(button);
    return button;
}

// Gives the first button added with this role, or null when there is none.
PushButton* AlertOverlay::button(ButtonRole role) const
{
    for (PushButton* button : m_buttons) {
        if (button->role() == role)
            return button;
    }
    return nullptr;
}

void AlertOverlay::press(PushButton* button)
{
    const qsizetype index = m_buttons.indexOf(button);
    if (index < 0)
        return;
    // Copied first: the action may rebuild the alert.
    const std::function<void()> action = m_actions.at(index);
    // Closing comes first, so an action that opens something else finds this alert already
    // dismissed.
    dismiss();
    if (action)
        action();
}

// With several buttons and no Cancel among them, the alert closes without running any action.
void AlertOverlay::escapePressed()
{
    if (PushButton* cancel = button(ButtonRole::Cancel))
        press(cancel);
    else if (m_buttons.size() == 1)
        press(m_buttons.first());
    else
        dismiss();
}

void AlertOverlay::returnPressed()
{
    // The focus widget is looked up for the whole application, so it counts only if it is one of
    // this alert's buttons.
    if (auto* focused = qobject_cast<PushButton*>(QApplication::focusWidget());
        focused && m_buttons.contains(focused)) {
        press(focused);
        return;
    }
    // Without a focused button the choice falls to Default, then Cancel, then a lone button. With
    // several buttons of other roles, Return does nothing.
    if (PushButton* preferred = button(ButtonRole::Default))
        press(preferred);
    else if (PushButton* cancel = button(ButtonRole::Cancel))
        press(cancel);
    else if (m_buttons.size() == 1)
        press(m_buttons.first());
}
