#pragma once

class TWizPrint;

// The print wizard and the page printer's preview: made once after the
// login among the shell's windows, hidden, and kept while the main window
// lives; before each 6026 the main window hands the wizard its year (and,
// from its print button, its two menu settings). Called by app/.
void InstallPrintWindows();

// The program's one print wizard; null before the login and after the main
// window has gone.
TWizPrint *WizPrint();
