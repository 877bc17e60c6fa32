#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TEcole;

// The four checks of the report-card set-up, in the order they run.
enum class TVerificationBulletin { TroncCommun, MatieresProfesseur, ElevesProfesseur, Bulletins };

inline constexpr TVerificationBulletin kVerificationsBulletin[] = {
    TVerificationBulletin::TroncCommun, TVerificationBulletin::MatieresProfesseur,
    TVerificationBulletin::ElevesProfesseur, TVerificationBulletin::Bulletins};

// What one check found: the panel's title text and the rows of its list.
struct TResultatVerification
{
    int Nombre = 0;
    QString Libelle;
    QList<QStringList> Lignes;
    bool Probleme() const { return Nombre > 0; }
};

// The title text of a panel before the first run.
QString LibelleAvantVerification(TVerificationBulletin verification);
// The column headings of a panel's list.
QStringList ColonnesVerification(TVerificationBulletin verification);
// The common-core panel is shown only for a school of that project.
bool VerificationTroncCommunVisible();

// The result for the lines a check of the year returned.
TResultatVerification ResultatVerification(TVerificationBulletin verification, const QStringList &lignes);
// Runs one check of the year; a database error goes up unchanged.
TResultatVerification VerifieParametrageBulletins(TEcole &ecole, TVerificationBulletin verification);
