#pragma once

// Every meal window opens only when the communication library is recent
// enough for the meals; otherwise the user is told why and nothing opens.
bool VersionModuleRepasAcceptee();
