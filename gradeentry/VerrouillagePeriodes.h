#pragma once

// The stored lock (PeriodeOuverteEnBase, EstPeriodeOuverte) and the refusal
// kMessagePeriodeFermee live with the report cards, which refuse a teacher's
// grade of a closed period themselves.
#include "model/evaluation/VerrouPeriodes.h"

#include <QList>
#include <QString>

class TEcole;
class TModeleBulletin;
class TModeleBulletinPeriode;

// A click that would open or publish a period without a label.
extern const QString kMessagePeriodeSansLibelle;

// What the platform settings allow in the lock window.
struct TReglagesVerrouillage
{
    bool Plateforme = false; // WEB_URL not empty
    int Version = 0;         // WEB_VERS
    // The "Parent" column: the automatic engine publishes to parents.
    bool ColonneParent() const { return Plateforme && Version == 1; }
};
TReglagesVerrouillage ReglagesVerrouillage();

// The models the year's grids use through their class report-card
// definitions, in the grids' order, each once.
QList<TModeleBulletin *> ModelesVerrouillables(TEcole &ecole);
// The model's periods in PERIODENUM order.
QList<TModeleBulletinPeriode *> PeriodesTriees(TModeleBulletin &modele);

enum class TBascule { Change, Inchange, SansLibelle };

// A click on a period's teachers' lock. Opening clears the period's
// publication and closes every other period of the model, so that at most one
// is open and only closed ones are published. A period without a label cannot
// be opened; closing one is kept.
TBascule BasculeVerrouillage(TModeleBulletin &modele, TModeleBulletinPeriode &periode);
// A click on a period's publication: nothing while the period is open.
TBascule BasculePublication(TModeleBulletin &modele, TModeleBulletinPeriode &periode);

// Writes the marked periods of every model in one transaction (the models'
// settings right); raises EDistributor or EDroitRefuse and then writes nothing,
// the marks kept for another try.
void EnregistreVerrouillages(const QList<TModeleBulletin *> &modeles);

enum class TEnvoiModeles {
    SansPlateforme, // no WEB_URL, or a generation that sends nothing from here
    Envoye,         // taken by the automatic engine, or handed to the manual window
    SansMoteur,     // nothing sent: no engine installed
    Refuse,         // the automatic engine did not get them through
};

// Sends the models to the platform as the settings say, once saved. The
// stored locks and publications are what any later send takes, whole, so
// nothing sent leaves them to send: "Terminer" again, once an engine is
// there, publishes them. The manual window (WEB_VERS 0) reports its own
// failures.
TEnvoiModeles EnvoieModelesPlateforme(TEcole &ecole, const TReglagesVerrouillage &reglages);

// Said when the automatic engine refused: the locks are saved, the window
// stays open to send again.
extern const QString kMessageModelesRefuses;
