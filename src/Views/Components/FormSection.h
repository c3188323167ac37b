#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QVBoxLayout;

// One section of a grouped form: its rows on a rounded panel a shade apart from the window,
// with a hairline between two rows. A row is either a label on the leading side and a control
// on the trailing side, or one widget across the whole width.
class FormSection : public QFrame
{
    Q_OBJECT

public:
    explicit FormSection(QWidget* parent = nullptr);

    // The row's label is the control's accessible name too. Returns the row, which can be
    // hidden and shown as a whole.
    QWidget* addRow(const QString& label, QWidget* control);
    QWidget* addWidget(QWidget* widget);

    QList<QWidget*> rows() const { return m_rows; }

    // Horizontal and vertical padding of a row's content.
    static constexpr int RowPaddingH = 10;
    static constexpr int RowPaddingV = 5;
    static constexpr int MinimumRowHeight = 32;
    static constexpr int Radius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* addRowWidget(QWidget* row);

    QVBoxLayout* m_layout;
    QList<QWidget*> m_rows;
};
