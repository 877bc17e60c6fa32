#pragma once

// The two merges of student files: a pupil enrolled again as new with last
// year's file, and a struck-off duplicate with the current file. Each runs in
// one transaction: on any failure the database is as before and the French
// message is shown.

#include <QString>
#include <QStringList>
#include <functional>

class TEcole;

namespace FusionDossiers {

// ----- Merge with the previous year's file -----

// A previous-year control whose text differs from the current-year one
// (exact comparison) is coloured; the class, grid and sub-class codes are
// not compared.
constexpr unsigned CouleurDifference = 9816831; // light orange, as BGR
// The field names compared, in the window's order.
const QStringList &ChampsCompares();
// The names of the fields whose texts differ (`actuel` and `precedent` hold
// one text per name of ChampsCompares, missing ones empty).
QStringList ChampsDifferents(const QStringList &actuel, const QStringList &precedent);

QString MessageIdentiques();
QString QuestionFusion(const QString &nomActuel, const QString &nomPrecedent);

// The tables whose rows name a pupil (ELEVE_ID or ELEVEID), from the
// registered schema of the main database, archives of deleted pupils aside;
// sorted.
QStringList TablesEleve();

// The current-year file `actuelId` merged into the previous-year file
// `precedentId`: the earlier merge of identity, absences, address, reports,
// studies... and then every other table of TablesEleve(); one photo row
// stays. Refused (message, nothing written) when both are the same file or
// when the previous-year file already has an open study row of `annee`.
// False after a refusal or a failure.
bool FusionneDossierScolaire(TEcole &ecole, int actuelId, int precedentId);

// ----- Merge of a duplicate file -----

// Copies the source's report card onto the destination's; raises on failure.
// Filled by the evaluation model; empty, the step logs "Bulletins NON traités".
using TCopieBulletin = std::function<void(TEcole &ecole, int sourceId, int destinationId)>;
void SetCopieBulletinHook(TCopieBulletin hook);

// The checks before the merge and the archive; empty when allowed.
QString RefusDoublon(TEcole &ecole, int sourceId, const QString &nomSource, int destinationId,
                     const QString &nomDestination, bool archive);

// Moves the source's report card, absences, follow-ups, discipline facts,
// fees, payments, meals and councils onto the destination, one log line per
// step, all in one transaction. A report card that cannot be copied (the
// hook raised) is logged "Bulletins NON traités", its writes undone and its
// error shown, and the other steps go on. False (message shown, `journal`
// ending with the failure line) after a refusal or another failure: nothing
// is written then.
bool FusionneDoublon(TEcole &ecole, int sourceId, const QString &nomSource, int destinationId,
                     const QString &nomDestination, QStringList &journal);

// The source's councils copied onto the destination's, year by year, by the
// council model (TConseilsClasse::CopieDe): one council per date (existing
// texts completed), its follow-ups per subject, its remediations unless the
// same four values exist. Returns the councils created. Runs in the caller's
// transaction; raises on failure.
int CopieConseilsClasse(int sourceId, int destinationId);

// The source's own rows archived: ELEVES into TECH_ELEVES, its study rows
// into ETUDES_SUPPRIMEE, then its rows of the student tables deleted; refused
// while another table still names the source. False (message shown) after a
// refusal or a failure: nothing is written then.
bool ArchiveDoublon(TEcole &ecole, int sourceId, const QString &nomSource, int destinationId,
                    const QString &nomDestination);
// The tables the archive deletes the source's rows from (the file itself).
const QStringList &TablesDossierEleve();

} // namespace FusionDossiers
