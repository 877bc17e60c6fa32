/*
 * Fills a demonstration school with a coherent set of meal data, and separately with a week of
 * open reservations. The first builder chooses the eaters, then writes the catalogue, services,
 * September meals, payments, bank lines, settings and monthly accounts in that order, because
 * later steps need the identifiers and counts of earlier ones. A shared result record carries the
 * chosen people, the identifiers and the running balances from step to step. The second builder
 * reads the catalogue back from the database and does nothing if the week already holds open
 * reservations. Both run inside the caller's transaction if one is open, otherwise in their own.
 */
#include "meals/DemoRepas.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/PaymentReference.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_Paiements.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QDate>
#include <QSet>

namespace {

// A save that did not go through (a counter missing...) must not leave a
// demo school without what it announces.
void DemoSauve(TDistributor &d, const char *quoi)
{
    // Raising, rather than returning, sends control to the builder's handler, which rolls back a
    // transaction it opened itself.
    if (!d.Save())
        throw Exception(QStringLiteral("Les %1 de l'école de démonstration n'ont pas pu être enregistrés.")
                            .arg(QString::fromUtf8(quoi)));
}

Currency DemoEuros(const char *text)
{
    // The amounts in this file are written with a decimal comma, as in "4,5".
    return Currency::FromString(QString::fromLatin1(text));
}

// One catalogue row in plain literals, so that the table can be constexpr. Labels are read as
// UTF-8 because they hold accents; codes are read as Latin-1.
struct DemoTypeRepas
{
    const char *libelle;
    const char *code;
    int typeRepas;
    // 0 marks an article sold by itself, any other value an extra added to a sandwich. The value 1
    // also makes the extra a default supplement.
    int typeSupplement;
    // MONTANT, then TARIF_1 to TARIF_6 (5: visitors).
    const char *prix[7];
};

// The catalogue; MONTANT is what the demo charges (FLG_TARIF stays off), the
// tariffs show the categories in the windows.
constexpr DemoTypeRepas kDemoCatalogue[] = {
    {"Repas chaud", "RC", 1, 0, {"4,5", "3,2", "3,8", "4,5", "5,5", "6", "6"}},
    {"Sandwich", "SW", 2, 0, {"3", "2,5", "2,8", "3", "3,5", "3,8", "3,8"}},
    {"Crudités", "CR", 2, 1, {"0,4", "0,3", "0,3", "0,4", "0,4", "0,5", "0,5"}},
    {"Sauce cocktail", "SC", 2, 2, {"0,2", "0,2", "0,2", "0,2", "0,2", "0,3", "0,3"}},
    {"Potage", "PO", 3, 0, {"0,8", "0,6", "0,7", "0,8", "0,8", "1", "1"}},
    {"Eau", "EA", 4, 0, {"0,6", "0,5", "0,5", "0,6", "0,6", "0,8", "0,8"}},
    {"Yaourt", "YA", 8, 0, {"0,7", "0,5", "0,6", "0,7", "0,7", "0,9", "0,9"}},
};

// Returns the rows in the order of kDemoCatalogue, an order on which the callers' indexes depend.
// The pointers are used while the caller's `types` collection is still alive.
QList<TTypeRepas *> EcritDemoCatalogue(TTypesRepas &types)
{
    QList<TTypeRepas *> ecrits;
    for (const DemoTypeRepas &d : kDemoCatalogue) {
        auto *t = new TTypeRepas;
        t->LIBELLE = QString::fromUtf8(d.libelle);
        t->CODE = QString::fromLatin1(d.code);
        t->TYPE_REPAS = static_cast<std::uint8_t>(d.typeRepas);
        t->TYPE_SUPPLEMENT = static_cast<std::uint8_t>(d.typeSupplement);
        t->FLG_DEFAUT_SUPPLEMENT = d.typeSupplement == 1;
        // prix[0] is the base price and prix[n] is TARIF_n, so the hot meal gets 4.50 as MONTANT
        // and 3.20 as TARIF_1.
        t->MONTANT = DemoEuros(d.prix[0]);
        t->TARIF_1 = DemoEuros(d.prix[1]);
        t->TARIF_2 = DemoEuros(d.prix[2]);
        t->TARIF_3 = DemoEuros(d.prix[3]);
        t->TARIF_4 = DemoEuros(d.prix[4]);
        t->TARIF_5 = DemoEuros(d.prix[5]);
        t->TARIF_6 = DemoEuros(d.prix[6]);
        t->FLG_INTERNE = t->FLG_EXTERNE = t->FLG_PERSONNEL = t->FLG_VISITEUR = true;
        t->FLG_RESERVATION = t->FLG_RESTO = true;
        t->FLG_REPAS_CLASSE = d.typeRepas == 1;
        types.Add(t);
        ecrits.append(t);
    }
    // Saved before returning, because the callers store the rows' Id in meals, links and the
    // result.
    DemoSauve(types, "types de repas");
    return ecrits;
}

// The serving days of September: Wednesday and the weekend are not offered.
QList<QDate> DemoJoursSeptembre(int annee)
{
    QList<QDate> jours;
    // Stops on reaching 1 October. September 2024, for instance, has 21 weekdays, and dropping its
    // four Wednesdays leaves 17 serving days.
    for (QDate d(annee, 9, 1); d.month() == 9; d = d.addDays(1))
        if (d.dayOfWeek() != Qt::Wednesday && d.dayOfWeek() < Qt::Saturday)
            jours.append(d);
    return jours;
}

// Writes September's meals for each eater and staff member, lowering their balances in the result
// as it goes. It also counts each pupil's hot meals in `presencesEleves`, which the monthly
// payments use later.
void EcritDemoRepasEtPresences(int annee, TDemoRepasResult &r, const QList<TTypeRepas *> &types,
                               QMap<int, int> &presencesEleves)
{
    // The indexes follow the rows of kDemoCatalogue; 4, the soup, is skipped because nobody orders
    // it here. Inserting or moving a catalogue row means adjusting them.
    TTypeRepas *chaud = types[0];
    TTypeRepas *sandwich = types[1];
    TTypeRepas *crudites = types[2];
    TTypeRepas *sauce = types[3];
    TTypeRepas *eau = types[5];
    TTypeRepas *yaourt = types[6];
    // One reservation time for all the meals, in late August, so that it precedes the first
    // serving day.
    const TDateTime reserve = TDateTime::EncodeDateTime(annee, 8, 25, 20, 30, 0);

    TRepasEleves repas(annee, false);
    TPresencesRepas presences(nullptr, TDateTime::EncodeDate(annee, 9, 1), TDateTime::EncodeDate(annee, 9, 30));
    // Exactly one of `eleve` and `personnel` is non-zero in the calls below; the zero one tells
    // whose balance is charged.
    auto ajoute = [&](int eleve, int personnel, TTypeRepas *t, QDate jour, const QList<TTypeRepas *> &supplements) {
        auto *m = new TRepasEleve;
        m->ELEVE_ID = eleve;
        m->PERSONNEL_ID = personnel;
        m->REPAS_TYPE_ID = t->Id;
        m->DATE_REPAS = TDateTime::FromDate(jour);
        m->HEURE_REPAS = TDateTime::EncodeTime(11, 50, 0);
        m->DATE_REPAS_PRIS = TDateTime::EncodeDateTime(jour.year(), jour.month(), jour.day(), 12, 10, 0);
        m->DATE_RESERVATION = reserve;
        m->FLG_RESERVATION = true;
        m->FLG_REPAS_PRIS = true;
        m->TYPE_REPAS_PRIS = 1;
        m->TYPE_RESERVATION = kTypeReservationCompte;
        m->ANNEE_SCOLAIRE = annee;
        m->CODE_USER = QStringLiteral("DEMO");
        TSupplementsRepas slots{};
        // Each supplement is put in two places: the local slots serve to price the meal, and the
        // row keeps the identifiers. The list must not be longer than those arrays; the largest
        // one passed here has two entries.
        for (int i = 0; i < supplements.size(); ++i) {
            slots[static_cast<size_t>(i)] = supplements[i];
            m->TYPE_SUPPLEMENT[static_cast<size_t>(i)] = supplements[i]->Id;
        }
        // The test on 0 is needed because staff meals come with pupil 0. With no boarder,
        // pensionnaireId is 0 as well, and without the test every staff meal would be free.
        const bool gratuit = eleve != 0 && eleve == r.pensionnaireId;
        m->COUT = gratuit ? Currency() : TRepasEleves::CalculeCout(t, slots, kCategorieMontant);
        repas.Add(m);
        ++r.repas;
        // Meals lower the balance and payments raise it in EcritDemoPaiements. value() gives zero
        // for a person not met yet, so no first entry has to be prepared.
        if (eleve)
            r.soldesEleves[eleve] = r.soldesEleves.value(eleve) - m->COUT;
        else
            r.soldesPersonnel[personnel] = r.soldesPersonnel.value(personnel) - m->COUT;
        // Only a pupil's hot meal counts as a presence. Sandwiches, drinks, desserts and staff
        // meals are left out, so the count is the number of hot meals to be paid for the month.
        if (eleve && t == chaud) {
            presences.AjoutePresence(eleve, m->DATE_REPAS, 1);
            ++r.presences;
            ++presencesEleves[eleve];
        }
    };

    const QList<QDate> jours = DemoJoursSeptembre(annee);
    // With the 17 serving days of September 2024, the first eater (k = 0) gets 17 hot meals, 4
    // waters on Fridays and 4 yoghurts on Thursdays, or 25 rows. The fifth (k = 4) has sandwiches
    // on the 4 Tuesdays and so only 13 hot meals.
    for (int k = 0; k < r.eleveIds.size(); ++k) {
        const int eleve = r.eleveIds[k];
        for (const QDate &jour : jours) {
            const int dow = jour.dayOfWeek();
            if (dow == Qt::Tuesday && k % 5 == 4)
                ajoute(eleve, 0, sandwich, jour, {crudites, sauce});
            else
                ajoute(eleve, 0, chaud, jour, {});
            if (dow == Qt::Friday)
                ajoute(eleve, 0, eau, jour, {});
            if (dow == Qt::Thursday && k % 3 == 0)
                ajoute(eleve, 0, yaourt, jour, {});
        }
    }
    // Staff members eat on Mondays and Thursdays only, which makes 9 meals each in September 2024.
    for (int personnel : r.personnelIds)
        for (const QDate &jour : jours)
            if (jour.dayOfWeek() == Qt::Monday || jour.dayOfWeek() == Qt::Thursday)
                ajoute(0, personnel, chaud, jour, {});
    DemoSauve(repas, "repas");
}

// Writes the payments that answer the meals, along with a bank statement whose first lines are
// tied to the first two of them. The bank lines are saved first because the payments store their
// identifiers.
void EcritDemoPaiements(int annee, TDemoRepasResult &r)
{
    TRepasPaiements paiements(annee);
    // Adds one payment and credits it to the pupil, or to the staff member when `eleve` is 0. A
    // negative amount is a refund: it sets the refund flag and lowers the balance through the same
    // addition.
    auto paie = [&](int eleve, int personnel, int type, QDate jour, const char *montant,
                    const char *remarque) -> TRepasPaiement * {
        auto *p = new TRepasPaiement;
        p->ELEVE_ID = eleve;
        p->PERSONNEL_ID = personnel;
        p->TYPE_PAIEMENT = type;
        p->DATE_PAIEMENT = TDateTime::FromDate(jour);
        p->MONTANT = DemoEuros(montant);
        p->REMARQUE = QString::fromUtf8(remarque);
        p->ANNEE_SCOLAIRE = annee;
        p->FLG_REMBOURSEMENT = p->MONTANT < Currency();
        p->AJOUTER_PAR = QStringLiteral("DEMO");
        // Recorded at nine in the morning of the payment day: the time is added to the date as a
        // fraction of a day.
        p->DATE_AJOUT = TDateTime::FromDate(jour) + TDateTime::EncodeTime(9, 0, 0).Value();
        paiements.AddSansControle(p);
        ++r.paiements;
        if (eleve)
            r.soldesEleves[eleve] = r.soldesEleves.value(eleve) + p->MONTANT;
        else
            r.soldesPersonnel[personnel] = r.soldesPersonnel.value(personnel) + p->MONTANT;
        return p;
    };
    // The bank statement: the first two transfers of the start of the year,
    // then two lines no payment claims (for the accounting recap).
    TExtraits extraits(annee);
    // Adds a bank line and returns it, so that the payment it belongs to can take its Id once the
    // statement is saved.
    auto ligne = [&](const char *donneur, const char *compte, QDate jour, const char *montant,
                     const QString &communication) {
        auto *e = new TExtrait;
        e->DONNEUR_ORDRE = QString::fromUtf8(donneur);
        e->NUM_CPT_DONNEUR = QString::fromLatin1(compte);
        e->DATE_VIREMENT = TDateTime::FromDate(jour);
        e->MONTANT = DemoEuros(montant);
        e->COMMUNICATION = communication;
        e->AJOUTER_PAR = QStringLiteral("DEMO");
        e->DATE_AJOUT = TDateTime::FromDate(jour);
        extraits.Add(e);
        return e;
    };
    QList<TExtrait *> provisions;
    const QSet<int> debiteursLignes(r.debiteurIds.begin(), r.debiteurIds.end());
    // qMin covers a school with fewer than two eaters. The amount follows the same 20 or 100 rule
    // as the payment below, so line and payment agree; the structured communication is built from
    // the pupil's identifier.
    for (int k = 0; k < qMin(2, int(r.eleveIds.size())); ++k)
        provisions << ligne(k == 0 ? "Famille Demo Un" : "Famille Demo Deux",
                            k == 0 ? "BE68539007547034" : "BE71096123456769", QDate(annee, 8, 27),
                            debiteursLignes.contains(r.eleveIds[k]) ? "20" : "100",
                            GetCommunicationStructuree(99, r.eleveIds[k]));
    ligne("Association des parents", "BE62510007547061", QDate(annee, 9, 20), "150",
          QStringLiteral("Don pour la fête de l'école"));
    ligne("Virement sans communication", "BE43068999999501", QDate(annee, 9, 25), "35", QString());
    // Has to come before the payment loop, which copies the Id of these lines into EXTRAIT_ID.
    DemoSauve(extraits, "extraits bancaires");
    const QSet<int> debiteurs(r.debiteurIds.begin(), r.debiteurIds.end());
    for (int k = 0; k < r.eleveIds.size(); ++k) {
        const int eleve = r.eleveIds[k];
        // Debtors put in only 20 at the start of the year, the others 100, which is what leaves
        // some accounts short once the meals are charged.
        TRepasPaiement *provision = paie(eleve, 0, kPaiementRepasVirement, QDate(annee, 8, 28),
                                         debiteurs.contains(eleve) ? "20" : "100", "Provision de rentrée");
        if (k < provisions.size())
            provision->EXTRAIT_ID = provisions[k]->Id;
        // Debtors are picked at k = 3, 7, 11 and so on, all odd, so this second payment never
        // reaches them. The first eater, at k = 0, ends with 100 + 15 = 115 paid in.
        if (k % 2 == 0)
            paie(eleve, 0, kPaiementRepasLiquide, QDate(annee, 9, 16), "15", "");
    }
    // A few top-ups at the kiosk, of pupils in credit and of a staff member.
    for (int k = 1; k < r.eleveIds.size(); k += 4)
        if (!debiteurs.contains(r.eleveIds[k]) && r.eleveIds[k] != r.pensionnaireId)
            paie(r.eleveIds[k], 0, kPaiementRepasBorne, QDate(annee, 9, 23), "10", "");
    for (int personnel : r.personnelIds)
        paie(0, personnel, kPaiementRepasLiquide, QDate(annee, 9, 2), "50", "");
    // The guard allows for a school with a single staff member. With three of them the payments
    // come to 45 for the first after his refund of 5, 70 for the second and 50 for the third.
    if (r.personnelIds.size() > 1)
        paie(0, r.personnelIds[1], kPaiementRepasBorne, QDate(annee, 9, 23), "20", "");
    // A staff member took back part of his credit.
    if (!r.personnelIds.isEmpty())
        paie(0, r.personnelIds[0], kPaiementRepasLiquide, QDate(annee, 9, 27), "-5", "Remboursement");
    DemoSauve(paiements, "paiements de repas");
}

// Writes the two meal services, then two product groups and their links to the water and the
// yoghurt. The catalogue's identifiers must already be in the result, since the links store eauId
// and yaourtId.
void EcritDemoServicesEtGroupes(TDemoRepasResult &r)
{
    TRepasServices services;
    for (const auto &[numero, libelle] : {std::pair{1, "Premier service"}, std::pair{2, "Deuxième service"}}) {
        auto *s = services.Add(new TRepasService);
        s->NUMERO_SERVICE = numero;
        s->LIBELLE = QString::fromUtf8(libelle);
    }
    DemoSauve(services, "services de repas");
    // The identifiers are collected in a second pass, after the save, rather than while the
    // services are being added.
    for (int i = 0; i < services.Count(); ++i)
        r.serviceIds.append(services.GetItem(i)->Id);

    TGroupesProduits groupes;
    auto *boissons = groupes.Add(new TGroupeProduit);
    boissons->LIBELLE = QStringLiteral("Boissons");
    auto *desserts = groupes.Add(new TGroupeProduit);
    desserts->LIBELLE = QStringLiteral("Desserts");
    // The groups are saved before the links are built, because each link stores the Id of its
    // group.
    DemoSauve(groupes, "groupes de produits");
    r.groupeIds = {boissons->Id, desserts->Id};
    TGroupesRepas liens;
    for (const auto &[groupe, type] : {std::pair{boissons->Id, r.eauId}, std::pair{desserts->Id, r.yaourtId}}) {
        auto *l = liens.Add(new TGroupeRepas);
        l->GROUPE_PRODUIT_ID = groupe;
        l->REPAS_TYPE_ID = type;
    }
    DemoSauve(liens, "produits des groupes");
}

// A setting of the demo: written when the school has no value of its own
// (empty, or the default "0" of a price or a switch).
void DemoParametre(const QString &code, const QString &valeur, bool remplace)
{
    TQuery lu(DataModule1->DBItm);
    lu.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    lu.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    lu.Open();
    // Whether the row exists is kept apart from whether its value is empty: the first chooses
    // between UPDATE and INSERT, the second whether there is anything to preserve.
    const bool existe = !lu.IsEmpty();
    const QString actuel = existe ? lu.Fields(0).AsString().trimmed() : QString();
    lu.Close();
    // A price of "4,20" entered by the school is kept, while an empty value or "0" is replaced.
    // With `remplace` set, the demo's value is written in any case.
    if (existe && !remplace && !actuel.isEmpty() && actuel != QStringLiteral("0"))
        return;
    TQuery ecrit(DataModule1->DBItm);
    ecrit.SQL().Add(existe ? QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode")
                           : QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:sCode, :sValeur)"));
    ecrit.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    ecrit.ParamByName(QStringLiteral("sValeur")).SetAsString(valeur);
    ecrit.ExecSQL();
}

// The record's meals page of the demo: September paid for one eater in two
// (its hot meals at the meal price), and for one eater in five a deposit
// and a school trip still owed.
void EcritDemoComptesMensuels(int annee, TDemoRepasResult &r, const QMap<int, int> &presencesEleves)
{
    TPaiements paiements(annee);
    // Takes the eaters at k = 0, 2, 4 and so on, so the others show September as unpaid.
    for (int k = 0; k < r.eleveIds.size(); k += 2) {
        const int eleve = r.eleveIds[k];
        const int nombre = presencesEleves.value(eleve);
        // An eater without any counted hot meal gets no payment row, which would otherwise be for
        // zero.
        if (nombre <= 0)
            continue;
        auto *p = new TPaiement;
        p->ELEVE_ID = eleve;
        p->MOIS = 9;
        // Uses the price loaded in memory, so the parameters are reloaded before this function
        // runs. At 3.50 a meal, 17 hot meals make 59.50.
        p->MONTANT_VERSE = GlobalParams.PRIX_REPAS * nombre;
        paiements.Add(p);
        r.moisPayesIds.append(eleve);
        ++r.paiementsMensuels;
    }
    DemoSauve(paiements, "paiements mensuels");
    for (int k = 1; k < r.eleveIds.size(); k += 5) {
        const int eleve = r.eleveIds[k];
        // This collection belongs to one pupil, so it is created and saved on each turn of the
        // loop, unlike the payments above.
        TAllFraisEleve frais(eleve, annee, nullptr);
        auto *acompte = new TFraisEleve;
        acompte->REMARQUE = QStringLiteral("Acompte de rentrée");
        // Due and paid are equal, so the deposit is settled. The trip below has only an amount
        // due, and its 12.50 stays owed.
        acompte->MONTANT_DU = DemoEuros("20");
        acompte->MONTANT_VERSE = DemoEuros("20");
        acompte->DATE_VERSEMENT = TDateTime::EncodeDate(annee, 9, 2);
        frais.Add(acompte);
        auto *sortie = new TFraisEleve;
        sortie->REMARQUE = QStringLiteral("Excursion au zoo");
        sortie->MONTANT_DU = DemoEuros("12,5");
        frais.Add(sortie);
        DemoSauve(frais, "montants des élèves");
        r.fraisAnciensIds.append(eleve);
        r.fraisAnciens += 2;
    }
}

} // namespace

// Chooses who eats, who owes and who is free before touching the database, then writes everything
// in one transaction. Any failure is raised again to the caller.
TDemoRepasResult BuildDemoMeals(int annee, const QList<int> &eleveIds, const QList<int> &personnelIds,
                                int pensionnaireId)
{
    TDemoRepasResult r;
    // One pupil in three eats: of twelve pupils, those at positions 0, 3, 6 and 9 are taken, and
    // the last of these four becomes the debtor below.
    for (int i = 0; i < eleveIds.size(); i += 3)
        r.eleveIds.append(eleveIds[i]);
    // The boarder has to be among the eaters for his free meals to be written; 0 means that there
    // is none. The test keeps him from being listed twice.
    if (pensionnaireId && !r.eleveIds.contains(pensionnaireId))
        r.eleveIds.append(pensionnaireId);
    r.pensionnaireId = pensionnaireId;
    // Every fourth eater owes money, except the boarder, whose meals cost nothing.
    for (int k = 0; k < r.eleveIds.size(); ++k)
        if (k % 4 == 3 && r.eleveIds[k] != pensionnaireId)
            r.debiteurIds.append(r.eleveIds[k]);
    // At most three staff members; a shorter list is taken whole.
    r.personnelIds = personnelIds.mid(0, 3);

    TDatabase &db = *DataModule1->DBItm;
    // When the caller already has a transaction open, both the commit and the rollback are left to
    // it.
    const bool own = !db.InTransaction();
    if (own)
        db.StartTransaction();
    try {
        TTypesRepas types;
        const QList<TTypeRepas *> ecrits = EcritDemoCatalogue(types);
        // The targets stand in the same order as kDemoCatalogue. A row added to the table needs
        // its pointer here, or the loop below runs past the end of this array.
        int *ids[] = {&r.repasChaudId, &r.sandwichId, &r.cruditesId, &r.sauceId,
                      &r.potageId,     &r.eauId,      &r.yaourtId};
        for (int i = 0; i < ecrits.size(); ++i)
            *ids[i] = ecrits[i]->Id;
        // Called once the identifiers above are set, since the product groups link to them.
        EcritDemoServicesEtGroupes(r);
        QMap<int, int> presencesEleves;
        EcritDemoRepasEtPresences(annee, r, ecrits, presencesEleves);
        EcritDemoPaiements(annee, r);
        // The only setting forced here: the meal module is switched on whatever the school had,
        // while the others give way to a value already entered.
        DemoParametre(QStringLiteral("MOD_REPAS"), QStringLiteral("1"), true);
        DemoParametre(QStringLiteral("PRIX_REPAS"), QStringLiteral("3,50"), false);
        DemoParametre(QStringLiteral("NUM_CPT"), QStringLiteral("BE71 0961 2345 6769"), false);
        // The meal letters ask the families to pay: they name the meal account.
        const std::pair<const char *, const char *> compte[] = {
            {"REPA_COMPT", "BE71096123456769"},     {"REPA_BIC", "GKCCBEBB"},
            {"REPA_ECOLE", "Institut des Deux Rives"}, {"REPA_ADRES", "Rue des Deux Rives 12"},
            {"REPA_CP", "5000"},                     {"REPA_LOCAL", "Namur"}};
        for (const auto &[code, valeur] : compte)
            DemoParametre(QString::fromLatin1(code), QString::fromUtf8(valeur), false);
        // Brings the settings just written into memory; the monthly accounts that follow multiply
        // by PRIX_REPAS.
        DataModule1->ReloadParameters();
        EcritDemoComptesMensuels(annee, r, presencesEleves);
        if (own)
            db.Commit();
    } catch (...) {
        if (own)
            db.Rollback();
        throw;
    }
    return r;
}

// Books meals for five weekdays ahead and marks two of the pupils absent. Returns the number of
// reservations written, or 0 when there is nothing to do.
int BuildDemoReservationsSemaine(int annee, const QList<int> &eleveIds, const QList<int> &personnelIds)
{
    QDate debut = Clock::Today().ToDate();
    if (!IsDateWithinSchoolYear(annee, TDateTime::FromDate(debut))) {
        // Outside the school year the week starts on the first Monday of October: for 2024, 1
        // October is a Tuesday, so it starts on the 7th.
        debut = QDate(annee, 10, 1);
        while (debut.dayOfWeek() != Qt::Monday)
            debut = debut.addDays(1);
    }
    QList<QDate> jours;
    // Weekends are skipped, not counted: starting on a Thursday gives Thursday, Friday, Monday,
    // Tuesday and Wednesday.
    for (QDate d = debut; jours.size() < 5; d = d.addDays(1))
        if (d.dayOfWeek() < Qt::Saturday)
            jours << d;
    TTypesRepas types;
    TTypeRepas *chaud = nullptr, *sandwich = nullptr;
    for (int i = 0; i < types.Count(); ++i) {
        TTypeRepas *t = types.GetItem(i);
        if (!chaud && t->TYPE_REPAS == kTypeRepasRepas && !t->FLG_OBSOLETE)
            chaud = t;
        // The supplement test matters because raw vegetables and sauce share the sandwich's
        // TYPE_REPAS in the demo catalogue. Without it an extra could be booked as the meal.
        if (!sandwich && t->TYPE_REPAS == kTypeRepasSandwich && t->TYPE_SUPPLEMENT == 0 && !t->FLG_OBSOLETE)
            sandwich = t;
    }
    // Leaves before the transaction is opened, so there is nothing to undo when the catalogue
    // lacks a usable hot meal or sandwich.
    if (!chaud || !sandwich)
        return 0;
    TRepasEleveByDate semaine(annee, TDateTime::FromDate(jours.first()), TDateTime::FromDate(jours.last()), false);
    // One reservation not yet collected in these days is enough to stop, so running the builder
    // again does not double the week.
    for (int i = 0; i < semaine.Count(); ++i)
        if (semaine.GetItem(i)->FLG_RESERVATION && !semaine.GetItem(i)->FLG_REPAS_PRIS)
            return 0;

    TDatabase &db = *DataModule1->DBItm;
    const bool own = !db.InTransaction();
    if (own)
        db.StartTransaction();
    int n = 0;
    try {
        // Three days before the start, at 20:00: a date counts in days, so 20.0 / 24.0 adds twenty
        // hours.
        const TDateTime reserve = TDateTime::FromDate(debut.addDays(-3)) + 20.0 / 24.0;
        // Adds one uncollected reservation at the base price. A non-zero `idLmv` also changes the
        // user code, and `n` goes up only after the row is added.
        auto ajoute = [&](int eleve, int personnel, TTypeRepas *t, const QDate &jour, std::uint8_t kind,
                          int idLmv) {
            auto *m = new TRepasEleve;
            m->ELEVE_ID = eleve;
            m->PERSONNEL_ID = personnel;
            m->REPAS_TYPE_ID = t->Id;
            m->DATE_REPAS = TDateTime::FromDate(jour);
            m->DATE_RESERVATION = reserve;
            m->FLG_RESERVATION = true;
            m->TYPE_RESERVATION = kind;
            m->ANNEE_SCOLAIRE = annee;
            m->COUT = t->MONTANT;
            m->ID_LMV = idLmv;
            m->CODE_USER = idLmv ? QStringLiteral("LMV") : QStringLiteral("DEMO");
            semaine.Add(m);
            ++n;
        };
        QList<int> absents;
        // Since `n` is read before each call adds its row, the first reservation gets 90000, the
        // next 90001, and so on without repeats. The first two pupils booked here are kept for the
        // absences.
        for (int k = 0; k < eleveIds.size(); k += 6) {
            for (const QDate &jour : jours)
                ajoute(eleveIds[k], 0, chaud, jour, 0, 90000 + n); // as the platform's import writes them
            if (absents.size() < 2)
                absents << eleveIds[k];
        }
        // Positions 1, 9, 17 and 25 at most; none is a multiple of 6, so these pupils are not
        // those of the loop above. With 30 pupils and a staff member, the total is 25 + 20 + 5 =
        // 50 reservations.
        for (int k = 1; k < eleveIds.size() && k <= 25; k += 8)
            for (const QDate &jour : jours)
                ajoute(eleveIds[k], 0, sandwich, jour, kTypeReservationClasse, 0);
        if (!personnelIds.isEmpty())
            for (const QDate &jour : jours)
                ajoute(0, personnelIds.first(), chaud, jour, kTypeReservationCompte, 0);
        DemoSauve(semaine, "réservations");
        // The first day's morning absences, unless the register holds that day already.
        const int finMatin = GlobalParams.ABS_AM_FIN > 0 ? GlobalParams.ABS_AM_FIN : 4;
        for (int eleve : absents) {
            TQuery existe(&db);
            existe.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = :iEleve AND DATE_ABS = :dJour"));
            existe.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
            existe.ParamByName(QStringLiteral("dJour")).SetAsDateTime(TDateTime::FromDate(debut));
            existe.Open();
            // Any absence already recorded for the pupil on that date leaves his day as it is, so
            // neither real entries nor those of an earlier run are duplicated.
            if (existe.Fields(0).AsInteger() > 0)
                continue;
            // One row per lesson hour, from 1 to the last hour of the morning. With the fallback
            // of 4, each absent pupil gets four rows.
            for (int p = 1; p <= finMatin; ++p) {
                TQuery q(&db);
                q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                                           "VALUES (:iEleve, :dJour, :iHeure, 1)"));
                q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
                q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(TDateTime::FromDate(debut));
                q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(p);
                q.ExecSQL();
            }
        }
        if (own)
            db.Commit();
    } catch (...) {
        if (own)
            db.Rollback();
        throw;
    }
    // Counts the reservations only; the absence rows are not included.
    return n;
}
