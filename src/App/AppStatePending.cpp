// Stand-ins for the pipeline of AppState until it lands; removed when it does.
#include "App/AppState.h"

QCoro::Task<> AppState::requestAccessAndLoad()
{
    co_return;
}

QCoro::Task<> AppState::watchStoreChanges()
{
    co_return;
}

void AppState::updateCountdown() { }
