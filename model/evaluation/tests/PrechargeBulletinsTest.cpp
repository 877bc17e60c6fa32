/*
 * Checks that report cards read for many pupils at once are the same as cards read pupil by pupil.
 * The fixture fills a test database with three classes and their cards, then loads a year whose
 * pupils have read no card yet. Tests change rows by SQL first, take the expected text from a
 * second, independent year object through Decrit, and compare it with the preloaded pupils. The
 * state they share is the pupil's Bulletins cache slot: a preload fills it, GetBulletin serves
 * from it or reads the card, and ReleaseBulletins empties it. Checks on the slot therefore have to
 * come before the first GetBulletin.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAnneePrecharge = 2024;

class Precharge : public ::testing::Test
{
protected:
    Precharge()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // Three classes of some seventy pupils: a definition's pupils fill
        // more than one read.
        school = BuildSchoolFixture({.students = 210, .classes = 3, .year = kAnneePrecharge});
        TDatabase &db = *DataModule1->DBItm;
        // The cards are written in one transaction and committed before the year is loaded below.
        db.StartTransaction();
        AddReportCards(school);
        db.Commit();
        // Class subjects in the reverse order of their lines' keys: the
        // lines are read in one order and shown in the other.
        ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET POS = 100 - POS"));
        // Loaded after the positions are reversed, for instance 1 to 99 and 2 to 98, so this year
        // sees the new order. The pupils are then listed class by class; the list borrows pointers
        // that live with ecole.
        ecole = Annee();
        for (int c = 0; c < ecole->NbClasses(); ++c)
            for (int e = 0; e < ecole->GetClasse(c)->NbEleves(); ++e)
                eleves << ecole->GetClasse(c)->GetEleve(e);
    }

    // Each call gives a separate year with its own pupils and caches. A card read on one copy
    // leaves the other's slots empty, which makes the comparisons meaningful.
    static std::unique_ptr<TEcole> Annee()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnneePrecharge, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    // With two cards the smallest identifier wins. A pupil without card gives 0, as MIN over no
    // rows is NULL.
    static int CarteDe(const TEleve *e)
    {
        return FirstValue(QStringLiteral("SELECT MIN(BULLETINID) FROM BULLETIN_ELEVE WHERE ELEVEID = %1")
                              .arg(e->ELEVE_ID))
            .toInt();
    }

    // All a reader of the card sees of it, as text.
    static QString Decrit(TBulletinEleve *b)
    {
        if (!b)
            return QStringLiteral("-");
        QString t = QStringLiteral("carte %1 eleve %2 annee %3 definition %4\n")
                        .arg(b->Id)
                        .arg(b->Eleve ? b->Eleve->ELEVE_ID : 0)
                        .arg(b->AnneeScolaire)
                        .arg(b->ClasseBulletin ? b->ClasseBulletin->Id : 0);
        // Periods and lines are written in the order the lists give them, so a wrong sort shows as
        // a difference even when the values agree. GetMatieres also makes a period not yet read
        // load its lines.
        TBulletinElevePeriodes *periodes = b->GetPeriodes();
        for (int i = 0; i < periodes->Count(); ++i) {
            TBulletinElevePeriode *p = periodes->GetItem(i);
            t += QStringLiteral(" periode %1 %2 [%3] [%4] [%5] %6\n")
                     .arg(p->PERIODE_NUM)
                     .arg(double(p->COTETOTALE))
                     .arg(p->GetCommentaireTitulaire(), p->COTE_EDUCATEUR, p->COMMENTAIRE_PVE)
                     .arg(p->DATE_MODIF.Value());
            for (int j = 0; j < p->GetMatieres()->Count(); ++j) {
                const TBulletinEleveMatiere *l = p->GetMatieres()->GetItem(j);
                t += QStringLiteral("  ligne %1 [%2] [%3] [%4] %5%6 [%7] %8\n")
                         .arg(l->MATIEREID)
                         .arg(l->COTE, l->COTE_3, l->COTE_AT)
                         .arg(int(l->AJOURNE))
                         .arg(int(l->DIFFERE))
                         .arg(l->GetRemarques())
                         .arg(l->DATE_MODIF.Value());
                // The values alone would not show a line tied to another period or card, or to no
                // class subject, so wrong links leave a mark in the text.
                if (l->Periode != p || l->GetBulletin() != b || !l->MatiereClasse)
                    t += QStringLiteral("  ligne mal reliee\n");
            }
        }
        return t;
    }

    // First member, hence destroyed after the year object that was read through it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
};

TEST_F(Precharge, GivesEveryPupilTheCardHisOwnReadGives)
{
    ASSERT_GT(eleves.size(), 64);
    // Pupils 1 to 5 each get one peculiarity: no card, two cards, no periods, odd lines, a card of
    // another definition. Pupil 0 stays ordinary and serves for the repeated read at the end.
    const int sansCarte = eleves[1]->ELEVE_ID, doubleCarte = eleves[2]->ELEVE_ID,
              sansPeriode = eleves[3]->ELEVE_ID;
    // Lines and periods go before the card, because the subqueries find them through the
    // BULLETIN_ELEVE row deleted last.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                           "BULLETIN_ELEVE WHERE ELEVEID = %1)")
                .arg(sansCarte));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                           "BULLETIN_ELEVE WHERE ELEVEID = %1)")
                .arg(sansCarte));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(sansCarte));
    // A second card of the same definition: his own read keeps the first.
    ExecSql(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                       "SELECT BULLETINID + 900000, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID FROM "
                       "BULLETIN_ELEVE WHERE ELEVEID = %1")
            .arg(doubleCarte));
    // Gives the second card a period 9 with a total of 99, so that any mixing of the two cards
    // shows in the text. The test on 900000 picks the copy and leaves the first card alone.
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE) SELECT "
                           "BULLETINID, 9, 99 FROM BULLETIN_ELEVE WHERE ELEVEID = %1 AND BULLETINID > 900000")
                .arg(doubleCarte));
    // The card and its subject lines stay; only the periods disappear. The pupil still counts as
    // having a card, with an empty list of periods.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                           "BULLETIN_ELEVE WHERE ELEVEID = %1)")
                .arg(sansPeriode));
    // Lines stored out of order, one of a class subject the grid no longer
    // has, one of a period the card has not.
    const int carte = CarteDe(eleves[4]);
    ExecSql(
        QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ' 12 ', AJOURNE = '1', REMARQUE1 = 'Bien' "
                       "WHERE BULLETINID = %1 AND PERIODE_NUM = 2")
            .arg(carte));
    // The first pair puts a line in period 1 under the smallest key plus 999999, which no class
    // subject has. The second uses the smallest key itself, in period 7.
    for (const auto &[periode, matiere] : {std::pair{1, 999999}, std::pair{7, 0}})
        ExecSql(
            QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID, COTE) "
                           "SELECT %1, %2, %3 + MIN(MATIEREID), '5' FROM BULLETIN_ELEVE_MATIERE WHERE "
                           "BULLETINID = %1")
                .arg(carte)
                .arg(periode)
                .arg(matiere));

    // A card of another definition, first by identifier: read together with
    // the others, it is not the pupil's card.
    ASSERT_GT(eleves.size(), 5);
    // Its identifier is one below the smallest of all, so choosing by lowest identifier alone
    // would take this card. Only the definition, shifted by 77777, tells it apart.
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                           "SELECT (SELECT MIN(BULLETINID) FROM BULLETIN_ELEVE) - 1, ELEVEID, ANNEESCOLAIRE, "
                           "BULLETINCLASSEID + 77777 FROM BULLETIN_ELEVE WHERE ELEVEID = %1")
                .arg(eleves[5]->ELEVE_ID));

    // Each pupil's own read, on another copy of the year.
    std::unique_ptr<TEcole> seul = Annee();
    // An error becomes text too, so a pupil whose own read fails must fail with the same message
    // after the preload. The "aucune" prefix is what the count below relies on.
    const auto lit = [](TEleve *e) -> QString {
        try {
            return Decrit(e->GetBulletin());
        } catch (const Exception &erreur) {
            return QStringLiteral("aucune: ") + erreur.Message();
        }
    };
    QStringList attendu;
    int avecCarte = 0;
    for (TEleve *e : eleves) {
        TEleve *autre = seul->GetEleveById(e->ELEVE_ID);
        ASSERT_TRUE(autre);
        attendu << lit(autre);
        avecCarte += !attendu.last().startsWith(QStringLiteral("aucune"));
    }
    // Only the pupil whose card was deleted may lack one; this guards the expected texts before
    // they are used as reference.
    ASSERT_EQ(avecCarte, eleves.size() - 1);

    const QList<TEleve *> servis = PrechargeBulletins(eleves);
    EXPECT_EQ(servis.size(), avecCarte);
    EXPECT_FALSE(servis.contains(ecole->GetEleveById(sansCarte)));
    for (qsizetype i = 0; i < eleves.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("eleve %1").arg(eleves[i]->ELEVE_ID).toStdString());
        // Looks at the slot before lit calls GetBulletin, which would read a missing card by
        // itself and hide a pupil the preload had skipped.
        EXPECT_EQ(!eleves[i]->Cache.Slot(TCacheEleve::Bulletins).IsEmpty(), eleves[i]->ELEVE_ID != sansCarte);
        EXPECT_EQ(lit(eleves[i]).toStdString(), attendu[i].toStdString());
    }
    EXPECT_EQ(eleves[3]->GetBulletin()->GetPeriodes()->Count(), 0);
    // Of the two cards the lower identifier is kept, the one without the 900000 added.
    EXPECT_EQ(eleves[2]->GetBulletin()->Id, CarteDe(eleves[2]));
    EXPECT_EQ(eleves[5]->GetBulletin()->ClasseBulletin->Id, eleves[5]->GetGrille()->GetClasseBulletin()->Id);
    // Read already: left as it is.
    TBulletinEleve *avant = eleves[0]->GetBulletin();
    // A pupil who already holds a card is not served again, even when named twice. The same
    // pointer afterwards proves that the card was not replaced, so references held elsewhere stay
    // valid.
    EXPECT_TRUE(PrechargeBulletins({eleves[0], eleves[0]}).isEmpty());
    EXPECT_EQ(eleves[0]->GetBulletin(), avant);
}

TEST_F(Precharge, APreloadedCardSavesAndARereadAfterAWriteIsFresh)
{
    ASSERT_EQ(PrechargeBulletins(eleves.mid(0, 3)).size(), 3);
    TBulletinEleve *b = eleves[0]->GetBulletin();
    TBulletinEleveMatieres *lignes = b->GetPeriodes()->GetItem(0)->GetMatieres();
    ASSERT_GT(lignes->Count(), 1);
    const int matiere = lignes->GetItem(0)->MATIEREID;
    // The field is set directly, so Add has to hand the line to the list for saving; the period
    // gets the same treatment below. SaveAll then writes both the line's grade and the period's
    // comment.
    lignes->GetItem(0)->COTE = QStringLiteral("17");
    lignes->Add(lignes->GetItem(0));
    b->GetPeriodes()->GetItem(0)->SetCommentaireTitulaire(QStringLiteral("Très bon trimestre"));
    b->GetPeriodes()->Add(b->GetPeriodes()->GetItem(0));
    b->GetPeriodes()->SaveAll();
    const QString ligne = QStringLiteral(" WHERE BULLETINID = %1 AND PERIODE_NUM = %2 "
                                         "AND MATIEREID = %3")
                              .arg(b->Id)
                              .arg(b->GetPeriodes()->GetItem(0)->PERIODE_NUM)
                              .arg(matiere);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE") + ligne).toString().trimmed(),
        QStringLiteral("17"));
    // The save must also stamp the line in memory, not just the row.
    EXPECT_FALSE(lignes->GetItem(0)->DATE_MODIF.IsZero());

    // Another workstation changes the card: the released card is read again.
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '4'") + ligne);
    // Done while pupil 1 still holds the card preloaded with the old grades, so the 6 found at the
    // end can only come from a new read.
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '6' WHERE BULLETINID = %1")
                .arg(CarteDe(eleves[1])));
    eleves[0]->ReleaseBulletins();
    TBulletinElevePeriode *relue = eleves[0]->GetBulletin()->GetPeriodes()->GetItem(0);
    EXPECT_EQ(relue->GetMatieres()->GetByMatiereClasseId(matiere)->COTE, QStringLiteral("4"));
    EXPECT_EQ(relue->GetCommentaireTitulaire(), QStringLiteral("Très bon trimestre"));
    eleves[1]->ReleaseBulletins();
    // Pupil 0 was read again just above and holds a card, while pupil 1 has just released his: the
    // answer is pupil 1 alone.
    ASSERT_EQ(PrechargeBulletins({eleves[0], eleves[1]}), QList<TEleve *>{eleves[1]});
    EXPECT_EQ(eleves[1]->GetBulletin()->GetPeriodes()->GetItem(0)->GetMatieres()->GetItem(0)->COTE,
              QStringLiteral("6"));
}

} // namespace

// Read for one period only, a card shows the same as read whole: the other
// periods read their lines at their first use, and the period read saves.
TEST_F(Precharge, ACardReadForOnePeriodShowsTheSameAsReadWhole)
{
    const QList<TEleve *> lot = eleves.mid(0, 40);
    std::unique_ptr<TEcole> seul = Annee();
    // The reference is read whole, on the other year, before anything is preloaded.
    QStringList attendu;
    for (TEleve *e : lot)
        attendu << Decrit(seul->GetEleveById(e->ELEVE_ID)->GetBulletin());
    ASSERT_EQ(PrechargeBulletins(lot, 2).size(), lot.size());
    TBulletinEleve *b = lot[0]->GetBulletin();
    ASSERT_GT(b->GetPeriodes()->Count(), 2);
    // Must precede the comparison: Decrit calls GetMatieres on all periods, after which period 1
    // would have its lines too.
    EXPECT_TRUE(b->GetPeriodes()->FindPeriode(2)->HasMatieres());
    EXPECT_FALSE(b->GetPeriodes()->FindPeriode(1)->HasMatieres());
    for (qsizetype i = 0; i < lot.size(); ++i)
        EXPECT_EQ(Decrit(lot[i]->GetBulletin()).toStdString(), attendu[i].toStdString()) << i;

    // Saves through the list of the period that was preloaded, on the second pupil, and then
    // checks the stored row.
    TBulletinEleveMatieres *lignes = lot[1]->GetBulletin()->GetPeriodes()->FindPeriode(2)->GetMatieres();
    ASSERT_GT(lignes->Count(), 0);
    lignes->GetItem(0)->COTE = QStringLiteral("13");
    lignes->Add(lignes->GetItem(0));
    lignes->Save();
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                        "PERIODE_NUM = 2 AND MATIEREID = %2")
                             .arg(lot[1]->GetBulletin()->Id)
                             .arg(lignes->GetItem(0)->MATIEREID))
                  .toString()
                  .trimmed(),
              QStringLiteral("13"));
}

// A walk that reads cards a lot ahead: each pupil gets the card his own read
// gives, a pupil without card still has none, the next lot is not read
// before its turn, and a walk stopped early leaves no card read ahead but
// keeps those held before it.
TEST_F(Precharge, AWalkReadingAheadGivesEachPupilHisOwnCard)
{
    // The positions used below depend on this exact number. With 100 empty places in front, pupil
    // n stands at position n + 100: the one without card at 250, the held one at 300.
    ASSERT_EQ(eleves.size(), 210);
    const int sansCarte = eleves[150]->ELEVE_ID;
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(sansCarte));
    // Ids the year does not know come first: the second lot starts at the
    // 157th pupil.
    QList<TEleve *> parcours(100, nullptr);
    parcours << eleves;
    TEleve *tenu = eleves[200];
    // Read before the walk begins, so the walk finds this card already there and must neither
    // replace nor release it.
    TBulletinEleve *carteTenue = tenu->GetBulletin();

    std::unique_ptr<TEcole> seul = Annee();
    const auto lit = [](TEleve *e) -> QString {
        try {
            return Decrit(e->GetBulletin());
        } catch (const ENoBulletinEleve &) {
            // Here the missing card is the one accepted error; another exception would end the
            // test as a failure.
            return QStringLiteral("aucune");
        }
    };
    // Stops at pupil 180, inside the second lot, which starts at position 256. Pupils after it
    // have been read ahead but not visited.
    constexpr qsizetype kArret = 280;
    {
        // The braces matter: leaving them destroys avance, and that is when the cards read ahead
        // and not reached must be dropped.
        TCartesEnAvance avance(parcours);
        for (qsizetype i = 0; i <= kArret; ++i) {
            // Called for each position in rising order, empty ones included, and before the
            // pupil's card is used.
            avance.Avant(i);
            TEleve *e = parcours[i];
            if (!e)
                continue;
            SCOPED_TRACE(QStringLiteral("eleve %1").arg(e->ELEVE_ID).toStdString());
            EXPECT_EQ(!e->Cache.Slot(TCacheEleve::Bulletins).IsEmpty(), e->ELEVE_ID != sansCarte);
            // Position 200 is still in the first lot and 270 in the second, so 270 must have no
            // card yet.
            if (i == 200)
                EXPECT_TRUE(parcours[270]->Cache.Slot(TCacheEleve::Bulletins).IsEmpty());
            EXPECT_EQ(lit(e).toStdString(), lit(seul->GetEleveById(e->ELEVE_ID)).toStdString());
            // Released as soon as it is compared, as a walk through many pupils would do.
            if (e != tenu)
                e->ReleaseBulletins();
        }
        // Shows that the second lot really was read ahead; without this the empty slots checked
        // below would prove nothing.
        EXPECT_FALSE(parcours[kArret + 1]->Cache.Slot(TCacheEleve::Bulletins).IsEmpty());
    }
    // Of positions 281 to 309, only 300 may still hold a card, the one taken before the walk.
    for (qsizetype i = kArret + 1; i < parcours.size(); ++i)
        EXPECT_EQ(parcours[i]->Cache.Slot(TCacheEleve::Bulletins).IsEmpty(), parcours[i] != tenu) << i;
    EXPECT_EQ(tenu->GetBulletin(), carteTenue);
}
