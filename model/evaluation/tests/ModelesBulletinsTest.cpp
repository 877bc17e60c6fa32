/*
 * Checks the report card models, their periods and the class definitions made from them, both in
 * memory and in the database. Rows are inserted first with the helpers of BulletinsBuilder; a
 * TModelesBulletins then loads the models, and a TClassesBulletins built on it for one school year
 * creates, finds, resynchronises or deletes definitions. A definition points to a model in the
 * list it was given, so the list of models has to outlive the definitions. After a save the tests
 * query the tables or load new lists, since an existing list keeps what it read.
 */
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

using namespace BulletinsBuilder;

namespace {

// A school year is named by the year in which it starts: 2024 runs into 2025, so the third period
// ends on 30 June 2025. One query below has 2024 written out and must change along with this
// constant.
constexpr int kAnneeModeles = 2024;

class ModelesBulletins : public ::testing::Test
{
protected:
    ModelesBulletins()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    // A NULL value becomes 0 here, so an expected 0 does not tell a NULL from a stored zero.
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    static QDate DateDe(const TDateTime &d) { return d.ToDate(); }

    std::unique_ptr<TestDataModule> env;
};

TEST_F(ModelesBulletins, LoadReadsFlagsLayoutAndPeriodsAndSaveWritesOnlyLabelAndLayout)
{
    // Bytes that are not text are kept too.
    const char octets[] = "{\"bands\":[{\"kind\":\"title\"}]}\x01\x02\xff";
    // The length is given explicitly, less the final zero of the literal. The byte 0xff cannot
    // occur in UTF-8, so a layout passed through a text conversion would come back changed.
    const QByteArray gabarit(octets, sizeof octets - 1);
    InsereModele({320, QStringLiteral("Secondaire"), 5, TroisPeriodes(kAnneeModeles), gabarit, false, false,
                  QStringLiteral("Texte libre")});
    InsereModele({520, QStringLiteral("Primaire"), 3, {}, {}, true, true});

    TModelesBulletins modeles;
    ASSERT_EQ(modeles.Count(), 2);
    TModeleBulletin *secondaire = modeles.FindById(320);
    TModeleBulletin *primaire = modeles.FindById(520);
    ASSERT_TRUE(secondaire && primaire);
    EXPECT_EQ(secondaire->GetLayout(), gabarit);
    EXPECT_TRUE(primaire->GetLayout().isEmpty());
    EXPECT_EQ(secondaire->TYPE_TOTAL, 5);
    EXPECT_FALSE(secondaire->OBSOLETE);
    EXPECT_TRUE(primaire->OBSOLETE);
    EXPECT_FALSE(secondaire->FLG_FONDAMENTAL);
    EXPECT_TRUE(primaire->FLG_FONDAMENTAL);
    EXPECT_EQ(secondaire->APPRECIATIONS, QStringLiteral("Texte libre"));
    ASSERT_EQ(secondaire->GetPeriodes()->Count(), 3);
    EXPECT_EQ(secondaire->GetPeriodes()->FindByNum(2)->LIBELLE, QStringLiteral("Pâques"));
    EXPECT_EQ(DateDe(secondaire->GetPeriodes()->FindByNum(3)->DATE_FIN), QDate(kAnneeModeles + 1, 6, 30));
    EXPECT_EQ(secondaire->GetTypePeriode(1), 1);
    // A period number the model does not have gives type 0, not an error.
    EXPECT_EQ(secondaire->GetTypePeriode(9), 0);
    EXPECT_EQ(modeles.FindById(999), nullptr);

    // The calculation type and the delivered flags are never written.
    secondaire->LIBELLE = QStringLiteral("Secondaire renommé");
    // These three fields are changed in memory on an object that is then marked for saving. The
    // queries after the save must still find 5, NULL and "Texte libre".
    secondaire->TYPE_TOTAL = 9;
    secondaire->OBSOLETE = true;
    secondaire->APPRECIATIONS = QStringLiteral("autre");
    const QByteArray nouveau("nouveau gabarit");
    secondaire->SetLayout(nouveau);
    EXPECT_EQ(modeles.Modifie(secondaire), secondaire);
    // The layout is emptied as well, but a blank label makes Modifie return a null pointer and
    // leave the model unmarked. The save still succeeds and the stored label remains "Primaire".
    primaire->SetLayout(QByteArray());
    primaire->LIBELLE = QStringLiteral("  ");
    EXPECT_EQ(modeles.Modifie(primaire), nullptr); // a blank label is not marked
    ASSERT_TRUE(modeles.Save());

    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT LIBELLE FROM BULLETIN_MODELE WHERE MODELEID = 320")).toString(),
        QStringLiteral("Secondaire renommé"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT LAYOUT FROM BULLETIN_MODELE WHERE MODELEID = 320")).toByteArray(),
        nouveau);
    EXPECT_EQ(Compte(QStringLiteral("SELECT TYPE_TOTAL FROM BULLETIN_MODELE WHERE MODELEID = 320")), 5);
    EXPECT_EQ(Compte(QStringLiteral(
                  "SELECT COUNT(*) FROM BULLETIN_MODELE WHERE MODELEID = 320 AND OBSOLETE IS NULL "
                  "AND APPRECIATIONS = 'Texte libre'")),
              1);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT LIBELLE FROM BULLETIN_MODELE WHERE MODELEID = 520")).toString(),
        QStringLiteral("Primaire"));

    TModelesBulletins relus;
    EXPECT_EQ(relus.FindById(320)->GetLayout(), nouveau);
    EXPECT_EQ(relus.FindById(320)->TYPE_TOTAL, 5);
}

TEST_F(ModelesBulletins, PeriodBeingEncodedIsTheLastOpenOne)
{
    // The result is an index from 0, while the period numbers start at 1: with periods 1 and 3
    // open it is 2. Without an open period, or without periods, it is -1.
    const struct
    {
        const char *name;
        QList<bool> ouverts;
        int attendu;
    } cases[] = {
        {"open, locked, open", {true, false, true}, 2},
        {"open, locked, locked", {true, false, false}, 0},
        {"locked, open, locked", {false, true, false}, 1},
        {"all locked", {false, false, false}, -1},
        {"no period", {}, -1},
    };
    int id = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<PeriodeModele> periodes;
        for (int i = 0; i < c.ouverts.size(); ++i) {
            PeriodeModele p{i + 1, QStringLiteral("P%1").arg(i + 1)};
            p.ouvert = c.ouverts[i];
            periodes << p;
        }
        // The models of earlier cases stay in the table, so each case needs a new id and a list
        // loaded after its insert.
        InsereModele({++id, QStringLiteral("M"), 0, periodes});
        TModelesBulletins modeles;
        EXPECT_EQ(modeles.FindById(id)->GetPeriodes()->IndexOfLastOpen(), c.attendu);
    }
}

TEST_F(ModelesBulletins, PrimaryPeriodInProgressCountsEveryPosition)
{
    auto periodes = [](QList<bool> ouverts) {
        QList<PeriodeModele> out;
        for (int i = 0; i < ouverts.size(); ++i) {
            PeriodeModele p{i + 1, QStringLiteral("P")};
            p.ouvert = ouverts[i];
            out << p;
        }
        return out;
    };
    // Index 11 is the twelfth period. The result counts from 1, so 12 is expected, and 0 when no
    // period is open, unlike the -1 of IndexOfLastOpen.
    QList<bool> douze(12, false);
    douze[11] = true;
    // Position 12 is open in two of the models that count and position 2 in one. If D, E and F
    // counted as well, position 2 would stand in four models against two.
    InsereModele({501, QStringLiteral("A"), 0, periodes(douze)});
    InsereModele({502, QStringLiteral("B"), 0, periodes(douze)});
    InsereModele({503, QStringLiteral("C"), 0, periodes({false, true})});
    // Outside the primary range, or obsolete: not counted.
    InsereModele({320, QStringLiteral("D"), 0, periodes({false, true})});
    InsereModele({321, QStringLiteral("E"), 0, periodes({false, true})});
    Modele obsolete{504, QStringLiteral("F"), 0, periodes({false, true})};
    obsolete.obsolete = true;
    InsereModele(obsolete);
    TModelesBulletins modeles;
    EXPECT_EQ(modeles.GetPeriodeEnCoursFondamental(), 12);
    ExecSql(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0'"));
    // A new list is needed, because the first one keeps the periods as they were before the
    // update.
    TModelesBulletins fermes;
    EXPECT_EQ(fermes.GetPeriodeEnCoursFondamental(), 0);
}

TEST_F(ModelesBulletins, DatesAreAlignedOnTheSchoolYear)
{
    // For school year 2024, dates from September on go to 2024 and earlier months to 2025. The
    // retake period, type 4, lies at the end of the school year, so both its August and its
    // September date go to 2025. 29 February becomes the 28th in a common year and stays the 29th
    // in 2024. The last field tells whether the period must be marked as modified; the retake
    // period is marked even when its dates do not change.
    const struct
    {
        const char *name;
        int type;
        QDate debut, fin;
        int annee;
        QDate debutAttendu, finAttendue;
        bool marque;
    } cases[] = {
        {"retake period", 4, {2023, 8, 25}, {2023, 9, 5}, 2024, {2025, 8, 25}, {2025, 9, 5}, true},
        {"retake period in the year",
         4,
         {2025, 8, 20},
         {2025, 9, 3},
         2024,
         {2025, 8, 20},
         {2025, 9, 3},
         true},
        {"autumn, previous year", 1, {2023, 9, 1}, {2023, 10, 31}, 2024, {2024, 9, 1}, {2024, 10, 31}, true},
        {"autumn, already in the year",
         1,
         {2023, 9, 1},
         {2023, 10, 31},
         2023,
         {2023, 9, 1},
         {2023, 10, 31},
         false},
        {"leap day to a common year",
         1,
         {2024, 2, 29},
         {2024, 3, 31},
         2024,
         {2025, 2, 28},
         {2025, 3, 31},
         true},
        {"leap day to a leap year", 1, {2020, 2, 29}, {2020, 3, 1}, 2023, {2024, 2, 29}, {2024, 3, 1}, true},
        {"spring, previous year", 2, {2024, 1, 6}, {2024, 3, 31}, 2024, {2025, 1, 6}, {2025, 3, 31}, true},
    };
    int id = 200;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PeriodeModele p{1, QStringLiteral("Période"), c.debut, c.fin};
        p.typePeriode = c.type;
        InsereModele({++id, QStringLiteral("M"), 0, {p}});
        TModelesBulletins modeles;
        TModeleBulletin *m = modeles.FindById(id);
        m->AligneDatesSurAnnee(c.annee);
        const TModeleBulletinPeriode *aligne = m->GetPeriodes()->GetItem(0);
        EXPECT_EQ(DateDe(aligne->DATE_DEBUT), c.debutAttendu);
        EXPECT_EQ(DateDe(aligne->DATE_FIN), c.finAttendue);
        EXPECT_EQ(aligne->State == osModified, c.marque);
        // The save must also succeed when nothing is marked. The dates are then read from a new
        // list, which proves that the marked periods were written.
        ASSERT_TRUE(modeles.Save());
        TModelesBulletins relus;
        EXPECT_EQ(DateDe(relus.FindById(id)->GetPeriodes()->GetItem(0)->DATE_DEBUT), c.debutAttendu);
        EXPECT_EQ(DateDe(relus.FindById(id)->GetPeriodes()->GetItem(0)->DATE_FIN), c.finAttendue);
    }
}

// --- class definitions -------------------------------------------------------

class DefinitionsBulletins : public ModelesBulletins
{
protected:
    DefinitionsBulletins()
    {
        QList<PeriodeModele> periodes = TroisPeriodes(kAnneeModeles);
        // Period type 7 leads to grading kind 2 when a definition is created, whereas the other
        // two periods get kind 1.
        periodes[2].typePeriode = 7;
        InsereModele({320, QStringLiteral("Secondaire"), 5, periodes});
        // Model 322 has the first two periods of 320, which lets the tests tell the models apart
        // by their number of periods.
        InsereModele({322, QStringLiteral("Deux périodes"), 5, TroisPeriodes(kAnneeModeles).mid(0, 2)});
        InsereModele({11, QStringLiteral("Evaluation modulaire"), 8, TroisPeriodes(kAnneeModeles)});
    }

    // A saved definition with its periods and two pupils' cards, their
    // periods and lines.
    static void InsereCartes(int definitionId)
    {
        // The card ids derive from the definition: definition 3 gets cards 31 and 32. This keeps
        // them apart between definitions and lets a test name them after the rows are deleted.
        // With two periods and one subject, each definition ends up with four period rows and four
        // lines.
        for (int carte : {definitionId * 10 + 1, definitionId * 10 + 2}) {
            ExecSql(QStringLiteral(
                        "INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                        "VALUES (%1, %1, %2, %3)")
                        .arg(carte)
                        .arg(kAnneeModeles)
                        .arg(definitionId));
            ExecSql(
                QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM) VALUES (%1, 1), "
                               "(%1, 2)")
                    .arg(carte));
            ExecSql(QStringLiteral(
                        "INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE) "
                        "VALUES (%1, 1, 7, '12'), (%1, 2, 7, '14')")
                        .arg(carte));
        }
    }

    // Finds the rows through BULLETIN_ELEVE, so it returns 0 once the cards are gone, even if rows
    // of theirs were left in the other table. After a deletion the rows have to be counted by card
    // id.
    static int Lignes(const char *table, int definitionId)
    {
        return Compte(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BULLETINID IN (SELECT BULLETINID FROM "
                                     "BULLETIN_ELEVE WHERE BULLETINCLASSEID = %2)")
                          .arg(QString::fromLatin1(table))
                          .arg(definitionId));
    }
};

TEST_F(DefinitionsBulletins, FindByEtudeGrilleComparesTheGridCodeWithoutCase)
{
    TModelesBulletins modeles;
    {
        TClassesBulletins definitions(kAnneeModeles, &modeles);
        ASSERT_TRUE(definitions.CreeDepuisModele(QStringLiteral("1 D2 3 G"), QStringLiteral("G3a"),
                                                 modeles.FindById(320)));
        ASSERT_TRUE(definitions.Save());
    }
    TClassesBulletins definitions(kAnneeModeles, &modeles);
    // The letter case counts for the class code and not for the grid code. "G3" must not find
    // "G3a", so the beginning of a grid code is not enough.
    const struct
    {
        const char *classe, *grille;
        bool trouvee;
    } cases[] = {
        {"1 D2 3 G", "G3a", true},
        {"1 D2 3 G", "g3A", true},
        {"1 d2 3 g", "G3a", false},
        {"1 D2 3 G", "G3", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.classe) + "/" + c.grille);
        EXPECT_EQ(definitions.FindByEtudeGrille(QString::fromUtf8(c.classe), QString::fromUtf8(c.grille)) !=
                      nullptr,
                  c.trouvee);
    }
    // The definitions belong to one school year; a list for the next year does not see the one
    // saved above.
    TClassesBulletins autreAnnee(kAnneeModeles + 1, &modeles);
    EXPECT_EQ(autreAnnee.Count(), 0);
}

TEST_F(DefinitionsBulletins, CreationCopiesThePeriodsWithTheirGradingKind)
{
    TModelesBulletins modeles;
    TClassesBulletins definitions(kAnneeModeles, &modeles);
    TClasseBulletin *d =
        definitions.CreeDepuisModele(QStringLiteral("1 D2 3 G"), QStringLiteral("G3"), modeles.FindById(320));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->GetPeriodes()->Count(), 3);
    const int genres[] = {1, 1, 2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d->GetPeriodes()->GetItem(i)->TypeCoteMatiere, genres[i]);
        EXPECT_EQ(d->GetPeriodes()->GetItem(i)->PERIODENUM, i + 1);
    }
    // The pair of class and grid is already taken, so nothing is created even though another model
    // is asked for.
    EXPECT_EQ(
        definitions.CreeDepuisModele(QStringLiteral("1 D2 3 G"), QStringLiteral("G3"), modeles.FindById(322)),
        nullptr);
    EXPECT_EQ(definitions.Count(), 1);
    // Another letter case is another pair for the creation.
    EXPECT_NE(
        definitions.CreeDepuisModele(QStringLiteral("1 D2 3 G"), QStringLiteral("g3"), modeles.FindById(322)),
        nullptr);
    // The definition's id is used in the queries from here on, after the save has written its row.
    ASSERT_TRUE(definitions.Save());
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE WHERE ANNEESCOLAIRE = 2024")), 2);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = %1 AND "
                              "COTE_TOTAL = 20 AND LIBELLE IS NOT NULL")
                   .arg(d->Id)),
        3);
    // A period changed after the first save is found again by its number.
    d->GetPeriodes()->GetItem(1)->LIBELLE = QStringLiteral("Carnaval");
    // The changed label is handed over by passing the same period to Ajoute again. The next save
    // must update the row of period 2.
    d->GetPeriodes()->Ajoute(d->GetPeriodes()->GetItem(1));
    ASSERT_TRUE(definitions.Save());
    EXPECT_EQ(FirstValue(QStringLiteral(
                             "SELECT LIBELLE FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = %1 AND "
                             "PERIODENUM = 2")
                             .arg(d->Id))
                  .toString(),
              QStringLiteral("Carnaval"));

    TClassesBulletins relues(kAnneeModeles, &modeles);
    // Both "G3" and "g3" are stored now, and the search ignores case. The one expected here is the
    // definition made from model 320.
    TClasseBulletin *r = relues.FindByEtudeGrille(QStringLiteral("1 D2 3 G"), QStringLiteral("G3"));
    ASSERT_TRUE(r);
    // The pointers themselves are compared: the definition refers to the object in the list of
    // models and not to a copy.
    EXPECT_EQ(r->Modele, modeles.FindById(320));
    EXPECT_TRUE(relues.UsesModele320(QStringLiteral("1 D2 3 G"), QStringLiteral("G3")));
    EXPECT_FALSE(relues.UsesModele322(QStringLiteral("1 D2 3 G"), QStringLiteral("G3")));
    EXPECT_TRUE(relues.UtiliseModeleSetA(QStringLiteral("1 D2 3 G"), QStringLiteral("G3")));
    EXPECT_FALSE(relues.UtiliseModeleSetA(QStringLiteral("1 D2 3 G"), QStringLiteral("XX")));
    QList<QPair<QString, TModeleBulletin *>> liste;
    relues.ListeModelesNonModulaires(liste);
    // Models 320 and 322 are listed; model 11, the modular evaluation, is left out.
    EXPECT_EQ(liste.size(), 2);
    // A model no longer loaded leaves the definition without model.
    TClassesBulletins sansModeles(kAnneeModeles, nullptr);
    EXPECT_EQ(sansModeles.GetItem(0)->Modele, nullptr);
}

TEST_F(DefinitionsBulletins, ResynchronisationUpdatesOnlyThePeriodsTheDefinitionHas)
{
    TModelesBulletins modeles;
    {
        TClassesBulletins definitions(kAnneeModeles, &modeles);
        TClasseBulletin *d = definitions.CreeDepuisModele(QStringLiteral("1 D2 3 G"), QStringLiteral("G3"),
                                                          modeles.FindById(320));
        // The later period is removed first. Removing index 1 first would move the third period
        // down to that index.
        d->GetPeriodes()->Supprime(d->GetPeriodes()->GetItem(2));
        d->GetPeriodes()->Supprime(d->GetPeriodes()->GetItem(1));
        ASSERT_TRUE(definitions.Save());
    }
    TModeleBulletin *m = modeles.FindById(322);
    // These totals exist in memory alone. The resynchronisation reads the model object it is
    // given, so the stored total becomes 50 without the model being saved.
    m->GetPeriodes()->GetItem(0)->COTE_TOTAL = 50;
    m->GetPeriodes()->GetItem(1)->COTE_TOTAL = 60;
    TClassesBulletins definitions(kAnneeModeles, &modeles);
    definitions.ResynchroniseAvecModele(QStringLiteral("1 D2 3 G"), QStringLiteral("G3"), m);
    ASSERT_TRUE(definitions.Save());
    // Model 322 also has a period 2, but the definition had lost its own and does not get it back.
    // The link to the model changes all the same.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE_PERIODE")), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COTE_TOTAL FROM BULLETIN_CLASSE_PERIODE WHERE PERIODENUM = 1")),
              50);
    EXPECT_EQ(Compte(QStringLiteral("SELECT MODELEID FROM BULLETIN_CLASSE")), 322);
}

TEST_F(DefinitionsBulletins, DeletionRemovesTheCardsWholeOrNothing)
{
    TModelesBulletins modeles;
    // The ids are kept outside the block because the list that owns the two definitions ends with
    // it. They are read after the save.
    int garde = 0;
    int supprimee = 0;
    {
        TClassesBulletins definitions(kAnneeModeles, &modeles);
        TClasseBulletin *a =
            definitions.CreeDepuisModele(QStringLiteral("1G"), QStringLiteral("A"), modeles.FindById(320));
        TClasseBulletin *b =
            definitions.CreeDepuisModele(QStringLiteral("2G"), QStringLiteral("B"), modeles.FindById(320));
        ASSERT_TRUE(definitions.Save());
        supprimee = a->Id;
        garde = b->Id;
    }
    InsereCartes(supprimee);
    InsereCartes(garde);

    // Another workstation changes the definition meanwhile: its deletion is
    // refused at the last step, and every row of the cards stays.
    {
        TClassesBulletins definitions(kAnneeModeles, &modeles);
        // The row changes after the list was loaded, so the list still holds model 320 while the
        // table says 322. That difference is what makes the deletion fail.
        ExecSql(QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = 322 WHERE BULLETINCLASSEID = %1")
                    .arg(supprimee));
        TClasseBulletin *d = definitions.FindByEtudeGrille(QStringLiteral("1G"), QStringLiteral("A"));
        EXPECT_THROW(definitions.SupprimeDefinition(d), EDistributor);
        // The failed deletion must leave the list as it was too, with both definitions and the
        // three periods of this one.
        EXPECT_EQ(definitions.Count(), 2);
        EXPECT_EQ(d->GetPeriodes()->Count(), 3);
        // Two cards with two lines each make four. Lines and periods must still be there although
        // the refusal comes at the last step.
        EXPECT_EQ(Lignes("BULLETIN_ELEVE_MATIERE", supprimee), 4);
        EXPECT_EQ(Lignes("BULLETIN_ELEVE_PERIODE", supprimee), 4);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE BULLETINCLASSEID = %1")
                             .arg(supprimee)),
                  2);
        EXPECT_EQ(
            Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = %1")
                       .arg(supprimee)),
            3);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")), 2);
    }
    // A list loaded afresh knows the changed model, so the same deletion now goes through. It
    // writes at once, without a call to Save.
    TClassesBulletins definitions(kAnneeModeles, &modeles);
    definitions.SupprimeDefinition(definitions.FindByEtudeGrille(QStringLiteral("1G"), QStringLiteral("A")));
    EXPECT_EQ(definitions.Count(), 1);
    // Counted by card id and not with Lignes, which would give 0 here whether or not rows were
    // left behind.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (%1, %2)")
                   .arg(supprimee * 10 + 1)
                   .arg(supprimee * 10 + 2)),
        0);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID IN (%1, %2)")
                   .arg(supprimee * 10 + 1)
                   .arg(supprimee * 10 + 2)),
        0);
    EXPECT_EQ(
        Compte(
            QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE BULLETINCLASSEID = %1").arg(supprimee)),
        0);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = %1")
                   .arg(supprimee)),
        0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE")), 1);
    // The other definition's cards are untouched.
    EXPECT_EQ(Lignes("BULLETIN_ELEVE_MATIERE", garde), 4);
    EXPECT_EQ(Lignes("BULLETIN_ELEVE_PERIODE", garde), 4);
}

// The models and definitions are the report cards' settings: a user without
// the change right or without the report cards' module writes nothing.
TEST_F(DefinitionsBulletins, SettingsNeedTheChangeRightAndTheModule)
{
    TModelesBulletins modeles;
    {
        // This definition is saved before the loop opens a user's session. Each refused user then
        // tries to delete it, and it must survive them all.
        TClassesBulletins definitions(kAnneeModeles, &modeles);
        definitions.CreeDepuisModele(QStringLiteral("1G"), QStringLiteral("A"), modeles.FindById(320));
        ASSERT_TRUE(definitions.Save());
    }
    // Counts the users who were allowed to write. The definitions of "2G" add up over the loop, so
    // a refused user must leave the total at this number.
    int ajoutees = 0;
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        const bool refuse = RefuseAttendu(u.manque, {.module = true});
        // The session lasts for one pass of the loop. The lists are declared after it and are
        // therefore destroyed before it ends.
        SessionDroits session(u.user);
        TModelesBulletins liste;
        TModeleBulletin *m = liste.FindById(322);
        // The user's name in the label and in the grid code ties the rows to one pass, so the
        // counts below show what this user wrote.
        m->LIBELLE = QStringLiteral("Renommé par ") + QString::fromUtf8(u.nom);
        liste.Modifie(m);
        TClassesBulletins definitions(kAnneeModeles, &liste);
        definitions.CreeDepuisModele(QStringLiteral("2G"), QString::fromUtf8(u.nom).left(18), m);
        // Changing a model and creating a definition work in memory for any user here; the refusal
        // comes at Save. SupprimeDefinition writes directly and is refused by itself.
        if (refuse) {
            EXPECT_THROW(liste.Save(), EDroitRefuse);
            EXPECT_THROW(definitions.Save(), EDroitRefuse);
            EXPECT_THROW(definitions.SupprimeDefinition(
                             definitions.FindByEtudeGrille(QStringLiteral("1G"), QStringLiteral("A"))),
                         EDroitRefuse);
            EXPECT_EQ(
                Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_MODELE WHERE LIBELLE = 'Renommé par %1'")
                           .arg(QString::fromUtf8(u.nom))),
                0);
            EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE WHERE CODEETUDE = '2G'")),
                      ajoutees);
            EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE WHERE CODEETUDE = '1G'")),
                      1);
        } else {
            EXPECT_NO_THROW(liste.Save());
            EXPECT_EQ(
                Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_MODELE WHERE LIBELLE = 'Renommé par %1'")
                           .arg(QString::fromUtf8(u.nom))),
                1);
            EXPECT_NO_THROW(definitions.Save());
            // The counter goes up before the comparison: the first allowed user expects one
            // definition of "2G", the second expects two.
            EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_CLASSE WHERE CODEETUDE = '2G'")),
                      ++ajoutees);
        }
    }
}

} // namespace
