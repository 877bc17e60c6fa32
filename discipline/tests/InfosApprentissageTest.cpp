/*
 * Runs tables of cases through the functions behind a pupil's learning profile, then takes one
 * record through the database. The first three tests use no data module, as their functions work
 * on values passed in. The last one saves a record through one TInfosApprentissage, reads it back
 * through two others opened on the same pupil number, and sets their saves against each other.
 * Both must be loaded before either saves, or there would be no conflict to detect.
 */
#include "core/Database.h"
#include "core/base/Messages.h"
#include "discipline/Class_InfosApprentissage.h"
#include "discipline/DisciplineSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace {

// Used as a base class so that the schema is registered before the fixture's data module, a
// member, is built.
struct ApprSchemas
{
    ApprSchemas() { RegisterDisciplineSchema(); }
};

// Each reading test's verdict at its bounds; anything else resets it.
TEST(ProfilApprentissage, ReadingTestVerdicts)
{
    const QColor rouge(255, 0, 0), vert(0, 128, 0), gris(128, 128, 128);
    struct Cas
    {
        TTestLecture test;
        const char *valeur;
        const char *texte;
        QColor couleur;
        bool valide;
    };
    // Values arrive as typed text. For Fluidite, 14 is still red and 15 moves to the next verdict,
    // while 40 is the last accepted value. Beyond the range (41), empty or not a number ("1,"),
    // the result is the range itself as text, in grey and not valid.
    const Cas cas[] = {
        {TTestLecture::Fluidite, "0", "Accès limité à la compréhension", rouge, true},
        {TTestLecture::Fluidite, "14", "Accès limité à la compréhension", rouge, true},
        {TTestLecture::Fluidite, "15", "Accès faible à la compréhension", QColor(255, 128, 0), true},
        {TTestLecture::Fluidite, "22", "Accès corret à la compréhension", QColor(0, 210, 105), true},
        {TTestLecture::Fluidite, "40", "Accès facile à la compréhension", vert, true},
        {TTestLecture::Fluidite, "41", "(0-40)", gris, false},
        {TTestLecture::Fluidite, "", "(0-40)", gris, false},
        {TTestLecture::Fluidite, "1,", "(0-40)", gris, false},
        {TTestLecture::SensGlobal, "2", "L'élève comprend difficilement le sens global", rouge, true},
        {TTestLecture::SensGlobal, "3", "L'élève comprend clairement le sens global", vert, true},
        {TTestLecture::Explicite, "4", "L'élève est capable de dégager des informations explicites", vert,
         true},
        {TTestLecture::Implicite, "5", "(0-4)", gris, false},
        {TTestLecture::QuestionFermee, "1", "L'élève ne montre pas une préférence pour les questions fermées",
         rouge, true},
        {TTestLecture::QuestionBreve, "2",
         "L'élève montre une préférence pour les questions ouvertes à réponse brève", vert, true},
        {TTestLecture::QuestionDeveloppee, "4", "(0-3)", gris, false},
        {TTestLecture::QuestionDeveloppee, ",", "(0-3)", gris, false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.valeur) + " " + c.texte);
        const TResultatTest r = ResultatTest(c.test, QString::fromUtf8(c.valeur));
        EXPECT_EQ(r.Texte, QString::fromUtf8(c.texte));
        EXPECT_EQ(r.Couleur, c.couleur);
        EXPECT_EQ(r.Valide, c.valide);
    }
}

// Disorders are appended once each, on a line of their own only after text.
TEST(ProfilApprentissage, DisordersAppendedOnce)
{
    struct Cas
    {
        const char *memo;
        QStringList troubles;
        const char *attendu;
    };
    // The check for repeats covers both the memo's own text and what the same call has just added:
    // "dyslexie" given twice to an empty memo goes in once. A memo of two spaces counts as blank,
    // so no line break is added, yet its spaces are kept.
    const Cas cas[] = {
        {"", {"dyslexie"}, "dyslexie"},
        {"  ", {"dyslexie"}, "  dyslexie"},
        {"dyslexie", {"dyslexie"}, "dyslexie"},
        {"Lunettes", {"dyslexie", "TDAH"}, "Lunettes\r\ndyslexie\r\nTDAH"},
        {"", {"dyslexie", "dyslexie"}, "dyslexie"},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(AjouteTroubles(QString::fromUtf8(c.memo), c.troubles), QString::fromUtf8(c.attendu))
            << c.memo;
    EXPECT_EQ(ListeTroubles().size(), 19);
    EXPECT_EQ(ListeTroubles().first(), QStringLiteral("asperger"));
    EXPECT_EQ(TypesIntegration().size(), 5);
}

// A date is kept only with "Oui"; "Non" is 2 and neither is 0. The node's
// state picture: integration, special needs (blanks not counted), free date.
TEST(ProfilApprentissage, AnswersAndStatePicture)
{
    const TDateTime jour = TDateTime::EncodeDate(2024, 3, 1);
    struct Reponse
    {
        bool oui, non;
        int flag;
        TDateTime date;
    };
    for (const Reponse &r :
         {Reponse{true, false, 1, jour}, Reponse{false, true, 2, {}}, Reponse{false, false, 0, {}}}) {
        const TReponseApprentissage a = ReponseApprentissage(r.oui, r.non, jour);
        EXPECT_EQ(a.Flag, r.flag);
        EXPECT_EQ(a.Date, r.date);
    }
    struct Etat
    {
        int integration;
        const char *colonne, *texte;
        bool dateLibre;
        int image;
    };
    // The rows fix the precedence. Integration 1 gives 8 although a special need and a free date
    // are set too; with integration 2 the text "dys" gives 2 ahead of the free date. Blanks alone
    // fall through to the date's 5, and text in NOTES counts for nothing, giving -1.
    const Etat etats[] = {{1, "BESOINS_SPECIFIQUES", "dys", true, 8},
                          {2, "BESOINS_SPECIFIQUES", "dys", true, 2},
                          {0, "AMENAGEMENT_PEDA", "temps", false, 2},
                          {0, "BESOINS_SPECIFIQUES", "   \r\n", true, 5},
                          {0, "NOTES", "x", false, -1}};
    for (const Etat &e : etats) {
        TInfoApprentissage info;
        info.FLG_INTEGRATION = e.integration;
        info.SetTexte(QLatin1String(e.colonne), QString::fromUtf8(e.texte));
        EXPECT_EQ(ImageEtatApprentissage(info, e.dateLibre), e.image) << e.colonne << e.texte;
    }
    EXPECT_EQ(QuestionSuppressionPia(1),
              QStringLiteral("Voulez-vous supprimer le document \"étoile des apprentissages\" ?"));
    EXPECT_EQ(QuestionSuppressionPia(4),
              QStringLiteral("Voulez-vous supprimer le document \"Evaluation des plans d'action\" ?"));
}

class InfosApprentissage : private ApprSchemas, public ::testing::Test
{
protected:
    TestDataModule env;
};

// Every column written comes back; a change made meanwhile by another
// workstation refuses the later save and keeps the other's value.
TEST_F(InfosApprentissage, RecordRoundTripAndConcurrentChange)
{
    {
        // Lives in its own block so that what is checked afterwards is read by new objects, not
        // left over in this one.
        TInfosApprentissage infos(42);
        EXPECT_EQ(infos.Premier(), nullptr);
        auto *i = new TInfoApprentissage;
        i->FLG_CEB = 1;
        i->DATE_CEB = TDateTime::EncodeDate(2023, 6, 30);
        i->FLG_INTEGRATION = 2;
        i->TYPE_INTEGRATION = 0;
        i->SetDocument(3, 77, TDateTime::EncodeDate(2024, 2, 1));
        // Short values: the columns are as narrow as 10 characters.
        for (int k = 0; k < ColonnesTexteApprentissage().size(); ++k)
            i->SetTexte(ColonnesTexteApprentissage()[k], QStringLiteral("v%1").arg(k));
        infos.Add(i);
        ASSERT_TRUE(infos.Save());
    }
    // Both are loaded now, before either changes anything, so each holds the row as first saved.
    // That makes a's copy stale once b has saved.
    TInfosApprentissage a(42), b(42);
    ASSERT_EQ(a.Count(), 1);
    const TInfoApprentissage *lu = a.Premier();
    EXPECT_EQ(lu->FLG_CEB, 1);
    EXPECT_EQ(lu->DATE_CEB, TDateTime::EncodeDate(2023, 6, 30));
    EXPECT_EQ(lu->FLG_INTEGRATION, 2);
    EXPECT_EQ(lu->DocumentId(3), 77);
    EXPECT_EQ(lu->DateDocument(3), TDateTime::EncodeDate(2024, 2, 1));
    EXPECT_EQ(lu->DocumentId(1), 0);
    // Each column was given its own number, so two columns swapped on writing or reading would
    // show.
    for (int k = 0; k < ColonnesTexteApprentissage().size(); ++k)
        EXPECT_EQ(lu->Texte(ColonnesTexteApprentissage()[k]), QStringLiteral("v%1").arg(k)) << k;
    EXPECT_EQ(ColonnesTexteApprentissage().size(), 7 + 7 + 5 * 9 + 2);

    b.Premier()->SetTexte(QStringLiteral("NOTES"), QStringLiteral("de B"));
    b.Add(b.Premier());
    ASSERT_TRUE(b.Save());
    a.Premier()->SetTexte(QStringLiteral("NOTES"), QStringLiteral("de A"));
    a.Add(a.Premier());
    EXPECT_THROW(a.Save(), EDistributor);
    // Read straight from the table, since a's record in memory still holds "de A".
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT NOTES FROM INFO_APPRENTISSAGE WHERE ELEVE_ID = 42")).toString(),
        QStringLiteral("de B"));
}

} // namespace
