// Reminder letters from the payment statistics: levels and their refusal,
// the letters' values, the global statement, the recording of reminders
// and the two unpaid lists.

#include "fees/RappelsStatistique.h"
#include "core/PaymentReference.h"
#include "fees/Class_FraisRappel.h"
#include "fees/DocumentsCloture.h"
#include "fees/FeesSchema.h"
#include "fees/tests/StatistiqueFixture.h"
#include "model/school/tests/year/YearFixture.h"

#include <QMap>

namespace {

// Passed by address to the YearDb constructor, which runs before the fixture's own members exist,
// so it is a free function and uses nothing of the fixture.
void SchemaRappels()
{
    RegisterFeesSchema();
}

// Fixture for statistics reminders on a generated school. Four present pupils become A to D and
// the last pupil of the last class becomes Z. A test writes extra rows by SQL, calls Recharge,
// ticks nodes through Vue or by hand, then passes the view to Lettres, EnregistreRappels or
// ConstruitListeImpayes.
class RappelsStatistique : public YearDb
{
protected:
    RappelsStatistique() : YearDb({60, 0, kYear}, &SchemaRappels)
    {
        QList<int> ids;
        // Pupils who have left are skipped. The four indexes used below need at least four who
        // stayed, since QList does not grow on reading.
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && ids.size() < 4)
                ids << id;
        {
            // This first tree serves only to find Z. It is dropped at the end of the block, and
            // Recharge loads another once fx.Ecrit has written the fees and payments. The indexes
            // need at least one class, with at least one pupil in the last one.
            const auto e = Load();
            TClasse *derniere = e->GetClasse(e->NbClasses() - 1);
            z = derniere->GetEleve(derniere->NbEleves() - 1)->ELEVE_ID;
        }
        fx.Ecrit(kYear, ids[0], ids[1], ids[2], ids[3], z);
        GlobalParams.RAP_LIMDAY = 10;
        // A fixed clock makes the expected texts constant: today is 3 February 2025, and with the
        // 10 days set above the payment limit is 13/02/2025. The time shows in the unpaid list as
        // 09:30.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 2, 3, 9, 30, 0, 0));
        Recharge();
    }

    // Reads the school and the reminders again. Tests that change rows by SQL call it before
    // building a view. The old school is destroyed here, so a TEleve pointer or a view obtained
    // earlier must not be used afterwards.
    void Recharge()
    {
        ecole = Load();
        rappels = std::make_unique<TRappelsAnnee>();
    }

    // Turns a fixture letter into a pupil id. An unknown letter gives 0, the default of
    // QMap::value.
    int Id(const QString &lettre) const
    {
        return QMap<QString, int>{{"A", fx.A}, {"B", fx.B}, {"C", fx.C}, {"D", fx.D}, {"Z", z}}.value(lettre);
    }

    // Ticks (root text, pupil letter) pairs in the view; under the
    // instalment view the root is the instalment's label.
    TStatistiquePaiement Vue(TVueStatistique vue, const QList<QPair<QString, QString>> &coches)
    {
        TStatistiquePaiement s = ConstruitVueStatistique(*ecole, vue, *rappels);
        for (TNoeudStatistique *n : s.Noeuds()) {
            const TNoeudStatistique *parent = n->Parent;
            // Only the direct parent's text is compared. A root node has an empty key, so a pair
            // with a real root text ticks children and not the root itself.
            const QString cle = parent ? parent->Textes[ColStatNom] : QString();
            for (const auto &[racine, lettre] : coches) {
                // A letter with no pupil gives no tick instead of a crash. Pairs that match
                // nothing are silently ignored, which is why the tests check the size of the
                // selection or of the result. Matching goes by full name, so two namesakes under
                // one root would both be ticked.
                const TEleve *e = ecole->GetEleveById(Id(lettre));
                if (cle == racine && e && n->Textes[ColStatNom] == e->GetNomPrenom())
                    n->Coche = true;
            }
        }
        return s;
    }

    // Builds the letters for the ticked nodes as the application would, with a stub in place of
    // the stored letter. The view must come from the current ecole, because the selection is
    // collected against it.
    TDocumentCompte Lettres(const TStatistiquePaiement &s)
    {
        TDemandeRappels d;
        d.Ecole = ecole.get();
        d.Vue = s.Vue;
        d.Entrees = CollectSelection(*ecole, s);
        // Taken from the view itself, so the instalment always agrees with the nodes that were
        // ticked.
        d.Etalement = CurrentInstalment(s);
        d.Entete.CompteVirement = QStringLiteral("BE71 0961 2345 6769");
        d.Aujourdhui = Clock::Today();
        d.DelaiJours = GlobalParams.RAP_LIMDAY;
        // Notes each stored letter asked for as "code/id", for example "FRAISRAP1/107". Tests can
        // then check which letter was chosen, and that a refused run asked for none.
        d.ChargeLettre = [this](const TLettreRappelStockee &l) {
            lettresLues << l.CodeDoc + QLatin1Char('/') + QString::number(l.DocUserId);
            return TLettreApprovisionnement{QByteArray("{\\rtf1 Rappel}"), true, true};
        };
        return ConstruitLettresRappel(d, *rappels);
    }

    StatistiqueFixture fx;
    // Stays 0 until the constructor has found the pupil; fx.Ecrit needs the real id.
    int z = 0;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TRappelsAnnee> rappels;
    // Grows with each call to Lettres on the same fixture, so a test that compares it clears it
    // first.
    QStringList lettresLues;
};

using RsCoches = QList<QPair<QString, QString>>;

// The root text is read as UTF-8 because labels such as "Séjour" and "2e étalement" have accents;
// the pupil letter is plain ASCII.
QPair<QString, QString> RsCoche(const char *racine, const char *lettre)
{
    return {QString::fromUtf8(racine), QString::fromLatin1(lettre)};
}

} // namespace

// A run is accepted only if its ticked entries stand at the same reminder level, and that level
// picks the letter. The four writes below each raise one entry by a level in a different place, so
// that each view can be shown to look at its own dates.
TEST_F(RappelsStatistique, OneLevelALetterRun)
{
    // A's Voyage has had its first letter: ticked alone it gets the second, FRAISRAP2, and ticked
    // beside a fresh fee it causes the refusal.
    Exec(QStringLiteral("UPDATE FRAIS_ELEVE SET DATE_RAPPEL1 = '2024-10-01 00:00:00' WHERE ELEVE_ID = %1 AND "
                        "FRAIS_ID = %2")
             .arg(fx.A)
             .arg(fx.voyage));
    // Only B's third instalment is marked. The second instalment still has one level for B and D,
    // the third differs between A and B, and the fee view still treats B's Séjour as fresh.
    Exec(QStringLiteral(
             "UPDATE FRAIS_ELEVE SET RAPPEL_ETALER3 = '2024-12-15 00:00:00' WHERE ELEVE_ID = %1 AND "
             "FRAIS_ID = %2")
             .arg(fx.B)
             .arg(fx.sejour));
    // A has a first provision date and B has no row, so ticking both gives two provision levels.
    Exec(QStringLiteral(
             "INSERT INTO INFO_ELEVE_ANNEE (ELEVE_ID, ANNEE_SCOLAIRE, DATE_RAPPEL1_PROVISION) VALUES "
             "(%1, %2, '2024-11-04 00:00:00')")
             .arg(fx.A)
             .arg(kYear));
    {
        // Z's Photos has no letter date, only a row in FRAIS_RAPPEL. That row alone must raise its
        // level above B's fresh fees.
        TAllFraisRappel r;
        auto *x = new TFraisRappel;
        x->ELEVE_ID = z;
        x->FRAIS_ID = fx.photos;
        x->DATE_RAPPEL = Day(2024, 10, 5);
        r.Add(x);
        ASSERT_TRUE(r.Save());
    }
    Recharge();
    const struct
    {
        const char *cas;
        TVueStatistique vue;
        bool provision;
        RsCoches coches;
        const char *lettre; // empty: refused
    } cas[] = {
        {"fresh rows",
         TVueStatistique::Frais,
         false,
         {RsCoche("Séjour", "B"), RsCoche("Cotisation", "B")},
         "FRAISRAP1/107"},
        {"level 1 and 2",
         TVueStatistique::Frais,
         false,
         {RsCoche("Séjour", "B"), RsCoche("Voyage", "A")},
         ""},
        {"an adaptive fee's row counts",
         TVueStatistique::Frais,
         false,
         {RsCoche("Séjour", "B"), RsCoche("Cotisation", "B"), RsCoche("Photos", "Z")},
         ""},
        {"level 2 alone", TVueStatistique::Frais, false, {RsCoche("Voyage", "A")}, "FRAISRAP2/108"},
        {"one instalment date",
         TVueStatistique::Etalement,
         false,
         {RsCoche("2e étalement", "B"), RsCoche("2e étalement", "D")},
         "ETAL_RAP/105"},
        {"two instalment dates",
         TVueStatistique::Etalement,
         false,
         {RsCoche("3e étalement", "A"), RsCoche("3e étalement", "B")},
         ""},
        {"pupil view, no rule", TVueStatistique::Eleve, false, {}, "FRAISRAP/104"},
        {"provision levels differ", TVueStatistique::Provision, true, {}, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        // Set before Vue is called, since the view is built under the current global parameters.
        GlobalParams.FLG_PROVIS = c.provision;
        GlobalParams.PROV_FRAIS = 100;
        lettresLues.clear();
        TStatistiquePaiement s = Vue(c.vue, c.coches);
        // In these two views the pupils A and B are ticked directly by id, so the table leaves
        // their list of pairs empty.
        if (c.vue == TVueStatistique::Eleve || c.vue == TVueStatistique::Provision)
            for (TNoeudStatistique *n : s.Noeuds())
                if (n->Eleve && (n->Eleve->ELEVE_ID == fx.A || n->Eleve->ELEVE_ID == fx.B))
                    n->Coche = true;
        // An empty selection would produce a different message, so a mistyped tick must stop the
        // case here and not pass for a refusal.
        ASSERT_FALSE(CollectSelection(*ecole, s).isEmpty());
        const TDocumentCompte d = Lettres(s);
        if (*c.lettre) {
            EXPECT_TRUE(d.Message.isEmpty()) << d.Message.toStdString();
            // Exactly one load is expected even when several entries are ticked, such as B and D
            // for the second instalment: the letter is fetched once for the run.
            EXPECT_EQ(lettresLues, QStringList{QString::fromLatin1(c.lettre)});
            EXPECT_EQ(d.Rtf.size(), 1);
        } else {
            // The refusal has to come before any letter is read and before any pupil node is made.
            EXPECT_EQ(d.Message, kStatNiveauxDifferents);
            EXPECT_TRUE(lettresLues.isEmpty());
            EXPECT_TRUE(d.Eleves.empty());
        }
    }
    // Back to no provision for the last check: with nothing ticked the message says that no pupil
    // is selected, not that the levels differ.
    GlobalParams.FLG_PROVIS = false;
    EXPECT_EQ(Lettres(Vue(TVueStatistique::Frais, {})).Message, kStatAucunElevePourImpression);
}

TEST_F(RappelsStatistique, TheLettersValues)
{
    // Two letters sent: the date of the last reminder must be the second, 01/12/2024, and not the
    // first.
    Exec(QStringLiteral("UPDATE FRAIS_ELEVE SET DATE_RAPPEL1 = '2024-10-01 00:00:00', DATE_RAPPEL2 = "
                        "'2024-12-01 00:00:00' WHERE ELEVE_ID = %1 AND FRAIS_ID = %2")
             .arg(fx.A)
             .arg(fx.voyage));
    // One letter sent, so the next is the second, the one case in the table where the payment
    // limit must be absent. Cotisation, with no letter yet, and Voyage, with two, both carry it.
    Exec(QStringLiteral("UPDATE FRAIS_ELEVE SET DATE_RAPPEL1 = '2024-11-01 00:00:00' WHERE ELEVE_ID = %1 AND "
                        "FRAIS_ID = %2")
             .arg(fx.B)
             .arg(fx.sejour));
    Recharge();
    const QString limite = QStringLiteral("13/02/2025"); // today + RAP_LIMDAY
    const struct
    {
        const char *cas;
        TVueStatistique vue;
        QPair<QString, QString> coche;
        int code; // of the communication
        // The EURO boxes hold the amount without its comma, aligned right on box 10, with spaces
        // on the left. For 123,45 boxes 6 to 10 read 1, 2, 3, 4, 5 and box 5 is a space; for 70,00
        // box 7 is 7 and box 10 is 0.
        QMap<QString, QString> valeurs;
        // Values the node must not have at all, which Possede tells apart from an empty text. The
        // adaptive fee has no CompteBancaireEcole even though Lettres supplies an account in the
        // header.
        QStringList absentes;
    } cas[] = {
        {"second letter sent",
         TVueStatistique::Frais,
         RsCoche("Voyage", "A"),
         fx.voyage,
         {{"DateDernierRappel", "01/12/2024"},
          {"DateLimitePaiement", limite},
          {"MontantFrais", "100,00 €"},
          {"Montant impayer du frais", "70,00 €"},
          {"Montant total des frais impayés", "-275,00 €"},
          {"MontantRestantAPayer", "70,00 €"},
          {"CompteBancaireEcole", "BE71 0961 2345 6769"},
          {"EURO1", " "},
          {"EURO7", "7"},
          {"EURO10", "0"}},
         {}},
        {"first letter only",
         TVueStatistique::Frais,
         RsCoche("Séjour", "B"),
         fx.sejour,
         {{"DateDernierRappel", "01/11/2024"}},
         {QStringLiteral("DateLimitePaiement")}},
        {"amount boxes",
         TVueStatistique::Frais,
         RsCoche("Cotisation", "B"),
         fx.cotisation,
         {{"DateLimitePaiement", limite},
          {"EURO5", " "},
          {"EURO6", "1"},
          {"EURO10", "5"},
          {"MontantRestant", "123,45"}},
         {QStringLiteral("DateDernierRappel")}},
        {"adaptive fee",
         TVueStatistique::Frais,
         RsCoche("Photos", "Z"),
         fx.photos,
         {{"MontantFrais", "12,00 €"}, {"MontantRestantAPayer", "12,00 €"}, {"EURO8", "2"}},
         {QStringLiteral("CompteBancaireEcole")}},
        {"third instalment",
         TVueStatistique::Etalement,
         RsCoche("3e étalement", "A"),
         fx.sejour,
         {{"NoVersement", "3e versement"},
          {"MontantVersement", "50,00 €"},
          {"DateVersement", "01/12/2024"},
          {"EURO9", "0"},
          {"EURO7", "5"}},
         {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        const TDocumentCompte d = Lettres(Vue(c.vue, {c.coche}));
        ASSERT_TRUE(d.Message.isEmpty()) << d.Message.toStdString();
        ASSERT_EQ(d.Eleves.size(), 1u);
        const TNoeudDocumentCompte &n = d.Eleves.front();
        // The reference depends on both the fee, or the view's own code, and the pupil, so it is
        // computed from the same pair and not written out.
        EXPECT_EQ(n.Valeur(QStringLiteral("CommunicationStructuree")),
                  GetCommunicationStructuree(c.code, Id(c.coche.second)));
        EXPECT_EQ(n.Valeur(QStringLiteral("COORDONNEE")), QStringLiteral("1"));
        for (auto it = c.valeurs.cbegin(); it != c.valeurs.cend(); ++it)
            EXPECT_EQ(n.Valeur(it.key()), it.value()) << it.key().toStdString();
        for (const QString &nom : c.absentes)
            EXPECT_FALSE(n.Possede(nom)) << nom.toStdString();
    }

    // The pupil view's code is 20000 plus the year's last two digits, the
    // provision's 20000.
    TStatistiquePaiement eleves = ConstruitVueStatistique(*ecole, TVueStatistique::Eleve, *rappels);
    // Assigning the comparison also clears the other ticks. The pupil is read without a check,
    // which relies on each node of the pupil view having one; the provision loop below tests for
    // null first.
    for (TNoeudStatistique *n : eleves.Noeuds())
        n->Coche = n->Eleve->ELEVE_ID == fx.B;
    const TDocumentCompte global = Lettres(eleves);
    ASSERT_EQ(global.Eleves.size(), 1u);
    EXPECT_EQ(global.Modele, QStringLiteral("DocFraisGlobal"));
    EXPECT_EQ(global.Eleves.front().Valeur(QStringLiteral("CommunicationStructuree")),
              GetCommunicationStructuree(20024, fx.B));
    GlobalParams.FLG_PROVIS = true;
    GlobalParams.PROV_FRAIS = 100;
    TStatistiquePaiement provision = ConstruitVueStatistique(*ecole, TVueStatistique::Provision, *rappels);
    for (TNoeudStatistique *n : provision.Noeuds())
        n->Coche = n->Eleve && n->Eleve->ELEVE_ID == fx.A;
    const TDocumentCompte p = Lettres(provision);
    ASSERT_EQ(p.Eleves.size(), 1u);
    EXPECT_EQ(p.Eleves.front().Valeur(QStringLiteral("CommunicationStructuree")),
              GetCommunicationStructuree(20000, fx.A));
    EXPECT_EQ(p.Eleves.front().Valeur(QStringLiteral("LibelleFrais")),
              QStringLiteral("Provision des frais scolaires"));
    EXPECT_EQ(p.Eleves.front().Valeur(QStringLiteral("MontantRestant")), QStringLiteral("95,00"));
    EXPECT_EQ(p.Eleves.front().Valeur(QStringLiteral("DateLimitePaiement")), limite);
}

// A ticked pupil gets one document with a child line per fee, then a line for last year's
// overpayment. Totals sit on the last line only, so a change in line order must move them too.
TEST_F(RappelsStatistique, TheGlobalStatementListsAnAdaptiveFeeOnce)
{
    TStatistiquePaiement s = ConstruitVueStatistique(*ecole, TVueStatistique::Eleve, *rappels);
    for (TNoeudStatistique *n : s.Noeuds())
        n->Coche = n->Eleve->ELEVE_ID == fx.A;
    const TDocumentCompte d = Lettres(s);
    ASSERT_EQ(d.Eleves.size(), 1u);
    const TNoeudDocumentCompte &a = d.Eleves.front();
    QStringList lignes;
    // Flattens each line to one text, so a failure prints the whole statement. The overpayment
    // line has an empty amount and an empty remainder, hence its two bare separators.
    for (const TNoeudDocumentCompte &l : a.Enfants)
        lignes << QStringList{l.Texte, l.Valeur(QStringLiteral("Libelle")),
                              l.Valeur(QStringLiteral("Montant")), l.Valeur(QStringLiteral("MontantPayer")),
                              l.Valeur(QStringLiteral("RestantAPayer"))}
                      .join(QLatin1Char('|'));
    EXPECT_EQ(lignes, (QStringList{
                          QStringLiteral("Voyage| Voyage|100,00 €|30,00 €|70,00 €"),
                          QStringLiteral("Séjour| Séjour|400,00 €|250,00 €|150,00 €"),
                          QStringLiteral("Ordinateur| Ordinateur|300,00 €|50,00 €|50,00 €"),
                          QStringLiteral("Photos| Photos|30,00 €|20,00 €|10,00 €"),
                          QStringLiteral("test|Montant trop-perçu de l’année scolaire précédente||5,00 €|"),
                      }))
        << lignes.join(QLatin1Char('\n')).toStdString();
    const TNoeudDocumentCompte &derniere = a.Enfants.back();
    // The totals are 100 + 400 + 300 + 30 = 830 and 30 + 250 + 50 + 20 + 5 = 355, leaving 475.
    // This is not the sum of the remainder column, since Ordinateur shows 50 remaining and not
    // 250.
    EXPECT_EQ(derniere.Valeur(QStringLiteral("TotalMontant")), QStringLiteral("830,00 €"));
    EXPECT_EQ(derniere.Valeur(QStringLiteral("TotalPayer")), QStringLiteral("355,00 €"));
    EXPECT_EQ(derniere.Valeur(QStringLiteral("TotalAPayer")), QStringLiteral("475,00 €"));
    EXPECT_FALSE(a.Enfants.front().Possede(QStringLiteral("TotalMontant")));
    // This figure does follow the remainder column: 70 + 150 + 50 + 10 = 280, less the 5 overpaid,
    // is 275, shown with a minus sign.
    EXPECT_EQ(a.Valeur(QStringLiteral("Montant total des frais impayés")), QStringLiteral("-275,00 €"));
}

TEST_F(RappelsStatistique, RecordingTheReminders)
{
    // Counts in the database and not in rappels, so a reminder kept only in memory would not pass.
    auto lignes = [](int eleve) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL WHERE ELEVE_ID = %1").arg(eleve))
            .toInt();
    };
    // Per fee: one row per entry; the counts shown grow.
    TStatistiquePaiement s =
        Vue(TVueStatistique::Frais, {RsCoche("Séjour", "B"), RsCoche("Cotisation", "B")});
    // The entries point to nodes of s, so s must live as long as they are used. EnregistreRappels
    // also rewrites the texts of those nodes, which the loop below checks without rebuilding the
    // view.
    QList<TEntreeStatistique> e = CollectSelection(*ecole, s);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(lignes(fx.B), 0);
    EnregistreRappels(*ecole, s.Vue, e, 0, *rappels, Clock::Now());
    EXPECT_EQ(lignes(fx.B), 2);
    for (const TEntreeStatistique &x : e) {
        EXPECT_EQ(x.Noeud->Textes[ColStatNbRappels], QStringLiteral("1"));
        EXPECT_EQ(x.Noeud->Textes[ColStatDernierRappel], QStringLiteral("03/02/2025"));
    }
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL WHERE TYPE_RAPPEL = 1 AND FRAIS_ID = %1")
                   .arg(fx.cotisation))
            .toInt(),
        1);

    // Instalment: the instalment's date on each attribution.
    TStatistiquePaiement t =
        Vue(TVueStatistique::Etalement, {RsCoche("3e étalement", "A"), RsCoche("3e étalement", "D")});
    e = CollectSelection(*ecole, t);
    ASSERT_EQ(e.size(), 2);
    // The 3 selects the RAPPEL_ETALER3 column. No such date exists beforehand in this test, so the
    // two found afterwards are those of A and D.
    EnregistreRappels(*ecole, t.Vue, e, 3, *rappels, Clock::Now());
    EXPECT_EQ(Scalar(QStringLiteral(
                         "SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = %1 AND RAPPEL_ETALER3 IS NOT "
                         "NULL")
                         .arg(fx.sejour))
                  .toInt(),
              2);
    EXPECT_EQ(e[0].Noeud->Textes[ColStatRappel1], QStringLiteral("03/02/2025"));

    // Provision: the next date each time, the row made when missing.
    GlobalParams.FLG_PROVIS = true;
    GlobalParams.PROV_FRAIS = 100;
    // Reads the three dates from storage on each call and joins them, with an empty part for a
    // date not yet set: "03/02/2025||" after the first pass.
    auto dates = [this] {
        const TDatesProvision d = LitDatesProvision(kYear).value(fx.A);
        return QStringList{TexteDateStatistique(d[0]), TexteDateStatistique(d[1]), TexteDateStatistique(d[2])}
            .join(QLatin1Char('|'));
    };
    const QString jours[] = {QStringLiteral("03/02/2025||"), QStringLiteral("03/02/2025|04/02/2025|"),
                             QStringLiteral("03/02/2025|04/02/2025|05/02/2025"),
                             QStringLiteral("03/02/2025|04/02/2025|05/02/2025")};
    // The clock moves one day per pass, from 3 to 6 February. The first three passes fill the
    // slots in order; the fourth finds them full and must leave them alone, so 06/02/2025 appears
    // nowhere.
    for (int i = 0; i < 4; ++i) {
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 2, 3 + i, 9, 0, 0, 0));
        // The view is rebuilt without Recharge, so each pass must find the dates recorded by the
        // one before.
        TStatistiquePaiement p = ConstruitVueStatistique(*ecole, TVueStatistique::Provision, *rappels);
        for (TNoeudStatistique *n : p.Noeuds())
            n->Coche = n->Eleve && n->Eleve->ELEVE_ID == fx.A;
        e = CollectSelection(*ecole, p);
        ASSERT_EQ(e.size(), 1);
        EnregistreRappels(*ecole, p.Vue, e, 0, *rappels, Clock::Now());
        EXPECT_EQ(dates(), jours[i]);
    }
}

TEST_F(RappelsStatistique, TheUnpaidLists)
{
    const TStatistiquePaiement s =
        Vue(TVueStatistique::Frais,
            {RsCoche("Séjour", "A"), RsCoche("Séjour", "B"), RsCoche("Voyage", "A"), RsCoche("Photos", "Z")});
    const TEleve *a = ecole->GetEleveById(fx.A);
    const TEleve *b = ecole->GetEleveById(fx.B);
    // Whether A and B share a class depends on the generated school, so the expected node counts
    // further down are chosen by comparing these two labels.
    const QString ca = a->Classe->GetLibelle(), cb = b->Classe->GetLibelle();
    // Each level as text(values), children in brackets.
    std::function<QString(const TNoeudDocumentCompte &)> arbre = [&](const TNoeudDocumentCompte &n) {
        // A text form of the whole tree lets one comparison cover nesting, order and values. The
        // function calls itself for the children, hence the std::function and the capture by
        // reference.
        QString t = n.Texte + QLatin1Char('(') + n.Valeurs.join(QLatin1Char(',')) + QLatin1Char(')');
        QStringList e;
        for (const TNoeudDocumentCompte &x : n.Enfants)
            e << arbre(x);
        return e.isEmpty() ? t : t + QLatin1Char('[') + e.join(QLatin1Char(';')) + QLatin1Char(']');
    };
    auto eleve = [](const TEleve *e, const char *montant) {
        // The three-argument form of arg replaces both uses of %1 in a single pass, so a percent
        // sign within a name is not expanded again.
        return QStringLiteral("%1(ELEVE=%1,MONTANT=%2,CLASSE=%3)")
            .arg(e->GetNomPrenom(), QString::fromUtf8(montant), e->Classe->GetLibelle());
    };
    // With 2 the pupils hang directly under their fee; with 1, used below, a class level comes
    // between them.
    const TDocumentCompte parEleve = ConstruitListeImpayes(*ecole, s, 2, {}, Clock::Now());
    QStringList t;
    for (const TNoeudDocumentCompte &n : parEleve.Eleves)
        t << arbre(n);
    // The adaptive fee's pupil is not listed; fees in the order of the ticks.
    EXPECT_EQ(t, (QStringList{QStringLiteral("Séjour(FRAIS=Séjour)[") + eleve(a, "150,00 €") + QLatin1Char(';') +
                                  eleve(b, "400,00 €") + QLatin1Char(']'),
                              QStringLiteral("Voyage(FRAIS=Voyage)[") + eleve(a, "70,00 €") + QLatin1Char(']')}))
        << t.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(parEleve.Modele, QStringLiteral("DocListeImpayerParEleveFrais"));
    EXPECT_EQ(parEleve.Variable(QStringLiteral("AnneeScolaire")), ecole->GetLibelleAnneeScolaire());
    EXPECT_EQ(parEleve.Variable(QStringLiteral("DateDocument")), QStringLiteral("3 février 2025 - 09:30"));

    const TDocumentCompte parClasse = ConstruitListeImpayes(*ecole, s, 1, {}, Clock::Now());
    ASSERT_EQ(parClasse.Eleves.size(), 2u);
    const TNoeudDocumentCompte &sejour = parClasse.Eleves.front();
    // Two pupils of one class and fee share its class node.
    EXPECT_EQ(sejour.Enfants.size(), ca == cb ? 1u : 2u);
    // Adds up the pupils over the class nodes, so the check holds whether they fall in one class
    // or two.
    std::size_t eleves = 0;
    for (const TNoeudDocumentCompte &classe : sejour.Enfants) {
        EXPECT_EQ(classe.Valeur(QStringLiteral("CLASSE")), classe.Texte);
        eleves += classe.Enfants.size();
    }
    EXPECT_EQ(eleves, 2u);

    // With the provision: one node for all pupils, or one per class.
    GlobalParams.FLG_PROVIS = true;
    GlobalParams.PROV_FRAIS = 100;
    TStatistiquePaiement p = ConstruitVueStatistique(*ecole, TVueStatistique::Provision, *rappels);
    for (TNoeudStatistique *n : p.Noeuds())
        n->Coche = n->Eleve && (n->Eleve->ELEVE_ID == fx.A || n->Eleve->ELEVE_ID == fx.B);
    // The provision is not split by fee, so the single root carries a list title in FRAIS where
    // the other view has the fee's name.
    const TDocumentCompte tous = ConstruitListeImpayes(*ecole, p, 2, {}, Clock::Now());
    ASSERT_EQ(tous.Eleves.size(), 1u);
    EXPECT_EQ(tous.Eleves.front().Valeur(QStringLiteral("FRAIS")),
              QStringLiteral("Liste des impayés par élèves"));
    ASSERT_EQ(tous.Eleves.front().Enfants.size(), 2u);
    // Here the name is a space, the surname in capitals, a space and the first name, unlike the
    // fee lists above, which use GetNomPrenom.
    EXPECT_EQ(tous.Eleves.front().Enfants.front().Valeur(QStringLiteral("ELEVE")),
              QLatin1Char(' ') + a->NOM.toUpper() + QLatin1Char(' ') + a->PRENOM);
    EXPECT_EQ(tous.Eleves.front().Enfants.front().Valeur(QStringLiteral("MONTANT")), QStringLiteral("95,00 €"));
    // In this mode the class nodes are themselves the roots, since there is no fee level above
    // them.
    const TDocumentCompte classes = ConstruitListeImpayes(*ecole, p, 1, {}, Clock::Now());
    EXPECT_EQ(classes.Eleves.size(), ca == cb ? 1u : 2u);
    EXPECT_EQ(classes.Eleves.front().Valeur(QStringLiteral("FRAIS")),
              QStringLiteral("Liste des impayés par classe"));
}
