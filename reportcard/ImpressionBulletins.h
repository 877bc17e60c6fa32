#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class TBulletinEleve;
class TCompositeReport;
class TCompositionBulletins;
class TEcole;

// The report cards of a selection of pupils, each from its model's layout or
// a built-in template, filled with the pupil's variables and gathered into
// one composite print. Nothing is written to the database.
struct TDemandeBulletins
{
    TEcole *Ecole = nullptr;
    QStringList Selection;          // ELEVE_ID in decimal, in print order
    int Genre = 0;                  // print kind: 0 the card, 1 to 6 (OffreImpression.h)
    bool BulletinPrecedent = false; // the earlier card of the year is printed
    TBulletinEleve *BulletinAffiche = nullptr; // the window's card: never released
    bool CodesLettres = false;
    std::function<int(const QString &pourcentage, bool daltonien, bool fond)> CouleurModule;
    // (position, last position, text); none: no progress shown.
    std::function<void(int, int, const QString &)> Progression;
    // Built-in templates by name; none: TFrmBulletinDocument.
    std::function<QByteArray(const QString &)> ModeleIntegre;
};

enum class TResultatBulletins {
    Compose,     // the composite holds at least one report
    Vide,        // no pupil got a page
    Arrete,      // stopped before any preview (its warning shown)
    Competences, // the selection belongs to the competence report cards
};

// Fills `composition` (emptied first) pupil after pupil. A pupil whose card
// cannot be read is skipped with the error and his name; the S1 pupils from
// 2026 on are skipped with one warning a run; a card that cannot be printed
// at all (EArretImpression) stops the run and empties the composition.
TResultatBulletins ComposeBulletins(const TDemandeBulletins &demande, TCompositionBulletins &composition);

// The whole print: composes, reports "Aucun bulletin existant" when nothing
// was composed, else hands the composite to `montre` (the preview), then
// frees the prepared reports.
TResultatBulletins ImprimeBulletins(const TDemandeBulletins &demande, TCompositionBulletins &composition,
                                 const std::function<void(TCompositeReport &)> &montre);

// An S1 class whose cards are printed elsewhere from that school year on.
bool EstClasseS1Exclue(const QString &classeCode, int anneeScolaire);
