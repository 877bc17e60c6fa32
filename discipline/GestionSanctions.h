#pragma once

#include "core/base/TDateTime.h"
#include "model/school/QUIOCLASSE.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDisciplineEleve;
class TImplantation;

// The sanctions manager's values: its rows, its print offers, its planning,
// and the days marked as carried out. Nothing here needs a window.

inline const QString kMsgCocherEleves = QStringLiteral("Veuillez cocher un ou plusieurs élèves.");
inline const QString kMsgEleveEnSurbrillance =
    QStringLiteral("Veuillez sélectionner un élève en surbrillance.");

// The sanction's label; " (k/n)" added when its fact has several days.
QString TexteSanctionGestion(const QString &type, int rang, int nombre);

// One planned day as the manager lists it.
struct TLigneGestionSanction
{
    TDisciplineEleve *Item = nullptr;
    int EleveId = 0;
    int FaitId = 0;
    QString Eleve; // "NOM Prénom"
    QString Classe;
    QString Sanction;
    QString Date;
    QString Debut;
    QString Fin;
    QString Intervenant;
    bool Courrier = false;
    bool Agravation = false;
    bool Realise = false;
    // The class's site in a school with several; null otherwise.
    TImplantation *Site = nullptr;
};

struct TListeGestionSanctions
{
    TSanctionsPlanifiees Source; // owns the items the rows point to
    QList<TLigneGestionSanction> Lignes;
    bool MultiSite = false;
};

// The planned days of the period and family of the year's pupils, in the
// list's order (date, pupil); days carried out only when `toutes`.
TListeGestionSanctions ChargeLignesSanctions(TEcole *ecole, const QString &famille, TDateTime debut,
                                             TDateTime fin, bool toutes);

// " Nombre total de sanction : n", empty for none.
QString TexteStatutGestion(int nombre);

// Titles offered by the print button for the family.
QStringList TitresImpressionGestion(const QString &famille);

// What the chosen title prints.
struct TActionImpressionGestion
{
    enum Genre { Aucune, Documents, Planning } genre = Aucune;
    int kind = 0; // documents 0..3, planning 0..2
};
TActionImpressionGestion ActionImpressionGestion(const QString &famille, int index);

// Planning kind 0 detentions, 1 exclusions, 2 punishments.
QString NomPlanningGestion(int kind, TDateTime debut, TDateTime fin);
QString TypeCheckPlanning(int kind);

// 1 September of the year to 30 June of the next.
void PeriodeAnneeGestion(int annee, TDateTime &debut, TDateTime &fin);

// Marks the days as carried out by `controleur`, every pupil's register
// saved in one transaction; a day whose fact or day is gone is skipped and
// its pupil, sanction and date put in `absents`. On a failed save nothing is
// written, the touched registers are released and the error is thrown.
// Returns the number of days marked.
int ValideSanctionsCochees(TEcole *ecole, const QList<const TLigneGestionSanction *> &lignes,
                           const QString &controleur, QStringList &absents);

// The message naming the skipped days once; empty when none.
QString MessageSanctionsAbsentes(const QStringList &absents);
