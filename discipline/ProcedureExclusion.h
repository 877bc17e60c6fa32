#pragma once

#include <QColor>
#include <QList>
#include <QString>

class TFaitDiscipline;

// The definitive-exclusion procedure as an on-screen checklist: what each
// step and each answer adds, and where the next control goes. Nothing of it
// is stored.

enum class TBlocExclusion {
    Titre,       // step title, its spacer before and its line after
    Texte,       // a plain label
    MemoAffiche, // read-only memo without border
    MemoSaisie,  // editable memo with border
    Case,        // check box; ticking it adds its continuation
    OuiNon,      // "Oui" / "Non" radio buttons on one line
    Date,        // optional label, date picker, optional label
    Periode,     // label, date picker, label, date picker
    Espace       // empty label 10 below the last control
};

// What a tick or an answer adds to the checklist.
enum class TSuiteExclusion {
    Aucune,
    Temoignages,          // step 3
    Ecartement,           // step 4
    EcartementPeriode,    // "Oui" to the removal
    EcartementDocument,   // removal dates confirmed
    Convocation,          // step 5 ("Non" to the removal, or document printed)
    ConvocationCourrier,  // hearing date confirmed
    ConvocationBordereau, // letter date confirmed
    ConvocationReception  // dispatch slip filed
};

struct TElementExclusion
{
    TBlocExclusion Bloc = TBlocExclusion::Texte;
    // The title, label, memo text or box caption; the date's label before it.
    QString Texte;
    // The label after the (first) date picker.
    QString Texte2;
    // Object name of the control, so that it can be found.
    QString Nom;
    // A box's continuation, or the "Oui" answer's.
    TSuiteExclusion Suite = TSuiteExclusion::Aucune;
    // The "Non" answer's continuation.
    TSuiteExclusion SuiteNon = TSuiteExclusion::Aucune;
    // The box is followed by the link to the decree.
    bool LienDecret = false;
    // The control takes the focus once added.
    bool Focus = false;
};

// Steps 1 and 2 for the file's fact: its detail, or its summary when the
// detail is empty.
QList<TElementExclusion> EtapesInitialesExclusion(const TFaitDiscipline &fait);
QList<TElementExclusion> EtapesInitialesExclusion(const QString &description);
// What a tick or an answer adds.
QList<TElementExclusion> SuiteProcedureExclusion(TSuiteExclusion suite);

// Geometry of the checklist.
constexpr int kExclusionHautPremier = 2;
constexpr int kExclusionEcart = 5;
constexpr int kExclusionEcartEspace = 10;
constexpr int kExclusionGaucheTitre = 8;
constexpr int kExclusionGauche = 25;
constexpr int kExclusionLargeurMemo = 550;
constexpr int kExclusionLargeurLigne = 570;
constexpr int kExclusionLargeurDate = 97;
constexpr int kExclusionEcartNon = 45;

// A memo's height for its number of lines: 40 below two lines, else
// 13 per line plus 19.
int HauteurMemoExclusion(int lignes);
// The top of the next control below the last one (2 for the first).
int HautSuivantExclusion(bool vide, int hautDernier, int hauteurDernier);
// The step titles' colour, $B35900 read blue-green-red: red 0, green 89, blue 179.
QColor CouleurTitreExclusion();
// The decree's page, the deployment setting "Deploiement/PageDecretMissions";
// empty when the installation names none.
QString AdresseDecretExclusion();
