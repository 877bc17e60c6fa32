#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

// The drafting wizard's rules that need no window: supervision norms, the
// hour boxes, the final cost shown while typing and the missing-information
// list of the end page.

// The supervisor box (1 to 5) that must be shown for `participants` ticked
// pupils; 0 when none is needed. Two accompanying persons up to 25 pupils,
// one more per started group of 15: the organiser is one of them.
int CaseEncadrementRequise(int participants);

// An hour or minute box as it leaves the dates page: one character padded
// with "0"; minutes "00" when an hour is given without them.
void NormaliseHeureMinute(QString &heure, QString &minute);

// Which of start hour, start minute, return hour, return minute (0 to 3, in
// that order) is out of range (24, 60, 24, 60); -1 when all fit. A box that
// is no number counts as 0.
int PremiereHeureHorsLimite(const QString &heureDepart, const QString &minuteDepart, const QString &heureRetour,
                            const QString &minuteRetour);

// Cost minus contribution to the cent (halves to even) with the decimal
// comma; empty when either box is empty or not a number.
QString CoutFinalTexte(const QString &cout, const QString &contribution);
// A cost or contribution box's text as Currency (0 for an empty box).
bool LitMontantActivite(const QString &texte, double &valeur);

// "Cette personne est déjà sélectionnée comme encadrante." without its full
// stop when the equal box is box 3, 4 or 5.
QString MessageEncadrantDouble(int caseEgale);

// The boxes the end page looks at.
struct TFormulaireActivite
{
    bool Modification = false;
    bool ChoixVide = false;
    QString Nom, Rue, Numero, CodePostal, Telephone;
    QString HeureDepart, MinuteDepart, HeureRetour, MinuteRetour;
    bool LieuDepartVisible = false;
    QString LieuDepart;
    bool LieuRetourVisible = false;
    QString LieuRetour;
    QString Organisateur;
    bool EncadrementSuffisant = true;
    QString Encadrants[5];
    bool EncadrantVisible[5] = {true, false, false, false, false};
    QString Cours[5];
    bool CoursVisible[5] = {true, false, false, false, false};
    QString Cout;
    bool SocieteVisible = false;
    QString Societe;
    bool InformationVisible = false;
    QString Information;
    // Only the enabled date boxes.
    QList<TDateTime> Dates;
    TDateTime Aujourdhui;
    QString Objectifs;
    int Participants = 0;
};

// The missing-information lines, empty when the request is complete; when
// not, they end with the two lines that tell what the buttons do.
QStringList LignesManquantes(const TFormulaireActivite &f);

