#pragma once

// The application: one running copy per user, then the main window until it ends.
class CHiyomiApp
{
public:
    // Runs the program; returns the process exit code.
    int InitInstance();
};
