#pragma once

#include "core/base/TDateTime.h"

#include <QColor>
#include <QString>

class TEcole;
class TEleve;
class TJourAbsence;
class TProfesseur;

// Today's attendance taken period by period on the pupils' photos: what a
// photo says of the shown period, and what a click on it does.

// The status line of a pupil's photo.
struct TStatutPresence
{
    bool Visible = false;
    QString Texte;
    QColor Couleur;

    bool operator==(const TStatutPresence &) const = default;
};

// The shown period of the day as the photo states it (hidden for period 0
// and for a pupil without a row that day).
TStatutPresence StatutPresence(const TJourAbsence *jour, int periode);
// What a photo shows at once after a click: the kind just recorded.
TStatutPresence StatutApresClic(int kind);
// The pupil's day re-read (his registers released first, so that other
// workstations' marks are seen), and its status.
TStatutPresence StatutPresenceRelu(TEleve &eleve, TDateTime jour, int periode);

// "1re heure", "2e heure"...: the period label of the window.
QString LibellePeriodePresence(int periode);

enum class TBoutonPresence { Gauche, Droit };

// Who clicks, on what.
struct TClicPresence
{
    TEcole *Ecole = nullptr;
    TEleve *Eleve = nullptr;
    TDateTime Jour;  // today
    int Periode = 0; // the shown period
    // The window's teacher; null for an office user.
    TProfesseur *Professeur = nullptr;
    // Stored as the presence's USER_CODE: the login code of the teacher or
    // of the office user.
    QString CodeEnregistreur;
    // The status text the photo showed when it was clicked.
    QString StatutAffiche;
};

enum class TIssuePresence {
    Refuse,     // rights or ownership: the box said why, nothing written
    Relu,       // another workstation changed the pupil: every photo is read again
    Enregistre, // the new mark is stored; Statut is what the photo shows
    Inchange,   // no lessons in that period: nothing to record
    Erreur,     // the recording failed: its message was shown, the day read again
};

struct TResultatPresence
{
    TIssuePresence Issue = TIssuePresence::Refuse;
    TStatutPresence Statut;
};

inline const QString kPresenceModifieeAilleurs =
    QStringLiteral("Les informations d'absence de cet élève viennent d'être modifiées par un autre "
                   "utilisateur.\r\nL'affichage a été mis à jour.");
inline const QString kPresenceConflit =
    QStringLiteral("Les informations d'absence de cet élève viennent d'être modifiées par un autre "
                   "utilisateur.\r\nL'affichage va être mis à jour.");
inline const QString kPresenceModeleAbsent =
    QStringLiteral("Le justificatif de présence professeur n'existe pas dans la base de données.\r\n"
                   "Veuillez contacter votre responsable Quio");

// The click rule: the right to change, the pupil's day read again, who owns
// the period, then the mark of the button (right: absent, then late; left:
// present, or the presence removed). Every box is shown here.
TResultatPresence ClicPresence(const TClicPresence &clic, TBoutonPresence bouton);
