#pragma once

// The library's process-wide set-up, counted: the program may load the
// library several times (the operating system shares one copy), each load
// initialising once and finalising once.
void CommSetupAcquire();
void CommSetupRelease();
int CommSetupCount();
