// The childcare accounting recap: the pupils' columns from the year's
// payments (refunds never, transfers only linked both ways), the bank lines
// nobody claims, the money booked in another year counted once, the site
// filter, the totals strip and both prints' data.

#include "childcare/ChildcareSchema.h"
#include "childcare/PaiementsGarderieExtraits.h"
#include "childcare/RecapComptableGarderie.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/TQuery.h"

#include <QSet>

namespace {

// Handed by address to the YearDb base, which is constructed before the fixture's body. The
// EXTRAITS and GARDERIE_PAIEMENT tables that the body fills are therefore registered from here,
// not from that body.
void RcgtSchema()
{
    RegisterFeesSchema();
    RegisterChildcareSchema();
}

// Amounts go in as decimal text on both sides, inserted rows and expected totals, so the exact
// comparisons below do not depend on a double. The text is read as Latin-1: keep it to digits,
// sign and point.
Currency RcgtEur(const char *texte)
{
    return Currency::FromString(QLatin1String(texte));
}

// Filled by position in the fixture's brace lists, so the field order is part of its use. Most
// fields are integers, and swapping two of them would still compile while moving, say, a statement
// id into a link.
struct RcgtPaiement
{
    int eleve = 0;
    const char *montant = "0";
    // The expectations below put 0 in the cash column, 1 in the bank column and 5 in the transfer
    // column when linked; 2 gets no column.
    int type = 0;
    TDateTime jour;
    // Year of the account the money is booked on, independent of jour: B's row is dated October
    // 2024 but carries 2023.
    int annee = 2024;
    bool remboursement = false;
    // For a type 5 row, parent and lier decide whether it counts: rows here set both or neither,
    // and the one with neither stays out of the transfer column. extrait names the bank line the
    // payment claims, 0 for none.
    int parent = 0, lier = 0, extrait = 0;
};

// October 2024 of the year 2024: A pays in every way, B paid in the period
// on last year's account, an unknown pupil paid, C was only refunded, D only
// received a linked transfer. Bank lines: A's, one nobody claims, one
// ignored, one out of the period, B's booked on last year, one of another
// account.
class RecapComptableGarderieDb : public YearDb
{
protected:
    // The school loaded here only serves to choose pupils. The payments are inserted afterwards,
    // so each test calls Load again to get a school that includes them.
    RecapComptableGarderieDb() : YearDb({60, 0, kYear}, &RcgtSchema)
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.PRJ_GARDERI = true;
        GlobalParams.FLG_LIMITA = false;
        InstallChildcarePaiementsExtraits();
        const auto ecole = Load();
        QList<int> presents;
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && id != school.classChangerId)
                presents << id;
        }
        // value() gives 0 instead of failing when the list is too short; the first test's ASSERT
        // on the four ids turns that into a clear failure.
        a = presents.value(0);
        b = presents.value(1);
        c = presents.value(2);
        d = presents.value(3);
        // A pupil of another site than A's, when the school has one.
        for (int id : presents)
            if (ecole->GetEleveById(id)->GetEtude().CODE_IMPLANTATION !=
                ecole->GetEleveById(a)->GetEtude().CODE_IMPLANTATION)
                b = id;
        // By now b is the last pupil found outside this site, if there is one, which gives the
        // site filter a payer to leave out.
        siteA = ecole->GetEleveById(a)->GetEtude().CODE_IMPLANTATION;

        Ligne(1, "Parent A", "20.00", Day(kYear, 10, 6));
        Ligne(2, "Dupont & Fils", "50.00", Day(kYear, 10, 10));
        Ligne(3, "Ignorée", "70.00", Day(kYear, 10, 11), true);
        Ligne(4, "Trop tard", "80.00", Day(kYear, 11, 2));
        Ligne(5, "Parent B", "15.00", Day(kYear, 10, 12) + 0.5);
        // Noon, not midnight: a period ending on 12 October must reach past 00:00 of that day to
        // include this line.
        Ligne(6, "Autre compte", "9.00", Day(kYear, 10, 13), false, QStringLiteral("BE99"));
        // Offsets are whole days from the 1st, so oct + 4 is 5 October; a fraction is a time of
        // day, so oct + 11.6 is 12 October at 14:24.
        const TDateTime oct = Day(kYear, 10, 1);
        // Four rows share 5 October (this one, the unknown pupil's, C's refund and D's transfer),
        // yet only this one makes a pupil row in the one-day case.
        Paie({a, "10.00", 0, oct + 4});
        Paie({a, "20.00", 1, oct + 5, kYear, false, 0, 0, 1});
        Paie({a, "-5.00", 0, oct + 6, kYear, true});       // a refund
        Paie({a, "3.00", 0, Day(kYear, 11, 2)});            // after the period
        // With the next row this gives A's transfer column: 4 in, 2 out, net 2. The unlinked 7.00
        // after them would make it 9 if it were counted.
        Paie({a, "4.00", 5, oct + 7, kYear, false, 77, 78}); // in from another account, linked
        Paie({a, "-2.00", 5, oct + 8, kYear, false, 1, 79}); // out to another account, linked
        Paie({a, "7.00", 5, oct + 8});                       // a carry-over: no link
        Paie({a, "6.00", 2, oct + 9});                       // online: no column
        Paie({b, "15.00", 1, oct + 11.6, kYear - 1, false, 0, 0, 5}); // in the afternoon
        Paie({999999, "8.00", 0, oct + 4});
        Paie({c, "-4.00", 0, oct + 4, kYear, true});
        Paie({d, "9.00", 5, oct + 4, kYear, false, 55, 56});
    }
    // The module registry outlives the fixture, so the entry is cleared to keep later tests from
    // finding the childcare module still installed.
    ~RecapComptableGarderieDb() override { InstallePaiementsModule(TModulePaiement::Garderie, nullptr); }

    // Inserts by plain SQL, past the payment classes and their rights checks. That is what allows
    // a row for pupil 999999, whom the school does not have, and links to ids that Paie itself did
    // not insert.
    void Paie(const RcgtPaiement &p)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, "
            "EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "MODULE_TYPE_TRANSFERT) VALUES (:i, :e, :m, :t, :d, :x, :a, :r, :p, :l, 1)"));
        // Incremented before use, so the first row is 800001.
        q.ParamByName(QStringLiteral("i")).SetAsInteger(++m_id);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(p.eleve);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(RcgtEur(p.montant));
        q.ParamByName(QStringLiteral("t")).SetAsInteger(p.type);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(p.jour);
        q.ParamByName(QStringLiteral("x")).SetAsInteger(p.extrait);
        q.ParamByName(QStringLiteral("a")).SetAsInteger(p.annee);
        q.ParamByName(QStringLiteral("r")).SetAsInteger(p.remboursement ? 1 : 0);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(p.parent);
        q.ParamByName(QStringLiteral("l")).SetAsInteger(p.lier);
        q.ExecSQL();
    }
    static void Ligne(int id, const char *donneur, const char *montant, TDateTime jour, bool ignore = false,
                      const QString &compte = QStringLiteral("BE01"))
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, "
                                   "FLG_IGNORE, ANNEE_SCOLAIRE, NUM_COMPTE) VALUES (:i, :n, :d, :m, :f, :a, :c)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("n")).SetAsString(QString::fromUtf8(donneur));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(RcgtEur(montant));
        if (ignore)
            q.ParamByName(QStringLiteral("f")).SetAsInteger(1);
        else
            q.ParamByName(QStringLiteral("f")).Clear();
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ParamByName(QStringLiteral("c")).SetAsString(compte);
        q.ExecSQL();
    }

    // The statement list is read anew at each call, after the caller has set FLG_LIMITA and the
    // user's account, so a change made between two calls counts whether it acts on loading or on
    // calculating.
    TRecapComptableGarderie Calcule(TEcole &ecole, TDateTime debut = Day(kYear, 10, 1),
                                    TDateTime fin = Day(kYear, 10, 31), const QString &site = QString())
    {
        TExtraits lignes(ecole.AnneeScolaire);
        return CalculeRecapComptableGarderie(ecole, lignes, debut, fin, site);
    }
    // A null section yields an empty list, so a missing section shows up as a difference in labels
    // and not as a crash.
    static QStringList Libelles(const TSectionRecapComptableGarderie *s)
    {
        QStringList l;
        for (int i = 0; s && i < s->Lignes.size(); ++i)
            l << s->Lignes[i].Libelle;
        return l;
    }

    int a = 0, b = 0, c = 0, d = 0;
    QString siteA;

private:
    int m_id = 800000;
};

} // namespace

TEST_F(RecapComptableGarderieDb, GroupsRowsAndTotals)
{
    ASSERT_TRUE(a && b && c && d);
    const auto ecole = Load();
    const TRecapComptableGarderie r = Calcule(*ecole);

    QList<TSectionRecapGarderie> genres;
    for (const TSectionRecapComptableGarderie &s : r.Sections)
        genres << s.Genre;
    // The order of the sections is checked too; the print test relies on it when it indexes the
    // children.
    EXPECT_EQ(genres, (QList<TSectionRecapGarderie>{TSectionRecapGarderie::Eleves, TSectionRecapGarderie::NonAttribue,
                                                     TSectionRecapGarderie::AutreAnnee}));

    // The payers of the year: A with his year's columns, B at zero (paid on
    // last year's account); neither the unknown pupil, nor C (a refund), nor
    // D (a transfer only).
    const TSectionRecapComptableGarderie *eleves = r.Section(TSectionRecapGarderie::Eleves);
    ASSERT_NE(eleves, nullptr);
    const QString nomA = ecole->GetEleveById(a)->GetNomPrenom();
    const QString nomB = ecole->GetEleveById(b)->GetNomPrenom();
    const QStringList noms = Libelles(eleves);
    // Compared as sets because the order of pupils is not under test. A set would hide a pupil
    // listed twice, hence the separate size check.
    EXPECT_EQ(QSet<QString>(noms.cbegin(), noms.cend()), (QSet<QString>{nomA, nomB}));
    EXPECT_EQ(noms.size(), 2);
    for (const TLigneRecapComptableGarderie &l : eleves->Lignes) {
        // A's 32 is 10 cash + 20 bank + 2 net transfers. His refund of 5, the 3 dated November,
        // the unlinked 7 and the online 6 are all absent, from the total as well as from the
        // columns.
        const TTotauxRecapGarderie attendu =
            l.Eleve->ELEVE_ID == a ? TTotauxRecapGarderie{RcgtEur("10"), RcgtEur("20"), RcgtEur("2"), RcgtEur("32")}
                                   : TTotauxRecapGarderie{};
        EXPECT_EQ(l.Totaux, attendu) << l.Libelle.toStdString();
    }
    EXPECT_EQ(eleves->Totaux, (TTotauxRecapGarderie{RcgtEur("10"), RcgtEur("20"), RcgtEur("2"), RcgtEur("32")}));
    EXPECT_EQ(CellulesRecapComptableGarderie(eleves->Genre, eleves->Libelle, eleves->Totaux),
              (QStringList{QStringLiteral("Élèves"), QStringLiteral("10 €"), QStringLiteral("20 €"),
                           QStringLiteral("2 €"), QStringLiteral("32 €")}));

    // Lines nobody claims: not A's, not the ignored one, not the late one,
    // not B's booked on last year (counted in its own row only).
    const TSectionRecapComptableGarderie *non = r.Section(TSectionRecapGarderie::NonAttribue);
    ASSERT_NE(non, nullptr);
    EXPECT_EQ(non->Libelle, QStringLiteral("Mouvement non attribué"));
    // Here the order is checked: 10 October comes before 13 October.
    EXPECT_EQ(Libelles(non), (QStringList{QStringLiteral("Dupont & Fils"), QStringLiteral("Autre compte")}));
    // The transfer cell is blank for bank lines, while the cash cell still reads 0 €; the
    // other-year row below prints 0 € in both.
    EXPECT_EQ(CellulesRecapComptableGarderie(non->Genre, non->Libelle, non->Totaux),
              (QStringList{non->Libelle, QStringLiteral("0 €"), QStringLiteral("59 €"), QString(),
                           QStringLiteral("59 €")}));
    const TSectionRecapComptableGarderie *autre = r.Section(TSectionRecapGarderie::AutreAnnee);
    ASSERT_NE(autre, nullptr);
    EXPECT_EQ(CellulesRecapComptableGarderie(autre->Genre, autre->Libelle, autre->Totaux),
              (QStringList{QStringLiteral("Paiement attribué a une autre année scolaire"), QStringLiteral("0 €"),
                           QStringLiteral("15 €"), QStringLiteral("0 €"), QStringLiteral("15 €")}));

    // Bank: 20 from A + 59 unclaimed + 15 from the other year = 94. Overall: 32 + 59 + 15 = 106.
    EXPECT_EQ(r.Totaux, (TTotauxRecapGarderie{RcgtEur("10"), RcgtEur("94"), RcgtEur("2"), RcgtEur("106")}));
    // The strip leaves the transfer cell blank although the totals hold 2, so the visible 10 and
    // 94 do not add up to the 106 shown.
    EXPECT_EQ(CellulesTotauxRecapComptableGarderie(r.Totaux),
              (QStringList{QStringLiteral("Total"), QStringLiteral("10 €"), QStringLiteral("94 €"), QString(),
                           QStringLiteral("106 €")}));
}

TEST_F(RecapComptableGarderieDb, PeriodSiteAndAccountFilters)
{
    const auto ecole = Load();
    const struct
    {
        const char *nom;
        TDateTime debut, fin;
        const char *site; // "A": A's site
        bool limita;
        // -1 means the count depends on how the school spreads its pupils over sites; the loop
        // then checks each row's site instead.
        int eleves;        // pupil rows
        int nonAttribues;  // bank rows nobody claims
        const char *autre; // other-year sum
    } cas[] = {
        {"October", Day(kYear, 10, 1), Day(kYear, 10, 31), "", false, 2, 2, "15"},
        {"one day: A's cash only", Day(kYear, 10, 5), Day(kYear, 10, 5), "", false, 1, 0, "0"},
        {"the last day is whole", Day(kYear, 10, 1), Day(kYear, 10, 12), "", false, 2, 1, "15"},
        {"nothing happened", Day(kYear, 1, 15), Day(kYear, 1, 15), "", false, 0, 0, "0"},
        {"A's site", Day(kYear, 10, 1), Day(kYear, 10, 31), "A", false, -1, 2, "15"},
        {"a site without pupils", Day(kYear, 10, 1), Day(kYear, 10, 31), "NULLE_PART", false, 0, 2, "15"},
        {"FLG_LIMITA: the user's account", Day(kYear, 10, 1), Day(kYear, 10, 31), "", true, 2, 2, "15"},
    };
    CurrentUser.NumCompte = QStringLiteral("BE01");
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        GlobalParams.FLG_LIMITA = c.limita;
        // "A" is only a marker: the real site code is known once the fixture has loaded the
        // school.
        const QString site = QLatin1String(c.site) == QLatin1String("A") ? siteA : QString::fromLatin1(c.site);
        const TRecapComptableGarderie r = Calcule(*ecole, c.debut, c.fin, site);
        const TSectionRecapComptableGarderie *eleves = r.Section(TSectionRecapGarderie::Eleves);
        if (c.eleves >= 0) {
            // A section without rows may be absent altogether, so a null pointer counts as zero
            // rows.
            EXPECT_EQ(eleves ? eleves->Lignes.size() : 0, c.eleves);
        } else {
            // A is there, and only pupils of his site.
            ASSERT_NE(eleves, nullptr);
            EXPECT_FALSE(eleves->Lignes.isEmpty());
            for (const TLigneRecapComptableGarderie &l : eleves->Lignes)
                EXPECT_EQ(l.Eleve->GetEtude().CODE_IMPLANTATION, siteA);
        }
        const TSectionRecapComptableGarderie *non = r.Section(TSectionRecapGarderie::NonAttribue);
        EXPECT_EQ(non ? non->Lignes.size() : 0, c.nonAttribues);
        EXPECT_EQ(r.AutreAnnee, RcgtEur(c.autre));
        // The section exists exactly when its sum is not zero, so a period without such money gets
        // no empty row.
        EXPECT_EQ(r.Section(TSectionRecapGarderie::AutreAnnee) != nullptr, !r.AutreAnnee.IsZero());
        if (r.Sections.isEmpty())
            EXPECT_EQ(r.Totaux, TTotauxRecapGarderie{});
    }

    // Under FLG_LIMITA the other year's line of another account is left out.
    GlobalParams.FLG_LIMITA = true;
    CurrentUser.NumCompte = QStringLiteral("BE99");
    EXPECT_EQ(Calcule(*ecole).AutreAnnee, Currency());
}

TEST_F(RecapComptableGarderieDb, PrintsData)
{
    const auto ecole = Load();
    // The ampersand must reach the document data as typed; the NomEcole value below would differ
    // if it were escaped on the way.
    GlobalParams.NOM_ECOLE = QStringLiteral("École & Co");
    const TRecapComptableGarderie r = Calcule(*ecole);
    const QString annee = ecole->GetLibelleAnneeScolaire();
    // The day of printing, later than the period; it shows up in DateDocument and does not move P1
    // or P2.
    const TDateTime jour = Day(2024, 11, 5);

    const TDocumentCompte resume = DocumentRecapComptableGarderie(r, annee, QStringLiteral("Centre"), jour);
    EXPECT_EQ(resume.Modele, QStringLiteral("DocEcran"));
    EXPECT_EQ(resume.NomRapport, QStringLiteral("Récapitulatif des paiements du 01/10/2024 au 31/10/2024"));
    EXPECT_EQ(resume.Variable(QStringLiteral("Implantation")), QStringLiteral("Centre"));
    // The summary has a single root whose children are the sections, whereas the detailed recap
    // has one root per section.
    ASSERT_EQ(resume.Eleves.size(), 1u);
    const TNoeudDocumentCompte &racine = resume.Eleves.front();
    const struct
    {
        const char *nom, *valeur;
    } valeurs[] = {
        {"Repas", "Récapitulatif du 01/10/2024 au 31/10/2024"},
        {"RepasTotPaye", "106 €"},
        {"RepasTotLiquide", "10 €"},
        {"RepasTotVirement", "94 €"},
        {"RepasTotTransfert", ""},
        {"NomEcole", "École & Co"},
        {"DateDocument", "5 novembre 2024"},
        {"P1", "1 octobre 2024"},
        {"P2", "31 octobre 2024"},
    };
    for (const auto &v : valeurs)
        EXPECT_EQ(racine.Valeur(QLatin1String(v.nom)), QString::fromUtf8(v.valeur)) << v.nom;
    EXPECT_EQ(racine.Valeur(QStringLiteral("AnneeScolaire")), annee);
    // An ASSERT, because the children are indexed right after: 1 is the unclaimed lines, 2 the
    // other year.
    ASSERT_EQ(racine.Enfants.size(), 3u);
    EXPECT_EQ(racine.Enfants[1].Valeur(QStringLiteral("Libelle")), QStringLiteral("Mouvement non attribué"));
    EXPECT_EQ(racine.Enfants[1].Valeur(QStringLiteral("TotPayer")), QStringLiteral("59 €"));
    EXPECT_EQ(racine.Enfants[2].Valeur(QStringLiteral("TotTransfert")), QStringLiteral("0 €"));

    // The detailed recap: the pupils, the lines; not the other year.
    const TDocumentCompte detail = DocumentRecapComptableGarderieDetaille(r, annee, QStringLiteral("Centre"), jour);
    EXPECT_EQ(detail.Modele, QStringLiteral("DocRecap2"));
    EXPECT_EQ(detail.Variable(QStringLiteral("P2")), QStringLiteral("31 octobre 2024"));
    // Two roots for three sections: the other-year sum has no detail rows and is left out, so
    // these totals do not account for the whole 106.
    ASSERT_EQ(detail.Eleves.size(), 2u);
    const TNoeudDocumentCompte &eleves = detail.Eleves[0];
    EXPECT_EQ(eleves.Valeur(QStringLiteral("REPAS")), QStringLiteral("Paiements des élèves"));
    EXPECT_EQ(eleves.Valeur(QStringLiteral("T6")), QStringLiteral("Total"));
    EXPECT_EQ(eleves.Valeur(QStringLiteral("T5")), QStringLiteral("Total transfert"));
    EXPECT_EQ(eleves.Valeur(QStringLiteral("RepasTotTransfert")), QStringLiteral("2 €"));
    // Found by name since the order of pupils is not fixed; the ASSERT guards the reads that
    // follow.
    const TNoeudDocumentCompte *ligneA = eleves.Enfant(ecole->GetEleveById(a)->GetNomPrenom());
    ASSERT_NE(ligneA, nullptr);
    EXPECT_EQ(ligneA->Valeur(QStringLiteral("EleveTotPaye")), QStringLiteral("32 €"));
    EXPECT_EQ(ligneA->Valeur(QStringLiteral("EleveClasse")), ecole->GetEleveById(a)->Classe->GetLibelle());
    const TNoeudDocumentCompte &non = detail.Eleves[1];
    EXPECT_EQ(non.Valeur(QStringLiteral("REPAS")), QStringLiteral("Mouvement non attribué"));
    EXPECT_EQ(non.Valeur(QStringLiteral("T1")), QStringLiteral("Donneur d'ordre"));
    EXPECT_EQ(non.Valeur(QStringLiteral("T6")), QStringLiteral("Total payé"));
    // The field is absent here, not blank: the summary's root does have RepasTotTransfert, with an
    // empty value.
    EXPECT_FALSE(non.Possede(QStringLiteral("RepasTotTransfert")));
    ASSERT_EQ(non.Enfants.size(), 2u);
    EXPECT_EQ(non.Enfants[0].Valeur(QStringLiteral("Eleve")), QStringLiteral("Dupont & Fils"));
    EXPECT_EQ(non.Enfants[0].Valeur(QStringLiteral("EleveTotVirement")), QStringLiteral("50 €"));
}
