#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

class TAttributionEtat;
class TProfesseur;

// One teacher of an import file: "titre;nom;prénom;mot de passe".
struct TProfesseurImporte
{
    int titre = 0; // CODE_TITRE
    QString nom;
    QString prenom;
    QString motPasse;

    bool operator==(const TProfesseurImporte &) const = default;
};

// "MME" 2, "M" 1, anything else 0, whatever the case and blanks.
int TitreProfesseurImporte(const QString &titre);

// Every line is checked before anything is handed back, so that a bad line
// leaves the list as it was: a line with fewer than four ";" fields throws an
// Exception naming its line number. Empty lines are skipped.
QList<TProfesseurImporte> LitProfesseursImportes(const QByteArray &contenu);

// The platform logins a teacher's pseudo must not take: every parent's of the
// main year and every other teacher's of the wizard's list (it holds the
// changes not saved yet), upper-cased.
QSet<QString> PseudosPris(TAttributionEtat &etat, const TProfesseur *professeur);

// The former program's rule, kept so that pseudos already given keep their
// shape: on a clash "1" is appended; while it still clashes, every "n" of the
// text becomes "n+1". `pris` is upper-cased.
QString PseudoDistinct(const QString &code, const QSet<QString> &pris);

// A teacher still named by a loaded grid or by a stored row is archived
// instead of deleted, so that those rows keep their teacher.
bool ProfesseurAArchiver(TAttributionEtat &etat, TProfesseur *professeur);

// OBSOLETE and the linked staff member's archive flag, both marked changed.
void ArchiveProfesseur(TAttributionEtat &etat, TProfesseur *professeur, bool archive);
