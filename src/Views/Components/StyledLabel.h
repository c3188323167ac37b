#pragma once

#include "Views/Components/Look.h"

#include <QLabel>

#include <optional>

// A label in one text style and colour role of the look, kept right when the desktop's font or
// palette changes. Plain text unless told otherwise: texts from calendar data are shown as
// written, never as markup.
class StyledLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StyledLabel(TextStyle style = TextStyle::Body, ColorRole role = ColorRole::Primary,
        QWidget* parent = nullptr);
    StyledLabel(const QString& text, TextStyle style, ColorRole role, QWidget* parent = nullptr);

    TextStyle textStyle() const { return m_style; }
    void setTextStyle(TextStyle style);
    void setTextStyle(TextStyle style, QFont::Weight weight);
    ColorRole colorRole() const { return m_role; }
    void setColorRole(ColorRole role);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();

    TextStyle m_style;
    std::optional<QFont::Weight> m_weight;
    ColorRole m_role;
    bool m_applying = false;
};
