#pragma once

#include "Views/Components/Look.h"

#include <QAbstractButton>

// A button without a bezel: a symbol of the icon table or a text, drawn in a colour role of the
// look and dimmed while pressed. An icon-only button carries its help text as tooltip and as
// accessible name, so that screen readers say it.
class PlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PlainButton(QWidget* parent = nullptr);

    static PlainButton* symbolButton(const QString& symbol, const QString& helpText,
        TextStyle style = TextStyle::Body, QWidget* parent = nullptr);
    static PlainButton* textButton(
        const QString& text, TextStyle style = TextStyle::Body, QWidget* parent = nullptr);

    QString symbolName() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // Tooltip and accessible name.
    void setHelpText(const QString& text);
    void setTextStyle(TextStyle style);
    TextStyle textStyle() const { return m_style; }
    void setColorRole(ColorRole role);
    ColorRole colorRole() const { return m_role; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();

    QString m_symbol;
    TextStyle m_style = TextStyle::Body;
    ColorRole m_role = ColorRole::Primary;
};
