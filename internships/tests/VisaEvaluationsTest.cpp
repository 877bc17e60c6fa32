/*
 * Checks the pupil evaluation sheets at three levels: the plain scale functions, the sheet lists
 * stored in a database, and the demo data built on top of them. The database tests write through
 * one TVisaEvaluationsEleve and read back through a fresh one for the same pupil and year, so what
 * they compare has been through the tables and not just through memory. A sheet owns a number
 * within its pupil and year, and carries the teachers' rows from which the averages are worked
 * out. Rights are tested by opening a session for a given user around the writes and expecting
 * EDroitRefuse.
 */
#include "internships/VisaEvaluations.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "internships/DemoStages.h"
#include "internships/DemoVisa.h"
#include "internships/InternshipsSchema.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Shared by the writes and the rereads, since a sheet is only found again under the same pupil and
// the same year.
constexpr int kAnnee = 2024;

// Gives each database test its own data module, because gtest builds a new fixture object per
// test. Rows written by one test are therefore not counted by another.
class VisaEvaluations : public ::testing::Test
{
protected:
    VisaEvaluations()
    {
        // Both schemas are registered before the data module is created, so they are known by the
        // time it sets up its database.
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
    }

    // The raw row of a sheet, as another program would read it.
    static QVariant Colonne(int ficheId, const QString &colonne)
    {
        // Goes round the sheet classes on purpose. The column name is pasted into the text because
        // SQL cannot bind an identifier as a parameter; the row number is bound. NULL comes back
        // as an invalid QVariant, which lets a test tell it from a stored 0.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT %1 FROM VISA_EVALUATION_ELEVE WHERE VISA_EVALUATION_ELEVE_ID = :i")
                        .arg(colonne));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(ficheId);
        q.Open();
        return q.FieldByName(colonne).IsNull() ? QVariant() : QVariant(q.FieldByName(colonne).AsInteger());
    }

    std::unique_ptr<TestDataModule> env;
};

TEST(VisaEchelle, LesMoyennesLaissentLesZerosEtArrondissentDemiVersLeHaut)
{
    struct Cas
    {
        QList<int> codes;
        int attendu;
    };
    // Zero means no code was given, so it counts neither in the sum nor in the divisor: 2, 0, 3 is
    // 5 / 2 = 2.5 and gives 3. Dividing by three would give 1.67 and so 2.
    const Cas cas[] = {
        {{3, 4}, 4},       // 3.5
        {{2, 0, 3}, 3},    // the zero row left out, 2.5
        {{3, 3, 4}, 3},    // 3.33
        {{0, 0, 0}, 0},    // not evaluated
        {{}, 0},           // no teacher
        {{1, 2}, 2},       // 1.5
        {{5, 4, 4, 4}, 4}, // 4.25
        {{3, 4, 0}, 4},    // a third teacher without code does not lower it
    };
    for (const Cas &c : cas) {
        // Labels a failure with the codes of the case, such as 2,0,3, since the assertion alone
        // would show just the two averages.
        SCOPED_TRACE(QStringList([&] {
                         QStringList t;
                         for (int v : c.codes)
                             t << QString::number(v);
                         return t;
                     }())
                         .join(QLatin1Char(','))
                         .toStdString());
        EXPECT_EQ(MoyenneVisa(c.codes), c.attendu);
    }
}

TEST(VisaEchelle, LettresEtCodesSeCorrespondent)
{
    // Case and surrounding blanks do not matter, and the empty text is the valid code 0. Anything
    // else is -1, and TB shows that the whole text must match, not one letter in it.
    const struct
    {
        const char *lettre;
        int code;
    } cas[] = {{"", 0},  {"I", 1}, {"F", 2},   {"S", 3},  {"B", 4},  {"E", 5},
               {"b", 4}, {"e", 5}, {" s ", 3}, {"x", -1}, {"TB", -1}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.lettre);
        EXPECT_EQ(CodeVisa(QString::fromLatin1(c.lettre)), c.code);
    }
    // Round trip over the full range 0 to 5, so a letter changed in one direction only is caught.
    // Codes on either side of the range give an empty text.
    for (int code = 0; code <= 5; ++code)
        EXPECT_EQ(CodeVisa(LettreVisa(code)), code);
    EXPECT_EQ(LettreVisa(6), QString());
    EXPECT_EQ(LettreVisa(-1), QString());
}

TEST(VisaEchelle, LesCriteresSontRangesParFamille)
{
    // The three families hold 5, 4 and 4 criteria, numbered from 1 without gap or overlap, 13 in
    // all. A family index past the last gives an empty list.
    EXPECT_EQ(CriteresFamilleVisa(0), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(CriteresFamilleVisa(1), (QList<int>{6, 7, 8, 9}));
    EXPECT_EQ(CriteresFamilleVisa(2), (QList<int>{10, 11, 12, 13}));
    EXPECT_TRUE(CriteresFamilleVisa(3).isEmpty());
    EXPECT_EQ(LibelleFamilleVisa(2), QStringLiteral("RESSOURCES PERSONNELLES"));
    // A set drops duplicates, so a size of 13 proves that no two criteria are stored in the same
    // column.
    std::set<std::string> colonnes;
    for (int i = 0; i < kNbCriteresVisa; ++i) {
        // The table is read by position, so the entry at index i must be criterion i + 1; index 2
        // below is criterion 3.
        EXPECT_EQ(CriteresVisa()[i].Numero, i + 1);
        colonnes.insert(CriteresVisa()[i].Colonne);
    }
    EXPECT_EQ(colonnes.size(), 13U);
    EXPECT_EQ(CriteresVisa()[2].LibelleCourt, QStringLiteral("Norm. Sécu."));
}

// A pupil without sheets; a sheet made on first entry, with its number, date
// and one code; read back with 0 for every other code and no internship.
TEST_F(VisaEvaluations, UneFicheEstCreeeALaPremiereSaisie)
{
    TEleve eleve(kAnnee);
    eleve.ELEVE_ID = 41;
    TVisaEvaluationsEleve *fiches = eleve.GetVisaEvaluations();
    ASSERT_NE(fiches, nullptr);
    // The pupil hands out the same list on a second call, so sheets added through one pointer are
    // seen through the other.
    EXPECT_EQ(eleve.GetVisaEvaluations(), fiches);
    EXPECT_EQ(fiches->Count(), 0);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(fiches->FindByNumero(n), nullptr);

    const TDateTime jour = TDateTime::EncodeDate(2025, 3, 14);
    auto *f = new TVisaEvaluationEleve;
    // Number 2 is used while number 1 does not exist: the numbers need not start at 1 nor follow
    // each other.
    f->NUMERO_EVALUTION = 2;
    f->DATE_EVALUTATION = jour;
    // This array counts from 0 while CodeEleve() counts from 1. The F stored here at index 0 is
    // code 2 and is read back below as CodeEleve(1).
    f->CodesEleve[0] = CodeVisa(QStringLiteral("F"));
    fiches->Add(f);
    ASSERT_TRUE(fiches->Save());
    EXPECT_GT(f->Id, 0);
    ASSERT_NE(f->GetProfs(), nullptr);
    EXPECT_EQ(f->GetProfs()->Count(), 0);

    EXPECT_EQ(Colonne(f->Id, QStringLiteral("STAGE_ID")).toInt(), 0);
    // toInt() also gives 0 for an invalid QVariant, so it takes isValid() to show that a real 0
    // was stored.
    EXPECT_TRUE(Colonne(f->Id, QStringLiteral("STAGE_5E_ID")).isValid()) << "written 0, not NULL";
    EXPECT_TRUE(Colonne(f->Id, QStringLiteral("ADAPTABILITE_EMPLOYEUR")).isValid());
    EXPECT_EQ(Colonne(f->Id, QStringLiteral("ADAPTABILITE_EMPLOYEUR")).toInt(), 0);

    // A separate list built from the pupil number alone, so the values below come from the tables
    // and not from the object just saved.
    TVisaEvaluationsEleve relues(41, kAnnee);
    ASSERT_EQ(relues.Count(), 1);
    EXPECT_EQ(relues.FindByNumero(1), nullptr);
    const TVisaEvaluationEleve *r = relues.FindByNumero(2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->DATE_EVALUTATION.ToDate(), jour.ToDate());
    EXPECT_EQ(r->CodeEleve(1), 2);
    for (int k = 2; k <= 13; ++k)
        EXPECT_EQ(r->CodeEleve(k), 0);
    for (int k = 1; k <= 13; ++k)
        EXPECT_EQ(r->CodeEmployeur(k), 0);
    EXPECT_EQ(r->STAGE_ID, 0);
    EXPECT_EQ(r->STAGE_5E_ID, 0);
    // Another year and another pupil see nothing of it.
    EXPECT_EQ(TVisaEvaluationsEleve(41, kAnnee - 1).Count(), 0);
    EXPECT_EQ(TVisaEvaluationsEleve(42, kAnnee).Count(), 0);
}

// Teacher rows of three sheets: each sheet gets its own rows back with the
// averages, the counters give distinct identifiers, the rows are read with
// the sheets (no per-sheet query is opened) and a change is written after.
TEST_F(VisaEvaluations, LesLignesDesProfesseursDonnentLaMoyenne)
{
    {
        // The inner block destroys this list before the reread, which leaves the database as the
        // sole source for the second half.
        TVisaEvaluationsEleve fiches(7, kAnnee);
        for (int n = 1; n <= 3; ++n) {
            TVisaEvaluationEleve *f = fiches.FicheOuCree(n, TDateTime::EncodeDate(2025, 1, n));
            ASSERT_NE(f, nullptr);
            // Asking again for a number that exists returns the same sheet, and the empty date
            // passed here does not matter.
            EXPECT_EQ(fiches.FicheOuCree(n, TDateTime()), f);
            // For criterion 1 the three teachers give 3, 4, 0 on sheet 1, then 3, 0, 0 on sheet 2
            // and 3, 0, 2 on sheet 3.
            const struct
            {
                int prof;
                int assiduite;
            } lignes[] = {{101, 3}, {102, n == 1 ? 4 : 0}, {103, n == 3 ? 2 : 0}};
            for (const auto &l : lignes) {
                auto *p = new TVisaEvaluationProf;
                p->PROF_ID = l.prof;
                p->NUMERO_EVALUTION = n;
                p->SetCode(1, l.assiduite);
                // Criterion 13 gets 5 from each teacher, so its average is 5 on the three sheets,
                // while criterion 5 is left unset and must average 0.
                p->SetCode(13, 5);
                f->GetProfs()->Add(p);
            }
            ASSERT_TRUE(f->GetProfs()->Save());
        }
        std::set<int> ids;
        // Row identifiers go in negated so that a row and a sheet sharing a number do not merge in
        // the set. Three sheets and nine rows make the 12 expected.
        for (int i = 0; i < fiches.Count(); ++i) {
            ids.insert(fiches.GetItem(i)->Id);
            for (int j = 0; j < fiches.GetItem(i)->GetProfs()->Count(); ++j)
                ids.insert(-fiches.GetItem(i)->GetProfs()->GetItem(j)->Id);
        }
        EXPECT_EQ(ids.size(), 12U);
    }
    TVisaEvaluationsEleve relues(7, kAnnee);
    ASSERT_EQ(relues.Count(), 3);
    const struct
    {
        int numero, moyenne;
    } cas[] = {{1, 4}, {2, 3}, {3, 3}}; // 3.5 ; 3 alone ; (3 + 2) / 2
    for (const auto &c : cas) {
        SCOPED_TRACE(c.numero);
        const TVisaEvaluationEleve *f = relues.FindByNumero(c.numero);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetProfs()->Count(), 3);
        // The rows are there although their own query was never left open, which shows that they
        // were loaded along with the sheets.
        EXPECT_FALSE(f->GetProfs()->Query->Active());
        EXPECT_EQ(f->GetMoyenneProfs(1), c.moyenne);
        EXPECT_EQ(f->GetMoyenneProfs(13), 5);
        EXPECT_EQ(f->GetMoyenneProfs(5), 0);
        EXPECT_NE(f->GetProfs()->FindByNumeroProf(c.numero, 102), nullptr);
        // Asks a sheet for another sheet's number, 2 on sheet 1 and 1 on the others, to show that
        // no row strayed between sheets.
        EXPECT_EQ(f->GetProfs()->FindByNumeroProf(c.numero == 1 ? 2 : 1, 102), nullptr);
    }
    // A change of a read row is written under its sheet.
    TVisaEvaluationEleve *deux = relues.FindByNumero(2);
    // This row already belongs to the list. Adding it again submits the change without duplicating
    // it: the count stays 3 and the average becomes (3 + 5) / 2 = 4.
    TVisaEvaluationProf *p = deux->GetProfs()->FindByNumeroProf(2, 102);
    p->SetCode(1, 5);
    deux->GetProfs()->Add(p);
    ASSERT_TRUE(deux->GetProfs()->Save());
    TVisaEvaluationsEleve encore(7, kAnnee);
    EXPECT_EQ(encore.FindByNumero(2)->GetMoyenneProfs(1), 4);
    EXPECT_EQ(encore.FindByNumero(2)->GetProfs()->Count(), 3);
}

// A teacher's session writes his own row and the empty sheet it needs, not
// another teacher's row nor the pupil's codes; the office writes every row.
TEST_F(VisaEvaluations, UnProfesseurNEcritQueSaPropreLigne)
{
    TUser prof;
    prof.NomUtilisateur = QStringLiteral("M Martin");
    prof.SessionOuverte = true;
    prof.ProfesseurId = 101;
    {
        SessionDroits session(prof);
        TVisaEvaluationsEleve fiches(9, kAnnee);
        // The last argument is the teacher the sheet is made for, the same 101 as the session. The
        // sheet has an Id at once, before any call to Save.
        TVisaEvaluationEleve *f = fiches.FicheOuCree(1, TDateTime::EncodeDate(2025, 2, 1), 101);
        ASSERT_GT(f->Id, 0);
        auto *sienne = new TVisaEvaluationProf;
        sienne->PROF_ID = 101;
        sienne->NUMERO_EVALUTION = 1;
        sienne->SetCode(2, 4);
        f->GetProfs()->Add(sienne);
        EXPECT_TRUE(f->GetProfs()->Save());

        // The list accepts another teacher's row in memory; the refusal comes when it is saved.
        auto *autre = new TVisaEvaluationProf;
        autre->PROF_ID = 102;
        autre->NUMERO_EVALUTION = 1;
        f->GetProfs()->Add(autre);
        EXPECT_THROW(f->GetProfs()->Save(), EDroitRefuse);
        // Taken out of the list before being deleted, so that the list does not keep a dangling
        // pointer.
        f->GetProfs()->Remove(autre);
        delete autre;

        // The 3 stays in this object after the refusal, which is why the check that the stored
        // code is still 0 uses a list read later.
        f->CodesEleve[0] = 3;
        fiches.Add(f);
        EXPECT_THROW(fiches.Save(), EDroitRefuse);
        // A sheet he did not make alone stays refused.
        EXPECT_THROW(fiches.FicheOuCree(2, TDateTime::EncodeDate(2025, 2, 1), 101), EDroitRefuse);
        // A refused creation must not leave a half-made sheet behind in the list.
        EXPECT_EQ(fiches.FindByNumero(2), nullptr);
    }
    TVisaEvaluationsEleve relues(9, kAnnee);
    ASSERT_EQ(relues.Count(), 1);
    EXPECT_EQ(relues.GetItem(0)->CodeEleve(1), 0);
    ASSERT_EQ(relues.GetItem(0)->GetProfs()->Count(), 1);
    EXPECT_EQ(relues.GetItem(0)->GetMoyenneProfs(2), 4);
    // The office without the internships module is refused too.
    TUser bureau = UtilisateurTousDroits();
    // Starts from a user with full rights and takes the module authorisations away, so the refusal
    // can only come from them.
    bureau.Autorisation = 0;
    SessionDroits session(bureau);
    EXPECT_THROW(relues.FicheOuCree(3, TDateTime::EncodeDate(2025, 2, 1)), EDroitRefuse);
    EXPECT_EQ(relues.Count(), 1);
}

// The demo school's sheets: three pupils of the fifth and sixth years (the
// school has no vocational class), two sheets each with two teachers' rows,
// the sheet's internship the pupil's of the year; a second run adds nothing.
TEST(VisaDemo, LaDemoDonneDesFichesAQuelquesEleves)
{
    // A plain TEST with its own setup, because it needs the demo schema in place of the one the
    // fixture registers.
    RegisterDemoSchema();
    RegisterInternshipsSchema();
    auto env = std::make_unique<TestDataModule>();
    const SchoolFixtureResult school = BuildSchoolFixture({.students = 40, .year = kAnnee});
    // The internships come first because the sheets refer to them by STAGE_ID.
    BuildDemoStages(school.year, school.studentIds);
    BuildDemoVisa(school.year, school.studentIds);
    BuildDemoVisa(school.year, school.studentIds);
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT ELEVE_ID) FROM VISA_EVALUATION_ELEVE"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 6);
    EXPECT_EQ(q.Fields(1).AsInteger(), 3);
    q.Close();
    // SQL().Add appends, so without the Clear the new statement would be glued to the previous
    // one.
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM VISA_EVALUATION_PROF"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 12);
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM VISA_EVALUATION_ELEVE"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        TVisaEvaluationsEleve fiches(id, kAnnee);
        ASSERT_NE(fiches.FindByNumero(2), nullptr);
        EXPECT_GT(fiches.FindByNumero(2)->GetMoyenneProfs(1), 0);
        EXPECT_GT(fiches.FindByNumero(1)->CodeEleve(13), 0);
        TEleve eleve(kAnnee);
        eleve.ELEVE_ID = id;
        // Zero means the sheet names no internship. Any other number must be found among the
        // pupil's own internships of that year.
        const int stage = fiches.FindByNumero(1)->STAGE_ID;
        if (stage != 0)
            EXPECT_NE(eleve.GetStages()->FindById(stage), nullptr);
    }
}

} // namespace
