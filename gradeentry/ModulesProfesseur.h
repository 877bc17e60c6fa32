#pragma once

// The generation-1 workspace's modules grid without the window: its columns,
// the codes and colours of results and tendencies, what a typed cell may
// hold, the lines it reads and writes, and the memos' titles.

#include "core/base/TDateTime.h"

#include <QColor>
#include <QDate>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinEleveMatiereModule;
class TBulletinElevePeriode;
class TMatiere;
class TMatieresClasse;

namespace ModulesProfesseur {

// Column kinds of grdModule.
inline constexpr QLatin1String kEleves("ELEVES");
inline constexpr QLatin1String kPremiere("MODULE_DATE"); // date, or daily work under MOD_TOLVIR
inline constexpr QLatin1String kResultat("MODULE_RESULTAT");
inline constexpr QLatin1String kTendance("TENDANCE");

inline constexpr int kCouleurBande = 16764108;
inline constexpr int kCouleurEleves = 16751001;
inline constexpr int kCouleurSurlignage = 13434879;

// A Windows colour value (blue, green, red).
QColor CouleurBgr(int bgr);

QStringList CodesTendances();
// The result codes of a model's total type (15, 17, 18); empty for the others.
QStringList CodesResultats(int typeTotal);
// Invalid for a text that is no tendency code.
QColor CouleurTendance(const QString &code);
// Types 17 and 18 only; invalid for any other type or code.
QColor CouleurResultat(int typeTotal, const QString &code);

struct TReglages
{
    int Seuil = 0;                  // the number of modules
    bool Tendances = false;         // btnDisplayTendance down
    bool TravailJournalier = false; // MOD_TOLVIR
    int TypeTotal = 0;              // the model's TYPE_TOTAL
};

struct TColonne
{
    QString Type;
    QString Titre;
    int Largeur = 0;
    int Module = 0; // 0 for the pupils and the tendency
    bool LectureSeule = false;
};

struct TBande
{
    QString Libelle;
    QList<int> Colonnes;
};

struct TPlan
{
    QList<TColonne> Colonnes; // column 0 is the pupils
    QList<TBande> Bandes;
};

TPlan PlanModules(const TReglages &reglages);
QString TitrePremiereColonne(bool travailJournalier);
QString TitreColonneResultat(bool travailJournalier, int typeTotal);
// The module of a grid column: (c + 1) div 2 with two columns a module, c
// with tendencies.
int ModuleDeColonne(int colonne, bool tendances);
bool EstPremiereColonne(int colonne, bool tendances);

// One typed value: accepted with what to store and show, or refused with the
// warning; nothing is touched by the check.
struct TSaisie
{
    bool Acceptee = false;
    QString Texte;
    TDateTime Date; // first column without MOD_TOLVIR; 0 clears it
    QString Message;
};

QString MessageResultats(int typeTotal);
QString MessageTendances();
TSaisie ValideResultat(int typeTotal, const QString &texte);
TSaisie ValideTendance(const QString &texte);
TSaisie ValideDate(const QString &texte, QDate debut, QDate fin, QDate aujourdhui);

// What the first column shows: the daily work under MOD_TOLVIR, else the
// date obtained ("5 mar 24", empty for none); empty without result.
QString TextePremiereColonne(const TBulletinEleveMatiereModule *module, bool travailJournalier);

struct TApparence
{
    QColor Fond;  // invalid: the grid's own
    QColor Texte; // invalid: the grid's own
    bool Gras = false;
};

// A result cell showing `texte`.
TApparence ApparenceResultat(int typeTotal, const QString &texte);
// A "TENDANCE" cell of a line whose tendency is `tendance`.
TApparence ApparenceTendance(const QString &tendance);

// The subject a modular entry is graded in: the entry itself, or for a
// sub-subject entry the class subject's subject of its sub-type (type 2)
// or its parent subject.
TMatiere *MatiereModule(TMatiere *entree, TMatieresClasse *cours);
// The entry's class subject (its parent for a sub-subject) is not of type 3
// and has a SEUIL of 1 or more.
bool EstModulaire(TMatieresClasse *cours, const TMatiere *entree);
// The line a typed value goes to, in `periode`: by the entry's own type
// (3, 2 with its sub-type, 1) for a sub-subject entry, else by the module
// subject's identifier.
TBulletinEleveMatiere *LigneSaisie(TBulletinElevePeriode *periode, const TMatiere *entree,
                                   const TMatiere *matiereModule);
// The card's first period, null without one.
TBulletinElevePeriode *PremierePeriode(TBulletinEleve *carte);
// The model's TYPE_TOTAL, 0 without model.
int TypeTotal(TBulletinEleve *carte);

// Writes an accepted value into the module `numero` of the line (made when
// missing, the encoding date the server's time at the save) and saves the
// line's module results. A failure puts everything back and rethrows.
TBulletinEleveMatiereModule *EnregistreResultat(TBulletinEleveMatiere *ligne, int numero,
                                                const TSaisie &saisie, bool premiereColonne,
                                                bool travailJournalier);
TBulletinEleveMatiereModule *EnregistreRemarqueModule(TBulletinEleveMatiere *ligne, int numero,
                                                      const QString &remarques);
// The line's TENDANCE or REMARQUES saved with its period's lines; a failure
// puts the old text back and rethrows.
void EnregistreTendance(TBulletinEleveMatiere *ligne, const QString &tendance);
void EnregistreRemarquesPeriode(TBulletinEleveMatiere *ligne, const QString &remarques);

QString TitreRemarqueModule(int numero, const QString &nomEleve);
QString TitreRemarquesPeriode(const QString &libellePeriode);
QString TitreSansPeriodeOuverte();

} // namespace ModulesProfesseur
