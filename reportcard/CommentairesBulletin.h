#pragma once

#include <QList>
#include <QString>

class TBulletinElevePeriode;

// The comments view's subject cards and the communications' storage,
// without a window.

// A card's stripe: 0 none, 1 red (failed), 2 orange (weak), 3 green.
enum TStatutCarte { StatutAucun = 0, StatutEchec = 1, StatutFaible = 2, StatutReussi = 3 };

// From the grade's text and the line's tests: an empty grade or "NC" is 0;
// a text grade by its letter (TB, B 3; S 2; F, I 1; other 0); a number by
// the failure and the 60% tests.
TStatutCarte StatutCote(const QString &cote, bool echec, bool sousSoixante);

struct TCarteCommentaire
{
    QString Matiere;
    QString Professeurs;
    QString Cote; // "12/20", "TB", "non coté"
    QString Remarque;
    TStatutCarte Statut = StatutAucun;
};

// One card per subject line of the period with a remark, in order.
QList<TCarteCommentaire> CartesCommentaires(TBulletinElevePeriode *periode);

// The communication to all pupils: the setting COMM_BULLE and its
// program-wide copy; the row is added when the settings table has none.
void EnregistreCommunicationGenerale(const QString &texte);
