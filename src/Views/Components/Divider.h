#pragma once

#include <QWidget>

// A one-pixel horizontal line in the separator colour, inset at both ends.
class Divider : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(int inset = 0, QWidget* parent = nullptr);

    int inset() const { return m_inset; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_inset;
};
