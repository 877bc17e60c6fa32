#pragma once

#include <QString>

// Draws the program's message boxes as QMessageBoxes and the tick-box
// confirmation as its dialog; the program installs them once at start.
void InstallMessageBoxes();

// The tick-box confirmation dialog itself: true only when the user ticked the
// sentence and pressed Valider.
bool AskWithCheckBoxDialog(const QString &question, const QString &sentence);
