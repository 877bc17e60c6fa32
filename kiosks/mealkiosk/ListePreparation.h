#pragma once

// The kitchen's numbered sandwich list: every sandwich ordered for a day and
// a service gets once and for good a shelf letter (its service) and a number
// within that letter (REPAS_ELEVE.CODE_RANGEE, NUMERO), so that a prepared
// sandwich can be labelled and found again; the list is one row a sandwich
// with a cross under its type and under each of its supplements.

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TRepasEleves;
class TTypesRepas;

// 0 and 1 "A", 2 to 20 "B" to "T", 8000 "Z", 8002 "Y", any other empty.
QString LettreRangeeService(int service);

struct TOptionsListePreparation
{
    int Service = 0;
    // The year's class codes and classes with a service (TEcole::GetNbServicesRepas):
    // 0 lists every sandwich of the day whatever the service asked.
    int NbServices = 0;
    // Rows by ascending number (document 8); else in the meal rows' order (7).
    bool SortPreparationList = false;
    // Beyond this width the type columns share the page equally.
    int LargeurMax = 760;
};

struct TListePreparation
{
    QString Lettre;
    QStringList Titres;        // column 0 none, 1 empty, then the types' LIBELLE
    QList<int> Largeurs;       // pixels at 96 dpi
    QList<QStringList> Lignes; // the number, the name, then "X" or " " a type column
    int Numerotes = 0;         // rows this run numbered
};

// The sandwich types (TYPE_REPAS 2, not a supplement, not obsolete), then the
// supplement types of kind 3, 4, 5, 1 and 2, each group in catalogue order;
// widths 25, 185, then 40 each, shared when the types pass `largeurMax`.
void ColonnesListePreparation(const TTypesRepas &types, int largeurMax, QStringList &titres,
                              QList<int> &largeurs, QList<int> &typeIds);

// Numbers the day's sandwiches of the service that have no number yet and
// gives the list. `repas` are the day's meal rows (TRepasDateDuJour), in
// their order; numbered rows get their letter and number in memory too.
// The numbers are written in one transaction: a row another workstation
// numbered meanwhile keeps that number, and a number another workstation
// gave meanwhile is skipped for the next free one. A number is never
// changed. Database errors raise (EDatabaseError), nothing of the run kept.
// Needs change, Repas (EDroitRefuse before anything is written); a kiosk
// writes as the program.
TListePreparation ConstruitListePreparation(TEcole &ecole, TRepasEleves &repas, const TTypesRepas &types,
                                            const TOptionsListePreparation &options);

// The rows' comparison of document 8: by their number read as a number.
bool ComparePreparationNumbers(const QStringList &a, const QStringList &b);
