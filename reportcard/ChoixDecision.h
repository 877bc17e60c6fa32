#pragma once

#include "model/student/Class_Eleve.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rows of the restriction (AOB) and orientation (ARéO) choices, checked
// and turned into the five restrictions a decision stores, without a window.

// The forms and sections as the choice grids write them.
const QStringList &FormesEnseignementChoix(); // "général", "technique", "artistique", "professionnel"
const QStringList &SectionsChoix();           // "transition", "qualification"

// The form and section of form-section 1..6; empty for any other code.
QString FormeDeFormeSection(int formeSection);
QString SectionDeFormeSection(int formeSection);
// The form-section of a form and a section; 0 when the pair names none.
int FormeSectionDe(const QString &forme, const QString &section);

// A row of a choice grid as typed; `texte` is the restriction or orientation.
struct TLigneChoixDecision
{
    QString texte;
    QString forme;
    QString section;
};

enum class TCelluleChoix { Aucune, Texte, Forme, Section };

// The first row to complete and the cell to put the cursor on; row -1 when
// every row is empty or complete.
struct TLigneAComplete
{
    int ligne = -1;
    TCelluleChoix cellule = TCelluleChoix::Aucune;
};

// The text of a restriction that excludes a whole form-section.
inline const QString kRestrictionToutes = QStringLiteral("Toutes");

inline const QString kMessageLigneRestriction =
    QStringLiteral("Veuillez compléter la ligne relative à la restriction");

// A restriction row needs its form first, then its text, then its section.
TLigneAComplete VerifieLignesRestriction(const QList<TLigneChoixDecision> &lignes);
// An orientation row needs its section first, then its form, then its orientation.
TLigneAComplete VerifieLignesOrientation(const QList<TLigneChoixDecision> &lignes);

// The rows whose text is not blank, in order, then empty entries up to five.
void RemplitChoixDecision(const QList<TLigneChoixDecision> &lignes, TRestriction (&choix)[5]);

// The section a form choice brings: "général" takes "transition" and
// "professionnel" "qualification"; any other form keeps `section`.
QString SectionApresChoixForme(const QString &forme, const QString &section);
// The section left once form and section are read together: "général" never
// goes with "qualification", nor "professionnel" with "transition".
QString SectionCompatible(const QString &forme, const QString &section);

// The reference class code whose study options an orientation offers for a
// form and section; empty when the form offers none.
QString CodeEtudeOrientation(const QString &forme, const QString &section);
