/*
 * Compares the fee movements and attributions held in memory with the rows stored now, so that a
 * money write based on a stale view is refused before it books anything. Movements are reduced on
 * both sides to one comparable value, built from the loaded object or from a query row. The set
 * functions return the pupils who differ, and the Exige functions call RefuseArgent with a
 * sentence for the user. A caller recognises such a refusal with RefusParAutrePoste, then calls
 * RelitComptesFrais before working on the account again.
 */
#include "fees/RelectureCompteFrais.h"

#include "core/FieldFlags.h"
#include "core/TransactionArgent.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/DbError.h"

#include <QHash>

#include <cmath>

const QString kArgentCompteModifie =
    QStringLiteral("Le compte de l'élève a été modifié par un autre poste depuis son affichage : rien n'a "
                   "été enregistré. Vérifiez le compte relu avant de recommencer.");
const QString kArgentFraisDejaRembourse =
    QStringLiteral("Ce frais a déjà été remboursé à l'élève par un autre poste : rien n'a été enregistré.");
const QString kArgentFraisDejaAnnule =
    QStringLiteral("Ce frais a déjà été annulé pour l'élève par un autre poste : rien n'a été enregistré.");
const QString kArgentPaiementSupprime =
    QStringLiteral("Ce paiement a été supprimé par un autre poste depuis son affichage : rien n'a été "
                   "enregistré.");

QString MessagePaiementModifie(const QStringList &champs)
{
    // The changed fields are joined in the order they were compared: an amount and a remark that
    // differ give "(Montant, Remarque)".
    return QStringLiteral("Ce paiement a été modifié par un autre poste depuis son affichage (%1) : rien "
                          "n'a été enregistré. Vérifiez le compte relu avant de recommencer.")
        .arg(champs.join(QStringLiteral(", ")));
}

namespace {

// What of a movement decides where its money is.
struct TLigneArgentFrais
{
    // Equality is the defaulted member by member one, so a field added here joins every comparison
    // below. Date and remark are left out on purpose of this value: ExigePaiementInchange compares
    // them itself, and a change of only these does not mark an account as changed.
    int Eleve = 0, Type = 0, Frais = 0, Parent = 0, Lie = 0, Module = 0, Extrait = 0, Report = 0;
    bool Remboursement = false;
    Currency Montant;
    bool operator==(const TLigneArgentFrais &) const = default;
};

TLigneArgentFrais LigneArgentDe(const TPaiementEleve &p)
{
    // The values are positional and must follow the declaration order of the struct. The integers
    // convert into one another silently, so a swapped pair would compile and show up only as false
    // differences.
    return {p.ELEVE_ID,          p.TYPE_PAIEMENT,
            p.FRAIS_ID,          p.PARENT_PAIEMENT_ID,
            p.TRANSFERT_LIER_ID, p.MODULE_TYPE_TRANSFERT,
            p.EXTRAIT_ID,        p.REPORT_ID,
            p.FLG_REMBOURSEMENT, p.MONTANT};
}

// Shared by both readers of movements. LigneArgentLue looks its columns up by name, so each name
// it uses has to stay in this list.
const QString kColonnesArgentFrais = QStringLiteral(
    "FRAIS_PAIEMENT_ID, ELEVE_ID, TYPE_PAIEMENT, FRAIS_ID, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
    "MODULE_TYPE_TRANSFERT, EXTRAIT_ID, REPORT_ID, FLG_REMBOURSEMENT, MONTANT, DATE_PAIEMENT, "
    "REMARQUE");

// Read as the collection reads its rows.
TLigneArgentFrais LigneArgentLue(TQuery &q)
{
    // Same positional order as in LigneArgentDe: the two must change together, or unchanged
    // movements would compare as different.
    const auto entier = [&q](const char *c) { return q.FieldByName(QLatin1String(c)).AsInteger(); };
    // A NULL amount counts as zero, so it equals a held movement whose amount is zero.
    const TField &montant = q.FieldByName(QStringLiteral("MONTANT"));
    return {entier("ELEVE_ID"),
            entier("TYPE_PAIEMENT"),
            entier("FRAIS_ID"),
            entier("PARENT_PAIEMENT_ID"),
            entier("TRANSFERT_LIER_ID"),
            entier("MODULE_TYPE_TRANSFERT"),
            entier("EXTRAIT_ID"),
            entier("REPORT_ID"),
            FlagIsOne(q.FieldByName(QStringLiteral("FLG_REMBOURSEMENT"))),
            montant.IsNull() ? Currency() : montant.AsCurrency()};
}

// The rows the year's movements collection selects.
QString FiltreAnneeArgentFrais()
{
    // For the year 2024 this takes the rows having 2024 in any of the three year columns, 2025 in
    // the second or 2026 in the third. It has to select what the collection loads: a wider or
    // narrower filter would report movements as added or deleted although nobody touched them.
    return QStringLiteral(
        "(ANNEE_SCOLAIRE = :iAnnee OR ANNEE_SCOLAIRE2 = :iAnnee OR ANNEE_SCOLAIRE3 = :iAnnee "
        "OR ANNEE_SCOLAIRE2 = :iAnneeSuivante OR ANNEE_SCOLAIRE3 = :iAnneeApres)");
}

void LieAnneeArgentFrais(TQuery &q, int annee)
{
    // Binds the three parameters of FiltreAnneeArgentFrais; every query using that filter needs
    // this call before Open.
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iAnneeSuivante")).SetAsInteger(annee + 1);
    q.ParamByName(QStringLiteral("iAnneeApres")).SetAsInteger(annee + 2);
}

using TComptesArgentFrais = QHash<int, QHash<int, TLigneArgentFrais>>; // pupil -> id -> movement

} // namespace

QSet<int> ComptesChangesAilleurs(const TPaiementsEleves &paiements, const QList<int> &fraisIds,
                                 const QList<int> &eleves)
{
    QSet<int> changes;
    // Without this exit an empty fee list would produce "WHERE ()", which is not valid SQL.
    if (eleves.isEmpty() || fraisIds.isEmpty())
        return changes;
    const QSet<int> voulus(eleves.cbegin(), eleves.cend());
    QStringList frais;
    // One numbered parameter a fee: two fees give "FRAIS_ID = :iFrais0 OR FRAIS_ID = :iFrais1".
    // The binding loop below must run over the same indexes.
    for (qsizetype i = 0; i < fraisIds.size(); ++i)
        frais << QStringLiteral("FRAIS_ID = :iFrais%1").arg(i);
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ") + kColonnesArgentFrais +
                QStringLiteral(" FROM FRAIS_PAIEMENT WHERE (") + frais.join(QStringLiteral(" OR ")) +
                QStringLiteral(") AND ") + FiltreAnneeArgentFrais() +
                (eleves.size() == 1 ? QStringLiteral(" AND ELEVE_ID = :iEleve") : QString()));
    for (qsizetype i = 0; i < fraisIds.size(); ++i)
        q.ParamByName(QStringLiteral("iFrais%1").arg(i)).SetAsInteger(fraisIds[i]);
    LieAnneeArgentFrais(q, paiements.AnneeScolaire);
    // The pupil is part of the query only when there is just one, and the parameter exists only
    // then. For several pupils the rows of the fees are read for everybody and sorted out by
    // `voulus` in the loop.
    if (eleves.size() == 1)
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleves.first());
    q.Open();
    TComptesArgentFrais stockes;
    for (; !q.Eof(); q.Next()) {
        const TLigneArgentFrais l = LigneArgentLue(q);
        if (voulus.contains(l.Eleve))
            stockes[l.Eleve].insert(q.FieldByName(QStringLiteral("FRAIS_PAIEMENT_ID")).AsInteger(), l);
    }
    const QSet<int> desFrais(fraisIds.cbegin(), fraisIds.cend());
    for (int e : voulus) {
        // Movements without a stored id are passed over, since the database cannot know them yet
        // and they would always look deleted.
        QHash<int, TLigneArgentFrais> tenus;
        for (const TPaiementEleve *p : paiements.RowsOfPupil(e))
            if (p->Id > 0 && desFrais.contains(p->FRAIS_ID))
                tenus.insert(p->Id, LigneArgentDe(*p));
        // Comparing the maps by id catches an added, a deleted and a changed movement alike. A
        // pupil with no stored row gets an empty map from value(), which equals an empty held one,
        // so no movement on either side means no change.
        if (tenus != stockes.value(e))
            changes.insert(e);
    }
    return changes;
}

void ExigeCompteInchange(const TPaiementsEleves &paiements, int eleveId, const QList<int> &fraisIds)
{
    if (!ComptesChangesAilleurs(paiements, fraisIds, {eleveId}).isEmpty())
        RefuseArgent(kArgentCompteModifie);
}

void ExigePaiementInchange(const TPaiementEleve &affiche)
{
    if (affiche.Id <= 0)
        return;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ") + kColonnesArgentFrais +
                QStringLiteral(" FROM FRAIS_PAIEMENT WHERE FRAIS_PAIEMENT_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(affiche.Id);
    q.Open();
    // The code after this reads the current row, so it relies on RefuseArgent leaving the function
    // by an exception.
    if (q.Eof())
        RefuseArgent(kArgentPaiementSupprime);
    const TLigneArgentFrais lu = LigneArgentLue(q);
    const TLigneArgentFrais vu = LigneArgentDe(affiche);
    const TField &date = q.FieldByName(QStringLiteral("DATE_PAIEMENT"));
    const TDateTime dateLue = date.IsNull() ? TDateTime() : date.AsDateTime();
    QStringList champs;
    // Differences are collected instead of stopping at the first one, so that the message names
    // all the fields concerned.
    const auto compare = [&champs](bool differe, const char *libelle) {
        if (differe)
            champs << QString::fromUtf8(libelle);
    };
    compare(lu.Eleve != vu.Eleve, "Élève");
    compare(lu.Montant != vu.Montant, "Montant");
    // To the second: a server may keep less than the program's fraction.
    compare(std::llround((dateLue - affiche.DATE_PAIEMENT) * 86400.0) != 0, "Date de paiement");
    compare(lu.Type != vu.Type, "Type de paiement");
    compare(lu.Frais != vu.Frais, "Type de frais");
    compare(q.FieldByName(QStringLiteral("REMARQUE")).AsString() != affiche.REMARQUE, "Remarque");
    compare(lu.Remboursement != vu.Remboursement, "Remboursement");
    compare(lu.Extrait != vu.Extrait, "Extrait bancaire");
    // Three link columns share one label, because the user sees them as a single thing, the
    // transfer.
    compare(lu.Parent != vu.Parent || lu.Lie != vu.Lie || lu.Module != vu.Module, "Transfert");
    compare(lu.Report != vu.Report, "Report");
    if (!champs.isEmpty())
        RefuseArgent(MessagePaiementModifie(champs));
}

void ExigeTransfertsInchanges(const TPaiementsEleves &paiements, const TPaiementEleve &source)
{
    if (source.Id <= 0)
        return;
    TPaiementEleveLines tenus;
    paiements.ListTransfersFromPayment(tenus, source.Id);
    // Only ids are compared here: a transfer made or removed elsewhere is noticed, a change inside
    // an existing one is not.
    QSet<int> vus;
    for (const auto &[texte, t] : tenus)
        if (t->Id > 0)
            vus.insert(t->Id);
    TQueryInternal q;
    q.SetRequestLive(false);
    // COALESCE is needed because NULL <> value is not true in SQL: a transfer whose module is NULL
    // would drop out of the stored set and seem removed.
    q.SQL().Add(
        QStringLiteral("SELECT FRAIS_PAIEMENT_ID FROM FRAIS_PAIEMENT WHERE PARENT_PAIEMENT_ID = :iId AND "
                       "TYPE_PAIEMENT = :iType AND COALESCE(MODULE_TYPE_TRANSFERT, 0) <> :iVenu AND ") +
        FiltreAnneeArgentFrais());
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(source.Id);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(kPaiementFraisTransfert);
    // As ListTransfersFromPayment: a row credited from meals or childcare
    // is taken from none of this table's payments.
    q.ParamByName(QStringLiteral("iVenu")).SetAsInteger(kTransfertVersFrais);
    LieAnneeArgentFrais(q, paiements.AnneeScolaire);
    q.Open();
    QSet<int> stockes;
    for (; !q.Eof(); q.Next())
        stockes.insert(q.Fields(0).AsInteger());
    if (stockes != vus)
        RefuseArgent(kArgentCompteModifie);
}

void ExigeAttributionInchangee(const TFraisEleve2 &affichee)
{
    if (affichee.Id <= 0)
        return;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, FRAIS_ID, FLG_REMBOURSER, FLG_A_REMBOURSER FROM FRAIS_ELEVE "
                               "WHERE FRAIS_ELEVE_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(affichee.Id);
    q.Open();
    // The end test must come first, as the other two read the row. A row that now names another
    // pupil or fee is treated like a missing one.
    if (q.Eof() || q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger() != affichee.ELEVE_ID ||
        q.FieldByName(QStringLiteral("FRAIS_ID")).AsInteger() != affichee.FRAIS_ID)
        RefuseArgent(kArgentCompteModifie);
    // The stored refund that the window did not show gets its own sentence. What the second test
    // still catches is the reverse case, shown as refunded but no longer stored so.
    const bool rembourse = FlagIsOne(q.FieldByName(QStringLiteral("FLG_REMBOURSER")));
    if (rembourse && !affichee.FLG_REMBOURSER)
        RefuseArgent(kArgentFraisDejaRembourse);
    if (rembourse != affichee.FLG_REMBOURSER)
        RefuseArgent(kArgentCompteModifie);
}

QSet<int> AttributionsChangeesAilleurs(const QList<QPair<QString, TFraisEleve2 *>> &lignes)
{
    QSet<int> changes;
    // Grouping by fee keeps it to one query a fee however many pupils are listed. Rows without a
    // stored id have nothing to be compared with.
    QHash<int, QList<const TFraisEleve2 *>> parFrais;
    for (const auto &[texte, l] : lignes)
        if (l->Id > 0)
            parFrais[l->FRAIS_ID] << l;
    for (auto it = parFrais.cbegin(); it != parFrais.cend(); ++it) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT FRAIS_ELEVE_ID, ELEVE_ID, FLG_REMBOURSER FROM FRAIS_ELEVE WHERE FRAIS_ID = "
            ":iFrais"));
        q.ParamByName(QStringLiteral("iFrais")).SetAsInteger(it.key());
        q.Open();
        // Attribution id to its pupil and refunded flag, for all the attributions of the fee.
        QHash<int, QPair<int, bool>> stockees;
        for (; !q.Eof(); q.Next())
            stockees.insert(
                q.Fields(0).AsInteger(),
                {q.Fields(1).AsInteger(), FlagIsOne(q.FieldByName(QStringLiteral("FLG_REMBOURSER")))});
        for (const TFraisEleve2 *l : it.value()) {
            const auto s = stockees.constFind(l->Id);
            // The missing row is tested first, because the iterator may not be dereferenced then.
            // The result holds pupils, so one with several changed rows appears once.
            if (s == stockees.cend() || s->first != l->ELEVE_ID || s->second != l->FLG_REMBOURSER)
                changes.insert(l->ELEVE_ID);
        }
    }
    return changes;
}

bool AnnulationStockee(int fraisId, int eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_ID = :iFrais AND ELEVE_ID = "
                               ":iEleve AND TYPE_PAIEMENT = :iType"));
    q.ParamByName(QStringLiteral("iFrais")).SetAsInteger(fraisId);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(kPaiementFraisAnnulation);
    q.Open();
    // COUNT without grouping returns one row even when nothing matches, so no end test is needed.
    return q.Fields(0).AsInteger() > 0;
}

QSet<int> ElevesCautionRemboursee(int cautionId, const QList<int> &eleves)
{
    QSet<int> rembourses;
    if (eleves.isEmpty())
        return rembourses;
    // The query reads the refunded pupils of the deposit whoever they are, and the set keeps those
    // asked for. A pupil named by two refund fees is returned once.
    const QSet<int> voulus(eleves.cbegin(), eleves.cend());
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT FE.ELEVE_ID FROM FRAIS F JOIN FRAIS_ELEVE FE ON FE.FRAIS_ID = F.FRAIS_ID "
                       "WHERE F.CAUTION_ID = :iCaution AND F.FLG_REMBOURSEMENT = 1"));
    q.ParamByName(QStringLiteral("iCaution")).SetAsInteger(cautionId);
    q.Open();
    for (; !q.Eof(); q.Next())
        if (const int e = q.Fields(0).AsInteger(); voulus.contains(e))
            rembourses.insert(e);
    return rembourses;
}

bool RefusParAutrePoste(const std::exception &e)
{
    // Both the type and the kind must match: any other database error is no refusal and gives
    // false.
    const auto *d = dynamic_cast<const EDatabaseError *>(&e);
    return d && d->Kind() == DbErrorKind::RowChanged;
}

void RelitComptesFrais(TEcole &ecole)
{
    // Pointers to movements or attributions obtained before this call must not be used after it.
    ecole.ReleasePaiementsFrais();
    TAllFrais &frais = *ecole.GetAllFrais();
    QSet<int> tenus;
    for (int i = 0; i < frais.Count(); ++i)
        tenus.insert(frais.GetItem(i)->Id);
    // A second, separate collection is read so that the TFrais objects already held stay in place,
    // and pointers to them stay valid. Fees known by id are not updated from it.
    TAllFrais lus(ecole.AnneeScolaire);
    // Collected first and moved afterwards, since removing from `lus` while walking it by index
    // would skip fees.
    QList<TFrais *> nouveaux;
    for (int i = 0; i < lus.Count(); ++i)
        if (!tenus.contains(lus.GetItem(i)->Id))
            nouveaux << lus.GetItem(i);
    // Taken over as read: each fee stays as the other workstation stored it.
    for (TFrais *f : nouveaux) {
        // The fee leaves the temporary collection before joining the year's one, so that `lus` no
        // longer holds it when it goes out of scope. Its Owner must follow, or it would point to a
        // collection that no longer exists.
        lus.Remove(f);
        f->Owner = &frais;
        frais.Items.append(f);
    }
    // Its cursor reads them too, for a later change or deletion.
    if (!nouveaux.isEmpty())
        frais.Refresh();
}
