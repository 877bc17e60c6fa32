#pragma once

#include <QString>

// The demo school's fee letters: the letter rows the documents' schema
// seeds empty ("FRAISRAP", "ETAL_RAP", "FRAISAPPRO") get short texts of
// ours, marked fictitious; a school's own text is never replaced.
void RemplitCourriersFraisDemo();

// The demo's text of one of those rows (RTF); empty for another code.
QString TexteCourrierFraisDemo(const QString &code);
