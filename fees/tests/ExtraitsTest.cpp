// The bank statement lines of a year: what makes a duplicate, the previous
// year's search, the months of a school year, the counts the import shows,
// moving a line to another year, and the rights of those writes.

#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "fees/ReservationsBancaires.h"
#include "model/student/StudentSchema.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSet>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Seconds are fixed at zero and the time defaults to midnight, so a date given alone equals the
// same date read back. JourExtrait(2024, 10, 2) and JourExtrait(2024, 10, 2, 0, 1) are one minute
// apart, which is enough to make two different credits.
TDateTime JourExtrait(int y, int m, int d, int h = 0, int mi = 0)
{
    return TDateTime::EncodeDateTime(y, m, d, h, mi, 0);
}

// The meal and childcare payments that the booked count reads, as far as it
// reads them: their subsystems come after the fees.
void RegisterPaiementsAutresModules()
{
    SchemaModule m;
    m.name = QStringLiteral("tests-extraits-modules");
    for (const char *table : {"REPAS_PAIEMENT", "GARDERIE_PAIEMENT"}) {
        const QString t = QString::fromLatin1(table);
        // The key column takes the table's name plus _ID, as FRAIS_PAIEMENT_ID does, so the one
        // INSERT text of the counting test serves all three payment tables. Change this pattern
        // and that INSERT no longer finds its column.
        m.tables.push_back({t,
                            {Int(t + QStringLiteral("_ID"), true), Int(QStringLiteral("EXTRAIT_ID")),
                             Int(QStringLiteral("ANNEE_SCOLAIRE"))},
                            {t + QStringLiteral("_ID")},
                            {}});
    }
    Schema::Register(std::move(m));
}

// A base rather than a member: Extraits lists it first, and C++ builds bases before members, so
// the three modules are registered before `env` is constructed. As a member declared after `env`
// it would register them too late for that construction.
struct SchemaExtraitsFirst
{
    SchemaExtraitsFirst()
    {
        RegisterStudentSchema();
        RegisterFeesSchema();
        RegisterPaiementsAutresModules();
    }
};

class Extraits : private SchemaExtraitsFirst, public ::testing::Test
{
protected:
    // Not free to change alone: many dates below, and the year of the payments inserted for the
    // payer sums, are written as 2024 in full.
    static constexpr int kAnnee = 2024;

    // The body runs before the members are destroyed, so both saved copies still exist and `env`
    // is still there. GoogleTest destroys the fixture after a failed ASSERT too, so a test may
    // change the globals and return early without leaving them to the next one.
    ~Extraits() override
    {
        CurrentUser = savedUser;
        GlobalParams = savedParams;
    }

    // Dupont's transfer of 25.50 on 2 October 2024.
    static TExtrait Modele()
    {
        TExtrait l;
        l.DONNEUR_ORDRE = QStringLiteral("Dupont Jean");
        l.DATE_VIREMENT = JourExtrait(2024, 10, 2);
        // Raw amounts count ten-thousandths: 255000 is 25.50, and the 100 added in several tests
        // is one cent.
        l.MONTANT = Currency::FromRaw(255000);
        l.COMMUNICATION = QStringLiteral("+++123/4567/89012+++");
        l.NUM_CPT_DONNEUR = QStringLiteral("BE12 3456 7890 1234");
        l.NUM_COMPTE = QStringLiteral("BE00 ECOLE");
        return l;
    }
    // Hands the collection a heap copy whose Id is reset to -1, the mark of a line not stored yet,
    // whatever the model held. The returned pointer stays useful after the save: that is where the
    // new key can be read. No test deletes it.
    static TExtrait *Nouvelle(TExtraits &lignes, const TExtrait &modele)
    {
        auto *l = new TExtrait(modele);
        l->Id = -1;
        return lignes.Add(l);
    }
    // Stores copies of the lines in year `annee`, as the import does.
    static QList<int> Stocke(int annee, const std::vector<TExtrait> &modeles)
    {
        TExtraits lignes(annee);
        // The keys exist only after Save, so the pointers are kept and read afterwards. They
        // follow the order of `modeles`: ids[i] is the key of modeles[i], which the tests rely on.
        QList<TExtrait *> ajoutees;
        for (const TExtrait &m : modeles)
            ajoutees << Nouvelle(lignes, m);
        // EXPECT and not ASSERT, since the fatal macros return without a value and do not compile
        // in a function that returns a list.
        EXPECT_TRUE(lignes.Save());
        QList<int> ids;
        for (TExtrait *l : ajoutees)
            ids << l->Id;
        return ids;
    }
    static int Entier(const QString &sql) { return FirstValue(sql).toInt(); }

    // Members are initialised in the order they are declared: both copies are taken before `env`
    // is built, so they hold the globals as they were before the test module could touch them.
    // Keep them above `env`.
    TUser savedUser = CurrentUser;
    TQuioGlobalParams savedParams = GlobalParams;
    TestDataModule env;
};

} // namespace

// What the rows hold: FLG_IGNORE 1 or NULL, the collection's year, money and
// texts as given, DATE_AJOUT to the minute.
TEST_F(Extraits, StorageFollowsTheColumnConventions)
{
    TExtrait ignoree = Modele();
    ignoree.FLG_IGNORE = true;
    ignoree.DONNEUR_ORDRE = QStringLiteral("O'Brien \"Bob\"");
    ignoree.MONTANT = Currency::FromRaw(1234567); // 123.4567
    // Adds 41 seconds, as a fraction of a day, to 14:25. The value read back below must be
    // 14:25:00, so the seconds are dropped at storage and do not round the minute up.
    ignoree.DATE_AJOUT = JourExtrait(2024, 10, 3, 14, 25) + 41.0 / 86400;
    ignoree.TRANSACTION_REF = QStringLiteral("REF-1");
    ignoree.VERSION_QUIO = QStringLiteral("9.1");
    ignoree.NOM_FICHIER = QStringLiteral("extrait.csv");
    TExtrait gardee = Modele();
    gardee.COMMUNICATION = QString(300, QLatin1Char('x')); // free text, longer than a text column
    // Stored in 2023 although both transfers are dated October 2024: the year of a row comes from
    // the collection that saves it, not from the transfer date.
    const QList<int> ids = Stocke(2023, {ignoree, gardee});

    EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS WHERE FLG_IGNORE = 1 AND EXTRAIT_ID = %1")
                         .arg(ids[0])),
              1);
    // Not ignored is NULL, not 0. A query that tests FLG_IGNORE = 0 would miss this line, because
    // in SQL a comparison with NULL is not true.
    EXPECT_EQ(
        Entier(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS WHERE FLG_IGNORE IS NULL AND EXTRAIT_ID = %1")
                   .arg(ids[1])),
        1);
    EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS WHERE ANNEE_SCOLAIRE = 2023")), 2);

    // A second collection, so that the checks bear on what the database gives back and not on the
    // objects that were saved.
    TExtraits relues(2023);
    ASSERT_EQ(relues.Count(), 2);
    const TExtrait *a = relues.FindById(ids[0]);
    const TExtrait *b = relues.FindById(ids[1]);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->FLG_IGNORE);
    EXPECT_FALSE(b->FLG_IGNORE);
    EXPECT_EQ(a->DONNEUR_ORDRE, ignoree.DONNEUR_ORDRE);
    EXPECT_EQ(a->MONTANT.Raw(), 1234567);
    EXPECT_EQ(a->DATE_VIREMENT, ignoree.DATE_VIREMENT);
    EXPECT_EQ(a->DATE_AJOUT, JourExtrait(2024, 10, 3, 14, 25));
    EXPECT_EQ(a->TRANSACTION_REF, QStringLiteral("REF-1"));
    EXPECT_EQ(a->VERSION_QUIO, QStringLiteral("9.1"));
    EXPECT_EQ(a->NOM_FICHIER, QStringLiteral("extrait.csv"));
    EXPECT_EQ(a->NUM_COMPTE, ignoree.NUM_COMPTE);
    // A date that was never set comes back as a default TDateTime.
    EXPECT_EQ(b->DATE_AJOUT, TDateTime());
    // Cut, the stored communication would never match its own line again.
    EXPECT_EQ(b->COMMUNICATION, gardee.COMMUNICATION);
    // Compared as pointers: the search must return the collection's own line, not a copy. Its 300
    // characters have to match in full.
    EXPECT_EQ(relues.FindSame(gardee), b);
    EXPECT_EQ(relues.FindById(ids[1] + 1000), nullptr);
    EXPECT_EQ(TExtraits(kAnnee).Count(), 0);
}

// The six tests against one stored line, both ways where the text allows.
TEST_F(Extraits, WhatIsADuplicate)
{
    struct Cas
    {
        const char *nom;
        // Receives both lines before anything is stored. The first is then saved and read back;
        // the second is only searched for, so a change to it shows how a line of a new file is
        // treated.
        std::function<void(TExtrait &stockee, TExtrait &nouvelle)> change;
        bool doublon;
        // What memorising's re-read finds; it asks for the same receiving
        // account too. -1: the same as FindSame.
        int relu = -1;
    };
    const Cas cas[] = {
        {"identical", [](TExtrait &, TExtrait &) {}, true},
        {"payer in another case",
         [](TExtrait &, TExtrait &n) { n.DONNEUR_ORDRE = QStringLiteral("DUPONT jean"); }, true},
        {"another payer", [](TExtrait &, TExtrait &n) { n.DONNEUR_ORDRE = QStringLiteral("Dupond Jean"); },
         false},
        {"a day apart", [](TExtrait &, TExtrait &n) { n.DATE_VIREMENT = n.DATE_VIREMENT + 1; }, false},
        {"a minute apart", [](TExtrait &, TExtrait &n) { n.DATE_VIREMENT = JourExtrait(2024, 10, 2, 0, 1); },
         false},
        {"a cent more", [](TExtrait &, TExtrait &n) { n.MONTANT += Currency::FromRaw(100); }, false},
        {"six plus signs in the new line",
         [](TExtrait &, TExtrait &n) { n.COMMUNICATION = QStringLiteral("++++++123/4567/89012++++++"); },
         true},
        {"six plus signs in both lines",
         [](TExtrait &s, TExtrait &n) {
             // Together with the cases around it: a new line with six plus signs matches a stored
             // one with three and also a stored one with six, while a new line with three does not
             // match a stored one with six.
             s.COMMUNICATION = n.COMMUNICATION = QStringLiteral("++++++123/4567/89012++++++");
         },
         true},
        {"six plus signs only in the stored line: only the new one is normalised",
         [](TExtrait &s, TExtrait &) { s.COMMUNICATION = QStringLiteral("++++++123/4567/89012++++++"); },
         false},
        {"free communication in another case",
         [](TExtrait &s, TExtrait &n) {
             s.COMMUNICATION = QStringLiteral("Voyage Paul");
             n.COMMUNICATION = QStringLiteral("VOYAGE paul");
         },
         true},
        {"another communication",
         [](TExtrait &, TExtrait &n) { n.COMMUNICATION = QStringLiteral("+++123/4567/89013+++"); }, false},
        {"payer account in another case",
         [](TExtrait &s, TExtrait &n) {
             s.NUM_CPT_DONNEUR = QStringLiteral("be12 3456");
             n.NUM_CPT_DONNEUR = QStringLiteral("BE12 3456");
         },
         true},
        {"another payer account",
         [](TExtrait &, TExtrait &n) { n.NUM_CPT_DONNEUR = QStringLiteral("BE99 3456 7890 1234"); }, false},
        {"the same reference, blanks around",
         [](TExtrait &s, TExtrait &n) {
             // The blanks around a reference do not count. In the cases that follow, references
             // separate two lines only when both have one and they differ; a missing or blank
             // reference on either side leaves the decision to the other fields.
             s.TRANSACTION_REF = QStringLiteral("TX-1 ");
             n.TRANSACTION_REF = QStringLiteral(" TX-1");
         },
         true},
        {"two different references",
         [](TExtrait &s, TExtrait &n) {
             s.TRANSACTION_REF = QStringLiteral("TX-1");
             n.TRANSACTION_REF = QStringLiteral("TX-2");
         },
         false},
        {"only the new line has a reference",
         [](TExtrait &, TExtrait &n) { n.TRANSACTION_REF = QStringLiteral("TX-2"); }, true},
        {"only the stored line has a reference",
         [](TExtrait &s, TExtrait &) { s.TRANSACTION_REF = QStringLiteral("TX-1"); }, true},
        {"a blank reference is none",
         [](TExtrait &s, TExtrait &n) {
             s.TRANSACTION_REF = QStringLiteral("TX-1");
             n.TRANSACTION_REF = QStringLiteral("   ");
         },
         true},
        {"another receiving account",
         [](TExtrait &, TExtrait &n) { n.NUM_COMPTE = QStringLiteral("BE11 ECOLE"); }, true, 0},
        {"the receiving account without its blanks",
         [](TExtrait &, TExtrait &n) { n.NUM_COMPTE = QStringLiteral("be00ecole"); }, true, 1},
    };
    int annee = 2000;
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TExtrait stockee = Modele(), nouvelle = Modele();
        c.change(stockee, nouvelle);
        // Each case in a year of its own, read back from the database; a
        // credit is stored once whatever the year.
        ++annee;
        // The re-read below is given an identity but no year, so a line left by an earlier case
        // could answer in place of this one. The year is raised before each case, the first
        // running in 2001, which lets the returned AnneeScolaire be checked as well.
        ExecSql(QStringLiteral("DELETE FROM EXTRAITS"));
        const int id = Stocke(annee, {stockee}).value(0);
        TExtraits lignes(annee);
        ASSERT_EQ(lignes.Count(), 1);
        EXPECT_EQ(lignes.FindSame(nouvelle), c.doublon ? lignes.GetItem(0) : nullptr);
        // One identity is asked for, so only the first answer is read. An Id and a year of 0 stand
        // for a credit that was not found.
        const TLigneDejaStockee relue = LignesDejaStockees({IdentiteExtrait(nouvelle)}).value(0);
        // Turns the three values of `relu` into one expectation. With another receiving account
        // `doublon` is true and `relu` is 0: FindSame returns the line, yet the re-read must give
        // Id 0. With the account merely written without blanks `relu` is 1 and both find it.
        const bool attendue = c.relu < 0 ? c.doublon : c.relu == 1;
        EXPECT_EQ(relue.Id, attendue ? id : 0);
        EXPECT_EQ(relue.AnneeScolaire, attendue ? annee : 0);
    }
}

// Among several candidates the first in collection order; a line added since
// the last search is seen by the next one.
TEST_F(Extraits, FirstDuplicateInOrderAndLinesAddedSince)
{
    TExtrait autre = Modele();
    autre.DONNEUR_ORDRE = QStringLiteral("Martin");
    TExtrait premier = Modele();
    premier.TRANSACTION_REF = QStringLiteral("A");
    TExtrait second = Modele();
    const QList<int> ids = Stocke(kAnnee, {autre, premier, second});
    TExtraits lignes(kAnnee);
    ASSERT_EQ(lignes.Count(), 3);
    // The model has no reference, so both the line with reference A and the one without match it.
    // The one stored first wins, hence ids[1] and not ids[2].
    EXPECT_EQ(lignes.FindSame(Modele())->Id, ids[1]);
    TExtrait avecB = Modele();
    avecB.TRANSACTION_REF = QStringLiteral("B");
    EXPECT_EQ(lignes.FindSame(avecB)->Id, ids[2]); // the first has another reference

    TExtrait nouvelle = Modele();
    nouvelle.DONNEUR_ORDRE = QStringLiteral("Leroy");
    // Searching before the line is added matters: the next search must find it although the
    // collection has already been searched once. Without this call the test would not cover a line
    // added between two searches.
    EXPECT_EQ(lignes.FindSame(nouvelle), nullptr);
    TExtrait *ajoutee = Nouvelle(lignes, nouvelle);
    EXPECT_EQ(lignes.FindSame(nouvelle), ajoutee); // before its save too
    ASSERT_TRUE(lignes.Save());
    EXPECT_EQ(lignes.FindSame(nouvelle), ajoutee);

    // Once the first candidate has left the collection the same search falls through to the
    // second, ids[2]. A moved line must not be returned any more.
    lignes.MoveToYear(lignes.FindById(ids[1]), kAnnee + 1);
    EXPECT_EQ(lignes.FindSame(Modele())->Id, ids[2]);
}

// A statement that spans the change of year: found in Y - 1, marked; the
// lines of Y - 1 are read once, at the first search.
TEST_F(Extraits, PreviousYearSearchLoadsOnce)
{
    // Dated 30 August 2024 but stored in 2023: the search goes by the year a line is stored under.
    // Its date is what tells it from the two other lines, which keep the model's remaining fields.
    TExtrait ancienne = Modele();
    ancienne.DATE_VIREMENT = JourExtrait(2024, 8, 30);
    const int idAncienne = Stocke(kAnnee - 1, {ancienne})[0];
    TExtrait deY = Modele();
    deY.DATE_VIREMENT = JourExtrait(2024, 9, 2);
    Stocke(kAnnee, {deY});
    TExtrait plusAncienne = Modele();
    plusAncienne.DATE_VIREMENT = JourExtrait(2023, 8, 30);
    Stocke(kAnnee - 2, {plusAncienne});

    TExtraits lignes(kAnnee);
    struct Cas
    {
        const char *nom;
        TDateTime date;
        bool trouvee;
    };
    const Cas cas[] = {
        {"a line of Y - 1", ancienne.DATE_VIREMENT, true},
        {"a line of Y only", deY.DATE_VIREMENT, false},
        {"a line of Y - 2", plusAncienne.DATE_VIREMENT, false},
        {"a day after the line of Y - 1", ancienne.DATE_VIREMENT + 1, false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TExtrait cherchee = Modele();
        cherchee.DATE_VIREMENT = c.date;
        // Six plus signs against the three that are stored, so the new line's communication must
        // be normalised in the previous year's search as it is in FindSame.
        cherchee.COMMUNICATION = QStringLiteral("++++++123/4567/89012++++++");
        TExtrait *l = lignes.FindSameInPreviousYear(cherchee);
        ASSERT_EQ(l != nullptr, c.trouvee);
        if (l) {
            EXPECT_EQ(l->Id, idAncienne);
            EXPECT_TRUE(l->FoundEarlier);
            EXPECT_EQ(lignes.FindById(idAncienne), nullptr); // not a line of Y
        }
    }

    // Stored in Y - 1 after the first search: not seen by this collection.
    TExtrait tardive = Modele();
    tardive.DONNEUR_ORDRE = QStringLiteral("Tardif");
    Stocke(kAnnee - 1, {tardive});
    EXPECT_EQ(lignes.FindSameInPreviousYear(tardive), nullptr);
    // A new collection makes its own first search after the line was stored, and so sees it.
    // FindSame on the same collection still finds nothing, as it keeps to the lines of its own
    // year.
    TExtraits autre(kAnnee);
    EXPECT_NE(autre.FindSameInPreviousYear(tardive), nullptr);
    EXPECT_EQ(autre.FindSame(tardive), nullptr);
}

// Months 8 to 16 of school year 2024, both bounds of each included.
TEST_F(Extraits, MonthsOfTheSchoolYear)
{
    // In ascending order, so the first and last entries are also the bounds that GetDateRange must
    // return further down. 31 July 2024 and 1 December 2025 are stored in the year but belong to
    // none of its months.
    const TDateTime dates[] = {
        JourExtrait(2024, 7, 31, 23, 59), JourExtrait(2024, 8, 1),           JourExtrait(2024, 8, 31, 23, 59),
        JourExtrait(2024, 9, 1),          JourExtrait(2024, 12, 31, 12),     JourExtrait(2025, 1, 1),
        JourExtrait(2025, 7, 31, 23, 59), JourExtrait(2025, 8, 1),           JourExtrait(2025, 9, 15),
        JourExtrait(2025, 10, 1),         JourExtrait(2025, 11, 30, 23, 59), JourExtrait(2025, 12, 1),
    };
    std::vector<TExtrait> modeles;
    for (TDateTime d : dates) {
        TExtrait l = Modele();
        l.DATE_VIREMENT = d;
        modeles.push_back(l);
    }
    Stocke(kAnnee, modeles);
    TExtraits lignes(kAnnee);
    ASSERT_EQ(lignes.Count(), 12);

    struct Cas
    {
        int mois;
        std::vector<TDateTime> attendues;
    };
    // Months 8 to 12 are August to December 2024, 1 to 7 are January to July 2025, and 13 to 16
    // are August to November 2025: take 5 away, so 14 is September. 31 July 2024 is therefore not
    // in month 7, and 17 stays empty although a line is dated 1 December 2025.
    const Cas cas[] = {
        {8, {JourExtrait(2024, 8, 1), JourExtrait(2024, 8, 31, 23, 59)}},
        {9, {JourExtrait(2024, 9, 1)}},
        {10, {}},
        {12, {JourExtrait(2024, 12, 31, 12)}},
        {1, {JourExtrait(2025, 1, 1)}},
        {7, {JourExtrait(2025, 7, 31, 23, 59)}},
        {13, {JourExtrait(2025, 8, 1)}},
        {14, {JourExtrait(2025, 9, 15)}},
        {15, {JourExtrait(2025, 10, 1)}},
        {16, {JourExtrait(2025, 11, 30, 23, 59)}},
        {17, {}},
        {0, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.mois));
        TExtraitList liste{lignes.GetItem(0)}; // cleared first
        lignes.ListByMonth(c.mois, liste);
        std::vector<TDateTime> trouvees;
        for (const TExtrait *l : liste)
            trouvees.push_back(l->DATE_VIREMENT);
        // The order is compared too: the lines of a month come in ascending date order here.
        // HasLinesInMonth must agree with the list for each number, including 0 and 17.
        EXPECT_EQ(trouvees, c.attendues);
        EXPECT_EQ(lignes.HasLinesInMonth(c.mois), !c.attendues.empty());
    }

    TDateTime premiere(5), derniere(5);
    EXPECT_TRUE(lignes.GetDateRange(premiere, derniere));
    EXPECT_EQ(premiere, JourExtrait(2024, 7, 31, 23, 59));
    EXPECT_EQ(derniere, JourExtrait(2025, 12, 1));
    // An empty collection also returns true and overwrites both dates, which still hold the range
    // found above, with default values. The return value therefore does not tell whether there are
    // lines.
    TExtraits vide(kAnnee + 5);
    EXPECT_TRUE(vide.GetDateRange(premiere, derniere));
    EXPECT_EQ(premiere, TDateTime());
    EXPECT_EQ(derniere, TDateTime());
}

// The three subsets: whole days, the receiving account as a bound value.
TEST_F(Extraits, SubsetsByDateAndAccount)
{
    const QString compteA = QStringLiteral("BE00 A");
    // Holds both kinds of quote and a condition that is true for every row. Pasted into the SQL
    // text it would break the query or widen it; as a bound value it selects its own line only.
    const QString compteQuote = QStringLiteral("BE'01 \" OR 1=1");
    std::vector<TExtrait> modeles;
    const struct
    {
        TDateTime date;
        QString compte;
    } lignesStockees[] = {
        {JourExtrait(2024, 9, 30, 23, 59), compteA}, {JourExtrait(2024, 10, 1), compteA},
        {JourExtrait(2024, 10, 5, 18), compteQuote}, {JourExtrait(2024, 10, 5, 23, 59), compteA},
        {JourExtrait(2024, 10, 6), compteA},
    };
    for (const auto &s : lignesStockees) {
        TExtrait l = Modele();
        l.DATE_VIREMENT = s.date;
        l.NUM_COMPTE = s.compte;
        modeles.push_back(l);
    }
    // The order of the dates, not of the keys.
    std::reverse(modeles.begin(), modeles.end());
    Stocke(kAnnee, modeles);
    // Y - 1's credit of the same day, of another amount: a credit is stored once.
    TExtrait avant = modeles.back();
    // One cent more makes it another credit. It keeps account A, so a subset that forgot the year
    // would count five lines for that account instead of the four expected below.
    avant.MONTANT += Currency::FromRaw(100);
    Stocke(kAnnee - 1, {avant});

    auto dates = [](const TExtraits &l) {
        std::vector<TDateTime> d;
        for (int i = 0; i < l.Count(); ++i)
            d.push_back(l.GetItem(i)->DATE_VIREMENT);
        return d;
    };
    // The times lie inside the first and last day on purpose: a start at 15:00 still takes the
    // line of 1 October at 00:00, and an end at 08:00 still takes that of 5 October at 23:59. 30
    // September at 23:59 and 6 October at 00:00 stay out.
    const TDateTime du = JourExtrait(2024, 10, 1, 15), au = JourExtrait(2024, 10, 5, 8);
    EXPECT_EQ(dates(TExtraitsByDate(kAnnee, du, au)),
              (std::vector<TDateTime>{JourExtrait(2024, 10, 1), JourExtrait(2024, 10, 5, 18),
                                      JourExtrait(2024, 10, 5, 23, 59)}));
    EXPECT_EQ(dates(TExtraitsByDateAndNumCompte(kAnnee, du, au, compteA)),
              (std::vector<TDateTime>{JourExtrait(2024, 10, 1), JourExtrait(2024, 10, 5, 23, 59)}));
    EXPECT_EQ(dates(TExtraitsByNumCompte(kAnnee, compteQuote)),
              (std::vector<TDateTime>{JourExtrait(2024, 10, 5, 18)}));
    EXPECT_EQ(TExtraitsByNumCompte(kAnnee, compteA).Count(), 4);
    EXPECT_EQ(TExtraitsByNumCompte(kAnnee, QString()).Count(), 0);
    EXPECT_EQ(TExtraits(kAnnee).Count(), 5);
}

// Booked, unignored and ignored lines of Y, with and without FLG_LIMITA and
// the childcare module.
TEST_F(Extraits, CountsWithAndWithoutTheAccountLimit)
{
    struct Ligne
    {
        const char *compte;
        bool ignoree;
        std::vector<const char *> reservee; // payment tables of Y that book it
    };
    const Ligne lignes[] = {
        {"BE00 A", false, {"FRAIS_PAIEMENT"}},
        {"BE00 A", false, {"FRAIS_PAIEMENT", "REPAS_PAIEMENT"}}, // counts twice
        {"BE00 A", false, {"GARDERIE_PAIEMENT"}},
        {"BE00 A", true, {"FRAIS_PAIEMENT"}}, // ignored: not booked
        {"BE00 B", false, {"REPAS_PAIEMENT"}},
        {"BE00 B", false, {}},
        {"", false, {}},
        {"", true, {}},
    };
    std::vector<TExtrait> modeles;
    for (const Ligne &l : lignes) {
        TExtrait m = Modele();
        m.NUM_COMPTE = QString::fromLatin1(l.compte);
        m.FLG_IGNORE = l.ignoree;
        // Each its own credit, one cent apart.
        m.MONTANT += Currency::FromRaw(100 * qint64(modeles.size()));
        modeles.push_back(m);
    }
    const QList<int> ids = Stocke(kAnnee, modeles);
    // A line of Y - 1 and a payment of Y - 1 on a line of Y count nowhere.
    Stocke(kAnnee - 1, {Modele()});
    int cle = 0;
    auto paiement = [&](const char *table, int extrait, int annee) {
        // QString::arg replaces each occurrence of the lowest marker, so the table's name fills
        // both the table and its key column: REPAS_PAIEMENT gives REPAS_PAIEMENT_ID. `cle` runs on
        // across the tables, which keeps the keys unique in each.
        ExecSql(QStringLiteral("INSERT INTO %1 (%1_ID, EXTRAIT_ID, ANNEE_SCOLAIRE) VALUES (%2, %3, %4)")
                    .arg(QString::fromLatin1(table))
                    .arg(++cle)
                    .arg(extrait)
                    .arg(annee));
    };
    for (int i = 0; i < int(std::size(lignes)); ++i)
        for (const char *table : lignes[i].reservee)
            paiement(table, ids[i], kAnnee);
    // ids[5] is the line of account B that no payment of the year books. If the year of the
    // payment were not checked, account B would count 2 booked lines instead of 1.
    paiement("FRAIS_PAIEMENT", ids[5], kAnnee - 1);

    struct Cas
    {
        const char *nom;
        bool limita;
        const char *compte;
        bool garderie;
        int reservees, nonIgnorees, ignorees;
    };
    const Cas cas[] = {
        {"every account", false, "BE00 B", false, 4, 6, 2},
        {"every account, childcare", false, "BE00 B", true, 5, 6, 2},
        {"account A", true, "BE00 A", true, 4, 3, 1},
        {"account A, no childcare", true, "BE00 A", false, 3, 3, 1},
        {"account B", true, "BE00 B", true, 1, 2, 0},
        {"no account: the lines of the empty account", true, "", true, 0, 1, 1},
        {"an account of no line", true, "BE00 'C'", true, 0, 0, 0},
    };
    // One collection serves all the cases, so the counts must read the limit, the module and the
    // user's account at each call and not keep what they found the first time. Without the limit
    // the user's account, here B, has no effect.
    TExtraits extraits(kAnnee);
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        GlobalParams.FLG_LIMITA = c.limita;
        GlobalParams.PRJ_GARDERI = c.garderie;
        CurrentUser.NumCompte = QString::fromLatin1(c.compte);
        EXPECT_EQ(extraits.CountBookedLines(), c.reservees);
        EXPECT_EQ(extraits.CountUnignoredLines(), c.nonIgnorees);
        EXPECT_EQ(extraits.CountIgnoredLines(), c.ignorees);
    }
}

// The row changes year at once, the line leaves the collection and a later
// save of the collection neither deletes nor writes it back.
TEST_F(Extraits, MoveToYear)
{
    TExtrait autre = Modele();
    autre.DONNEUR_ORDRE = QStringLiteral("Martin");
    const QList<int> ids = Stocke(kAnnee, {Modele(), autre});
    struct Cas
    {
        const char *nom;
        int annee;
    };
    const Cas cas[] = {{"to the year before", kAnnee - 1}, {"to the year after", kAnnee + 1}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // Opened anew for each case, since the move takes the line out of the collection. Each
        // case also ends by putting the row back in the starting year, where the next one looks
        // for it.
        TExtraits lignes(kAnnee);
        TExtrait *l = lignes.FindById(ids[0]);
        ASSERT_NE(l, nullptr);
        lignes.MoveToYear(l, c.annee);
        // The line object can still be read after the move, but its Id is -1 and no longer leads
        // to the row. The key kept in ids[0] is needed to check the row itself.
        EXPECT_EQ(l->Id, -1);
        EXPECT_EQ(lignes.Count(), 1);
        EXPECT_EQ(lignes.FindSame(Modele()), nullptr);
        EXPECT_EQ(
            Entier(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM EXTRAITS WHERE EXTRAIT_ID = %1").arg(ids[0])),
            c.annee);
        // The collection has lost a line that still exists in the table. Saving must not take this
        // for a deletion, nor write the old year back: two rows remain and the moved one keeps its
        // new year.
        EXPECT_TRUE(lignes.Save());
        EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")), 2);
        EXPECT_EQ(
            Entier(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM EXTRAITS WHERE EXTRAIT_ID = %1").arg(ids[0])),
            c.annee);
        ASSERT_EQ(TExtraits(c.annee).Count(), 1);
        // Back for the next case.
        TExtraits ailleurs(c.annee);
        // Item 0 is the moved row, since the count just above was checked to be 1.
        ailleurs.MoveToYear(ailleurs.GetItem(0), kAnnee);
    }
    EXPECT_EQ(TExtraits(kAnnee).Count(), 2);
}

// Saving and moving lines is money of the receiving module: refused, nothing
// is written and the line stays where it was.
TEST_F(Extraits, WritesNeedTheMoneyRightsOfTheModule)
{
    const int id = Stocke(kAnnee, {Modele()})[0];
    struct Cas
    {
        const char *nom;
        TCompteDroit compte;
        std::function<void(TUser &)> retire;
        bool refuse;
    };
    // Each case takes at most one right away from a user who has them all, so a refusal can only
    // come from that right. The module cases clear a single bit of Autorisation, shifted as a
    // 64-bit value. Meals without the fee account role are accepted: the role asked for depends on
    // the account set on the collection.
    const Cas cas[] = {
        {"fees, every right", TCompteDroit::Frais, [](TUser &) {}, false},
        {"fees, read-only user", TCompteDroit::Frais, [](TUser &u) { u.DroitModification = false; }, true},
        {"fees, no finance right", TCompteDroit::Frais, [](TUser &u) { u.DroitFinance = false; }, true},
        {"fees, no fee account role", TCompteDroit::Frais, [](TUser &u) { u.CompteFraisUtilisateur = false; },
         true},
        {"fees, without the module", TCompteDroit::Frais,
         [](TUser &u) { u.Autorisation &= ~(qint64(1) << ModuleDroit::FraisScolaire); }, true},
        {"meals, no fee account role", TCompteDroit::Repas,
         [](TUser &u) { u.CompteFraisUtilisateur = false; }, false},
        {"meals, no meal account role", TCompteDroit::Repas,
         [](TUser &u) { u.CompteRepasUtilisateur = false; }, true},
        {"childcare, without its module", TCompteDroit::Garderie,
         [](TUser &u) { u.Autorisation &= ~(qint64(1) << ModuleDroit::Garderie); }, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TUser u = UtilisateurTousDroits();
        c.retire(u);
        // Set before the collection is opened: reading the lines is allowed even to the users who
        // are refused below, and only the writes are guarded.
        SessionDroits session(u);
        TExtraits lignes(kAnnee);
        lignes.SetCompteDroit(c.compte);
        TExtrait nouvelle = Modele();
        nouvelle.DONNEUR_ORDRE = QStringLiteral("Nouveau");
        Nouvelle(lignes, nouvelle);
        if (c.refuse) {
            // A refusal is an exception, not a false return. The new line stays unsaved, hence a
            // count of 1, and the stored line must still be in the collection after the refused
            // move.
            EXPECT_THROW(lignes.Save(), EDroitRefuse);
            EXPECT_THROW(lignes.MoveToYear(lignes.FindById(id), kAnnee - 1), EDroitRefuse);
            EXPECT_NE(lignes.FindById(id), nullptr);
            EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")), 1);
            EXPECT_EQ(Entier(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM EXTRAITS")), kAnnee);
        } else {
            EXPECT_TRUE(lignes.Save());
            EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")), 2);
            // Removes the line that this case was allowed to store. Otherwise the next case would
            // start with two rows, and its expected count of 1 or 2 would be wrong.
            ExecSql(QStringLiteral("DELETE FROM EXTRAITS WHERE DONNEUR_ORDRE = 'Nouveau'"));
        }
    }
}

// The payer's name is a bound value: quotes of either kind change nothing.
TEST_F(Extraits, SumForPayerPupilFeeAndLastDate)
{
    const QString payeur = QStringLiteral("O'Brien \"Bob\"");
    TExtrait a = Modele(), b = Modele(), c = Modele(), d = Modele();
    a.DONNEUR_ORDRE = b.DONNEUR_ORDRE = d.DONNEUR_ORDRE = payeur;
    a.MONTANT = Currency::FromRaw(100000);
    b.MONTANT = Currency::FromRaw(25000);
    b.DATE_VIREMENT = JourExtrait(2025, 3, 4, 10, 30);
    d.MONTANT = Currency::FromRaw(70000);
    const QList<int> ids = Stocke(kAnnee, {a, b, c});
    const int idAncienne = Stocke(kAnnee - 1, {d})[0];
    int cle = 0;
    auto paiement = [&](int extrait, int eleve, int frais) {
        // MONTANT is 1 on each payment, far from the amounts of the lines, so the sums below can
        // only come from the bank lines. The year is 2024 throughout, even for the payment on the
        // line of Y - 1: that line must be left out because of its own year.
        ExecSql(
            QStringLiteral("INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, EXTRAIT_ID, ELEVE_ID, FRAIS_ID, "
                           "ANNEE_SCOLAIRE, MONTANT) VALUES (%1, %2, %3, %4, 2024, 1)")
                .arg(++cle)
                .arg(extrait)
                .arg(eleve)
                .arg(frais));
    };
    paiement(ids[0], 7, 3);
    paiement(ids[1], 7, 3);
    paiement(ids[1], 8, 3);     // another pupil
    paiement(ids[2], 7, 3);     // another payer
    paiement(idAncienne, 7, 3); // a line of Y - 1
    TExtraits lignes(kAnnee);
    // 10.00 and 2.50 make 12.50, or 125000 raw. The 7.00 of Y - 1 and the line of the other payer
    // are left out. The second line is also booked to pupil 8, for whom it counts alone: 25000.
    EXPECT_EQ(lignes.SumForPayerPupilFee(payeur, 7, 3).Raw(), 125000);
    EXPECT_EQ(lignes.SumByPayer(payeur, 8, 3).Raw(), 25000);
    EXPECT_EQ(lignes.SumForPayerPupilFee(payeur, 7, 4).Raw(), 0);
    // Quotes that would make the condition true for each row if they reached the SQL text. Bound,
    // they are only the name of an unknown payer, and the sum is zero.
    EXPECT_EQ(lignes.SumForPayerPupilFee(QStringLiteral("x\" OR \"1\"=\"1"), 7, 3).Raw(), 0);
    EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM EXTRAITS")), 4);

    // The school's current year, not the collection's.
    GlobalParams.ANNEE = kAnnee;
    // Asked of a collection of 2023, yet the answer is the latest transfer of 2024, with its time.
    // With the current year at 2027, which has no line, the result is a default TDateTime.
    EXPECT_EQ(TExtraits(kAnnee - 1).LastDateOfCurrentYear(), JourExtrait(2025, 3, 4, 10, 30));
    EXPECT_EQ(lignes.GetDateDernierVirement(), JourExtrait(2025, 3, 4, 10, 30));
    GlobalParams.ANNEE = kAnnee + 3;
    EXPECT_EQ(lignes.LastDateOfCurrentYear(), TDateTime());
}

// The memorising's status lines agree with their count: French takes the
// singular for none and one.
TEST(MessagesMemorisation, EachCountTakesItsOwnNumber)
{
    const struct
    {
        int n;
        // A null pointer means that the message is left out. At zero only the booked and unknown
        // counts are still announced, in the singular; the three others appear from one upwards.
        const char *comptabilises, *inconnus, *deja, *identiques, *doublons;
    } cas[] = {
        {0, "0 mouvement a été comptabilisé.", "0 mouvement est inconnu.", nullptr, nullptr, nullptr},
        {1, "1 mouvement a été comptabilisé.", "1 mouvement est inconnu.",
         "1 mouvement avait déjà été mémorisé par un autre poste.",
         "1 mouvement figurait deux fois dans le fichier : il n'a été mémorisé qu'une fois.",
         "1 paiement en double supprimé"},
        {2, "2 mouvements ont été comptabilisés.", "2 mouvements sont inconnus.",
         "2 mouvements avaient déjà été mémorisés par un autre poste.",
         "2 mouvements figuraient deux fois dans le fichier : ils n'ont été mémorisés qu'une fois.",
         "2 paiements en double supprimés"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.n);
        TResultatMemorisation r;
        r.Reservation.Comptabilises = c.n;
        r.Reservation.Inconnus = c.n;
        r.DejaMemorises = c.n;
        r.Identiques = c.n;
        r.DoublonsSupprimes = c.n;
        // The whole list is compared, so the order counts: an empty entry, booked, unknown, then
        // already memorised, listed twice and duplicate payments removed. That makes three entries
        // for 0 and six for 1 or 2.
        QStringList attendu{QString(), QString::fromUtf8(c.comptabilises), QString::fromUtf8(c.inconnus)};
        for (const char *l : {c.deja, c.identiques, c.doublons})
            if (l)
                attendu << QString::fromUtf8(l);
        EXPECT_EQ(r.Messages(), attendu);
    }
}
