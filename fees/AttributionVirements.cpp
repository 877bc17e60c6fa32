/*
 * Books bank statement lines as payments in the fees, meals or childcare module, moves a booked
 * line to another module or year, and answers whose payments a payer account covers. The modules
 * keep their rows in separate tables with their own keys and transfer codes, so a table descriptor
 * chosen by module number drives the shared SQL. The two writers check rights, open the money
 * transaction, read the stored state again, then book, and commit last; a refusal leaves before
 * the commit. Reassigning also removes the old transfers and payments first, in that order,
 * because the transfers are found through the payments.
 */
#include "fees/AttributionVirements.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/TransactionArgent.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/CommunicationsStructurees.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ReservationsBancaires.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"

#include <QList>

namespace {

// A null database means the shared connection; the public functions that take a database pass it
// through here first, so the helpers below get a usable pointer.
TDatabase *BaseAttrib(TDatabase *db)
{
    return db ? db : DataModule1->DBItm;
}

// The payment table of a money module and the kind of its transfer rows.
struct TTablePaiementModule
{
    // Table and key names are spliced into the SQL text because identifiers cannot be bound as
    // parameters. They come from the literals in TableAttrib, while values go through bound
    // parameters.
    QString Table;
    QString Cle;
    // The TYPE_PAIEMENT that marks a transfer: 4 in the fees table, 5 in the two others.
    int TypeTransfert = 0;
    // MODULE_TYPE_TRANSFERT of a row credited from another module; a parent
    // it holds is a number of that module's table. -1: none written so.
    int CodeCredite = -1;
};

// The module whose table holds the other end of a transfer row of
// `module`'s table, by the row's MODULE_TYPE_TRANSFERT (each table has
// its own codes); 0 when unknown.
int ModuleAutreBout(int module, int code)
{
    // The same code changes meaning with the table that holds it: 2 points to meals from a fees
    // row, to fees from a meals row and to meals from a childcare row. The answer 0 makes
    // TableAttrib fail, so the caller leaves the other end alone instead of deleting in a guessed
    // table.
    switch (module) {
    case 1: // fees: 0 fees, 2 meals, 3 childcare
        return code == 0 ? 1 : code == 2 || code == 3 ? code : 0;
    case 2: // meals: 0 meals, 1 and 2 fees, 3 childcare
        return code == 0 ? 2 : code == 1 || code == 2 ? 1 : code == 3 ? 3 : 0;
    case 3: // childcare: 0 childcare, 1 fees, 2 and 3 meals
        return code == 0 ? 3 : code == 1 ? 1 : code == 2 || code == 3 ? 2 : 0;
    default:
        return 0;
    }
}

// Answers false and leaves the descriptor untouched for an unknown module, and for childcare when
// the school does not use it. Callers rely on that: a former module of 0 simply means there is
// nothing to remove.
bool TableAttrib(int module, bool garderie, TTablePaiementModule &t)
{
    switch (module) {
    case 1:
        t = {QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("FRAIS_PAIEMENT_ID"), 4, 1};
        return true;
    case 2:
        t = {QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("REPAS_PAIEMENT_ID"), 5};
        return true;
    case 3:
        if (!garderie)
            return false;
        t = {QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("GARDERIE_PAIEMENT_ID"), 5, 3};
        return true;
    default:
        return false;
    }
}

// The callback must set the parameters named in the text before the query opens. The first column
// is copied into a list, so callers can run deletions on the same table with no cursor of this
// query still open.
QList<int> IdsAttrib(TDatabase *db, const QString &sql, const std::function<void(TQuery &)> &bind)
{
    TQuery q(db);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    bind(q);
    q.Open();
    QList<int> ids;
    for (q.First(); !q.Eof(); q.Next())
        ids.append(q.Fields(0).AsInteger());
    return ids;
}

// The line's payments in the module's table.
QList<int> PaiementsDeLigneAttrib(TDatabase *db, const TTablePaiementModule &t, int extraitId)
{
    return IdsAttrib(
        db, QStringLiteral("SELECT %1 from %2 where EXTRAIT_ID=:iExtrait").arg(t.Cle, t.Table),
        [extraitId](TQuery &q) { q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(extraitId); });
}

// Gives no row count back; DeleteLinkedTransfers runs its own queries because it needs
// RowsAffected.
void ExecAttrib(TDatabase *db, const QString &sql, const std::function<void(TQuery &)> &bind)
{
    TQuery q(db);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    bind(q);
    q.ExecSQL();
}

// Any number other than 2 or 3 falls to the fees right, so callers check the module's range before
// asking.
TDroitEcriture DroitModuleAttrib(int module)
{
    if (module == 2)
        return {.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas};
    if (module == 3)
        return {.Module = ModuleDroit::Garderie, .Compte = TCompteDroit::Garderie};
    return {.Module = ModuleDroit::FraisScolaire, .Compte = TCompteDroit::Frais};
}

// The line's school year as stored now, 0 when the row is gone.
int AnneeLigneAttrib(TDatabase *db, int extraitId)
{
    // The 0 of a deleted line matches no real school year, so ReassignMovement sees a deleted line
    // as changed, just like one moved to another year.
    TQuery q(db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM EXTRAITS WHERE EXTRAIT_ID=:iExtrait"));
    q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(extraitId);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

// The year's cached payments, older than what another workstation wrote.
void OublieAnneeAttrib(TEcole &ecole)
{
    // Dropping the lists makes the next access load them from the database again. A module that is
    // not registered answers null and is passed over.
    ecole.ReleasePaiementsFrais();
    for (TModulePaiement m : {TModulePaiement::Repas, TModulePaiement::Garderie})
        if (IPaiementsModule *autre = PaiementsModule(m))
            autre->Oublie(ecole);
}

// The SQL handed in must contain both iAnnee and sCompte and return NOM and PRENOM, since all four
// are addressed by name here.
QStringList NomsElevesAttrib(TDatabase *db, const QString &sql, int annee, const QString &compte)
{
    TQuery q(db);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("sCompte")).SetAsString(compte);
    q.Open();
    QStringList noms;
    for (q.First(); !q.Eof(); q.Next())
        noms.append(q.FieldByName(QStringLiteral("NOM")).AsString() + QLatin1Char(' ') +
                    q.FieldByName(QStringLiteral("PRENOM")).AsString());
    return noms;
}

} // namespace

QStringList SearchPayer(int anneeScolaire, const QString &payerAccount, TDatabase *db)
{
    db = BaseAttrib(db);
    QStringList out;
    TQuery q(db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT count(*) from EXTRAITS where ANNEE_SCOLAIRE=:iAnnee and NUM_CPT_DONNEUR=:sCompte"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    q.ParamByName(QStringLiteral("sCompte")).SetAsString(payerAccount);
    q.Open();
    const int lignes = q.Fields(0).AsInteger();
    // A count query returns one row even when nothing matches, so 0 is tested on the value and not
    // on the end of the query. Without lines the pupil searches could find nothing, hence the
    // early answer.
    if (lignes == 0) {
        out << QStringLiteral("Aucun mouvement bancaire trouvé");
        return out;
    }
    out << QString::number(lignes) + QStringLiteral(" mouvement(s) bancaire(s) trouvé(s)") << QString();

    // The lines' identifiers stay in the server: a subselect binds the same
    // two values instead of a list of numbers written into the text.
    const QString lignesDuPayeur = QStringLiteral(
        "(select EXTRAIT_ID from EXTRAITS where ANNEE_SCOLAIRE=:iAnnee and NUM_CPT_DONNEUR=:sCompte)");
    const QStringList frais = NomsElevesAttrib(
        db,
        QStringLiteral(
            "SELECT distinct NOM,PRENOM from ELEVES where ELEVE_ID in (select ELEVE_ID from FRAIS_PAIEMENT "
            "where EXTRAIT_ID in ") +
            lignesDuPayeur + QStringLiteral(") order by NOM,PRENOM"),
        anneeScolaire, payerAccount);
    if (frais.isEmpty())
        out << QString() << QStringLiteral("Aucun élève correspondant dans les frais scolaire") << QString();
    else
        out << QString::number(frais.size()) + QStringLiteral(" élève(s) trouvé(s) dans les frais scolaire :")
            << QString() << frais;

    // A pupil with several meal payments still comes once: the payments are only tested with "in",
    // not joined, so each ELEVES row is returned at most one time.
    const QStringList repas = NomsElevesAttrib(
        db,
        QStringLiteral("SELECT NOM,PRENOM from ELEVES where ELEVE_ID in (select ELEVE_ID from REPAS_PAIEMENT "
                       "where EXTRAIT_ID in ") +
            lignesDuPayeur + QStringLiteral(") order by NOM,PRENOM"),
        anneeScolaire, payerAccount);
    if (repas.isEmpty())
        out << QString() << QStringLiteral("Aucun élève correspondant dans les repas") << QString();
    else
        out << QString()
            << QString::number(repas.size()) + QStringLiteral(" élève(s) trouvée(s) dans les repas :")
            << QString() << repas;
    return out;
}

// The comparison is exact, capitals included. Any other text, an empty cell too, gives 0, which
// TableAttrib refuses and ReassignMovement takes as a line with no former booking.
int ModuleOfRow(const QString &moduleColumn)
{
    if (moduleColumn == QStringLiteral("Frais scolaire"))
        return 1;
    if (moduleColumn == QStringLiteral("Repas"))
        return 2;
    if (moduleColumn == QStringLiteral("Garderie"))
        return 3;
    return 0;
}

// Splits the structured reference into a person and a code, then names each separately: the
// recipient may be found while the purpose stays unknown, and the reverse. An invalid reference
// gives unknown for both without any lookup.
TDecodageCommunication DecodeCommunication(const QString &communication,
                                           const TRecherchesDecodage &recherches)
{
    const QString inconnu = QStringLiteral("Inconnu");
    const TReferenceStructuree ref = SplitReference(ExtractReference(communication));
    if (!ref.Valide)
        return {inconnu, inconnu};
    // A lookup the caller did not supply counts as an identifier not found, so a partly filled set
    // of lookups is accepted.
    const auto cherche = [](const std::function<QString(int)> &f, int id) -> QString {
        return f ? f(id) : QString();
    };
    TDecodageCommunication d;
    // Pupils are tried before staff, so an identifier known to both lookups is shown as the pupil.
    if (const QString eleve = cherche(recherches.Eleve, ref.PersonneId); !eleve.isEmpty())
        d.Destinataire = eleve;
    else if (const QString membre = cherche(recherches.Personnel, ref.PersonneId); !membre.isEmpty())
        d.Destinataire = membre + QStringLiteral(" (Membre du personnel)");
    else
        d.Destinataire = inconnu;
    // The reserved codes are tested before the fee lookup, so a fee with the same number cannot
    // take their place. After that a known fee gives its label; an unknown code from
    // kCodeRepasPersonnel upwards stays unknown, and a lower one is read as a payment on the
    // pupil's account.
    if (ref.Code == kCodeRepasEleve || ref.Code == kCodeRepasPersonnel)
        d.Objet = QStringLiteral("Approvisionnement du compte repas");
    else if (ref.Code == kCodeProvisionFrais)
        d.Objet = QStringLiteral("Approvisionnement du compte frais scolaire");
    else if (const QString frais = cherche(recherches.Frais, ref.Code); !frais.isEmpty())
        d.Objet = frais;
    else if (ref.Code >= kCodeRepasPersonnel)
        d.Objet = inconnu;
    else
        d.Objet = QStringLiteral("Versement sur le compte de l'élève");
    return d;
}

// Deletes the transfer rows that hang from the line's payments, with their other ends, and answers
// how many rows went. The payments themselves stay for the caller to delete, and must still exist
// here since they lead to the transfers. It opens no transaction of its own, so the caller must
// hold one for the two sides to go together.
int DeleteLinkedTransfers(int module, int extraitId, bool garderie, TDatabase *db)
{
    db = BaseAttrib(db);
    TTablePaiementModule source;
    if (!TableAttrib(module, garderie, source))
        return 0;
    int supprimees = 0;
    for (const int paiement : PaiementsDeLigneAttrib(db, source, extraitId)) {
        TQuery q(db);
        q.SetRequestLive(false);
        // Coalesce keeps rows whose code is null: compared directly, null would satisfy nothing
        // and the row would stay behind. Rows bearing CodeCredite are left out because their
        // parent number belongs to another table: a fees row with code 1 and parent 12 does not
        // hang from fees payment 12.
        q.SQL().Add(QStringLiteral("SELECT %1, TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT from %2 "
                                   "where TYPE_PAIEMENT=:iType and PARENT_PAIEMENT_ID=:iParent "
                                   "and coalesce(MODULE_TYPE_TRANSFERT, 0)<>:iCredite")
                        .arg(source.Cle, source.Table));
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(source.TypeTransfert);
        q.ParamByName(QStringLiteral("iCredite")).SetAsInteger(source.CodeCredite);
        q.ParamByName(QStringLiteral("iParent")).SetAsInteger(paiement);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const int id = q.Fields(0).AsInteger();
            const int lie = q.Fields(1).AsInteger();
            const int vers = q.Fields(2).AsInteger();
            {
                TQuery d(db);
                d.SetRequestLive(false);
                d.SQL().Add(QStringLiteral("delete from %1 where %2=:iId").arg(source.Table, source.Cle));
                d.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
                d.ExecSQL();
                supprimees += d.RowsAffected(); // a pair inside one table comes twice
            }
            // The other side lives where MODULE_TYPE_TRANSFERT says (0: the
            // same table); identifiers of the three tables come from three
            // counters, so it must point back at this row.
            TTablePaiementModule cible;
            // Example from the fees table: row 40 with link 7 and code 2 leads to module 2, so
            // REPAS_PAIEMENT row 7 goes, provided its own TRANSFERT_LIER_ID is 40. A link of 0 or
            // less has no other end to look for.
            if (lie <= 0 || !TableAttrib(ModuleAutreBout(module, vers), garderie, cible))
                continue;
            TQuery d(db);
            d.SetRequestLive(false);
            d.SQL().Add(QStringLiteral("delete from %1 where %2=:iLie and TRANSFERT_LIER_ID=:iId")
                            .arg(cible.Table, cible.Cle));
            d.ParamByName(QStringLiteral("iLie")).SetAsInteger(lie);
            d.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
            d.ExecSQL();
            supprimees += d.RowsAffected();
        }
    }
    return supprimees;
}

// An empty answer means the line may be moved, which includes a former module with no table. It
// must run before the old rows are deleted, since those rows are what it examines.
QString RefusReattribution(int module, int extraitId, bool garderie, TDatabase *db)
{
    db = BaseAttrib(db);
    TTablePaiementModule t;
    if (!TableAttrib(module, garderie, t))
        return {};
    for (const int paiement : PaiementsDeLigneAttrib(db, t, extraitId)) {
        const auto lie = [paiement](TQuery &q) {
            q.ParamByName(QStringLiteral("iParent")).SetAsInteger(paiement);
        };
        // Two cases block: a refund row hanging from the payment, or the payment itself flagged as
        // a refund. In the second query iParent is compared with the payment's own key, which lets
        // both share one binding.
        if (!IdsAttrib(
                 db,
                 QStringLiteral("SELECT %1 from %2 where PARENT_PAIEMENT_ID=:iParent and FLG_REMBOURSEMENT=1")
                     .arg(t.Cle, t.Table),
                 lie)
                 .isEmpty() ||
            !IdsAttrib(db,
                       QStringLiteral("SELECT %1 from %2 where %1=:iParent and FLG_REMBOURSEMENT=1")
                           .arg(t.Cle, t.Table),
                       lie)
                 .isEmpty())
            return QStringLiteral("Ce mouvement a été remboursé : il ne peut pas être réattribué.");
        // Types 4 and 5 are the transfer kinds given by TableAttrib, so a child row that is a mere
        // transfer does not block the move. A child of another type means the amount was split.
        if (!IdsAttrib(
                 db,
                 QStringLiteral("SELECT %1 from %2 where PARENT_PAIEMENT_ID=:iParent and TYPE_PAIEMENT<>4 "
                                "and TYPE_PAIEMENT<>5")
                     .arg(t.Cle, t.Table),
                 lie)
                 .isEmpty())
            return QStringLiteral(
                "Ce mouvement a été ventilé sur plusieurs frais : il ne peut pas être réattribué.");
    }
    return {};
}

TReservationExtrait ReservationDansAnnee(TEcole &ecole)
{
    // The returned function keeps a reference to the school, not a copy, so it must not be called
    // once the school is gone.
    return [&ecole](const TCibleReattribution &cible, TExtrait &line) -> bool {
        // May be null when no transaction covers the connection; the tracking below is then
        // skipped and the booking still goes ahead.
        TSaveTransaction *transaction = TSaveTransaction::Covering(DataModule1->DBItm);
        // The year's payments read again, in the caller's transaction: rows
        // may have been deleted behind them, or written by another
        // workstation, since they were loaded.
        if (cible.Module == 1 && cible.PersonnelId == 0) {
            // The order matters: release, fetch the list again, track it, then book. A list
            // fetched before the release would be the outdated one, and tracking has to come
            // before the booking changes the list.
            ecole.ReleasePaiementsFrais();
            TPaiementsEleves *paiements = ecole.GetPaiementsEleves();
            if (transaction)
                transaction->Track(*paiements);
            ecole.EnregistrePaiementFraisExtrait(0, cible.EleveId, line);
            // The booking call's own outcome is not used: success is whether the list now holds a
            // payment for this line.
            return paiements->ExistsForExtrait(line.Id);
        }
        // A staff member has a meal account only.
        const bool personnel = cible.PersonnelId > 0;
        // A staff target goes to meals whatever module was asked. For a pupil, 2 gives meals and 3
        // childcare; anything else ends as Aucun.
        const TModulePaiement module = personnel || cible.Module == 2 ? TModulePaiement::Repas
                                       : cible.Module == 3            ? TModulePaiement::Garderie
                                                                      : TModulePaiement::Aucun;
        IPaiementsModule *autre = PaiementsModule(module);
        // An absent or inactive module answers false, which both callers treat as nothing booked,
        // so they leave without committing.
        if (!autre || !autre->Actif())
            return false;
        autre->Oublie(ecole);
        if (TDistributor *liste = autre->Paiements(ecole); liste && transaction)
            transaction->Track(*liste);
        return autre->ReserveExtrait(ecole, personnel ? cible.PersonnelId : cible.EleveId, line,
                                     personnel ? kReservationPersonnel : kReservationEleve);
    };
}

QString MessageMouvementDejaAttribue()
{
    return QStringLiteral("Ce mouvement bancaire vient d'être attribué par un autre poste : rien n'a été "
                          "enregistré. La liste a été relue.");
}

// Books a line that has no payment yet. A false result with a message is a refusal to show; a
// false one without text means no person was chosen or the booking produced no payment.
TResultatReattribution AttribueMouvement(TEcole &ecole, TExtrait &line, const TCibleReattribution &cible,
                                         int fraisId)
{
    if (cible.Module < 1 || cible.Module > 3)
        return {false, QStringLiteral("Vous n'avez pas sélectionné de module.")};
    if (cible.EleveId <= 0 && cible.PersonnelId <= 0)
        return {};
    // A staff member has a meal account only.
    ExigeDroit(DroitModuleAttrib(cible.PersonnelId > 0 ? 2 : cible.Module));
    TTransactionArgent transaction;
    // Asked inside the transaction, because the screen may have been filled before another
    // workstation booked the same line. The cached payments are dropped before refusing, so the
    // next display reads what the other one wrote.
    if (PaiementsDesExtraits({line.Id}).contains(line.Id)) {
        OublieAnneeAttrib(ecole);
        RefuseArgent(MessageMouvementDejaAttribue());
    }
    bool fait = false;
    {
        // Read just now for every module: the bookings need not ask again.
        TPaiementsExtraitsRelus relus;
        // Fees for a pupil are booked here and not through ReservationDansAnnee, which passes 0 as
        // the fee and would lose the fraisId chosen by the caller.
        if (cible.Module == 1 && cible.PersonnelId == 0) {
            TPaiementsEleves *paiements = ecole.GetPaiementsEleves();
            transaction.Track(*paiements);
            ecole.EnregistrePaiementFraisExtrait(fraisId, cible.EleveId, line);
            fait = paiements->ExistsForExtrait(line.Id);
        } else {
            fait = ReservationDansAnnee(ecole)(cible, line);
        }
    }
    if (!fait)
        return {};
    transaction.Commit();
    return {true, {}};
}

// Moves a line from its former module to the target person, module and year. The caller supplies
// the booking function, such as the one from ReservationDansAnnee, and this function supplies the
// order around it: rights, checks, deletion, booking, move, commit.
TResultatReattribution ReassignMovement(TExtraits &lignes, TExtrait &line, int ancienModule,
                                        const TCibleReattribution &cible, int annee,
                                        const TReservationExtrait &reserver, bool garderie, TDatabase *db)
{
    db = BaseAttrib(db);
    if (cible.Module < 1 || cible.Module > 3)
        return {false, QStringLiteral("Vous n'avez pas sélectionné de module.")};
    ExigeDroit(DroitModuleAttrib(cible.Module));
    TTablePaiementModule ancienne;
    // With no former module, only the target's right is required and nothing is deleted. Otherwise
    // both rights are needed, since the move removes rows from one module and adds them to the
    // other.
    const bool aAncienne = TableAttrib(ancienModule, garderie, ancienne);
    if (aAncienne)
        ExigeDroit(DroitModuleAttrib(ancienModule));

    // What the window showed, read again under the lock: the line still in
    // its year, and booked in the target year in no other module than the
    // one it is taken from.
    TTransactionArgent transaction;
    bool change = AnneeLigneAttrib(db, line.Id) != lignes.AnneeScolaire;
    // With former module 1, a line paid in module 1 or in none passes; one paid in 1 and 2 counts
    // as changed, because the booking in 2 was not the one being moved.
    for (int module : ModulesPayantExtrait(line.Id, annee))
        change = change || module != ancienModule;
    if (change)
        RefuseArgent(MessageMouvementDejaAttribue());
    if (const QString refus = RefusReattribution(ancienModule, line.Id, garderie, db); !refus.isEmpty())
        return {false, refus};
    if (aAncienne) {
        // Transfers go before the payments: they carry the payment's number as parent, and
        // DeleteLinkedTransfers finds those payments by EXTRAIT_ID, which the next statement
        // deletes.
        DeleteLinkedTransfers(ancienModule, line.Id, garderie, db);
        ExecAttrib(db, QStringLiteral("delete from %1 where EXTRAIT_ID=:iExtrait").arg(ancienne.Table),
                   [&line](TQuery &q) { q.ParamByName(QStringLiteral("iExtrait")).SetAsInteger(line.Id); });
    }
    // Booking comes after the deletion so that the old payment is no longer there when the line is
    // booked again. An empty booking function counts as a failed one, and the return skips the
    // commit.
    if (!reserver || !reserver(cible, line))
        return {false, QStringLiteral("Le mouvement n'a pas pu être attribué dans l'année en cours.")};
    // Last: the move detaches the line from its list, which a rollback would
    // not give back.
    lignes.MoveToYear(&line, annee);
    transaction.Commit();
    return {true, {}};
}
