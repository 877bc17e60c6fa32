#pragma once

#include <QList>

// The demo school's library: authors, books of the three kinds with their
// copies, a book for sale, and loans of the given pupils (open and returned).
void BuildDemoBibliotheque(int anneeScolaire, const QList<int> &eleveIds);
