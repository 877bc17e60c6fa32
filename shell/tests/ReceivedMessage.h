#pragma once

#include <QtGlobal>

// One window message as a receiver saw it.
struct Received
{
    int type;
    qintptr wParam;
    qintptr lParam;
};
