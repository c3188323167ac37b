#pragma once

#include <QPlainTextEdit>

// A text field of several lines without a bezel: three lines high when empty, growing with its
// text up to six lines, then scrolling.
class NotesField : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int MinimumLines = 3;
    static constexpr int MaximumLines = 6;

    explicit NotesField(QWidget* parent = nullptr);

    // The lines shown at the current height.
    int visibleLines() const { return m_visibleLines; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateHeight();

    int m_visibleLines = MinimumLines;
};
