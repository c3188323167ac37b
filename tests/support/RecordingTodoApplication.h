#pragma once

#include "Platform/TodoApplication/TodoApplication.h"

// Counts the openings of the to-do application, and installs itself as the shared one while it
// lives. isInstalled false stands for a desktop without one.
class RecordingTodoApplication : public TodoApplication
{
public:
    RecordingTodoApplication() { TodoApplication::setShared(this); }
    ~RecordingTodoApplication() override { TodoApplication::setShared(nullptr); }

    bool open() override
    {
        ++openCount;
        return isInstalled;
    }

    bool isInstalled = true;
    int openCount = 0;
};
