/*
 * Fills a childcare year with matching data under one money transaction: tariffs when there are
 * none, presences priced from the tariffs, then payments, one refund and one transfer to the fee
 * account. The expected balance of each pupil is added up beside the rows as they are made, so an
 * amount changed in one place must change in the other. Saves follow the dependencies, since later
 * rows store the Id of earlier ones. The routine that switches a module on also serves the
 * outings.
 */
#include "childcare/DemoGarderie.h"

#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/Class_TypeGarderie.h"
#include "core/Database.h"
#include "core/TransactionArgent.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "fees/Class_PaiementsEleves.h"
#include "platform/TQuery.h"

#include <QHash>

namespace {

void DemoGarderieSauve(TDistributor &d, const char *quoi)
{
    if (!d.Save())
        throw Exception(QStringLiteral("Les %1 de la garderie de démonstration n'ont pas pu être enregistrés.")
                            .arg(QString::fromUtf8(quoi)));
}


Currency DemoGarderieEuros(const char *text)
{
    return Currency::FromString(QString::fromLatin1(text));
}

struct DemoTarifGarderie
{
    int famille;
    // Either one of the day constants or a day number: the Wednesday row uses 3.
    int jour;
    int debutH, debutM, finH, finM;
    int forfait;
    int scan;
    const char *prix[3];
};

// Bands of one kind meet without a gap: mornings pass from kForfaitPeriode to kForfaitQuartHeure
// at 7:30, evenings to kForfaitDemiHeure at 16:30. The presence times made below must stay inside
// these bands to find a tariff here.
constexpr DemoTarifGarderie kDemoTarifsGarderie[] = {
    {kGarderieMatin, kJourTousLesJours, 7, 0, 7, 30, kForfaitPeriode, kScanArrivee, {"1", "0,8", "0,6"}},
    {kGarderieMatin, kJourTousLesJours, 7, 30, 8, 15, kForfaitQuartHeure, kScanArrivee, {"0,3", "0,25", "0,2"}},
    {kGarderieSoir, kJourSaufMercredi, 15, 30, 16, 30, kForfaitPeriode, kScanDepartActivite, {"1,5", "1,2", "1"}},
    {kGarderieSoir, kJourSaufMercredi, 16, 30, 18, 0, kForfaitDemiHeure, kScanDepartActivite, {"0,6", "0,5", "0,4"}},
    {kGarderieMercredi, 3, 12, 0, 18, 0, kForfaitHeure, kScanDepart, {"1", "0,8", "0,6"}},
};

// The nursery and primary pupils among those given, with their site.
QList<QPair<int, QString>> DemoGarderieEleves(int annee, const QList<int> &eleveIds)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE, CODE_IMPLANTATION FROM ETUDES WHERE ANNEE_SCOLAIRE = "
                               ":iAnnee ORDER BY ELEVE_ID, ETUDE_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    // insert replaces the value of a pupil already present, so with the ordering by ETUDE_ID the
    // last nursery or primary row gives the site.
    QHash<int, QString> sites;
    for (; !q.Eof(); q.Next()) {
        const QString classe = q.Fields(1).AsString().trimmed().toUpper();
        if (classe.startsWith(QLatin1Char('M')) || classe.startsWith(QLatin1Char('P')))
            sites.insert(q.Fields(0).AsInteger(), q.Fields(2).AsString().trimmed());
    }
    QList<QPair<int, QString>> eleves;
    // Walks the caller's list and not the hash, whose order is not fixed, so that the same pupils
    // keep the same positions; positions decide the times and payments later. At most 36 are kept.
    for (int id : eleveIds)
        if (sites.contains(id) && eleves.size() < 36)
            eleves.append({id, sites.value(id)});
    return eleves;
}

// The amount carries its own sign: callers pass a negative text for a refund or an outgoing
// transfer. The returned pointer lets them complete the row before the next save.
TGarderiesPaiement *DemoGarderiePaiement(TGarderiesPaiements &paiements, int eleveId, const char *montant, int type,
                                         TDateTime date, const QString &remarque = {})
{
    auto *p = new TGarderiesPaiement;
    p->ELEVE_ID = eleveId;
    p->MONTANT = DemoGarderieEuros(montant);
    p->TYPE_PAIEMENT = type;
    p->DATE_PAIEMENT = date;
    p->REMARQUE = remarque;
    return paiements.Add(p);
}

} // namespace

TDemoGarderieResult BuildDemoGarderie(int annee, const QList<int> &eleveIds)
{
    TDemoGarderieResult r;
    const TDateTime premier = SchoolYearStartDate(TDateTime::EncodeDate(annee, 9, 1));
    TTransactionArgent tx;
    ActiveModuleDemo("PRJ_GARDER");

    TTypesGarderies tarifs;
    // A school that already has tariffs keeps them, and the presences are then priced from those
    // instead of the demo table.
    if (tarifs.Count() == 0) {
        for (const DemoTarifGarderie &d : kDemoTarifsGarderie) {
            auto *t = new TTypeGarderie;
            t->TYPE_FAMILLE = static_cast<std::uint8_t>(d.famille);
            t->TYPE_JOUR = static_cast<std::uint8_t>(d.jour);
            t->HEURE_DEBUT_SCAN = TDateTime::EncodeTime(d.debutH, d.debutM, 0);
            t->HEURE_FIN_SCAN = TDateTime::EncodeTime(d.finH, d.finM, 0);
            t->TYPE_FORFAIT = static_cast<std::uint8_t>(d.forfait);
            t->TYPE_SCAN = static_cast<std::uint8_t>(d.scan);
            t->TARIF_1 = DemoGarderieEuros(d.prix[0]);
            t->TARIF_2 = DemoGarderieEuros(d.prix[1]);
            t->TARIF_3 = DemoGarderieEuros(d.prix[2]);
            tarifs.Add(t);
        }
        DemoGarderieSauve(tarifs, "tarifs");
    }
    for (int i = 0; i < tarifs.Count(); ++i)
        r.tarifIds << tarifs.GetItem(i)->Id;
    // Must follow the filling above, as the presences get their kind and price from it.
    const TTarifsGarderie grille = tarifs.Tarifs();

    const QList<QPair<int, QString>> eleves = DemoGarderieEleves(annee, eleveIds);
    TGarderiesPaiements paiements(annee);
    for (int i = 0; i < eleves.size(); ++i) {
        const int eleveId = eleves[i].first;
        const QString &site = eleves[i].second;
        r.eleveIds << eleveId;
        TGarderiesEleve presences(eleveId, site, grille, annee);
        Currency cout;
        // Twenty-one days are three full weeks, so 15 weekdays remain once Saturdays and Sundays
        // are skipped.
        for (int jour = 0; jour < 21; ++jour) {
            const TDateTime date = premier + jour;
            const int iso = IsoDayOfWeek(date);
            if (iso > 5)
                continue;
            struct Passage
            {
                bool present;
                TDateTime heure;
                bool arrivee;
            };
            // Pupil position and day number spread the visits. Position 0 has a morning at 7:05 on
            // days divisible by 3 and an evening at 15:40 on even days, so day 6 holds both unless
            // it is a Wednesday or a weekend. Position 5 arrives at 7:55, the highest minute that
            // i % 6 allows. Wednesdays have only the afternoon departure, for one pupil in four.
            const Passage passages[] = {
                {iso != 3 && (i + jour) % 3 == 0, TDateTime::EncodeTime(7, 5 + (i % 6) * 10, 0), true},
                {iso != 3 && (i + jour) % 2 == 0, TDateTime::EncodeTime(15 + (i % 3), 40 + (i % 2) * 5, 0), false},
                {iso == 3 && i % 4 == 0, TDateTime::EncodeTime(13 + (i % 3), 30, 0), false},
            };
            for (const Passage &p : passages) {
                if (!p.present)
                    continue;
                const int kind = grille.FindKind(iso, site, TDateTime(), p.heure);
                const Currency prix = grille.ComputeCost(0, site, date, TDateTime(), p.heure, TDateTime(), TDateTime());
                // A time without a kind or with a negative price leaves no row and adds no cost; a
                // price of zero is kept.
                if (kind == 0 || prix < Currency())
                    continue;
                auto *g = new TGarderieEleve;
                g->ELEVE_ID = eleveId;
                g->DATE_RELEVE = date;
                g->TypeGarderie = static_cast<std::uint8_t>(kind);
                (p.arrivee ? g->HEURE_ENTREE : g->HEURE_SORTIE) = p.heure;
                g->MONTANT = prix;
                g->CODE_IMPLANTATION = site;
                g->CODE_USER = QStringLiteral("DEMO");
                presences.Add(g);
                cout += prix;
                ++r.presences;
            }
        }
        DemoGarderieSauve(presences, "présences");
        // Presences are owed, so the balance starts at minus their cost and the payments below add
        // to it. Position 0 ends at 30 less its cost (20 + 15 - 5), position 1 at 12 less its cost
        // (20 - 8).
        r.soldes[eleveId] = -cout;
    }

    // Money: a cash top-up for everybody, a bank one for every third pupil.
    for (int i = 0; i < r.eleveIds.size(); ++i) {
        DemoGarderiePaiement(paiements, r.eleveIds[i], "20", kPaiementGarderieLiquide, premier + 1);
        r.soldes[r.eleveIds[i]] += DemoGarderieEuros("20");
        if (i % 3 == 0) {
            DemoGarderiePaiement(paiements, r.eleveIds[i], "15", kPaiementGarderieVirement, premier + 8);
            r.soldes[r.eleveIds[i]] += DemoGarderieEuros("15");
        }
    }
    if (!r.eleveIds.isEmpty()) {
        auto *rembourse = DemoGarderiePaiement(paiements, r.eleveIds[0], "-5", kPaiementGarderieLiquide, premier + 14,
                                               QStringLiteral("Remboursement"));
        rembourse->FLG_REMBOURSEMENT = true;
        r.rembourseId = r.eleveIds[0];
        r.soldes[r.eleveIds[0]] -= DemoGarderieEuros("5");
    }
    // Saved before the transfer, which stores the Id of the cash payment as its parent.
    DemoGarderieSauve(paiements, "paiements");

    // Part of the second pupil's cash top-up goes to his fee account: the two
    // rows name each other.
    if (r.eleveIds.size() >= 2) {
        const int eleveId = r.eleveIds[1];
        TGarderiesPaiement *source = nullptr;
        for (int i = 0; i < paiements.Count() && !source; ++i)
            if (paiements.GetItem(i)->ELEVE_ID == eleveId && paiements.GetItem(i)->TYPE_PAIEMENT == 0)
                source = paiements.GetItem(i);
        auto *sortant = DemoGarderiePaiement(paiements, eleveId, "-8", kPaiementGarderieTransfert, premier + 15,
                                             QStringLiteral("Transfert vers le compte frais scolaire"));
        sortant->PARENT_PAIEMENT_ID = source->Id;
        sortant->MODULE_TYPE_TRANSFERT = kGarderieTransfertFrais;
        // First of two saves of the outgoing row: the fee row needs its Id now, while the fee
        // row's own Id can be written back here only once that row is saved, hence the second save
        // further down.
        DemoGarderieSauve(paiements, "paiements");

        TPaiementsEleves frais(annee);
        auto *entrant = new TPaiementEleve;
        entrant->ELEVE_ID = eleveId;
        entrant->MONTANT = DemoGarderieEuros("8");
        entrant->TYPE_PAIEMENT = kPaiementFraisTransfert;
        entrant->DATE_PAIEMENT = premier + 15;
        // No parent on the fee side: a childcare id there would count as taken
        // from the fee payment of the same number.
        entrant->TRANSFERT_LIER_ID = sortant->Id;
        entrant->MODULE_TYPE_TRANSFERT = kTransfertVersGarderie;
        entrant->REMARQUE = QStringLiteral("Transfert depuis le compte garderie");
        frais.AddWithoutGuard(entrant);
        DemoGarderieSauve(frais, "paiements de frais");

        sortant->TRANSFERT_LIER_ID = entrant->Id;
        paiements.Add(sortant);
        DemoGarderieSauve(paiements, "paiements");
        r.transfertId = sortant->Id;
        r.fraisPaiementId = entrant->Id;
        // Only the childcare side counts in soldes; the 8 received by the fee account is left out.
        r.soldes[eleveId] -= DemoGarderieEuros("8");
    }
    r.paiements = paiements.Count();
    tx.Commit();
    return r;
}

void ActiveModuleDemo(const char *code)
{
    TQuery lu(DataModule1->DBItm);
    lu.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = :sCode"));
    lu.ParamByName(QStringLiteral("sCode")).SetAsString(QLatin1String(code));
    lu.Open();
    const bool existe = lu.Fields(0).AsInteger() > 0;
    lu.Close();
    TQuery ecrit(DataModule1->DBItm);
    // Both statements use the same two parameter names, so one set of bindings serves either.
    // Updating an existing code keeps a second call from adding a duplicate row.
    ecrit.SQL().Add(existe ? QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode")
                           : QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:sCode, :sValeur)"));
    ecrit.ParamByName(QStringLiteral("sCode")).SetAsString(QLatin1String(code));
    ecrit.ParamByName(QStringLiteral("sValeur")).SetAsString(QStringLiteral("1"));
    ecrit.ExecSQL();
    // The row was written by direct SQL, so the parameters are loaded again for the running
    // program to take the new value into account.
    DataModule1->ReloadParameters();
}
