#pragma once

#include <QString>

// The demo school's fee letters: the letter rows the documents' schema
// seeds empty ("FRAISRAP", "ETAL_RAP", "FRAISAPPRO") get short texts of
// ours, marked fictitious; a school's own text is never replaced. The fee
// account they name (VIR_COMPTE, VIR_BIC, VIR_NOMECO and its address) is
// set when the school has none.
void RemplitCourriersFraisDemo();

// The demo's text of one of those rows (RTF); empty for another code.
QString TexteCourrierFraisDemo(const QString &code);
