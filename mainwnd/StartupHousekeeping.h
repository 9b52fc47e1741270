#pragma once

// What Hiyomi does once it knows it is the only copy running, before the window reads anything: it says so
// when the settings file is there but cannot be read (the settings then stay at their defaults and nothing
// is written to that file), and it removes the temporaries that interrupted saves left beside the settings
// file and the data file.
void startupHousekeeping();
