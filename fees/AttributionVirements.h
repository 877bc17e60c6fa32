#pragma once

// Assigning bank lines by hand and moving a line booked in another school
// year into the displayed one. No window: the import window and its two
// dialogs call these.

#include <QString>
#include <QStringList>
#include <functional>

class TDatabase;
class TEcole;
class TExtrait;
class TExtraits;

// The search box's lines for an unknown line: how many lines of the year came
// from the same payer account, then the pupils their fee and meal payments
// name. The account is bound, whatever it holds.
QStringList SearchPayer(int anneeScolaire, const QString &payerAccount, TDatabase *db = nullptr);

// The history's "Module" column: "Frais scolaire" 1, "Repas" 2, "Garderie" 3,
// anything else 0.
int ModuleOfRow(const QString &moduleColumn);

// The manual window's decode of a communication ("Destinataire :" and
// "Objet concerné :"). A reference that fails its check gives "Inconnu"
// twice: it names nobody for sure.
struct TDecodageCommunication
{
    QString Destinataire;
    QString Objet;
};
// The year's look-ups, each giving an empty text when nothing has the id: a
// pupil as "name (class)", a staff member as "NOM PRENOM", a fee's label.
struct TRecherchesDecodage
{
    std::function<QString(int)> Eleve;
    std::function<QString(int)> Personnel;
    std::function<QString(int)> Frais;
};
TDecodageCommunication DecodeCommunication(const QString &communication,
                                           const TRecherchesDecodage &recherches);

// Deletes the transfers made from the line's payments in `module` (1 fees,
// 2 meals, 3 childcare; 0 does nothing): every transfer row whose parent is
// one of those payments, and its other side, found by TRANSFERT_LIER_ID in
// the table MODULE_TYPE_TRANSFERT names and pointing back. The childcare
// table only when `garderie`. Answers the number of rows deleted.
int DeleteLinkedTransfers(int module, int extraitId, bool garderie, TDatabase *db = nullptr);

// Why the line's payments in `module` may not be taken back, in French, or an
// empty text: one of them was distributed over other fees or refunded.
QString RefusReattribution(int module, int extraitId, bool garderie, TDatabase *db = nullptr);

struct TResultatReattribution
{
    bool Fait = false;
    QString Message; // the refusal, empty when done
};

// Where a re-assigned line goes in the displayed year.
struct TCibleReattribution
{
    int Module = 0;      // 1 fees, 2 meals, 3 childcare
    int EleveId = 0;     // a pupil of the year, or
    int PersonnelId = 0; // a staff member (meals only)
};

// Books the line for the target in the displayed year (the booking
// operations of the fee, meal and childcare modules); true when a payment was
// written. Runs inside ReassignMovement's transaction: it must not commit.
using TReservationExtrait = std::function<bool(const TCibleReattribution &, TExtrait &)>;

// The booking of the displayed year `ecole`: a pupil's fee payment on no
// fee, meal payment (not staff, no paying body) or childcare payment; a staff
// member's meal payment. The year's payment list is read again (rows may
// have been deleted behind it) and tracked by the open transaction, so a
// rollback gives it back.
TReservationExtrait ReservationDansAnnee(TEcole &ecole);

// Books an unknown `line` by hand in the displayed year `ecole`, as `cible`
// says: a pupil's fee payment on `fraisId` (0: no fee), meal or childcare
// payment, or a staff member's meal payment. One money transaction: under
// the lock, a payment of any module carrying the line already (another
// workstation assigned it since the window showed it unknown) refuses it in
// French (EDatabaseError of kind RowChanged), nothing written, the year's
// cached payments dropped. Fait is false, without a message, when the
// booking itself wrote nothing (its own guards).
TResultatReattribution AttribueMouvement(TEcole &ecole, TExtrait &line, const TCibleReattribution &cible,
                                         int fraisId = 0);
// The refusal of a bank line assigned or re-assigned by another workstation
// since the window showed it.
QString MessageMouvementDejaAttribue();

// Re-assigns `line` (held by `lignes`, the lines of the year it is booked
// in) to `cible` in `annee`, in one money transaction: the line's payments in
// `ancienModule` and the transfers made from them are deleted, the new
// payment is booked, the line moves to `annee`. Refused, with nothing
// written, when a former payment was distributed or refunded, or when the
// booking writes nothing; under the lock, when the line is no longer in the
// year of `lignes` or a payment of `annee` carries it already (another
// workstation re-assigned it): EDatabaseError of kind RowChanged. A failure
// rolls everything back and is raised.
TResultatReattribution ReassignMovement(TExtraits &lignes, TExtrait &line, int ancienModule,
                                        const TCibleReattribution &cible, int annee,
                                        const TReservationExtrait &reserver, bool garderie,
                                        TDatabase *db = nullptr);
