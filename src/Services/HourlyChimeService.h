#pragma once

#include <QLoggingCategory>
#include <QTimer>

#include <memory>

// A chime on the hour. Declared only: nothing creates it, and it has no behaviour.
class HourlyChimeService
{
public:
    HourlyChimeService();

    std::unique_ptr<QTimer> timer;
    QLoggingCategory logger;
};
