#pragma once

#include "core/base/TDateTime.h"

#include <QColor>
#include <QList>
#include <QString>
#include <vector>

class TCarteAbsence;
class TEcole;
class TEleve;
struct TJourCarteAbsence;
struct TReglesAbsences;

// The e-mail notice of unjustified absences, the electronic form of the
// absence card: who receives it and what it says.

// A row of the wizard's pupil list.
struct TElementListeMail
{
    TEleve *Eleve = nullptr;
    QString Adresse2; // the "Adresse email 2" column
    bool Coche = false;
};

// One recipient pair: the upper-case last name and the pupil.
struct TDestinataireNotice
{
    QString Nom;
    TEleve *Eleve = nullptr;
};

// The ticked rows in list order, each followed by a second pair for the
// same pupil when his second responsable takes e-mails
// (FLG_RESPONSABLE2_MAIL 1) and the row's second address is not empty.
QList<TDestinataireNotice> CollectRecipients(const QList<TElementListeMail> &liste);

// One mail to send: the pupil and the address it goes to.
struct TEnvoiNotice
{
    TEleve *Eleve = nullptr;
    QString Adresse;
    bool SecondeAdresse = false;
};
// The walk of the recipient pairs: a pupil's first address once, then his
// second responsable's unless it is the same address; a pupil without a
// first address gets the second one only, once.
QList<TEnvoiNotice> PlanEnvoiNotices(const QList<TDestinataireNotice> &destinataires);

// "Relevé des absences du 3 mars 2025[ au 7 mars 2025]".
QString SujetNoticeAbsences(TDateTime debut, TDateTime fin);
// The end page's texts: "d'aucun élève", "d'un élève", "de n élèves"; "du
// <dddd d mmmm yyyy> au <...>" or "le <...>".
QString TexteNombreNotices(int nombre);
QString TextePeriodeNotices(TDateTime debut, TDateTime fin);

// What a day line says after its date: "Toute la journée", "l'avant midi",
// "en 1re heure, 3e heure", ", l'après midi"...
QString DetailJourNotice(const TJourCarteAbsence &jour, const TReglesAbsences &regles);
// "    lundi 3 mars          : " + the detail.
QString LigneJourNotice(const TJourCarteAbsence &jour, const TReglesAbsences &regles);

// One paragraph of the notice with its format.
struct TLigneNotice
{
    QString Texte;
    bool Gras = false;
    int Taille = 12;
    QColor Couleur = Qt::black;
    bool Droite = false;
    // A bold lead-in written before the text in the same paragraph.
    QString Entete;

    bool operator==(const TLigneNotice &) const = default;
};

// The notice of one pupil over the period, paragraph by paragraph; empty
// when the pupil has no class or no day with unjustified absences (the
// latter says "Il n'y a aucune information à imprimer !"). `libere`: the
// pupil's registers are released afterwards.
std::vector<TLigneNotice> BuildMessage(TEcole &ecole, TEleve &eleve, TDateTime debut, TDateTime fin,
                                       const TCarteAbsence &textes, bool libere);

inline const QString kNoticeVide = QStringLiteral("Il n'y a aucune information à imprimer !");
