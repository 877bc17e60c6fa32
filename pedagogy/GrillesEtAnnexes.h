#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TAllNewGrilles;
class TAttestation;
class TEcole;
class TEleve;
class TNewGrille;

// ---------------------------------------------------------------- grid browser

// A grid under its year node, with its grouped option code.
struct TGrilleArbre
{
    QString Texte; // GRILLE_CODE
    QString CodeOption;
    TNewGrille *Grille = nullptr;
};

// A top node: the class code's short year label (or the code itself).
struct TNoeudAnneeGrilles
{
    QString Texte;
    QList<TGrilleArbre> Grilles;
};

struct TArbreGrilles
{
    QList<TNoeudAnneeGrilles> Noeuds; // sorted by text, and so are their grids
    QStringList CodesClasse;          // the class codes met, first-met order
};

// The grids of the pairs studied in the year, grouped by year label. Pairs
// whose grid is missing or has a blank code are left out.
TArbreGrilles ArbreGrilles(const TEcole &ecole, TAllNewGrilles &grilles, int annee);

// ---------------------------------------------------------------- annex check

// One line of the annex list; the fixed lines have no attestation.
struct TLigneAnnexe
{
    QString Numero;
    QString Libelle;
    TAttestation *Attestation = nullptr;
};

// The distinct annexes of the year's attestations, then the five fixed ones.
QList<TLigneAnnexe> ListeAnnexesVerification(TEcole &ecole);

struct TEleveAnnexe
{
    QString Texte;
    TEleve *Eleve = nullptr;
};

// The pupils offered, class by class, reception-class pupils left out.
QList<TEleveAnnexe> ElevesVerificationAnnexe(TEcole &ecole);

// What the print of an annex takes; Eleve null when no pupil was found.
struct TImpressionAnnexe
{
    TEleve *Eleve = nullptr;
    QString Filtre;
    int AttestationId = 0;
    bool ToutesSessions = false;
};

// The chosen pupil, or (eleve null) the first pupil, class by class, holding
// the line's attestation; a fixed line finds nobody that way.
TImpressionAnnexe ChoixImpressionAnnexe(TEcole &ecole, const TLigneAnnexe &ligne, TEleve *eleve);

extern const QString kAnnexeNonChoisie;
extern const QString kAnnexeSansEleve;
