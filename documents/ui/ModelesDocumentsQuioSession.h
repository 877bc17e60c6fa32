#pragma once

// Loads the program's built-in document layouts (ModelesDocumentsQuio())
// once after the login, among the shell's session makers; they are freed
// with the main window. Called by app/; a second call adds nothing.
void InstallModelesDocumentsQuio();
