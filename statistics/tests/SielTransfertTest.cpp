// Student files transferred into the database: pupils recognised, created or
// updated, change dates, the year closing, the exits, a fault mid-pupil.

#include "statistics/SielTransfert.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "statistics/SielImport.h"
#include "statistics/tests/SielFixture.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace siel_test;

namespace {

// Drives whole transfers of small generated files into a database built for each test, then checks
// the report, the status of each row and the stored rows. A test usually creates its pupils with
// Inscrit, alters them by SQL, loads the year again with Charge, reads a file with Lit and runs it
// with Transfere. The year in memory does not follow direct SQL, so Charge must come between such
// a change and the transfer. The dialogs are lambdas that record their calls and give fixed
// answers, and the message boxes are answered by a ScriptedMessageResponder. GlobalParams, the
// clock and the settings are shared by the whole process and put back by the fixture.
constexpr int kAnneeTr = 2024;
const QString kOrdinaireTr = QStringLiteral("Siel (ordinaire)");
using A = MessageAnswer;

// One line of ETUDES, as the tests compare it.
QString TrEtude(const QString &classe, const QString &sous, int annee, const QString &insClasse = {},
                const QString &sortie = {})
{
    // An open study row ends with an empty field: "1 D1 1 C|B|2024|2024-09-01|".
    return QStringList{classe, sous, QString::number(annee), insClasse, sortie}.join(u'|');
}

// Owns the database, the year loaded from it and the temporary files of one test. The helpers
// below build, read, transfer and look up, so that a test states only its differences.
class SielTransfertDb : public ::testing::Test
{
protected:
    SielTransfertDb()
    {
        // Taken before anything below can change the parameters.
        savedParams = GlobalParams;
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        // The school has no pupils, so the counts in the tests can be exact.
        school = BuildSchoolFixture({.students = 0, .year = kAnneeTr});
        GlobalParams.ANNEE = kAnneeTr;
        GlobalParams.SRCINFELEV = kOrdinaireTr;
        GlobalParams.NOCHK_GRIL = false;
        GlobalParams.MULTI_SIEL = false;
        GlobalParams.MULTISIEL2 = false;
        GlobalParams.PRJ_INSCRI = false;
        GlobalParams.PRJ_SPES = false;
        GlobalParams.IMPLANTA.clear();
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 15, 10, 0, 0));
        // Comes last, as the year is loaded from the rows just built and under the parameters and
        // date just set.
        Charge();
    }
    ~SielTransfertDb() override
    {
        // The year is freed while the database and the test's parameters are still in place.
        ecole.reset();
        GlobalParams = savedParams;
        // Settings outlast the process, unlike the test database, so what a test leaves under this
        // key would be found by the next one. remove() takes the key's children too.
        QSettings().remove(QStringLiteral("Deploiement"));
        Clock::Reset();
    }

    // Loads the year from the database as it now stands. The fixture owns the result, and every
    // pointer into the former year is dead after the call.
    TEcole *Charge(int annee = kAnneeTr)
    {
        // Frees the old year before the new one is built, so the two do not exist side by side.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(),
                                         std::nullopt, false);
        return ecole.get();
    }

    // Pupil n of the fixture's files, with some fields of his line changed.
    static QStringList Ligne(int n, const Eleve &changes = {}, int annee = kAnneeTr)
    {
        // Starts from a valid pupil; insert() then replaces the values named in `changes`. An
        // empty value given there blanks the field, which is how a row is put in error.
        Eleve e = EleveValide(TSourceSiel::Ordinaire, annee, n);
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            e.insert(it.key(), it.value());
        return CellulesEleve(TSourceSiel::Ordinaire, e);
    }
    // Both ends are included: (1, 12) gives twelve lines.
    static QList<QStringList> Lignes(int premier, int dernier, int annee = kAnneeTr)
    {
        QList<QStringList> l;
        for (int n = premier; n <= dernier; ++n)
            l.append(Ligne(n, {}, annee));
        return l;
    }

    // The file read and checked as the window does; the reader's boxes are
    // answered by `reponses` where the test expects some.
    std::unique_ptr<TSiel> Lit(const QList<QStringList> &lignes, bool deuxAnnees = false,
                               const QString &implantations = {})
    {
        // The parameters stay on 2024 even when the lines are made for 2025: that difference is
        // what makes a next-year file.
        TParametresSiel p = ParametresDeTest(kOrdinaireTr, kAnneeTr);
        p.deuxAnnees = deuxAnnees;
        p.implantations = implantations;
        auto siel = std::make_unique<TSiel>(p, ReferentielsDeTest());
        siel->SetStudentList({}, false);
        // A new name for each reading, as several tests read more than one file.
        const QString chemin = EcritFichier(dir, QStringLiteral("f%1.csv").arg(++fichiers),
                                            ContenuFichier(TSourceSiel::Ordinaire, lignes));
        EXPECT_TRUE(siel->OpenFile(chemin));
        return siel;
    }

    // Takes the dialogs by value: rechargeEcole is set here over whatever the caller gave, and the
    // caller's own copy can serve again.
    TBilanTransfertSiel Transfere(TSiel &siel, TDialoguesSiel d = {}, QStringList *messages = nullptr)
    {
        d.rechargeEcole = [this] { return Charge(); };
        // A variable of its own, since the transfer has to move this pointer to the year it loads.
        // The check below compares it with the fixture's, which Charge has replaced in the
        // meantime.
        TEcole *annee = ecole.get();
        TTransfertSiel t(siel, annee, d);
        const TBilanTransfertSiel b = t.Transfer();
        // Copied now because the transfer object ends with this function. These are its own
        // messages, not those of the reader.
        if (messages)
            *messages = t.Messages();
        EXPECT_EQ(annee, ecole.get()) << "the window keeps the year loaded last";
        return b;
    }

    // The first file of the tests: pupils premier..dernier created.
    void Inscrit(int premier, int dernier)
    {
        // Lives only for this call, so the test's own responder, made later, gets the boxes of the
        // transfer under test. The ASSERTs below leave this function only, not the test that
        // called it.
        ScriptedMessageResponder aucun;
        auto siel = Lit(Lignes(premier, dernier));
        TDialoguesSiel d;
        d.dateSortie = [](TEleve *) { return TDateTime(); };
        const TBilanTransfertSiel b = Transfere(*siel, d);
        ASSERT_EQ(b.nouveaux, dernier - premier + 1);
        ASSERT_TRUE(aucun.Shown().isEmpty());
    }

    static QStringList Statuts(const TSiel &siel)
    {
        // In the order of the file's lines, so that the tests can compare it position by position.
        QStringList s;
        for (const TLigneSiel &l : siel.Lignes())
            s.append(l.statut);
        return s;
    }

    static QString Matricule(int n) { return QStringLiteral("M%1").arg(n, 5, 10, QChar(u'0')); }
    static QString Valeur(const QString &sql) { return FirstValue(sql).toString(); }
    // Gives 0 when the query finds nothing.
    static int Entier(const QString &sql) { return FirstValue(sql).toInt(); }
    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    // Looks for the name, so a test that changes the name by SQL must fetch the id beforehand. 0
    // means that no such pupil exists.
    static int Id(int n)
    {
        return Entier(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE NOM = 'Elève%1'").arg(n));
    }

    // The pupil's study rows, oldest first.
    static QStringList Etudes(int eleveId)
    {
        // ETUDE_ID order puts the row a transfer adds after the one that was there before.
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT CLASSE_CODE, SOUS_CLASSE, ANNEE_SCOLAIRE, DATE_INS_CLASSE, DATE_SORTIE "
                           "FROM ETUDES WHERE ELEVE_ID = :i ORDER BY ETUDE_ID"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
        q.Open();
        QStringList rows;
        // Drops the time of day, and turns NULL into an empty field.
        auto jour = [&q](int c) {
            return q.Fields(c).IsNull() ? QString() : q.Fields(c).AsDateTime().ToDate().toString(Qt::ISODate);
        };
        for (q.First(); !q.Eof(); q.Next())
            rows.append(TrEtude(q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsInteger(),
                                jour(3), jour(4)));
        return rows;
    }

    TQuioGlobalParams savedParams;
    // Declared before the year, so it is destroyed after it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QTemporaryDir dir;
    int fichiers = 0;
};

} // namespace

// Runs the same file twice: the first run must create each pupil with one study row, the second
// must find them all and add none.
TEST_F(SielTransfertDb, ACurrentYearFileCreatesItsPupilsThenFindsThemByMatricule)
{
    ScriptedMessageResponder reponses;
    auto premier = Lit(Lignes(1, 5));
    QStringList messages;
    TDialoguesSiel d;
    // Counts the exits offered over both runs, as `d` serves twice. It has to stay 0 because no
    // pupil is missing from the file.
    int offerts = 0;
    d.dateSortie = [&offerts](TEleve *) {
        ++offerts;
        return TDateTime();
    };
    TBilanTransfertSiel b = Transfere(*premier, d, &messages);
    EXPECT_TRUE(b.termine);
    EXPECT_EQ(b.nouveaux, 5);
    EXPECT_EQ(b.anciens, 0);
    EXPECT_EQ(Statuts(*premier), QStringList(5, StatutSiel::Nouveau));
    // The whole list is compared, so one message more or less fails the test.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Total d'anciens élèves  : 0"),
                                     QStringLiteral("Total de nouveaux élèves : 5"),
                                     QStringLiteral("Nombre total d'élèves radié : 0")}));
    // A reader serves for one transfer; the second run below reads the file again with a new one.
    EXPECT_FALSE(premier->TransfertPossible());
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        ASSERT_GT(Id(n), 0);
        EXPECT_EQ(Valeur(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE ELEVE_ID = %1").arg(Id(n))),
                  Matricule(n));
        // The class is dated from 1 September, the start of the year, although the clock stands at
        // 15 October.
        EXPECT_EQ(Etudes(Id(n)), QStringList{TrEtude(QStringLiteral("1 D1 1 C"), QStringLiteral("A"),
                                                     kAnneeTr, QStringLiteral("2024-09-01"))});
        EXPECT_NE(ecole->GetEleveByMatricule(Matricule(n)), nullptr) << "the year is loaded again";
    }

    // The same file again: every pupil is found, nothing is added.
    const int eleves = Entier(QStringLiteral("SELECT COUNT(*) FROM ELEVES"));
    const int etudes = Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES"));
    auto second = Lit(Lignes(1, 5));
    b = Transfere(*second, d);
    EXPECT_EQ(b.anciens, 5);
    EXPECT_EQ(b.nouveaux, 0);
    EXPECT_EQ(Statuts(*second), QStringList(5, StatutSiel::DansAnnee));
    EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), eleves);
    EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES")), etudes);
    EXPECT_EQ(offerts, 0);
    EXPECT_TRUE(reponses.Shown().isEmpty());
}

// Gives every pupil a different trace in the database, then transfers one file holding them all.
// Each must be matched to his own record, and only the seventh created.
TEST_F(SielTransfertDb, PupilsAreRecognisedByMatriculeNationalNumberPreEnrolmentOrIdentity)
{
    Inscrit(1, 6);
    // Fetched before the updates below: afterwards pupil 6 is called Provisoire and a search by
    // his name would find nobody.
    const int id2 = Id(2), id3 = Id(3), id4 = Id(4), id5 = Id(5), id6 = Id(6);
    // 3: no matricule nor national number yet, found by identity.
    Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL, NISS = NULL WHERE ELEVE_ID = %1").arg(id3));
    // 4: last year's pupil only.
    Exec(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = 2023 WHERE ELEVE_ID = %1").arg(id4));
    // 5: enrolled online: no matricule, another first name, his national number.
    Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL, PRENOM = 'Web' WHERE ELEVE_ID = %1").arg(id5));
    // 6: enrolled online under a name the file does not give, chosen by the user.
    Exec(QStringLiteral(
             "UPDATE ELEVES SET MATRICULE = NULL, NISS = NULL, NOM = 'Provisoire', PRENOM = 'Inscrit' "
             "WHERE ELEVE_ID = %1")
             .arg(id6));
    // The transfer looks for pupils in the loaded year, which does not yet know the changes just
    // made by SQL.
    Charge();

    // Pupil 2 comes with another matricule and is to be found by his national number; 7 is unknown
    // to the database.
    QList<QStringList> lignes{Ligne(1), Ligne(2, {{TChampSiel::Matricule, QStringLiteral("M20002")}}),
                              Ligne(3), Ligne(4),
                              Ligne(5), Ligne(6),
                              Ligne(7)};
    ScriptedMessageResponder reponses{A::Yes}; // 6's name: "Provisoire" becomes "Elève6"
    auto siel = Lit(lignes);
    QStringList proposes;
    TDialoguesSiel d;
    // The answer is a position in the list of candidates, or -1 for none of them, which indexOf
    // also gives when the text is absent. The surname is shown in capitals there.
    d.choisitPreinscrit = [&proposes](const TInfoSiel &fiche, const QStringList &candidats) {
        proposes.append(fiche.Nom + QStringLiteral(": ") + candidats.join(u','));
        return fiche.Nom == QStringLiteral("Elève6")
                   ? int(candidats.indexOf(QStringLiteral("PROVISOIRE Inscrit")))
                   : -1;
    };
    d.dateSortie = [](TEleve *) { return TDateTime(); };
    const TBilanTransfertSiel b = Transfere(*siel, d);

    // Pupil 3 has a status of his own for a match by identity, and 4 one for a former pupil. 5,
    // found by his number, and 6, chosen by the user, end up like pupils already in the year.
    EXPECT_EQ(Statuts(*siel),
              (QStringList{StatutSiel::DansAnnee, StatutSiel::DansAnnee, StatutSiel::DansAnneeSansMatricule,
                           StatutSiel::AncienIdentifie, StatutSiel::DansAnnee, StatutSiel::DansAnnee,
                           StatutSiel::Nouveau}));
    EXPECT_EQ(b.anciens, 6);
    // Pupil 7 is not in the proposals checked below although nobody was found for him: 6 has taken
    // the only candidate, so there is nothing left to choose from.
    EXPECT_EQ(b.nouveaux, 1);
    // Only the rows nobody was found for see the candidates left.
    EXPECT_EQ(proposes, (QStringList{QStringLiteral("Elève6: PROVISOIRE Inscrit")}));
    // Only the surname of 6 needs an answer: the first name of 5 goes from "Web" to "Prénom5"
    // without a box.
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_TRUE(reponses.Shown().at(0).text.contains(QStringLiteral("Provisoire Inscrit")));

    const struct
    {
        int id;
        const char *identite; // NOM|PRENOM|MATRICULE|ANCIEN_MATRICULE
        // Pupil 4's only row was moved to 2023, so his 2024 row has to be a new one; the others
        // must not get a second.
        int etudes2024;
    } attendus[] = {
        {id2, "Elève2|Prénom2|M20002|M00002", 1}, {id3, "Elève3|Prénom3|M00003|", 1},
        {id4, "Elève4|Prénom4|M00004|", 1},       {id5, "Elève5|Prénom5|M00005|", 1},
        {id6, "Elève6|Prénom6|M00006|", 1},
    };
    for (const auto &a : attendus) {
        SCOPED_TRACE(a.identite);
        // In SQL, joining a NULL makes the whole text NULL, hence the COALESCE for pupils without
        // a former matricule. For pupil 2 the matricule M00002 moves there when M20002 replaces
        // it.
        EXPECT_EQ(Valeur(QStringLiteral("SELECT NOM || '|' || PRENOM || '|' || MATRICULE || '|' || "
                                        "COALESCE(ANCIEN_MATRICULE, '') FROM ELEVES WHERE ELEVE_ID = %1")
                             .arg(a.id)),
                  QString::fromUtf8(a.identite));
        EXPECT_EQ(
            Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND ANNEE_SCOLAIRE = 2024")
                       .arg(a.id)),
            a.etudes2024);
    }
    // Six known pupils and one new: a failed match would have created an eighth.
    EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), 7);
}

// One answer governs the whole row: after a No to the new name, the new sub-class in the same line
// is not written either. The row still counts as a known pupil, and the run goes on.
TEST_F(SielTransfertDb, ARefusedNameChangeLeavesNameAndStudyAsTheyWereAndCountsTheRow)
{
    Inscrit(1, 2);
    const int id1 = Id(1);
    ScriptedMessageResponder reponses{A::No};
    // Pupil 2 has the same change of sub-class without a new name, which shows that the change
    // itself would have been made.
    auto siel = Lit({Ligne(1, {{TChampSiel::Nom, QStringLiteral("Autrenom")}, {TChampSiel::SousClasse, "B"}}),
                     Ligne(2, {{TChampSiel::SousClasse, QStringLiteral("B")}})});
    TDialoguesSiel d;
    // Without a date the change is written into the existing row: pupil 2 goes to B and keeps
    // 2024-09-01.
    d.dateChangement = [](TEleve *, const TInfoSiel &, const QString &) { return TDateTime(); };
    d.dateSortie = [](TEleve *) { return TDateTime(); };
    const TBilanTransfertSiel b = Transfere(*siel, d);
    EXPECT_EQ(b.anciens, 2);
    EXPECT_EQ(Statuts(*siel), QStringList(2, StatutSiel::DansAnnee));
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_TRUE(
        reponses.Shown().at(0).text.startsWith(QStringLiteral("Confirmez-vous la modification du nom")));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT NOM FROM ELEVES WHERE ELEVE_ID = %1").arg(id1)),
              QStringLiteral("Elève1"));
    EXPECT_EQ(Etudes(id1), QStringList{TrEtude("1 D1 1 C", "A", kAnneeTr, "2024-09-01")});
    EXPECT_EQ(Etudes(Id(2)), QStringList{TrEtude("1 D1 1 C", "B", kAnneeTr, "2024-09-01")});
}

// Moves one pupil from sub-class A to B on several days. A dated change closes the old row and
// opens a new one; without a date the existing row is rewritten.
TEST_F(SielTransfertDb, AClassChangeIsDatedFromTheTenthOfSeptemberOutsideTwoYearMode)
{
    struct Cas
    {
        const char *nom;
        TDateTime aujourdhui;
        bool deuxAnnees;
        TDateTime reponse; // the dialog's date
        // Whether the dialog must open. Where it must not, the case still gives a date, so a date
        // used by mistake would show as a second row.
        bool demande;
        QStringList etudes;
    };
    // The row rewritten in place: the new sub-class with the old starting date.
    const QString b1 = TrEtude("1 D1 1 C", "B", kAnneeTr, "2024-09-01");
    // With the answer 16 September, the row in A ends the day before, on the 15th, and the row in
    // B starts on the 16th, so the two do not overlap.
    const Cas cas[] = {
        {"5 September", MakeDate(5, 9, 2024), false, MakeDate(6, 9, 2024), false, {b1}},
        {"10 September",
         MakeDate(10, 9, 2024),
         false,
         MakeDate(16, 9, 2024),
         true,
         {TrEtude("1 D1 1 C", "A", kAnneeTr, "2024-09-01", "2024-09-15"),
          TrEtude("1 D1 1 C", "B", kAnneeTr, "2024-09-16")}},
        {"dialog closed", MakeDate(15, 9, 2024), false, TDateTime(), true, {b1}},
        {"two-year mode", MakeDate(15, 9, 2024), true, MakeDate(16, 9, 2024), false, {b1}},
    };
    Inscrit(1, 1);
    const int id = Id(1);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Keeps the pupil's oldest row and drops the one an earlier case may have added. It must
        // come before the next statement, whose subquery may return only one row.
        Exec(QStringLiteral(
                 "DELETE FROM ETUDES WHERE ELEVE_ID = %1 AND ETUDE_ID <> (SELECT MIN(ETUDE_ID) FROM "
                 "ETUDES WHERE ELEVE_ID = %1)")
                 .arg(id));
        // Puts the row back to A, open and dated from the enrolment, as Inscrit left it.
        Exec(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'A', DATE_SORTIE = NULL, DATE_INS_CLASSE = %2 "
                            "WHERE ELEVE_ID = %1")
                 .arg(id)
                 .arg(QStringLiteral("(SELECT INSCRIPTION_DATE FROM ETUDES WHERE ELEVE_ID = %1)").arg(id)));
        Charge();
        // Set after the pupil's enrolment and before the transfer, which decides by this date
        // whether to ask.
        Clock::SetFixed(c.aujourdhui);
        ScriptedMessageResponder aucun;
        auto siel = Lit({Ligne(1, {{TChampSiel::SousClasse, QStringLiteral("B")}})}, c.deuxAnnees);
        QStringList questions;
        TDialoguesSiel d;
        // Notes the pupil, the sub-class asked for and the wording, so a single comparison covers
        // whether and what was asked.
        d.dateChangement = [&](TEleve *e, const TInfoSiel &f, const QString &texte) {
            questions.append(e->NOM + QLatin1Char(' ') + f.SousClasse + QLatin1Char(' ') + texte);
            return c.reponse;
        };
        d.dateSortie = [](TEleve *) { return TDateTime(); };
        Transfere(*siel, d);
        EXPECT_EQ(questions, c.demande ? QStringList{QStringLiteral(
                                             "Elève1 B Veuillez indiquer la date du changement de classe:")}
                                       : QStringList{});
        EXPECT_EQ(Etudes(id), c.etudes);
    }
}

// Reads a 2025 file while the school is in 2024. Unless both questions get a Yes, the database and
// the current year must stay as they are.
TEST_F(SielTransfertDb, ANextYearFileClosesTheYearOnlyAfterBothAnswers)
{
    struct Cas
    {
        const char *nom;
        QList<MessageAnswer> reponses;
        bool cloture;
    };
    // The accepted case has to be last: it moves the school to 2025, whereas the refusals leave
    // the starting point intact for the next case.
    const Cas cas[] = {
        {"first question refused", {A::No}, false},
        {"confirmation refused", {A::Yes, A::No}, false},
        {"both accepted", {A::Yes, A::Yes}, true},
    };
    Inscrit(1, 3);
    // 3 is already enrolled for next year.
    const int id3 = Id(3);
    {
        TQueryInternal q;
        // Pupil 3's only row is moved to 2025 rather than copied, so the counts do not change. The
        // date goes in as a parameter, which spares the SQL a date format.
        q.SQL().Add(QStringLiteral(
            "UPDATE ETUDES SET ANNEE_SCOLAIRE = 2025, INSCRIPTION_DATE = :d WHERE ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(MakeDate(1, 9, 2025));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id3);
        q.ExecSQL();
    }
    Charge();
    const int etudes = Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES"));
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ScriptedMessageResponder reponses;
        for (MessageAnswer r : c.reponses)
            reponses.Script(r);
        // Pupils 1 to 3 exist and 4 does not, so the closing meets former, pre-enrolled and new
        // pupils in one file.
        auto siel = Lit(Lignes(1, 4, 2025));
        ASSERT_TRUE(siel->TransfertPossible());
        int offerts = 0;
        TDialoguesSiel d;
        // Answers with a real date, so that an exit offered by mistake would also be written.
        d.dateSortie = [&offerts](TEleve *) {
            ++offerts;
            return MakeDate(1, 10, 2024);
        };
        const TBilanTransfertSiel b = Transfere(*siel, d);
        EXPECT_EQ(reponses.Shown().size(), c.reponses.size());
        EXPECT_TRUE(reponses.Shown().at(0).text.contains(QStringLiteral("nouvelle année scolaire")));
        EXPECT_EQ(b.clotureAnnee, c.cloture);
        EXPECT_EQ(offerts, 0) << "no exit after a closing";
        // Holds after a refusal too: the file has to be read again before another try.
        EXPECT_FALSE(siel->TransfertPossible());
        // After a refusal not even the new pupil 4 may have been created.
        if (!c.cloture) {
            EXPECT_EQ(GlobalParams.ANNEE, kAnneeTr);
            EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES")), etudes);
            EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM ELEVES")), 3);
            continue;
        }
        EXPECT_TRUE(reponses.Shown().at(1).text.contains(QStringLiteral("2024")));
        EXPECT_EQ(GlobalParams.ANNEE, kAnneeTr + 1);
        // 1 and 2 have a 2024 row only and count as former pupils; 3 already has his 2025 row and
        // is pre-enrolled.
        EXPECT_EQ(Statuts(*siel), (QStringList{StatutSiel::AncienIdentifie, StatutSiel::AncienIdentifie,
                                               StatutSiel::Preinscrit, StatutSiel::Nouveau}));
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            // Exactly one open row each: 1, 2 and 4 receive theirs, and 3 must not get a second
            // beside the one he had.
            EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND "
                                            "ANNEE_SCOLAIRE = 2025 AND DATE_SORTIE IS NULL")
                                 .arg(Id(n))),
                      1);
        }
    }
}

// Sixteen pupils are enrolled, then a shorter file is transferred. Who is offered for exit depends
// on how many are missing, on rows left out or in error, and on the setting for several files.
TEST_F(SielTransfertDb, PupilsMissingFromTheFileAreOfferedForExit)
{
    struct Cas
    {
        const char *nom;
        QList<QStringList> lignes;
        QString implantations;
        bool multiSiel2;
        QList<MessageAnswer> reponses;
        // The exits proposed through the dialog, then the pupils really given an exit date.
        int offerts, radies;
    };
    // 13: a row in error (no name); 14: at a site the school does not read.
    const QList<QStringList> presque{
        Lignes(1, 12) + QList<QStringList>{Ligne(13, {{TChampSiel::Nom, QString()}}),
                                           Ligne(14, {{TChampSiel::CodeImplantation, QStringLiteral("2")}})}};
    // A file of pupils 1 to 3 leaves 16 - 3 = 13 missing, which needs a Yes before the first exit
    // is offered. In `presque` pupils 13 and 14 are in the file though not transferred, so only 15
    // and 16 count as gone, and no confirmation is asked, just a box to close with Ok.
    const Cas cas[] = {
        {"mass exit refused", Lignes(1, 3), {}, false, {A::No}, 0, 0},
        {"mass exit confirmed", Lignes(1, 3), {}, false, {A::Yes}, 13, 13},
        {"filtered and erroneous rows spared", presque, QStringLiteral("1"), false, {A::Ok}, 2, 2},
        {"several files per school", Lignes(1, 3), {}, true, {}, 0, 0},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Study rows and addresses carry the pupil's id, so they go before the pupils themselves.
        Exec(QStringLiteral("DELETE FROM ETUDES"));
        Exec(QStringLiteral("DELETE FROM ADRESSE"));
        Exec(QStringLiteral("DELETE FROM ELEVES"));
        // Without it the loaded year would still hold the pupils just deleted.
        Charge();
        Inscrit(1, 16);
        // Set after Inscrit, so that only the transfer under test sees it, and cleared right after
        // that transfer for the same reason.
        GlobalParams.MULTISIEL2 = c.multiSiel2;
        ScriptedMessageResponder reponses;
        for (MessageAnswer r : c.reponses)
            reponses.Script(r);
        auto siel = Lit(c.lignes, false, c.implantations);
        QStringList offerts;
        TDialoguesSiel d;
        // Gives a date each time, so every exit offered should end as an exit written.
        d.dateSortie = [&offerts](TEleve *e) {
            offerts.append(e->NOM);
            return MakeDate(14, 10, 2024);
        };
        const TBilanTransfertSiel b = Transfere(*siel, d);
        GlobalParams.MULTISIEL2 = false;
        EXPECT_EQ(reponses.Shown().size(), c.reponses.size());
        EXPECT_EQ(offerts.size(), c.offerts);
        EXPECT_EQ(b.sortis, c.radies);
        EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE DATE_SORTIE IS NOT NULL")),
                  c.radies);
        if (c.offerts == 2)
            EXPECT_EQ(offerts, (QStringList{QStringLiteral("Elève15"), QStringLiteral("Elève16")}));
        // Picks the two mass exit cases, whose first answer is Yes or No; the third case answers
        // Ok and the last shows no box.
        if (!c.reponses.isEmpty() && c.reponses.front() != A::Ok)
            EXPECT_TRUE(reponses.Shown().at(0).text.startsWith(
                QStringLiteral("Suite à l'analyse du fichier SIEL, 13 élèves ont quitté l'établissement.")));
    }
}

// A trigger makes the database refuse the study row of pupil 2. His name, changed in the same
// transfer, must be undone with it, pupil 1 must stay written and pupil 3 must not be touched.
TEST_F(SielTransfertDb, AFaultMidPupilLeavesThatPupilUntouchedAndStopsTheRun)
{
    struct Cas
    {
        const char *nom;
        Eleve changes; // of pupil 2, beside his new sub-class
        QList<MessageAnswer> reponses;
    };
    // The last Ok closes the error box. A new surname needs a Yes before it; a new first name is
    // not asked about.
    const Cas cas[] = {
        {"renamed after the question", {{TChampSiel::Nom, QStringLiteral("Renommé")}}, {A::Yes, A::Ok}},
        {"new first name, no question", {{TChampSiel::Prenom, QStringLiteral("Autre")}}, {A::Ok}},
    };
    Inscrit(1, 3);
    const int id2 = Id(2);
    TDatabase *db = DataModule1->DBItm;
    const bool pg = db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The previous case left pupil 1 in B. All start from A again, so that each line of the
        // file carries a real change.
        Exec(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'A'"));
        Charge();
        // PostgreSQL wants a function for its trigger. Only the trigger is dropped afterwards,
        // hence the OR REPLACE when the next case defines the function again.
        if (pg) {
            db->Execute(
                QStringLiteral("CREATE OR REPLACE FUNCTION panne_siel() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
            db->Execute(QStringLiteral("CREATE TRIGGER panne_siel BEFORE UPDATE ON ETUDES FOR EACH ROW WHEN "
                                       "(OLD.ELEVE_ID = %1) EXECUTE FUNCTION panne_siel()")
                            .arg(id2));
        } else {
            // SQLite takes the body within the trigger. ABORT undoes the failing statement alone
            // and leaves the transaction open, so the earlier writes for this pupil are for the
            // transfer to roll back.
            db->Execute(
                QStringLiteral("CREATE TRIGGER panne_siel BEFORE UPDATE ON ETUDES WHEN OLD.ELEVE_ID = %1 "
                               "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                    .arg(id2));
        }
        ScriptedMessageResponder reponses;
        for (MessageAnswer r : c.reponses)
            reponses.Script(r);
        // A copy, as the case itself is const; the new sub-class is what brings the transfer to
        // the refused UPDATE.
        Eleve deux = c.changes;
        deux.insert(TChampSiel::SousClasse, QStringLiteral("B"));
        auto siel = Lit({Ligne(1, {{TChampSiel::SousClasse, QStringLiteral("B")}}), Ligne(2, deux),
                         Ligne(3, {{TChampSiel::SousClasse, QStringLiteral("B")}})});
        int offerts = 0;
        TDialoguesSiel d;
        d.dateSortie = [&offerts](TEleve *) {
            ++offerts;
            return TDateTime();
        };
        const TBilanTransfertSiel b = Transfere(*siel, d);
        // Dropped before the checks: the ASSERT below may leave the test, and the next case has to
        // update this table first.
        db->Execute(pg ? QStringLiteral("DROP TRIGGER panne_siel ON ETUDES")
                       : QStringLiteral("DROP TRIGGER panne_siel"));

        EXPECT_FALSE(b.termine);
        ASSERT_EQ(reponses.Shown().size(), c.reponses.size());
        // The error comes last, after the question about the name where there was one.
        EXPECT_EQ(reponses.Shown().back().kind, MessageKind::Error);
        EXPECT_TRUE(reponses.Shown().back().text.contains(QStringLiteral("panne simulée")));
        // A run that stopped early does not go on to the exits.
        EXPECT_EQ(offerts, 0);
        EXPECT_FALSE(siel->TransfertPossible());
        EXPECT_EQ(Etudes(Id(1)), QStringList{TrEtude("1 D1 1 C", "B", kAnneeTr, "2024-09-01")});
        // In the first case the user had even accepted the new name; it must still be undone along
        // with the study row.
        EXPECT_EQ(
            Valeur(QStringLiteral("SELECT NOM || ' ' || PRENOM FROM ELEVES WHERE ELEVE_ID = %1").arg(id2)),
            QStringLiteral("Elève2 Prénom2"));
        EXPECT_EQ(Etudes(id2), QStringList{TrEtude("1 D1 1 C", "A", kAnneeTr, "2024-09-01")});
        // Pupil 3 comes after the fault in the file and keeps his A.
        EXPECT_EQ(Etudes(Id(3)), QStringList{TrEtude("1 D1 1 C", "A", kAnneeTr, "2024-09-01")});
    }
}

// Asks for a grid that exists, one that does not and an empty code, then repeats with a database
// that refuses the insertion.
TEST_F(SielTransfertDb, OnlyTheMissingDfpGridsAreCreated)
{
    const QString classe = QStringLiteral("1 DQ DFP 6");
    // The description serves as a mark: were the grid written again, "Existante" could be lost.
    Exec(QStringLiteral(
        "INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF) VALUES ('1 DQ DFP 6', 'DFP-A', "
        "'Existante')"));
    ScriptedMessageResponder aucun;
    EXPECT_TRUE(SielCreeGrillesDfp(*ecole, {QStringLiteral("DFP-A"), QStringLiteral("DFP-B"), QString()}));
    EXPECT_EQ(Valeur(QStringLiteral("SELECT DESCRIPTIF FROM GRILLE WHERE CLASSE_CODE = '1 DQ DFP 6' AND "
                                    "GRILLE_CODE = 'DFP-A'")),
              QStringLiteral("Existante"));
    EXPECT_TRUE(ExisteGrille(classe, QStringLiteral("DFP-B")));
    // The existing grid and DFP-B: the empty code must not have made a row.
    EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '1 DQ DFP 6'")), 2);
    EXPECT_TRUE(aucun.Shown().isEmpty());

    TDatabase *db = DataModule1->DBItm;
    const bool pg = db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL;
    if (pg) {
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_siel() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        // Without a WHEN clause it refuses every new grid, whatever its class.
        db->Execute(QStringLiteral(
            "CREATE TRIGGER panne_siel BEFORE INSERT ON GRILLE FOR EACH ROW EXECUTE FUNCTION panne_siel()"));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_siel BEFORE INSERT ON GRILLE BEGIN SELECT "
                                   "RAISE(ABORT, 'panne simulée'); END"));
    }
    ScriptedMessageResponder erreur{A::Ok};
    const bool ok = SielCreeGrillesDfp(*ecole, {QStringLiteral("DFP-C")});
    // Removed before the ASSERT below, which may leave the test.
    db->Execute(pg ? QStringLiteral("DROP TRIGGER panne_siel ON GRILLE")
                   : QStringLiteral("DROP TRIGGER panne_siel"));
    // The failure comes back as false together with one error box; it does not reach the caller as
    // an exception.
    EXPECT_FALSE(ok);
    ASSERT_EQ(erreur.Shown().size(), 1);
    EXPECT_TRUE(erreur.Shown().at(0).text.startsWith(
        QStringLiteral("Une erreur s'est produite pendant l'enregistrement du code d'option.")));
    EXPECT_FALSE(ExisteGrille(classe, QStringLiteral("DFP-C")));
}

// Puts one pupil's study row into different states, then transfers a line for him. The state
// decides whether a row is added, whether the date is asked for and with which wording.
TEST_F(SielTransfertDb, TemporaryAndIntegratedPupilsKeepTheirOwnStudyRules)
{
    struct Cas
    {
        const char *nom;
        const char *avant; // SET clause on the pupil's row
        QString sousClasse;
        QStringList questions;
        // All the pupil's rows after the transfer, closed and temporary ones included.
        int etudes;
    };
    const QString integration =
        QStringLiteral("Elève1 Veuillez indiquer la date d'intégration officielle dans la classe");
    // The temporary row is kept and a regular one added, hence 2. For an integrated pupil the date
    // is asked even when the class is the same, and with no date given his row stays the only one.
    // The last clause sets the value already there, simply to leave the row as it is.
    const Cas cas[] = {
        {"temporary row: a row of the file added", "TEMPORAIRE = 'O'", QStringLiteral("A"), {}, 2},
        {"integrated, same class: the integration date asked",
         "DATE_INTEGRATION = INSCRIPTION_DATE, CLASSE_CODE_DASPA = 'DASPA', SOUS_CLASSE_DASPA = 'A'",
         QStringLiteral("A"),
         {integration},
         1},
        {"integrated, other sub-class",
         "DATE_INTEGRATION = INSCRIPTION_DATE, CLASSE_CODE_DASPA = 'DASPA'",
         QStringLiteral("B"),
         {integration},
         1},
        {"placed pupil, same class: nothing asked", "SOUS_CLASSE = 'A'", QStringLiteral("A"), {}, 1},
    };
    Inscrit(1, 1);
    const int id = Id(1);
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        Exec(QStringLiteral(
                 "DELETE FROM ETUDES WHERE ELEVE_ID = %1 AND ETUDE_ID <> (SELECT MIN(ETUDE_ID) FROM "
                 "ETUDES WHERE ELEVE_ID = %1)")
                 .arg(id));
        // Clears every column a case may set, before the case's own clause is applied, so no state
        // is carried over.
        Exec(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = 'A', DATE_SORTIE = NULL, TEMPORAIRE = NULL, "
                            "DATE_INTEGRATION = NULL, CLASSE_CODE_DASPA = NULL, SOUS_CLASSE_DASPA = NULL "
                            "WHERE ELEVE_ID = %1")
                 .arg(id));
        Exec(QStringLiteral("UPDATE ETUDES SET %1 WHERE ELEVE_ID = %2")
                 .arg(QString::fromUtf8(c.avant))
                 .arg(id));
        Charge();
        ScriptedMessageResponder aucun;
        auto siel = Lit({Ligne(1, {{TChampSiel::SousClasse, c.sousClasse}})});
        QStringList questions;
        TDialoguesSiel d;
        // Returns no date, as when the dialog is closed, so no case gets a second row through a
        // dated change.
        d.dateChangement = [&questions](TEleve *e, const TInfoSiel &, const QString &texte) {
            questions.append(e->NOM + QLatin1Char(' ') + texte);
            return TDateTime();
        };
        d.dateSortie = [](TEleve *) { return TDateTime(); };
        const TBilanTransfertSiel b = Transfere(*siel, d);
        EXPECT_EQ(b.anciens, 1);
        EXPECT_EQ(Statuts(*siel), QStringList{StatutSiel::DansAnnee});
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1").arg(id)),
                  c.etudes);
        // In every case exactly one open, regular row in the requested sub-class must remain; for
        // the temporary pupil this is the row added.
        EXPECT_EQ(
            Entier(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ELEVE_ID = %1 AND SOUS_CLASSE = '%2' "
                                  "AND DATE_SORTIE IS NULL AND TEMPORAIRE IS NULL")
                       .arg(id)
                       .arg(c.sousClasse)),
            1);
    }
}

// Three new pupils need two unknown grids. Linking the first grid lets pupils 1 and 2 through;
// cancelling at the second stops the run before pupil 3, and what was written stays.
TEST_F(SielTransfertDb, ACancelledSpecialGridLinkStopsTheRunAfterThePupilsAlreadyWritten)
{
    const QString specialise = QStringLiteral("Siel (spécialisé)");
    GlobalParams.SRCINFELEV = specialise;
    GlobalParams.PRJ_SPES = true;
    // Lit is tied to the ordinary source, so the reader is set up by hand here.
    TParametresSiel p = ParametresDeTest(specialise, kAnneeTr);
    p.grillesSpes = true;
    TSiel siel(p, ReferentielsDeTest());
    siel.SetStudentList({}, false);
    QList<QStringList> lignes;
    // The first two share a grid, to show that it is asked for only once. The codes reach the
    // dialog as GrilleCode.
    const char *grilles[] = {"SPES-1", "SPES-1", "SPES-2"};
    for (int n = 1; n <= 3; ++n)
        lignes.append(CellulesEleve(TSourceSiel::Specialise,
                                    EleveValide(TSourceSiel::Specialise, kAnneeTr, n),
                                    {{kSielColonneSpecialite, QStringLiteral("F3-PH2")},
                                     {kSielColonneType, QStringLiteral("T8")},
                                     {117, QString::fromUtf8(grilles[n - 1])}}));
    ScriptedMessageResponder reponses;
    ASSERT_TRUE(siel.OpenFile(
        EcritFichier(dir, QStringLiteral("spes.csv"), ContenuFichier(TSourceSiel::Specialise, lignes))));
    ASSERT_TRUE(siel.TransfertPossible());
    QStringList liaisons;
    int offerts = 0;
    QStringList messages;
    TDialoguesSiel d;
    // Called for a grid the database does not have; `premier` is true on the first call of the
    // run. Returning false cancels the transfer.
    d.lieGrilleSpes = [&liaisons](TInfoSiel &fiche, bool premier) {
        liaisons.append(fiche.GrilleCode + (premier ? QStringLiteral(" premier") : QString()));
        if (fiche.GrilleCode != QStringLiteral("SPES-1"))
            return false;
        // The wizard links the grid: later rows of it find it.
        TQueryInternal q;
        // The row has to be in the database, because that is where pupil 2's line finds the grid
        // instead of opening the dialog again.
        q.SQL().Add(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE) VALUES (:c, :g)"));
        q.ParamByName(QStringLiteral("c")).SetAsString(fiche.ClasseCode);
        q.ParamByName(QStringLiteral("g")).SetAsString(fiche.GrilleCode);
        q.ExecSQL();
        return true;
    };
    d.dateSortie = [&offerts](TEleve *) {
        ++offerts;
        return TDateTime();
    };
    const TBilanTransfertSiel b = Transfere(siel, d, &messages);
    // A cancelled run is reported as such and not as finished.
    EXPECT_TRUE(b.annule);
    EXPECT_FALSE(b.termine);
    // Two calls for three lines: pupil 2 found the grid linked for pupil 1.
    EXPECT_EQ(liaisons, (QStringList{QStringLiteral("SPES-1 premier"), QStringLiteral("SPES-2")}));
    // The totals that close a complete run are absent.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Procédure annulée")});
    EXPECT_EQ(offerts, 0);
    EXPECT_GT(Id(1), 0);
    EXPECT_GT(Id(2), 0);
    // 0 means that no pupil of that name exists: the cancelled line left nothing behind.
    EXPECT_EQ(Id(3), 0);
    // Only the two lines written before the cancellation are compared.
    EXPECT_EQ(Statuts(siel).mid(0, 2), QStringList(2, StatutSiel::Nouveau));
    EXPECT_FALSE(siel.TransfertPossible());
    EXPECT_TRUE(reponses.Shown().isEmpty());
}
