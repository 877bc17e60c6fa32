#pragma once

#include "core/base/TDateTime.h"

#include <QImage>
#include <QString>
#include <QStringList>

// What the pre-enrolment wizard's pages hold, as one record: the pages copy
// themselves into it (StoreIntoStudent), are filled from it (LoadStudent),
// and the enrolment's save writes it. Codes are the stored ones.

struct TIdentiteInscription
{
    QString Nom;
    QString Prenom;
    QString Niss;             // as typed
    QString Sexe;             // "M", "F" or empty
    QString CodeNationalite;  // country code
    QString NaissanceTexte;   // as typed ("dd/mm/yyyy")
    TDateTime Naissance;      // 0 when the text is not a date
    QString LieuNaissance;
    QString CodePaysNaissance;
    QImage PhotoCarte;        // read from the identity card; null when none
};

struct TResponsableInscription
{
    int Civilite = 0; // 0 none, 1 "Monsieur", 2 "Madame", 3 "Mademoiselle"
    QString Nom;
    QString Prenom;
    QString Qualite; // "Père", "Mère", "Tuteur", "Tutrice" or empty
    QString Telephone1;
    QString Telephone2;
    QString Rue; // the whole street line
    QString CodePostal;
    QString Localite;
    QString CodePays;
    bool AvertirMail = false;
    QString Mail;
    bool AvertirSms = false;
    QString Sms; // the chosen number
};

struct TEtudesInscription
{
    QString ClasseCode;
    QString GrilleCode;
    QString SousClasse;
    QString CodeImplantation; // empty: the one site code in use
    TDateTime Inscription;
    QString Langue1;
    QString Langue2;
    QString Langue3;
    QString Religion;
    // The class code begins with "M" or "P".
    bool Fondamental = false;
};

struct TSortiesInscription
{
    int Type = -1; // -1 not chosen, 0 not allowed, 1 allowed, 2 particular
    QStringList CodesSortie; // with Type 2: the ticked CODE_SORTIE
};

struct TTransportInscription
{
    int Mode = 0; // 0 none, 1 on foot, 2 by car, 3 by coach, 4 several ways
    // [0] "Arrivée" (the _ALLER columns), [1] "Départ" (_RETOUR), Monday to
    // Friday; 0 none, 1 on foot, 2 by car, 3 by coach.
    int Jours[2][5] = {};
    QString Remarques;
};

struct TSanteInscription
{
    QString MedecinNom;
    QString MedecinTelephone;
    QString MedecinRue;
    QString MedecinCodePostal;
    QString MedecinLocalite;
    int EtatSante = 0;  // 1 "Très bien", 2 "Bien", 3 "Moyen", 0 "Inconnu"
    int Homeopathie = 0; // 1 yes, 2 no, 0 unanswered (the same for the flags below)
    QString GroupeSanguin;
    int Poids = 0;  // kg, whole
    int Taille = 0; // cm, whole
    QString Pointure;
    int Allergie = 0;
    QString AllergieDescription;
    QString AllergiePrecaution;
    int MaladieChronique = 0;
    QString MaladieChroniqueDescription;
    int MaladieGrave = 0;
    QString MaladieGraveDescription;
    int Tetanos = 0;
    TDateTime TetanosPremiereInjection; // 0 when empty
    TDateTime TetanosDernierRappel;
    int Daltonien = 0; // kept as loaded
};

struct TDroitImageInscription
{
    // 1 yes, 2 no, 0 unanswered.
    int PhotoIndividuelle = 0;
    int PhotoGroupe = 0;
    int PublicationInternet = 0;
    int PublicationPapier = 0;
    int UsagePouvoirOrganisateur = 0;
    int Presse = 0;
};

struct TDonneesInscription
{
    TIdentiteInscription Eleve;
    TResponsableInscription Responsable1;
    TResponsableInscription Responsable2;
    TEtudesInscription Etudes;
    TSortiesInscription Sorties;
    TTransportInscription Transport;
    TSanteInscription Sante;
    TDroitImageInscription DroitImage;
    QString Notes;
    int EcolePrecedenteId = 0; // LISTE_ECOLE.ECOLE_ID; 0 none
    bool ImprimerCarte = false;
};
