#pragma once

#include "Views/Components/Look.h"

#include <QList>
#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class StyledLabel;

// A row of a grouped form: a label at the leading side and a control at the trailing side, or
// a widget of its own across the row. A click on the label of a switch's row toggles it.
class FormRow : public QWidget
{
    Q_OBJECT

public:
    FormRow(const QString& label, QWidget* control, QWidget* parent = nullptr);
    explicit FormRow(QWidget* content, QWidget* parent = nullptr);

    // Null for a row of its own widget.
    StyledLabel* label() const { return m_label; }
    QWidget* control() const { return m_control; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QHBoxLayout* m_layout;
    StyledLabel* m_label = nullptr;
    QWidget* m_control;
};

// A section of a grouped form: a header above a rounded box of rows with dividers between
// them. Hidden rows take no room, and their dividers go with them.
class FormSection : public QWidget
{
    Q_OBJECT

public:
    // No header: the box alone.
    explicit FormSection(const QString& header = QString(), QWidget* parent = nullptr);

    StyledLabel* header() const { return m_header; }
    FormRow* addRow(const QString& label, QWidget* control);
    FormRow* addRow(QWidget* content);
    QList<FormRow*> rows() const { return m_rows; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormRow* add(FormRow* row);
    void updateDividers();

    StyledLabel* m_header = nullptr;
    QWidget* m_box;
    QVBoxLayout* m_boxLayout;
    QList<FormRow*> m_rows;
    QList<QWidget*> m_dividers; // the one above each row but the first
};

// A grouped form: sections one under another, scrolling when they do not fit.
class FormView : public QScrollArea
{
    Q_OBJECT

public:
    explicit FormView(QWidget* parent = nullptr);

    FormSection* addSection(const QString& header = QString());
    // A widget of its own between the sections.
    void addWidget(QWidget* widget);

private:
    QVBoxLayout* m_layout;
};
