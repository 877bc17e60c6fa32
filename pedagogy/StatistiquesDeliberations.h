#pragma once

#include "core/base/Exception.h"

#include <QList>
#include <QString>
#include <functional>

class TEcole;
class TEleve;

// The deliberation list: pupils by annual-percentage range and number of
// failed subjects, read again from the report cards at every query.
namespace StatistiquesDeliberations {

// What the window's criteria hold, texts as typed.
struct TCriteres
{
    bool Pourcentage = false; // cbPourcentageTotalAnnuel
    bool TousLesCours = true; // rbTousLesCours
    QString Debut = QStringLiteral("0");
    QString Fin = QStringLiteral("50");
    bool Echecs = false; // cbTotEchec
    QString NombreEchecs = QStringLiteral("0");
};

// A criterion that is not a whole number from 0 to 100; nothing is queried.
class ECritereInvalide : public Exception
{
public:
    using Exception::Exception;
};

struct TLigne
{
    TEleve *Eleve = nullptr;
    QString Nom;
    QString Classe;
    QString Pourcentage; // "P %"
    QString Echecs;
};

enum class TIssue {
    Liste, // the lines replace the list
    Arret, // a percentage field is empty: the list stays as it was
};

// Runs the query of the criteria; raises ECritereInvalide (French message)
// for a field that is not a whole number from 0 to 100.
TIssue Execute(TEcole &ecole, const TCriteres &criteres, QList<TLigne> &lignes,
               const std::function<void(int, int, const QString &)> &progression = {});

// "Résultat : aucun élève concerné", "... 1 élève concerné", "... n élèves concernés".
QString LibelleResultat(int nombre);

// The printed subtitle (NomRapportSSTitre).
QString SousTitre(const TCriteres &criteres);

// The rows ordered on a column (0 name, 1 class, 2 percentage, 3 failures),
// ascending, comparing the texts as shown.
void TrieLignes(QList<TLigne> &lignes, int colonne);

} // namespace StatistiquesDeliberations
