#pragma once

#include <QPushButton>

// What a button of a sheet or an alert does: Escape presses the cancel button, Return the
// default one; a destructive button is drawn in the destructive colour.
enum class ButtonRole {
    Normal,
    Cancel,
    Destructive,
    Default, // drawn prominent, in the accent colour
};

// A bordered button of the look, for sheets, alerts and forms.
class PushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit PushButton(
        const QString& text, ButtonRole role = ButtonRole::Normal, QWidget* parent = nullptr);

    ButtonRole role() const { return m_role; }
    void setRole(ButtonRole role);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ButtonRole m_role;
};
