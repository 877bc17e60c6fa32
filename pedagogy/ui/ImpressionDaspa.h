#pragma once

// The DASPA report card's printing (the window's answer to 6026 and 6028):
// the four sheets of each chosen pupil in one composite preview, over the
// data of pedagogy/ImpressionDaspa.

#include <QList>
#include <QStringList>

class QWidget;
class TEcole;
class TEleve;
class TReport;

namespace ImpressionDaspa {

// The sixteen report names offered on 6026 (choice flags on, on, off, off).
QStringList NomsRapports(const TEcole &ecole);

// Offer `index` for the pupils (as TEcole::GetElevesSelection gives them):
// one composite preview; a progress window only for several pupils;
// `eleveAffiche`, the window's pupil, keeps his cached card. Returns the
// number of sheets previewed; 0 shows nothing.
int PrintReports(TEcole &ecole, int index, const QList<TEleve *> &eleves, TEleve *eleveAffiche,
                 QWidget *parent);

// The sheets' check boxes: a view named "Coche_<NAME>_<VALUE>" prints "X"
// when the record's NAME is VALUE, else stays empty.
void CochesDaspa(TReport &rapport);

// Gives the DASPA card window its print exchange (6026 offers NomsRapports,
// 6028 prints the chosen pupils) and its "Ajoute des compétences" wizard.
void RegisterDaspaHooks();

} // namespace ImpressionDaspa
