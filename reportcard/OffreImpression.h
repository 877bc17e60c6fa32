#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TProfesseur;

// What the report-card window offers the print wizard, and what each entry
// prints: the three lists as data, so that the window only looks an entry up.

// What prints when an entry is chosen.
enum class TActionImpression {
    Deliberation,                // the deliberation documents, by their index
    Bulletins,                   // report cards of the pupils, of `Genre`
    CommentairesPeriode,         // comments of period `Periode`
    CommentairesDernierePeriode, // comments of the last graded period
    CommentairesComplementaires, // for the chosen classes
    RecapitulatifCompetences,    // acquired and not acquired
    RecapitulatifCompetencesComplet, // "in progress" too
    RecapitulatifCommentaires,   // annual recap, for the chosen classes
    CommentairesModulaires,      // pupils of the classes and chosen pupils
    FeuilleDeRoute,              // intermediate formative road map
};

struct TEntreeImpression
{
    QString Nom;
    TActionImpression Action = TActionImpression::Bulletins;
    int Genre = 0;   // Bulletins: the print kind (0 the card, 1 to 6)
    int Periode = 0; // CommentairesPeriode: 1 to 4; Deliberation: its index
};

// The window's state and the school's settings that decide the offer.
struct TContexteOffre
{
    bool Deliberation = false;     // the year-end deliberation view
    int Session = 1;               // the deliberation's session (2: " (2e session)")
    bool CommentairesBulletin = false; // PARAM COMMENTBUL
    bool EvaluationsPremiereAnnee = false; // PARAM EV_COMP_1E
    bool BulletinPrecedent = false;    // the window shows the earlier card
    bool EcoleAttestations = false;    // the school of the two competence attestations
    QString ProjetDiagnostique;        // completes the June diagnostic entry

    // The parameters' part (COMMENTBUL, EV_COMP_1E) and the workstation's
    // switches: the attestations' school is `Deploiement/FaseAttestations`
    // (compared with the school's FASE number), the project's name
    // `Deploiement/ProjetDiagnostique`; both empty by default.
    static TContexteOffre DepuisParametres();
};

QList<TEntreeImpression> OffreImpression(const TContexteOffre &contexte);
QStringList NomsOffreImpression(const QList<TEntreeImpression> &offre);

// A teacher (professeurId not -1) answers no print request unless he is a
// primary-school teacher.
bool RepondDemandeImpression(int professeurId, const TProfesseur *professeur);

// The template and report of one pupil's card for a print kind.
struct TChoixModele
{
    bool Imprime = true;    // kind 1 outside class levels 1 and 2: no page
    QString Cle;            // the report's key in the composite
    QString Titre;          // the report's name as shown
    QString ModeleIntegre;  // a built-in template; empty: the model's layout
};

// anneeScolaire: the calendar year in which the school year begins.
TChoixModele ChoixModeleBulletin(int genre, int modeleId, const QString &libelleModele, int niveauClasse,
                                 int typeEnseignement, int anneeScolaire);
