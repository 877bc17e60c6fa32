#pragma once

#include <QList>
#include <QString>

class TDatabase;
class TEcole;
class TModeleBulletin;
class TModeleBulletinPeriode;

// Refusal of a grade typed while its period is closed for teachers; also
// shown in place of the grid while no period of the model is open.
extern const QString kMessagePeriodeFermee;
// A click that would open or publish a period without a label.
extern const QString kMessagePeriodeSansLibelle;

// The stored lock, read again at each call (one bound query), so that another
// workstation's change holds at once. db null: the main connection.
//
// PERIODENUM of the model's last period whose OUVERT is "1"; -1 when none.
int PeriodeOuverteEnBase(int modeleId, TDatabase *db = nullptr);
// Whether that period's OUVERT is "1" now.
bool EstPeriodeOuverte(int modeleId, int periodeNum, TDatabase *db = nullptr);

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

// Sends the models to the platform as the settings say, once saved. False
// only when the automatic engine refused them (the window stays open then);
// without platform or engine there is nothing to send.
bool EnvoieModelesPlateforme(TEcole &ecole, const TReglagesVerrouillage &reglages);
