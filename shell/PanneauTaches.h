#pragma once

#include "core/base/TDateTime.h"

class QWidget;
class TTaches;

// Fills the main window's task panel (its layout already made, empty): a
// title, then one line per task still to do whose date has come (DATE_MAX
// zero or passed), or a line saying there is none.
void RemplitPanneauTaches(QWidget *panel, const TTaches &taches, TDateTime aujourdhui);
// The same over the tasks as stored, today by the program's clock.
void RemplitPanneauTaches(QWidget *panel);
