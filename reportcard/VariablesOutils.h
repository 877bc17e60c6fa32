#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

class TAbsences;
class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TEleve;

// What the report-variable fillers share: the list's writers and the value
// formats of the templates.
#include <QHash>

// The variable list with an index of its names: the rule of SetReportField
// (documents/ReportFields.h: the first line of a name, compared without
// regard to case, is replaced; an empty value removes it; a new name is
// appended), without a walk of the list at each write. A filler fills some
// hundred variables a card and reads many back.
class TListeVariables
{
public:
    explicit TListeVariables(QStringList &lignes);
    void Pose(const QString &nom, const QString &valeur);
    QString Lit(const QString &nom) const;

private:
    void Indexe();
    // The first line of the name, -1 when none.
    qsizetype Cherche(const QString &nom, quint64 cle) const;
    QStringList &m_lignes;
    // A hash of the case-folded name -> its first line; a line found is
    // checked against the name, so that two names of one hash stay apart.
    QHash<quint64, qsizetype> m_index;
};

namespace VariablesOutils {

void Pose(TListeVariables &variables, const QString &nom, const QString &valeur);
QString Lit(const TListeVariables &variables, const QString &nom);
void Prolonge(TListeVariables &variables, const QString &nom, const QString &suite);

void Pose(QStringList &variables, const QString &nom, const QString &valeur);
QString Lit(const QStringList &variables, const QString &nom);
// Appends to the current value.
void Prolonge(QStringList &variables, const QString &nom, const QString &suite);

// The number in its shortest decimal form (decimal comma); "0" for zero.
QString Nombre(double valeur);
// The same, empty for zero.
QString NombreOuVide(double valeur);
// "/" and the number.
QString Maximum(double valeur);
// General format with 3 significant digits, then "%".
QString Pourcentage(double valeur);
// "%3.3g%%": the same, padded to three characters.
QString PourcentageLarge(double valeur);
// "%s : %s\r\n\r\n" with the long form of the date.
QString EntreeDatee(TDateTime date, const QString &texte);
// The subject's official label, " : ", the remark and a line feed.
QString LigneRemarque(const TBulletinEleveMatiere *ligne);

bool EstBlanc(const QString &texte);
int NumeroModele(const TBulletinEleve *bulletin);
int TypeCalcul(const TBulletinEleve *bulletin);
// TYPE_MATIERE of the line's class subject and of its subject (-1 without).
int TypeMatiereClasse(const TBulletinEleveMatiere *ligne);
int TypeMatiere(const TBulletinEleveMatiere *ligne);
int MatiereId(const TBulletinEleveMatiere *ligne);
// Kinds 10 and 12 (internal information, paramedical) are never printed.
bool MatiereImprimee(const TBulletinEleveMatiere *ligne);
QString Cote(const TBulletinEleveMatiere *ligne);
QString Professeurs(const TBulletinEleveMatiere *ligne);
bool AnneePassee(const TEleve *eleve);
int NiveauClasse(const TEleve *eleve);

// The absence registers of the pupil's year and of the year before (null
// when that year or pupil is not there).
TAbsences *Absences(TEleve *eleve);
TAbsences *AbsencesAnneePrecedente(TEleve *eleve);
void LibereAbsences(TEleve *eleve);
// Reads the register's rows of the card's whole span at once, rather than
// a read for each period counted.
void PrechargeAbsencesCarte(TAbsences *absences, TBulletinEleve *bulletin);

} // namespace VariablesOutils
