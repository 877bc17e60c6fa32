#pragma once

// The small payment views: the teacher's activity payments and the pupils
// who have not paid the library fee. Data only; the windows of fees/ui draw
// them.

#include "core/base/TDateTime.h"

#include <QColor>
#include <QList>
#include <QString>

class TEcole;
class TEleve;
class TFrais;

// Row colours of the teacher's view: paid (or in credit), not paid.
inline const QColor kCouleurEnOrdre{215, 255, 215};
inline const QColor kCouleurNonPaye{255, 102, 125};

struct TLigneVisionProf
{
    TEleve *Eleve = nullptr;
    QString Nom;    // TEleve::GetNomPrenom
    QString Classe; // the class label
    bool EnOrdre = false;
    QString Etat() const;
    QColor Couleur() const { return EnOrdre ? kCouleurEnOrdre : kCouleurNonPaye; }
};

struct TNoeudVisionProf
{
    TFrais *Frais = nullptr;
    QString Libelle;
    QList<TLigneVisionProf> Eleves; // the fee's attributions, in collection order
    bool EnOrdre() const;           // no row "Non payé"
    QColor Couleur() const { return EnOrdre() ? kCouleurEnOrdre : kCouleurNonPaye; }
};

// For each fee of the teacher (TAllFrais::ListFeesOfTeacher: a fee once for
// each of its PROF_ID columns that holds him), its pupils found in the year with whether
// their balance on the fee is zero or more. Empty for a user who is no
// teacher of any fee.
QList<TNoeudVisionProf> BuildTeacherFeeView(TEcole &ecole, int professeurId);

struct TLigneBiblio
{
    TEleve *Eleve = nullptr;
    QString Nom; // upper-cased surname, a blank, first name
    QString Classe;
    QString Remarque; // INFO_ELEVE.REMARQUE_PAIEMENT
};

// The pupils still at school whose BIBLIO_PAYE is not "1", class by class,
// each once; read with one query of the year's pupil records.
QList<TLigneBiblio> ListUnpaidLibrary(TEcole &ecole);

// lblRecapImpaye's text for that many rows.
QString TexteRecapBiblio(int nombre);
// "Situation au <full date> à 9h05".
QString SousTitreRecapBiblio(TDateTime maintenant);
