/*
 * Tests the texts and codes kept around classes: communications per period, comments under
 * headings, codes of the previous grid, council syntheses and the log of refused grades. The
 * fixture offers an empty school year and a TEcole; each test adds its rows by SQL, through the
 * model objects, or both. What the objects store is then read back with a query or a newly built
 * list, so that a value left only in memory is noticed. The school returns the same list object on
 * later calls, which is why rows a test expects in such a list are inserted before the list is
 * first requested.
 */
#include "core/Database.h"
#include "core/base/Clock.h"
#include "model/evaluation/Class_BulletinClasseCommunications.h"
#include "model/evaluation/Class_Commentaires.h"
#include "model/evaluation/Class_GrillesPrecedentes.h"
#include "model/evaluation/Class_LogMatiereEleve.h"
#include "model/evaluation/Class_SynthesesClasses.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The SQL texts below spell this year out as 2025, so a change here has to be made there too.
constexpr int kAnneeTextes = 2025;

// An empty school year: the classes and grids are made by each test.
class TextesClasses : public ::testing::Test
{
protected:
    TextesClasses()
    {
        RegisterStudentSchema();
        RegisterSchoolSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // The rows the tests write themselves keep identifiers under 100.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME IN ('COMMENTAIRES', "
                            "'GRILLE_PRECEDENTE', 'SYNTHESE_CLASSE')"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeTextes, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // The fixed clock is shared by the whole program. Resetting it here also covers a test that
    // stopped at a failed assertion, and keeps the fixed time from reaching the next test.
    ~TextesClasses() override { Clock::Reset(); }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    static QVariant Value(const QString &sql) { return FirstValue(sql); }
    // Reads the first column of the first row as a date; the query must return a row.
    static TDateTime DateOf(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsDateTime();
    }

    // Builds a class in memory without storing it. The caller owns it, and it must not outlive
    // ecole, whose address it receives. Site, class code and sub-class, with the school's year,
    // are what separates one class's communications from another's.
    std::unique_ptr<TClasse> Classe(const QString &code, const QString &sousClasse, const QString &site)
    {
        auto classe = std::make_unique<TClasse>(ecole.get());
        classe->ClasseCode = code;
        classe->SousClasse = sousClasse;
        classe->CodeImplantation = site;
        return classe;
    }

    // Declared before ecole so that it is destroyed after it.
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TEcole> ecole;
};

} // namespace

// GetCommunicationBulletin() never returns null here: for a period without a row it makes an empty
// object and hands out that same object on the next call. SetCommunicationBulletin() stores just
// the one it is given, so the row count goes 4, 5, 6.
TEST_F(TextesClasses, AMissingCommunicationIsMadeEmptyAndStoredOnlyWhenSet)
{
    // Period 1 of the class, and rows of the same codes elsewhere.
    Exec(QStringLiteral(
        "INSERT INTO BULLETIN_SOUSCLASSE (ANNEE_SCOLAIRE, IMPLANTATION, CLASSE_CODE, SOUS_CLASSE, "
        "PERIODE, COMMUNICATION) VALUES (2025, 'CENTRE', '1 D''A', 'B', 1, 'Bon trimestre'), "
        "(2025, 'NORD', '1 D''A', 'B', 1, 'Autre site'), (2024, 'CENTRE', '1 D''A', 'B', 1, 'Avant'), "
        "(2025, 'CENTRE', '1 D''A', 'C', 1, 'Autre classe')"));
    // Counts the whole table, including the three rows that belong to another site, year or
    // sub-class.
    const auto rangees = [] {
        return Value(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_SOUSCLASSE")).toInt();
    };
    // The apostrophe in the code is deliberate test data: it is doubled in the SQL literals and
    // single here, so a statement that pasted the code in unescaped would fail.
    std::unique_ptr<TClasse> classe =
        Classe(QStringLiteral("1 D'A"), QStringLiteral("B"), QStringLiteral("CENTRE"));

    TBulletinClasseCommunication *p1 = classe->GetCommunicationBulletin(1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->Communication, QStringLiteral("Bon trimestre"));

    TBulletinClasseCommunication *p3 = classe->GetCommunicationBulletin(3);
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->Periode, 3);
    EXPECT_TRUE(p3->Communication.isEmpty());
    // The same pointer must come back, otherwise a text set on one object would be missing from
    // the other.
    EXPECT_EQ(classe->GetCommunicationBulletin(3), p3);
    EXPECT_EQ(rangees(), 4);

    // Saving another period's text does not store the empty one.
    TBulletinClasseCommunication *p2 = classe->GetCommunicationBulletin(2);
    p2->Communication = QStringLiteral("Voyage en mai");
    ASSERT_TRUE(classe->SetCommunicationBulletin(p2));
    EXPECT_EQ(rangees(), 5);

    p3->Communication = QStringLiteral("Examens en juin");
    ASSERT_TRUE(classe->SetCommunicationBulletin(p3));
    p1->Communication = QStringLiteral("Très bon trimestre");
    ASSERT_TRUE(classe->SetCommunicationBulletin(p1));
    // Period 3 added a row and period 1 changed its own: two saves, one more row.
    EXPECT_EQ(rangees(), 6);

    // The last three entries are the neighbours' rows. They would show an update that left the
    // site, the year or the sub-class out of its condition.
    const struct
    {
        const char *ou;
        const char *texte;
    } attendus[] = {
        {"IMPLANTATION = 'CENTRE' AND SOUS_CLASSE = 'B' AND PERIODE = 1 AND ANNEE_SCOLAIRE = 2025",
         "Très bon trimestre"},
        {"IMPLANTATION = 'CENTRE' AND SOUS_CLASSE = 'B' AND PERIODE = 2 AND ANNEE_SCOLAIRE = 2025",
         "Voyage en mai"},
        {"IMPLANTATION = 'CENTRE' AND SOUS_CLASSE = 'B' AND PERIODE = 3 AND ANNEE_SCOLAIRE = 2025",
         "Examens en juin"},
        {"IMPLANTATION = 'NORD'", "Autre site"},
        {"ANNEE_SCOLAIRE = 2024", "Avant"},
        {"SOUS_CLASSE = 'C'", "Autre classe"},
    };
    for (const auto &a : attendus) {
        SCOPED_TRACE(a.ou);
        EXPECT_EQ(
            Value(QStringLiteral("SELECT COMMUNICATION FROM BULLETIN_SOUSCLASSE WHERE CLASSE_CODE = '1 D''A' "
                                 "AND ") +
                  QString::fromUtf8(a.ou))
                .toString(),
            QString::fromUtf8(a.texte));
    }

    // A class without sub-class finds its own rows again.
    std::unique_ptr<TClasse> sansSous = Classe(QStringLiteral("2G"), QString(), QStringLiteral("CENTRE"));
    TBulletinClasseCommunication *c = sansSous->GetCommunicationBulletin(1);
    c->Communication = QStringLiteral("Premier texte");
    ASSERT_TRUE(sansSous->SetCommunicationBulletin(c));
    c->Communication = QStringLiteral("Texte corrigé");
    // This must change the row written just before. In SQL a comparison with NULL by = matches
    // nothing, so an empty sub-class kept as NULL and compared that way would lead to a second
    // row, and the count below would be 2.
    ASSERT_TRUE(sansSous->SetCommunicationBulletin(c));
    TBulletinClasseCommunications relues(kAnneeTextes, QStringLiteral("CENTRE"), QStringLiteral("2G"),
                                         QString());
    ASSERT_EQ(relues.Count(), 1);
    EXPECT_EQ(relues.FindByPeriode(1)->Communication, QStringLiteral("Texte corrigé"));
    // The list's own search returns null for a missing period, unlike GetCommunicationBulletin().
    EXPECT_EQ(relues.FindByPeriode(2), nullptr);
}

TEST_F(TextesClasses, CommentsFindTheirHeadingWhereverItIsRead)
{
    // The rows cover the awkward cases: comments 1 and 2 come before their heading 3, comment 4
    // names a heading 99 that does not exist, and heading 5 names itself.
    Exec(QStringLiteral(
        "INSERT INTO COMMENTAIRES (COMMENTAIRE_ID, NUMERO, LIBELLE, CONSEIL, TYPE_COMMENTAIRE, "
        "PARENT_ID) VALUES (1, '1', 'Participe', 'Continuer', 1, 3), (2, '2', 'Bavarde', NULL, 1, 3), "
        "(3, 'A', 'Attitude', NULL, 0, NULL), (4, '1', 'Soigné', NULL, 1, 99), "
        "(5, 'B', 'Travail', NULL, 0, 5), (6, '1', 'Régulier', NULL, 1, 5)"));
    TCommentaires *commentaires = ecole->GetCommentaires();
    ASSERT_EQ(commentaires, ecole->GetCommentaires());
    ASSERT_EQ(commentaires->Count(), 6);
    const struct
    {
        int id;
        int parent; // 0: none
    } cas[] = {{1, 3}, {2, 3}, {3, 0}, {4, 0}, {5, 0}, {6, 5}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.id);
        const TCommentaire *commentaire = commentaires->FindById(c.id);
        ASSERT_NE(commentaire, nullptr);
        // Pointers are compared, so Parent has to be the very object the list holds. A heading
        // that is absent (4) or is the row itself (5) gives null, while 6 still finds 5.
        EXPECT_EQ(commentaire->Parent, c.parent ? commentaires->FindById(c.parent) : nullptr);
    }
    EXPECT_EQ(commentaires->FindById(1)->Conseil, QStringLiteral("Continuer"));
    EXPECT_EQ(commentaires->FindById(3)->TypeCommentaire, 0);
    EXPECT_EQ(commentaires->FindById(99), nullptr);

    // A new comment keeps its heading.
    auto *nouveau = new TCommentaire;
    nouveau->Numero = QStringLiteral("3");
    nouveau->Libelle = QStringLiteral("Distrait");
    nouveau->TypeCommentaire = 1;
    nouveau->Parent = commentaires->FindById(3);
    // The list keeps this pointer and the test does not delete it. The id is read only after
    // Save().
    commentaires->Add(nouveau);
    ASSERT_TRUE(commentaires->Save());
    // A second list read from the database shows that the link was stored. Its heading is another
    // object than the one in the first list, so the comparison below looks it up in relus.
    TCommentaires relus;
    ASSERT_NE(relus.FindById(nouveau->Id), nullptr);
    EXPECT_EQ(relus.FindById(nouveau->Id)->Parent, relus.FindById(3));
}

TEST_F(TextesClasses, PreviousGridCodesAreLeftAsGivenWhenNoRowMatches)
{
    // Rows 1 and 3 have the same year, class and grid but different previous codes. The expected
    // result is that of row 1, so a later duplicate must not replace it.
    Exec(QStringLiteral(
        "INSERT INTO GRILLE_PRECEDENTE (GRILLE_PRECEDENTE_ID, ANNEE, CODE_CLASSE, CODE_GRILLE, "
        "CODE_CLASSE_PREC, CODE_GRILLE_PREC) VALUES (1, 2025, '5TQ', 'G1', '4TQ', 'G0'), "
        "(2, 2024, '5TQ', 'G2', '4TQ', 'F0'), (3, 2025, '5TQ', 'G1', 'AUTRE', 'AUTRE')"));
    TGrillesPrecedentes *grilles = ecole->GetGrillesPrecedentes();
    ASSERT_EQ(grilles, ecole->GetGrillesPrecedentes());
    const struct
    {
        const char *classe, *grille;
        const char *classePrec, *grillePrec; // what comes out when "?" goes in
    } cas[] = {
        {"5TQ", "G1", "4TQ", "G0"},
        {"5TQ", "G2", "?", "?"}, // a row of another year
        {"5tq", "G1", "?", "?"}, // codes compared exactly
        {"6TQ", "G1", "?", "?"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.classe) + " " + c.grille);
        // Starting from a visible mark tells an untouched text from one that was emptied.
        QString classePrec = QStringLiteral("?");
        QString grillePrec = QStringLiteral("?");
        grilles->GetClassePrecedente(QString::fromUtf8(c.classe), QString::fromUtf8(c.grille), classePrec);
        grilles->GetGrillePrecedente(QString::fromUtf8(c.classe), QString::fromUtf8(c.grille), grillePrec);
        EXPECT_EQ(classePrec, QString::fromUtf8(c.classePrec));
        EXPECT_EQ(grillePrec, QString::fromUtf8(c.grillePrec));

        // A grid asks with empty texts.
        TGrille grille(QString::fromUtf8(c.classe), QString::fromUtf8(c.grille));
        grille.Ecole = ecole.get();
        const bool trouvee = std::string(c.classePrec) != "?";
        // Where the list leaves its argument alone, the grid therefore answers with an empty text,
        // not with its own code.
        EXPECT_EQ(grille.GetClasseCodePrecedent(), trouvee ? QString::fromUtf8(c.classePrec) : QString());
        EXPECT_EQ(grille.GetGrilleCodePrecedent(), trouvee ? QString::fromUtf8(c.grillePrec) : QString());
    }

    // No year is set on the new entry; the list has to supply its own, as the query on ANNEE
    // verifies.
    auto *nouvelle = new TGrillePrecedente;
    nouvelle->CodeClasse = QStringLiteral("6TQ");
    nouvelle->CodeGrille = QStringLiteral("G1");
    nouvelle->CodeClassePrec = QStringLiteral("5TQ");
    nouvelle->CodeGrillePrec = QStringLiteral("G1");
    grilles->Add(nouvelle);
    ASSERT_TRUE(grilles->Save());
    EXPECT_EQ(Value(QStringLiteral("SELECT ANNEE FROM GRILLE_PRECEDENTE WHERE GRILLE_PRECEDENTE_ID = %1")
                        .arg(nouvelle->Id))
                  .toInt(),
              kAnneeTextes);
    // The temporary list disappears at the end of the statement, so the entry found in it is used
    // at once and not kept.
    EXPECT_EQ(
        TGrillesPrecedentes(kAnneeTextes).Find(QStringLiteral("6TQ"), QStringLiteral("G1"))->CodeClassePrec,
        QStringLiteral("5TQ"));
}

TEST_F(TextesClasses, ASynthesisIsFoundByItsExactCouncilDateAndTime)
{
    // The time of day belongs to the key, so it is set on purpose and not left at midnight.
    const TDateTime conseil = TDateTime::EncodeDateTime(2026, 3, 2, 16, 30, 0);
    {
        TSynthesesClasses *syntheses = ecole->GetSynthesesClasses();
        ASSERT_EQ(syntheses, ecole->GetSynthesesClasses());
        auto *s = new TSyntheseClasse;
        s->CodeClasse = QStringLiteral("3G");
        s->SousClasse = QStringLiteral("A");
        s->DateConseil = conseil;
        s->Synthese = QStringLiteral("Classe agréable");
        syntheses->Add(s);
        ASSERT_TRUE(syntheses->Save());
    }
    // Same class and same moment, but filed under another school year. The list for 2025 must
    // leave it out, hence the count of 1.
    Exec(QStringLiteral(
        "INSERT INTO SYNTHESE_CLASSE (SYNTHESE_CLASSE_ID, ANNEE_SCOLAIRE, CODE_CLASSE, SOUS_CLASSE, "
        "DATE_CONSEIL, SYNTHESE) VALUES (900, 2024, '3G', 'A', '2026-03-02 16:30:00', 'Autre année')"));
    TSynthesesClasses relues(kAnneeTextes);
    ASSERT_EQ(relues.Count(), 1);
    // The near misses vary one part of the key at a time: 16:30:01, 08:30 and midnight on the same
    // day, then the sub-class, then the case of the class code. A search by day alone would
    // wrongly find the first three.
    const struct
    {
        const char *nom;
        const char *classe, *sous;
        TDateTime date;
        bool trouvee;
    } cas[] = {
        {"même moment", "3G", "A", conseil, true},
        {"une seconde après", "3G", "A", TDateTime::EncodeDateTime(2026, 3, 2, 16, 30, 1), false},
        {"même jour, autre heure", "3G", "A", TDateTime::EncodeDateTime(2026, 3, 2, 8, 30, 0), false},
        {"même jour à minuit", "3G", "A", TDateTime::EncodeDate(2026, 3, 2), false},
        {"autre sous-classe", "3G", "B", conseil, false},
        {"codes comparés exactement", "3g", "A", conseil, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const TSyntheseClasse *s =
            relues.Find(QString::fromUtf8(c.classe), QString::fromUtf8(c.sous), c.date);
        EXPECT_EQ(s != nullptr, c.trouvee);
        if (s)
            EXPECT_EQ(s->Synthese, QStringLiteral("Classe agréable"));
    }

    // A second synthesis of the same class and council cannot be saved.
    TSynthesesClasses autre(kAnneeTextes);
    auto *doublon = new TSyntheseClasse;
    doublon->CodeClasse = QStringLiteral("3G");
    doublon->SousClasse = QStringLiteral("A");
    doublon->DateConseil = conseil;
    autre.Add(doublon);
    // The refusal arrives as an exception and not as a false result, so a caller that tests only
    // the return value would not handle it.
    EXPECT_THROW(autre.Save(), EDistributor);
    // The year filter leaves out row 900, so 1 means that the duplicate was not stored.
    EXPECT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM SYNTHESE_CLASSE WHERE ANNEE_SCOLAIRE = 2025")).toInt(), 1);
}

TEST_F(TextesClasses, ARefusedGradeIsLoggedAtTheServersTime)
{
    // The workstation's clock is not the server's.
    Clock::SetFixed(TDateTime::EncodeDateTime(2031, 2, 3, 4, 5, 6));
    TLogMatiereEleve log;
    // The server's time is taken before and after the two calls, and the logged moment must lie
    // between them. A log that used the workstation's clock would show 2031 and fall outside.
    const TDateTime avant = ecole->GetDateServeur();
    log.Log(41, 2, 77, TDateTime::EncodeDateTime(2026, 1, 15, 10, 0, 0), QStringLiteral("12,5"),
            QStringLiteral("B"), QStringLiteral("L'élève n'a pas remis"), QString());
    // This entry passes an empty date and several empty texts; the date must end up as no value at
    // all, not as some default day.
    log.Log(999, 3, 78, TDateTime(), QStringLiteral("NC"), QString(), QString(),
            QStringLiteral("Vu en conseil"));
    const TDateTime apres = ecole->GetDateServeur();

    ASSERT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_REJET")).toInt(), 2);
    for (int eleve : {41, 999}) {
        SCOPED_TRACE(eleve);
        const TDateTime moment =
            DateOf(QStringLiteral("SELECT DATE_LOG FROM BULLETIN_ELEVE_MATIERE_REJET WHERE ELEVE_ID = %1")
                       .arg(eleve));
        // The second of margin allows for a stored time cut to whole seconds: 10:00:00.7 kept as
        // 10:00:00 would otherwise seem to precede avant.
        EXPECT_GE(moment.ToDateTime(), avant.ToDateTime().addSecs(-1));
        EXPECT_LE(moment.ToDateTime(), apres.ToDateTime().addSecs(1));
    }
    const QString premier = QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE_REJET WHERE ELEVE_ID = 41");
    EXPECT_EQ(Value(QStringLiteral("SELECT PERIODE_NUM") + premier).toInt(), 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT MATIEREID") + premier).toInt(), 77);
    // The mark is kept as the text that was typed, decimal comma included, because it may also be
    // a code such as NC.
    EXPECT_EQ(Value(QStringLiteral("SELECT COTE") + premier).toString(), QStringLiteral("12,5"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COTE_COMPORTEMENT") + premier).toString(), QStringLiteral("B"));
    EXPECT_EQ(Value(QStringLiteral("SELECT REMARQUES") + premier).toString(),
              QStringLiteral("L'élève n'a pas remis"));
    EXPECT_EQ(DateOf(QStringLiteral("SELECT DATE_ENCODAGE") + premier),
              TDateTime::EncodeDateTime(2026, 1, 15, 10, 0, 0));
    // The row count checked above already shows that this row exists, so an invalid value means an
    // empty column and not a missing row.
    EXPECT_FALSE(
        Value(QStringLiteral("SELECT DATE_ENCODAGE FROM BULLETIN_ELEVE_MATIERE_REJET WHERE ELEVE_ID = 999"))
            .isValid());
    EXPECT_EQ(
        Value(QStringLiteral("SELECT OBSERVATIONS_CONSEIL_CLASSE FROM BULLETIN_ELEVE_MATIERE_REJET WHERE "
                             "ELEVE_ID = 999"))
            .toString(),
        QStringLiteral("Vu en conseil"));
}
