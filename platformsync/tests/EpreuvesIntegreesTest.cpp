// The integrated tests of the year sent to the platform: the result kind by
// evaluation type and moment, the parts taken, the subjects of each test,
// pupils outside the year's classes, and a platform in another year.

#include "platformsync/tests/CotesPlateformeFixture.h"

#include "platformsync/EpreuvesIntegrees.h"

namespace {

using notesplateforme::NotesElement;
using notesplateforme::NotesEnregistrement;
using notesplateforme::NotesNombreDonnees;
using notesplateforme::NotesXmllint;

// Each row calls TypeResultatEpreuve directly, with no database. Types 1 and 2 read the stored
// result: "1" gives O, "0" gives N, an empty one an empty text. Type 3 takes the value of the
// moment whose number is the test's, letter case kept.
TEST(ResultatEpreuvePlateforme, ByEvaluationTypeAndMoment)
{
    const struct
    {
        int type;
        int numero;
        const char *resultat;
        int moment; // 0: none set; else the moment given "v"
        const char *valeurMoment;
        // An empty QString is a result that is present but blank, while std::nullopt means there
        // is none at all, which the upload file shows by leaving the element out.
        std::optional<QString> attendu;
    } cas[] = {
        {1, 1, "1", 0, "", QStringLiteral("O")},
        {2, 1, "0", 0, "", QStringLiteral("N")},
        {1, 1, "", 0, "", QString()},
        {2, 1, "7", 0, "", std::nullopt},
        {3, 2, "", 2, "nv", QStringLiteral("nv")},
        {3, 7, "", 7, "V", QStringLiteral("V")},
        {3, 3, "", 3, "X", QString()},
        {3, 3, "", 2, "V", QString()},
        {3, 8, "", 7, "V", std::nullopt},
        {3, 0, "", 1, "V", std::nullopt},
        {4, 1, "1", 1, "V", std::nullopt},
    };
    for (const auto &c : cas) {
        std::array<QString, 7> moments;
        // Moments count from 1 and the array from 0, so moment 7 fills the last slot and 0 has to
        // be skipped. In the row {3, 3, "", 2, "V"} slot 1 is filled while test 3 reads slot 2,
        // hence the empty text.
        if (c.moment)
            moments[std::size_t(c.moment - 1)] = QString::fromLatin1(c.valeurMoment);
        EXPECT_EQ(TypeResultatEpreuve(c.type, c.numero, QString::fromLatin1(c.resultat), moments), c.attendu)
            << c.type << " " << c.numero << " " << c.resultat;
    }
}

class EpreuvesPlateforme : public notesplateforme::NotesFixture
{
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        Sql(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM) VALUES (1001, 'Martin', 'Léa')"));
        Sql(QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE) VALUES "
                           "(1, 1001, 2024, '6T', 'G6')"));
        // Pupil 1002 gets no ETUDES row, so no class of the year holds him, yet his test row 101
        // must still be sent.
        Sql(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM) VALUES (1002, 'Sorti', 'Paul')"));
        // Tests 10 and 11 are of 2024, test 12 of 2023, which must stay out of both files.
        Classe(10, 2024, 2, 1);
        Classe(11, 2024, 8, 3);
        Classe(12, 2023, 1, 1);
        // Test 11 gets no subject and 73 hangs on the 2023 test, so the subjects file is left with
        // 71 and 72, both of pupil 1001.
        for (const auto &[id, classe, matiere] : {std::tuple{1, 10, 71}, {2, 10, 72}, {3, 12, 73}})
            Sql(QStringLiteral("INSERT INTO EI_MATIERES_CLASSE (EI_MATIERE_CLASSE_ID, EI_CLASSE_ID, MATIERE_ID) "
                               "VALUES (%1, %2, %3)")
                    .arg(id)
                    .arg(classe)
                    .arg(matiere));
        // The four marks cover the part flags: 'x' and 'X' count as taken, the empty one and '12'
        // do not, which gives 1, 0, 1, 0 in the file.
        Sql(QStringLiteral("INSERT INTO EI_ELEVE (EI_ELEVE_ID, ELEVE_ID, EI_CLASSE_ID, COTE_PRESTATION, "
                           "COTE_PRODUCTION, COTE_DOSSIER, COTE_ORALE, RESULTAT, COMMENTAIRE) VALUES (100, 1001, 10, "
                           "'x', '', 'X', '12', 1, 'Très bien & soigné')"));
        Sql(QStringLiteral("INSERT INTO EI_ELEVE (EI_ELEVE_ID, ELEVE_ID, EI_CLASSE_ID, RESULTAT_MOMENT7, COMMENTAIRE) "
                           "VALUES (101, 1002, 11, 'V', '')"));
        Sql(QStringLiteral("INSERT INTO EI_ELEVE (EI_ELEVE_ID, ELEVE_ID, EI_CLASSE_ID) VALUES (102, 1001, 12)"));
    }
    static void Classe(int id, int annee, int numero, int type)
    {
        // The date is bound with a time, 09:00, while the file must show the day alone.
        Sql(QStringLiteral("INSERT INTO EI_CLASSE (EI_CLASSE_ID, ANNEE, CODE_CLASSE, CODE_GRILLE, NUM_EPREUVE, "
                           "DATE_EPREUVE, TYPE_EVALUATION) VALUES (:i, :a, '6T', 'G6', :n, :d, :t)"),
            {{QStringLiteral("i"), id},
             {QStringLiteral("a"), annee},
             {QStringLiteral("n"), numero},
             {QStringLiteral("d"), Dt("2025-06-12 09:00:00")},
             {QStringLiteral("t"), type}});
    }
};

TEST_F(EpreuvesPlateforme, EachPupilsTestOfTheYearWithItsPartsAndResult)
{
    std::vector<std::tuple<int, int, QString, QString>> progression;
    // The handler writes into a local vector by reference, so it serves only sends made within
    // this test body.
    m_moteur->OnProgression = [&](int p, int m, const QString &e, const QString &t) {
        progression.emplace_back(p, m, e, t);
    };
    ASSERT_TRUE(EnvoieEpreuves(*m_moteur));

    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    const QByteArray f = fichiers[0].second;
    // Rows 100 and 101 go out; row 102 hangs on the 2023 test and does not.
    ASSERT_EQ(NotesNombreDonnees(f), 2);
    EXPECT_EQ(NotesEnregistrement(f, 0),
              (QStringList{QStringLiteral("ei_eleve_id=100"), QStringLiteral("eleve_id=1001"),
                           QStringLiteral("num_epreuve=2"), QStringLiteral("date_epreuve=2025-06-12"),
                           QStringLiteral("flg_prestation=1"), QStringLiteral("flg_production=0"),
                           QStringLiteral("flg_dossier_ecrit=1"), QStringLiteral("flg_epreuve_orale=0"),
                           QStringLiteral("type_resultat=O"), QStringLiteral("type_evaluation=1"),
                           QStringLiteral("commentaire=Tr\xE8s bien &amp; soign\xE9")}));
    // Test number 8 of type 3: no result element.
    EXPECT_EQ(NotesElement(f, 1, "type_resultat"), QStringLiteral("<absent>"));
    EXPECT_EQ(NotesXmllint(QStringLiteral("epreuves.xsd"), f).first, 0);
    // The pupil outside the year's classes goes without a progress line.
    ASSERT_GE(progression.size(), 2u);
    // The literal is cut after \xE9 because a hexadecimal escape swallows the hex digits that
    // follow it, and the last letter of Léa is one.
    EXPECT_EQ(std::get<2>(progression[0]), QStringLiteral("MARTIN L\xE9") + QStringLiteral("a"));
    EXPECT_EQ(std::get<3>(progression[0]), QStringLiteral("Création de la liste des épreuves"));
    // The second report already carries another heading, which shows that row 101 was written
    // without a report of its own.
    EXPECT_NE(std::get<3>(progression[1]), QStringLiteral("Création de la liste des épreuves"));
    EXPECT_TRUE(MessagesLog(30).contains(QStringLiteral("Epreuves synchronisées")));
}

TEST_F(EpreuvesPlateforme, TheSubjectsOfEachTestOfTheYear)
{
    ASSERT_TRUE(EnvoieEpreuvesMatieres(*m_moteur));
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    const QByteArray f = fichiers[0].second;
    ASSERT_EQ(NotesNombreDonnees(f), 2);
    EXPECT_EQ(NotesEnregistrement(f, 1), (QStringList{QStringLiteral("eleve_id=1001"), QStringLiteral("num_epreuve=2"),
                                                 QStringLiteral("matiere_id=72"), QStringLiteral("flg_resultat=1")}));
    EXPECT_EQ(NotesXmllint(QStringLiteral("epreuves_matieres.xsd"), f).first, 0);
    EXPECT_TRUE(MessagesLog(31).contains(QStringLiteral("Epreuves matières synchronisées")));
}

TEST_F(EpreuvesPlateforme, APlatformInThePreviousYearGetsNothing)
{
    // The platform is put in 2023 while the tests sent are those of 2024. The seed does hold a
    // 2023 test, so a send that followed the platform's year would have something to write.
    m_plateforme->Annee(2023);
    EXPECT_FALSE(EnvoieEpreuves(*m_moteur));
    EXPECT_FALSE(EnvoieEpreuvesMatieres(*m_moteur));
    // The refusal comes before a synchronisation is started, so neither a request nor a file is
    // left behind.
    EXPECT_TRUE(Demandes(QStringLiteral("startsynchro")).isEmpty());
    EXPECT_TRUE(Fichiers().empty());
}

} // namespace
