#pragma once

#include "platform/InstanceLock.h"

// The annual calendar program: one running copy per user, one window.
class CNenrinApp
{
public:
    CNenrinApp();

    // Runs the program to its end. A second copy shows the double-start warning and ends at once, leaving
    // the running one as it is. Returns false, as the program ends with the window.
    bool InitInstance();

private:
    InstanceLock m_instance;
};
