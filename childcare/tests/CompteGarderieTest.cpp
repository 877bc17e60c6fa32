// The childcare account without its window: presences priced and refused,
// their deletion with the log, the tree and the balance, payments and
// refunds, transfers to the three accounts linked both ways, deletions by
// the module code of the other end, faults that leave nothing, and who may
// give which command.

#include "childcare/tests/CompteGarderieFixture.h"

#include "childcare/CompteGarderie.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "fees/TransfertsPaiement.h"

#include <functional>

namespace {

class CompteGarderie : public CompteGarderieDb
{
protected:
    TResultatGarderie Garderie(TEleve *e, TDateTime jour, const char *heure, int presenceId = 0)
    {
        return EnregistreGarderie(*y, *e, {jour, QString::fromLatin1(heure)}, presenceId);
    }
    TGarderieEleve *Presence(TEleve *e, int id) { return e->GetGarderies()->FindById(id); }

    int Paiement(TEleve *e, int euros, int type = kPaiementGarderieLiquide)
    {
        return AjoutePaiementGarderie(
            *y, e->ELEVE_ID,
            {Currency::FromInt(euros), Jour(2024, 10, 1), type, QStringLiteral("versement")});
    }
    TResultatTransfertGarderie Transfert(int source, const QString &module, TEleve *cible, int euros)
    {
        return TransferePaiementGarderie(
            *y, source, *a, {module, cible, nullptr, Currency::FromInt(euros), QStringLiteral("r")});
    }
    TGarderiesPaiements &Liste() { return *y->GetGarderies()->GetPaiements(); }

    // Stored columns of a movement of any of the three tables.
    static QVariant Colonne(const QString &table, const QString &colonne, int id)
    {
        const QString cle = table == QLatin1String("TEST_REPAS_PAIEMENT")
                                ? QStringLiteral("TEST_REPAS_PAIEMENT_ID")
                                : table + QStringLiteral("_ID");
        return FirstValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4").arg(colonne, table, cle).arg(id));
    }
    static bool Existe(const QString &table, int id)
    {
        return Colonne(table, QStringLiteral("MONTANT"), id).isValid();
    }
};

// A time typed in a slot gives its kind; a morning keeps the time as entry
// and ends at the kind's latest end, an evening or a Wednesday keeps it as
// exit and starts at the kind's earliest start. The price is the tariffs'
// for the pupil's category, less the activity hours before the exit.
TEST_F(CompteGarderie, PresencesArePricedFromTheTariffs)
{
    ASSERT_NE(b, nullptr);
    b->SetTarifGarderie(1);
    {
        TActivites activites(kYear);
        auto *act = new garderie::TActivite;
        act->LIBELLE = QStringLiteral("Judo");
        act->HEURE_DEBUT = Heure(16, 30);
        act->HEURE_FIN = Heure(17, 0);
        act->DATE_DEBUT = Jour(2024, 9, 1);
        act->DATE_FIN = Jour(2025, 6, 30);
        activites.Add(act);
        ASSERT_TRUE(activites.Save());
        TActivitesEleves inscrits(kYear, &activites);
        auto *i = new garderie::TActiviteEleve;
        i->ELEVE_ID = a->ELEVE_ID;
        i->ACTIVITE_ID = act->Id;
        i->FLG_JEUDI = true;
        inscrits.Add(i);
        ASSERT_TRUE(inscrits.Save());
    }
    struct Cas
    {
        const char *nom;
        bool eleveB;
        TDateTime jour;
        const char *heure;
        int type;
        TDateTime entree, sortie;
        int centimes;
    };
    const Cas cas[] = {
        // 07:50 to 08:30: three started quarter hours at 0,50.
        {"matin", false, Jour(2025, 1, 14), "07:50", kGarderieMatin, Heure(7, 50), Heure(8, 30), 150},
        // The flat 15:30-16:30 and two started half hours after it.
        {"soir", false, Jour(2025, 1, 14), "17:10", kGarderieSoir, Heure(15, 30), Heure(17, 10), 400},
        // Wednesday from noon: two hours at 1,50.
        {"mercredi", false, Jour(2025, 1, 15), "14:00", kGarderieMercredi, Heure(12, 0), Heure(14, 0), 300},
        // Category 1 pays the second price; a scan before 16:30 pays no half hour.
        {"categorie 1", true, Jour(2025, 1, 14), "16:00", kGarderieSoir, Heure(15, 30), Heure(16, 0), 140},
        // Thursday's judo 16:30-17:00 takes one half hour off.
        {"activite", false, Jour(2025, 1, 16), "17:10", kGarderieSoir, Heure(15, 30), Heure(17, 10), 300},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TEleve *e = c.eleveB ? b : a;
        const TResultatGarderie r = Garderie(e, c.jour, c.heure);
        ASSERT_TRUE(r.Refus.isEmpty()) << r.Refus.toStdString();
        const TGarderieEleve *g = Presence(e, r.PresenceId);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->TypeGarderie, c.type);
        EXPECT_EQ(g->DATE_RELEVE, c.jour);
        EXPECT_EQ(FormatTimeShort(g->HEURE_ENTREE), FormatTimeShort(c.entree));
        EXPECT_EQ(FormatTimeShort(g->HEURE_SORTIE), FormatTimeShort(c.sortie));
        EXPECT_EQ(g->MONTANT, Cents(c.centimes));
        EXPECT_EQ(g->CODE_USER, QStringLiteral("SECR"));
        // Stored as computed.
        EXPECT_EQ(
            Currency::FromDouble(
                FirstValue(
                    QStringLiteral("SELECT MONTANT FROM PRESENCES WHERE PRESENCE_ID = %1").arg(r.PresenceId))
                    .toDouble()),
            Cents(c.centimes));
    }
}

// A time that is no time, a day or a time without tariff and a second
// presence of the same kind that day are refused with their message and
// write nothing; a modification does not look for a twin, keeps the other
// time and is priced again.
TEST_F(CompteGarderie, RefusalsWriteNothingAndAModificationIsPricedAgain)
{
    const TResultatGarderie soir = Garderie(a, Jour(2025, 1, 14), "17:10");
    const TResultatGarderie matin = Garderie(a, Jour(2025, 1, 14), "07:50");
    ASSERT_TRUE(soir.Refus.isEmpty() && matin.Refus.isEmpty());
    const QString sansTarif = QStringLiteral(
        "La combinaison date et heure indiquée ne correspond à aucun tarif de garderie : \nLe ");
    struct Cas
    {
        TDateTime jour;
        const char *heure;
        QString refus;
    };
    const Cas cas[] = {
        {Jour(2025, 1, 14), "16h", RefusHeureGarderie(QStringLiteral("16h"))},
        {Jour(2025, 1, 14), "25:00", RefusHeureGarderie(QStringLiteral("25:00"))},
        {Jour(2025, 1, 18), "16:00", sansTarif + QStringLiteral("samedi 18 janvier 2025 à 16:00")},
        {Jour(2025, 1, 19), "07:30", sansTarif + QStringLiteral("dimanche 19 janvier 2025 à 07:30")},
        {Jour(2025, 1, 14), "10:00", sansTarif + QStringLiteral("mardi 14 janvier 2025 à 10:00")},
        {Jour(2025, 1, 14), "18:30", sansTarif + QStringLiteral("mardi 14 janvier 2025 à 18:30")},
        {Jour(2025, 1, 14), "16:45", kGarderieDejaEncodee},
    };
    const int avant = Lignes(QStringLiteral("PRESENCES"));
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.heure);
        EXPECT_EQ(Garderie(a, c.jour, c.heure).Refus, c.refus);
    }
    EXPECT_EQ(Lignes(QStringLiteral("PRESENCES")), avant);
    EXPECT_EQ(a->GetGarderies()->Count(), 2);

    // The evening moved to 16:45 on the same day: the flat and one half hour.
    ASSERT_TRUE(Garderie(a, Jour(2025, 1, 14), "16:45", soir.PresenceId).Refus.isEmpty());
    const TGarderieEleve *g = Presence(a, soir.PresenceId);
    EXPECT_EQ(FormatTimeShort(g->HEURE_ENTREE), QStringLiteral("15:30"));
    EXPECT_EQ(FormatTimeShort(g->HEURE_SORTIE), QStringLiteral("16:45"));
    EXPECT_EQ(g->MONTANT, Cents(300));
    // The morning at 08:00: two quarters, its exit kept.
    ASSERT_TRUE(Garderie(a, Jour(2025, 1, 14), "08:00", matin.PresenceId).Refus.isEmpty());
    g = Presence(a, matin.PresenceId);
    EXPECT_EQ(FormatTimeShort(g->HEURE_ENTREE), QStringLiteral("08:00"));
    EXPECT_EQ(FormatTimeShort(g->HEURE_SORTIE), QStringLiteral("08:30"));
    EXPECT_EQ(g->MONTANT, Cents(100));
    EXPECT_EQ(Lignes(QStringLiteral("PRESENCES")), avant);
    // A presence no longer there is not modified.
    EXPECT_EQ(Garderie(a, Jour(2025, 1, 14), "08:00", 999999).Refus, kGarderieChoisirPresence);
}

// The log row and the deletion land together: either fails, both stay.
TEST_F(CompteGarderie, PresenceDeletionIsLoggedInTheSameTransaction)
{
    const int id = Garderie(a, Jour(2025, 1, 14), "17:10").PresenceId;
    for (const char *table : {"PRESENCES", "PRESENCES_SUPPRIMER"}) {
        SCOPED_TRACE(table);
        Panne(QString::fromLatin1(table),
              table == QByteArray("PRESENCES") ? QStringLiteral("DELETE") : QStringLiteral("INSERT"));
        EXPECT_THROW(SupprimeGarderie(*y, *a, id), Exception);
        FinPanne(QString::fromLatin1(table));
        EXPECT_EQ(Lignes(QStringLiteral("PRESENCES_SUPPRIMER")), 0);
        EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PRESENCES WHERE PRESENCE_ID = %1").arg(id)), 1);
        ASSERT_NE(Presence(a, id), nullptr);
    }
    EXPECT_TRUE(SupprimeGarderie(*y, *a, id).isEmpty());
    EXPECT_EQ(Presence(a, id), nullptr);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM PRESENCES WHERE PRESENCE_ID = %1").arg(id)), 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT PRESENCE_ID FROM PRESENCES_SUPPRIMER")), id);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT CODE_USER_SUPP FROM PRESENCES_SUPPRIMER")).toString(),
              QStringLiteral("SECR"));
    EXPECT_EQ(Currency::FromDouble(
                  FirstValue(QStringLiteral("SELECT MONTANT FROM PRESENCES_SUPPRIMER")).toDouble()),
              Cents(400));
    EXPECT_EQ(SupprimeGarderie(*y, *a, id), kGarderieChoisirGarderie);
}

// Payments, the months that have presences in the year's order, refunds
// as plain numbers with their remark, blank pool rows after; the balance.
TEST_F(CompteGarderie, TreeGroupsAmountsAndBalance)
{
    Paiement(a, 20);
    Paiement(a, 30, kPaiementGarderieVirement);
    Paiement(b, 7);
    Currency douze;
    ASSERT_TRUE(ControleMontantArgentGarderie(QStringLiteral("12,50"), &douze).isEmpty());
    AjouteRemboursementGarderie(*y, a->ELEVE_ID, {douze, Jour(2025, 1, 10), 0, QStringLiteral("trop perçu")});
    Garderie(a, Jour(2025, 1, 14), "17:10");
    Garderie(a, Jour(2025, 1, 13), "07:50");
    Garderie(a, Jour(2024, 9, 10), "17:10");

    const TArbreCompteGarderie t = ConstruitArbreCompteGarderie(Liste(), *a->GetGarderies(), a->ELEVE_ID);
    ASSERT_EQ(t.Racines.size(), kLignesReserveCompteGarderie);
    const QStringList titres{kSectionPaiementsGarderie, QStringLiteral("septembre"),
                             QStringLiteral("janvier"), kSectionRemboursementsGarderie};
    for (int i = 0; i < t.Racines.size(); ++i)
        EXPECT_EQ(t.Racines[i].Libelle, i < titres.size() ? titres[i] : QString()) << i;
    const TLigneCompteGarderie &paie = t.Racines[0];
    ASSERT_EQ(paie.Enfants.size(), 2);
    EXPECT_EQ(paie.Montant, FormatAmount(Cents(5000)));
    EXPECT_EQ(paie.Enfants[1].Libelle, QStringLiteral("Virement"));
    EXPECT_EQ(paie.Enfants[1].Date, QStringLiteral("01/10/2024"));
    EXPECT_EQ(paie.Enfants[1].Montant, FormatAmount(Cents(3000)));
    const TLigneCompteGarderie &janvier = t.Racines[2];
    EXPECT_EQ(janvier.Montant, QStringLiteral("-") + FormatAmount(Cents(550)));
    ASSERT_EQ(janvier.Enfants.size(), 2);
    const TLigneCompteGarderie &lundi = janvier.Enfants[0];
    EXPECT_EQ(lundi.Libelle, QStringLiteral("garderie du matin"));
    EXPECT_EQ(lundi.Date, QStringLiteral("lundi 13 janvier"));
    EXPECT_EQ(lundi.Entree, QStringLiteral("07:50"));
    EXPECT_EQ(lundi.Sortie, QStringLiteral("08:30"));
    EXPECT_EQ(lundi.Montant, FormatAmount(Cents(150)));
    EXPECT_EQ(janvier.Enfants[1].Libelle, QStringLiteral("garderie du soir"));
    EXPECT_GT(lundi.PresenceId, 0);
    const TLigneCompteGarderie &remb = t.Racines[3];
    EXPECT_EQ(remb.Montant, QStringLiteral("-12,5"));
    ASSERT_EQ(remb.Enfants.size(), 1);
    EXPECT_EQ(remb.Enfants[0].Montant, QStringLiteral("-12,5"));
    EXPECT_EQ(remb.Enfants[0].Sortie, QStringLiteral("trop perçu"));
    EXPECT_EQ(remb.Enfants[0].Libelle, QStringLiteral("Paiement liquide"));
    // 50 paid, 12,50 refunded, 9,50 of presences.
    EXPECT_EQ(BalanceCompteGarderie(Liste(), *a->GetGarderies(), a->ELEVE_ID), Cents(2800));
    EXPECT_EQ(
        Currency::FromDouble(
            FirstValue(QStringLiteral("SELECT MONTANT FROM GARDERIE_PAIEMENT WHERE FLG_REMBOURSEMENT = 1"))
                .toDouble()),
        -Cents(1250));

    // Nothing but another pupil's payment: "0 €", no month, no refund group.
    TEleve *c = nullptr;
    for (int id : school.studentIds)
        if (TEleve *e = y->GetEleveById(id); e && e != a && e != b)
            c = e;
    ASSERT_NE(c, nullptr);
    const TArbreCompteGarderie vide = ConstruitArbreCompteGarderie(Liste(), *c->GetGarderies(), c->ELEVE_ID);
    EXPECT_EQ(vide.Racines[0].Libelle, kSectionPaiementsGarderie);
    EXPECT_EQ(vide.Racines[0].Montant, QStringLiteral("0 €"));
    EXPECT_EQ(vide.Racines[1].Genre, TGenreLigneCompteGarderie::Vide);
}

// Typed amounts, a refund's sign, a bank line's payment that keeps what the
// bank said, a transfer row that is not changed by hand.
TEST_F(CompteGarderie, PaymentsAndRefundsAsTyped)
{
    const QList<QPair<QString, bool>> montants{
        {QStringLiteral("12,50"), true}, {QStringLiteral("0,01"), true},
        {QStringLiteral("12.5"), true},  {QStringLiteral("0"), false},
        {QStringLiteral("-3"), false},   {QStringLiteral("1,234"), false},
        {QStringLiteral("abc"), false},  {QString(), false}};
    for (const auto &[texte, accepte] : montants)
        EXPECT_EQ(ControleMontantArgentGarderie(texte).isEmpty(), accepte) << texte.toStdString();
    EXPECT_EQ(ControleMontantArgentGarderie(QStringLiteral("0")), kGarderieMontantRefus);
    EXPECT_THROW(AjoutePaiementGarderie(*y, a->ELEVE_ID, {Currency(), Jour(2024, 10, 1), 0, {}}), Exception);
    EXPECT_EQ(Lignes(QStringLiteral("GARDERIE_PAIEMENT")), 0);

    // A payment of a bank line: only its remark changes.
    auto *banque = new TGarderiesPaiement;
    banque->ELEVE_ID = a->ELEVE_ID;
    banque->MONTANT = Cents(4200);
    banque->TYPE_PAIEMENT = kPaiementGarderieVirement;
    banque->DATE_PAIEMENT = Jour(2024, 10, 3);
    banque->EXTRAIT_ID = 77;
    Liste().Add(banque);
    ASSERT_TRUE(Liste().Save());
    ASSERT_TRUE(
        ModifiePaiementGarderie(*y, banque->Id, {Cents(100), Jour(2024, 12, 1), 0, QStringLiteral("note")})
            .isEmpty());
    EXPECT_EQ(banque->MONTANT, Cents(4200));
    EXPECT_EQ(banque->TYPE_PAIEMENT, kPaiementGarderieVirement);
    EXPECT_EQ(banque->DATE_PAIEMENT, Jour(2024, 10, 3));
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("REMARQUE"), banque->Id).toString(),
              QStringLiteral("note"));
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("MONTANT"), banque->Id).toDouble(),
              42.0);

    // A hand-typed payment changes whole; a transfer row is refused.
    const int liquide = Paiement(a, 20);
    ASSERT_TRUE(ModifiePaiementGarderie(*y, liquide, {Cents(2550), Jour(2024, 11, 2), 3, {}}).isEmpty());
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("MONTANT"), liquide).toDouble(),
              25.5);
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("TYPE_PAIEMENT"), liquide).toInt(),
              3);
    const TResultatTransfertGarderie t = Transfert(liquide, kModuleTransfertGarderie, b, 5);
    ASSERT_TRUE(t.Refus.isEmpty()) << t.Refus.toStdString();
    EXPECT_EQ(ModifiePaiementGarderie(*y, t.DebitId, {Cents(100), Jour(2024, 11, 2), 0, {}}),
              kGarderieModifTransfertRefus);

    // A refund typed 12,50 is stored -12,50 and changes with its sign kept.
    const int r = AjouteRemboursementGarderie(*y, a->ELEVE_ID, {Cents(1250), Jour(2025, 1, 2), 1, {}});
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("MONTANT"), r).toDouble(), -12.5);
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("FLG_REMBOURSEMENT"), r).toInt(),
              1);
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("TYPE_PAIEMENT"), r).toInt(), 1);
    ASSERT_TRUE(ModifieRemboursementGarderie(*y, r, {Cents(800), Jour(2025, 1, 3), 0, {}}).isEmpty());
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("MONTANT"), r).toDouble(), -8.0);
    EXPECT_EQ(Colonne(QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("TYPE_PAIEMENT"), r).toInt(), 0);
    // A payment is not a refund, nor the reverse.
    EXPECT_EQ(ModifieRemboursementGarderie(*y, liquide, {Cents(800), Jour(2025, 1, 3), 0, {}}),
              kGarderieChoisirRemboursementModif);
    EXPECT_EQ(SupprimePaiementGarderie(*y, r), kGarderieChoisirPaiement);
    EXPECT_TRUE(SupprimeRemboursementGarderie(*y, r).isEmpty());
    EXPECT_FALSE(Existe(QStringLiteral("GARDERIE_PAIEMENT"), r));
}

// To each account: the outgoing row here, the incoming row in the target's
// table, each naming the other; what is left of the source shrinks, and a
// transfer is not transferred again.
TEST_F(CompteGarderie, TransferWritesBothEndsLinked)
{
    const int source = Paiement(a, 50);
    struct Cas
    {
        QString module, table;
        int codeIci; // MODULE_TYPE_TRANSFERT of the outgoing row
        int codeLa;  // of the incoming row
        QString dans;
    };
    const QList<Cas> cas{
        {kModuleTransfertGarderie, QStringLiteral("GARDERIE_PAIEMENT"), 0, 0, QStringLiteral("garderie")},
        {kModuleTransfertFrais, QStringLiteral("FRAIS_PAIEMENT"), 1, 1, QStringLiteral("frais scolaire")},
        {kModuleTransfertRepas, QStringLiteral("TEST_REPAS_PAIEMENT"), 2, 3, QStringLiteral("repas")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.module.toStdString());
        const TResultatTransfertGarderie t = Transfert(source, c.module, b, 10);
        ASSERT_TRUE(t.Refus.isEmpty()) << t.Refus.toStdString();
        const TGarderiesPaiement *debit = Liste().FindById(t.DebitId);
        ASSERT_NE(debit, nullptr);
        EXPECT_EQ(debit->ELEVE_ID, a->ELEVE_ID);
        EXPECT_EQ(debit->MONTANT, -Cents(1000));
        EXPECT_EQ(debit->TYPE_PAIEMENT, kPaiementGarderieTransfert);
        EXPECT_EQ(debit->PARENT_PAIEMENT_ID, source);
        EXPECT_EQ(debit->DATE_PAIEMENT, Jour(2025, 1, 15));
        EXPECT_EQ(debit->REMARQUE, QStringLiteral("Transfert vers l'élève ") + NomAfficheTransfert(*b) +
                                       QStringLiteral(" dans le module ") + c.dans);
        // As stored, both ways.
        const QString g = QStringLiteral("GARDERIE_PAIEMENT");
        EXPECT_EQ(Colonne(g, QStringLiteral("TRANSFERT_LIER_ID"), t.DebitId).toInt(), t.CreditId);
        EXPECT_EQ(Colonne(g, QStringLiteral("MODULE_TYPE_TRANSFERT"), t.DebitId).toInt(), c.codeIci);
        EXPECT_EQ(Colonne(c.table, QStringLiteral("TRANSFERT_LIER_ID"), t.CreditId).toInt(), t.DebitId);
        EXPECT_EQ(Colonne(c.table, QStringLiteral("MODULE_TYPE_TRANSFERT"), t.CreditId).toInt(), c.codeLa);
        EXPECT_EQ(Colonne(c.table, QStringLiteral("ELEVE_ID"), t.CreditId).toInt(), b->ELEVE_ID);
        EXPECT_EQ(Colonne(c.table, QStringLiteral("MONTANT"), t.CreditId).toDouble(), 10.0);
    }
    // Within the childcare table the incoming row is a transfer of the same source.
    const TResultatTransfertGarderie premier = Transfert(source, kModuleTransfertGarderie, b, 1);
    EXPECT_EQ(Liste().FindById(premier.CreditId)->PARENT_PAIEMENT_ID, source);
    EXPECT_EQ(Liste().FindById(premier.CreditId)->TYPE_PAIEMENT, kPaiementGarderieTransfert);
    // The fee side's incoming row is a fee transfer without a childcare parent.
    const TResultatTransfertGarderie frais = Transfert(source, kModuleTransfertFrais, a, 1);
    EXPECT_EQ(
        Colonne(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("TYPE_PAIEMENT"), frais.CreditId).toInt(),
        kPaiementFraisTransfert);
    EXPECT_EQ(Colonne(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("PARENT_PAIEMENT_ID"), frais.CreditId)
                  .toInt(),
              0);
    EXPECT_EQ(Liste().FindById(frais.DebitId)->REMARQUE,
              QStringLiteral("Transfert vers le compte frais scolaire"));

    // 50 - 3 x 10 - 1 - 1.
    EXPECT_EQ(MaximumTransfertGarderie(Liste(), source), Cents(1800));
    const int avant = Lignes(QStringLiteral("GARDERIE_PAIEMENT"));
    EXPECT_EQ(Transfert(source, kModuleTransfertGarderie, b, 19).Refus, kTransfertMontantTropGrand);
    EXPECT_EQ(Transfert(frais.DebitId, kModuleTransfertGarderie, b, 1).Refus, kGarderieChoisirPaiement);
    EXPECT_EQ(Transfert(source, kModuleTransfertGarderie, nullptr, 1).Refus,
              QStringLiteral("Veuillez choisir un élève pour le transfert de paiement"));
    EXPECT_EQ(Lignes(QStringLiteral("GARDERIE_PAIEMENT")), avant);
}

// The other end of a movement is deleted in the one table its code names,
// and only when it names the movement back: a row of another table that
// bears the same number is left alone.
TEST_F(CompteGarderie, DeletionByModuleCode)
{
    const int source = Paiement(a, 50);
    struct Cas
    {
        QString module, table;
    };
    for (const Cas &c : {Cas{kModuleTransfertGarderie, QStringLiteral("GARDERIE_PAIEMENT")},
                         Cas{kModuleTransfertFrais, QStringLiteral("FRAIS_PAIEMENT")},
                         Cas{kModuleTransfertRepas, QStringLiteral("TEST_REPAS_PAIEMENT")}}) {
        SCOPED_TRACE(c.module.toStdString());
        const TResultatTransfertGarderie t = Transfert(source, c.module, b, 5);
        ASSERT_TRUE(t.Refus.isEmpty());
        const int frais = Lignes(QStringLiteral("FRAIS_PAIEMENT"));
        const int repas = Lignes(QStringLiteral("TEST_REPAS_PAIEMENT"));
        ASSERT_TRUE(SupprimePaiementGarderie(*y, t.DebitId).isEmpty());
        EXPECT_FALSE(Existe(QStringLiteral("GARDERIE_PAIEMENT"), t.DebitId));
        EXPECT_FALSE(Existe(c.table, t.CreditId));
        EXPECT_EQ(Lignes(QStringLiteral("FRAIS_PAIEMENT")),
                  frais - (c.table == QLatin1String("FRAIS_PAIEMENT")));
        EXPECT_EQ(Lignes(QStringLiteral("TEST_REPAS_PAIEMENT")),
                  repas - (c.table == QLatin1String("TEST_REPAS_PAIEMENT")));
        EXPECT_TRUE(Existe(QStringLiteral("GARDERIE_PAIEMENT"), source));
    }

    // What the meal account credits here carries its own code 3: a meal row.
    const int recu = repasFactice->AjouteTransfertEntrant(*y, a->ELEVE_ID, false, Cents(500), 0, 0, {});
    auto *credit = new TGarderiesPaiement;
    credit->ELEVE_ID = b->ELEVE_ID;
    credit->MONTANT = Cents(500);
    credit->TYPE_PAIEMENT = kPaiementGarderieTransfert;
    credit->TRANSFERT_LIER_ID = recu;
    credit->MODULE_TYPE_TRANSFERT = 3;
    credit->DATE_PAIEMENT = Jour(2025, 1, 2);
    Liste().Add(credit);
    ASSERT_TRUE(Liste().Save());
    repasFactice->Liste().Items.last()->State = osModified;
    static_cast<TRepasFactice *>(repasFactice->Liste().Items.last())->TRANSFERT_LIER_ID = credit->Id;
    ASSERT_TRUE(repasFactice->Liste().Save());
    ASSERT_TRUE(SupprimePaiementGarderie(*y, credit->Id).isEmpty());
    EXPECT_FALSE(Existe(QStringLiteral("TEST_REPAS_PAIEMENT"), recu));

    // A row naming, with code 1 or 2, a number that is also a childcare
    // row's: that childcare row stays, as does a row of the named table
    // that does not name it back.
    const int voisin = Paiement(b, 9);
    const int fraisAutre = Transfert(source, kModuleTransfertFrais, b, 1).CreditId;
    for (const int code : {1, 2}) {
        SCOPED_TRACE(code);
        for (const int lier : {voisin, fraisAutre}) {
            auto *orphelin = new TGarderiesPaiement;
            orphelin->ELEVE_ID = a->ELEVE_ID;
            orphelin->MONTANT = -Cents(100);
            orphelin->TYPE_PAIEMENT = kPaiementGarderieTransfert;
            orphelin->TRANSFERT_LIER_ID = lier;
            orphelin->MODULE_TYPE_TRANSFERT = code;
            orphelin->DATE_PAIEMENT = Jour(2025, 1, 2);
            Liste().Add(orphelin);
            ASSERT_TRUE(Liste().Save());
            const int frais = Lignes(QStringLiteral("FRAIS_PAIEMENT"));
            const int repas = Lignes(QStringLiteral("TEST_REPAS_PAIEMENT"));
            ASSERT_TRUE(SupprimePaiementGarderie(*y, orphelin->Id).isEmpty());
            EXPECT_TRUE(Existe(QStringLiteral("GARDERIE_PAIEMENT"), voisin));
            EXPECT_TRUE(Existe(QStringLiteral("FRAIS_PAIEMENT"), fraisAutre));
            EXPECT_EQ(Lignes(QStringLiteral("FRAIS_PAIEMENT")), frais);
            EXPECT_EQ(Lignes(QStringLiteral("TEST_REPAS_PAIEMENT")), repas);
        }
    }
}

// A payment goes with every transfer taken from it and their other ends.
TEST_F(CompteGarderie, DeletingAPaymentTakesItsTransfersWithIt)
{
    const int garde = Paiement(a, 3);
    const int source = Paiement(a, 50);
    const int avantFrais = Lignes(QStringLiteral("FRAIS_PAIEMENT"));
    for (const QString &m : {kModuleTransfertGarderie, kModuleTransfertFrais, kModuleTransfertRepas})
        ASSERT_TRUE(Transfert(source, m, b, 5).Refus.isEmpty());
    const int items = Liste().Count();
    ASSERT_TRUE(SupprimePaiementGarderie(*y, source).isEmpty());
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM GARDERIE_PAIEMENT")), 1);
    EXPECT_TRUE(Existe(QStringLiteral("GARDERIE_PAIEMENT"), garde));
    EXPECT_EQ(Lignes(QStringLiteral("FRAIS_PAIEMENT")), avantFrais);
    EXPECT_EQ(Lignes(QStringLiteral("TEST_REPAS_PAIEMENT")), 0);
    EXPECT_EQ(Liste().Count(), items - 5);
    EXPECT_EQ(repasFactice->Liste().Count(), 0);
    EXPECT_EQ(SupprimePaiementGarderie(*y, source), kGarderieChoisirPaiement);
}

// What is left to transfer out of a payment: every outgoing row taken from
// it counts, whatever account it went to; a row the meal account credited
// here, whose parent is a meal payment of the same number, does not. The
// re-read under the money lock agrees: the whole remainder goes out.
TEST_F(CompteGarderie, RemainingToTransferCountsOutgoingRowsOnly)
{
    const int source = Paiement(a, 50);
    struct Cas
    {
        const char *nom;
        std::function<void()> action;
        int reste; // cents
    };
    const QList<Cas> cas{
        {"nothing taken", [] {}, 5000},
        {"10 to a childcare account",
         [&] { ASSERT_TRUE(Transfert(source, kModuleTransfertGarderie, b, 10).Refus.isEmpty()); }, 4000},
        {"5 to the fee account",
         [&] { ASSERT_TRUE(Transfert(source, kModuleTransfertFrais, b, 5).Refus.isEmpty()); }, 3500},
        {"7 to the meal account",
         [&] { ASSERT_TRUE(Transfert(source, kModuleTransfertRepas, b, 7).Refus.isEmpty()); }, 2800},
        {"12 received from a meal payment of the same number",
         [&] {
             auto *recu = new TGarderiesPaiement;
             recu->ELEVE_ID = a->ELEVE_ID;
             recu->MONTANT = Cents(1200);
             recu->TYPE_PAIEMENT = kPaiementGarderieTransfert;
             recu->DATE_PAIEMENT = Jour(2025, 1, 3);
             recu->PARENT_PAIEMENT_ID = source;
             recu->TRANSFERT_LIER_ID = 1;
             recu->MODULE_TYPE_TRANSFERT = 3;
             Liste().Add(recu);
             ASSERT_TRUE(Liste().Save());
         },
         2800},
        {"a refund of the pupil",
         [&] {
             AjouteRemboursementGarderie(*y, a->ELEVE_ID, {Cents(300), Jour(2025, 1, 4), 0, {}});
         },
         2800},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        c.action();
        EXPECT_EQ(Liste().RemainingToTransfer(source), Cents(c.reste));
        EXPECT_EQ(Liste().RemainingOfPayment(source), Cents(c.reste));
        EXPECT_EQ(MaximumTransfertGarderie(Liste(), source), Cents(c.reste));
        TGarderiesPaiements relu(kYear);
        EXPECT_EQ(relu.RemainingToTransfer(source), Cents(c.reste));
    }
    EXPECT_EQ(Transfert(source, kModuleTransfertFrais, b, 29).Refus, kTransfertMontantTropGrand);
    ASSERT_TRUE(Transfert(source, kModuleTransfertFrais, b, 28).Refus.isEmpty());
    EXPECT_EQ(Liste().RemainingToTransfer(source), Currency());
    EXPECT_EQ(Liste().RemainingToTransfer(source + 1000), Currency());
}

// A fault after the outgoing row (the incoming row's insert, the links'
// update, a deletion in another table) leaves every table and list as it
// was; the same action succeeds once the fault is gone.
TEST_F(CompteGarderie, FaultMidTransferLeavesNothing)
{
    const int source = Paiement(a, 50);
    auto etat = [this] {
        return QList<int>{Lignes(QStringLiteral("GARDERIE_PAIEMENT")),
                          Lignes(QStringLiteral("FRAIS_PAIEMENT")),
                          Lignes(QStringLiteral("TEST_REPAS_PAIEMENT")),
                          Liste().Count(),
                          y->GetPaiementsEleves()->Count(),
                          repasFactice->Liste().Count()};
    };
    struct Cas
    {
        QString module, table, quand;
    };
    const QList<Cas> cas{
        {kModuleTransfertGarderie, QStringLiteral("GARDERIE_PAIEMENT"), QStringLiteral("UPDATE")},
        {kModuleTransfertFrais, QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("INSERT")},
        {kModuleTransfertRepas, QStringLiteral("TEST_REPAS_PAIEMENT"), QStringLiteral("INSERT")}};
    int faits = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.module.toStdString());
        const QList<int> avant = etat();
        Panne(c.table, c.quand);
        EXPECT_THROW(Transfert(source, c.module, b, 10), Exception);
        FinPanne(c.table);
        EXPECT_EQ(etat(), avant);
        EXPECT_EQ(MaximumTransfertGarderie(Liste(), source), Cents(5000 - 1000 * faits));
        const TResultatTransfertGarderie t = Transfert(source, c.module, b, 10);
        ASSERT_TRUE(t.Refus.isEmpty());
        ++faits;
        EXPECT_EQ(Colonne(c.table, QStringLiteral("TRANSFERT_LIER_ID"), t.CreditId).toInt(), t.DebitId);
    }

    // A deletion failing in the fee table: every row and item stays.
    const QList<int> avant = etat();
    Panne(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("DELETE"));
    EXPECT_THROW(SupprimePaiementGarderie(*y, source), Exception);
    FinPanne(QStringLiteral("FRAIS_PAIEMENT"));
    EXPECT_EQ(etat(), avant);
    ASSERT_NE(Liste().FindById(source), nullptr);
    EXPECT_TRUE(SupprimePaiementGarderie(*y, source).isEmpty());
    EXPECT_EQ(Lignes(QStringLiteral("GARDERIE_PAIEMENT")), 0);
}

// Who may start which command, and a past year's payment deletion.
TEST_F(CompteGarderie, RightsOfTheCommands)
{
    using C = TCommandeCompteGarderie;
    TUser tous = UtilisateurTousDroits();
    TUser lecture = tous;
    lecture.DroitModification = false;
    TUser sansFinance = tous;
    sansFinance.DroitFinance = false;
    TUser sansRole = tous;
    sansRole.CompteGarderieUtilisateur = false;
    struct Cas
    {
        C commande;
        bool lecture, sansFinance, sansRole; // allowed to each
    };
    const Cas cas[] = {
        {C::AjouterGarderie, false, true, true},        {C::MenuGarderie, false, true, true},
        {C::ModifierGarderie, false, true, true},       {C::SupprimerGarderie, true, true, true},
        {C::AjouterPaiement, false, false, false},      {C::ModifierPaiement, false, true, false},
        {C::SupprimerPaiement, true, true, false},      {C::TransfererPaiement, true, true, true},
        {C::AjouterRemboursement, false, false, false}, {C::ModifierRemboursement, true, true, true},
        {C::SupprimerRemboursement, true, true, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(int(c.commande));
        EXPECT_TRUE(RefusDroitCompteGarderie(c.commande, tous, false).isEmpty());
        EXPECT_EQ(RefusDroitCompteGarderie(c.commande, lecture, false).isEmpty(), c.lecture);
        EXPECT_EQ(RefusDroitCompteGarderie(c.commande, sansFinance, false).isEmpty(), c.sansFinance);
        const QString refus = RefusDroitCompteGarderie(c.commande, sansRole, false);
        EXPECT_EQ(refus.isEmpty(), c.sansRole);
        if (!refus.isEmpty())
            EXPECT_EQ(refus, kRefusDroit);
    }
    EXPECT_EQ(RefusDroitCompteGarderie(C::SupprimerPaiement, tous, true), kGarderieAnneeAnterieureRefus);
    EXPECT_TRUE(RefusDroitCompteGarderie(C::AjouterPaiement, tous, true).isEmpty());

    // The writes check again: without the childcare role nothing is written.
    CurrentUser = sansRole;
    EXPECT_THROW(Paiement(a, 5), EDroitRefuse);
    EXPECT_EQ(Lignes(QStringLiteral("GARDERIE_PAIEMENT")), 0);
}

} // namespace
