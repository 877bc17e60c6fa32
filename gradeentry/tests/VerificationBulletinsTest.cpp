// The report-card set-up check: each check's text and rows for no, one and
// several problems, and each check on a year built to pass and then to fail.

#include "gradeentry/VerificationBulletins.h"
#include "gradeentry/tests/VerificationFixture.h"

#include <gtest/gtest.h>

namespace {

using V = TVerificationBulletin;

// The returned text only labels failures in SCOPED_TRACE. Bulletins breaks out to the return after
// the switch, so a value with no case of its own still yields a name. With no default label, a
// compiler can warn when an enumerator is added and not handled here.
QString Nom(V v)
{
    switch (v) {
    case V::TroncCommun:
        return QStringLiteral("tronc commun");
    case V::MatieresProfesseur:
        return QStringLiteral("matières");
    case V::ElevesProfesseur:
        return QStringLiteral("élèves");
    case V::Bulletins:
        break;
    }
    return QStringLiteral("bulletins");
}

} // namespace

// ResultatVerification is handed ready-made problem lines, so wording and counting are tested here
// without a database; the last test of the file covers how the lines are found. The expected texts
// are compared whole, accents and punctuation included.
TEST(VerificationBulletinsTextes, NoneOneAndSeveralProblemsHaveTheirOwnWording)
{
    struct Cas
    {
        V v;
        // One string stands for one problem, in the raw form the check produces: fields are
        // separated by ';' for the common core and by ',' for the other checks.
        QStringList lignes;
        // The wording follows the number of lines, not of distinct pupils: the two
        // ElevesProfesseur lines name the same pupil in two subjects and give "2 attributions
        // individuelles", while a single line is worded as "1 élève".
        QString libelle;
    } cas[] = {
        {V::TroncCommun,
         {},
         QStringLiteral("Tronc commun : Toutes les matières ont un code cours officiel.")},
        {V::TroncCommun,
         {QStringLiteral("S1A;1022")},
         QStringLiteral(
             "Tronc commun : 1 matière est incomplète. Veuillez vérifier le code officiel ainsi que "
             "la catégorie.")},
        {V::TroncCommun,
         {QStringLiteral("S1A;1022"), QStringLiteral("S1A;1010")},
         QStringLiteral(
             "Tronc commun : 2 matières sont incomplètes. Veuillez vérifier le code officiel ainsi "
             "que la catégorie.")},
        {V::MatieresProfesseur, {}, QStringLiteral("Toutes les matières ont un professeur attribué.")},
        {V::MatieresProfesseur,
         {QStringLiteral("S1,S1A,Math")},
         QStringLiteral("Il reste 1 matière sans professeur.")},
        {V::MatieresProfesseur,
         {QStringLiteral("S1,S1A,Math"), QStringLiteral("S1,S1A,Latin"), QStringLiteral("S1,S1B,Math")},
         QStringLiteral("Il reste 3 matières sans professeur.")},
        {V::ElevesProfesseur, {}, QStringLiteral("Tous les élèves ont un professeur attribué.")},
        {V::ElevesProfesseur,
         {QStringLiteral("S1,S1A,DUPONT Léa,Math")},
         QStringLiteral("Il reste 1 élève sans professeur.")},
        {V::ElevesProfesseur,
         {QStringLiteral("S1,S1A,DUPONT Léa,Math"), QStringLiteral("S1,S1A,DUPONT Léa,Latin")},
         QStringLiteral("Il reste 2 attributions individuelles sans professeur.")},
        {V::Bulletins, {}, QStringLiteral("Toutes les grilles ont un modèle de bulletin attribué.")},
        {V::Bulletins,
         {QStringLiteral("S1,S1A")},
         QStringLiteral("Il reste 1 grille sans modèle de bulletin attribué.")},
        {V::Bulletins,
         {QStringLiteral("S1,S1A"), QStringLiteral("S1,S1B")},
         QStringLiteral("Il reste 2 grilles sans modèle de bulletin attribué.")},
    };
    for (const Cas &c : cas) {
        // The outer QString turns the concatenation into a real string, which toStdString needs
        // when Qt's string builder makes + return an expression type.
        SCOPED_TRACE(QString(Nom(c.v) + QLatin1Char(' ') + QString::number(c.lignes.size())).toStdString());
        const TResultatVerification r = ResultatVerification(c.v, c.lignes);
        EXPECT_EQ(r.Libelle, c.libelle);
        EXPECT_EQ(r.Nombre, c.lignes.size());
        EXPECT_EQ(r.Probleme(), !c.lignes.isEmpty());
        EXPECT_EQ(r.Lignes.size(), c.lignes.size());
        // A row must fill the list's columns exactly. "S1A;1022" has two fields but must still
        // give three cells, because the class is put in front of them.
        for (const QStringList &ligne : r.Lignes)
            EXPECT_EQ(ligne.size(), ColonnesVerification(c.v).size());
    }
}

// Each case passes a single raw line and compares every cell. Blanks and colons inside a field do
// not split it, so "Langue moderne I : Anglais" stays one cell. For Bulletins, "4 TQ," and "4 TQ"
// both leave one field, and the absent grid becomes "Grille non définie".
TEST(VerificationBulletinsTextes, LinesAreSplitIntoTheListColumns)
{
    struct Cas
    {
        V v;
        QString ligne;
        QStringList colonnes;
    } cas[] = {
        // The common core covers the first year only, whatever the grid.
        {V::TroncCommun,
         QStringLiteral("S1A;44211"),
         {QStringLiteral("1 DI S1"), QStringLiteral("S1A"), QStringLiteral("44211")}},
        {V::MatieresProfesseur,
         QStringLiteral("4 TQ,4TQA,Langue moderne I : Anglais"),
         {QStringLiteral("4 TQ"), QStringLiteral("4TQA"), QStringLiteral("Langue moderne I : Anglais")}},
        // Runs of separators count as one.
        {V::ElevesProfesseur,
         QStringLiteral("4 TQ,,4TQA,DUPONT Léa,Morale"),
         {QStringLiteral("4 TQ"), QStringLiteral("4TQA"), QStringLiteral("DUPONT Léa"),
          QStringLiteral("Morale")}},
        {V::Bulletins, QStringLiteral("4 TQ,4TQA"), {QStringLiteral("4 TQ"), QStringLiteral("4TQA")}},
        {V::Bulletins,
         QStringLiteral("4 TQ,"),
         {QStringLiteral("4 TQ"), QStringLiteral("Grille non définie")}},
        {V::Bulletins,
         QStringLiteral("4 TQ"),
         {QStringLiteral("4 TQ"), QStringLiteral("Grille non définie")}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.ligne.toStdString());
        const TResultatVerification r = ResultatVerification(c.v, {c.ligne});
        // This has to be an ASSERT: at(0) on an empty list is not allowed, so the test must stop
        // here if no row came back.
        ASSERT_EQ(r.Lignes.size(), 1);
        EXPECT_EQ(r.Lignes.at(0), c.colonnes);
    }
}

TEST(VerificationBulletinsTextes, PanelsStartWithTheirWaitingTextAndTheCommonCoreFollowsTheProject)
{
    EXPECT_EQ(LibelleAvantVerification(V::TroncCommun),
              QStringLiteral("Vérification des attributions de matières du tronc commun"));
    EXPECT_EQ(LibelleAvantVerification(V::MatieresProfesseur),
              QStringLiteral("Vérification de l'attributions des matières aux professeurs ..."));
    EXPECT_EQ(LibelleAvantVerification(V::ElevesProfesseur),
              QStringLiteral("Vérification de l'attributions des professeurs aux élèves"));
    EXPECT_EQ(LibelleAvantVerification(V::Bulletins),
              QStringLiteral("Vérification de l'attributions des bulletins aux grilles"));
    // GlobalParams is shared by the whole test program, so the flag is kept and put back for the
    // tests that follow. The checks in between are EXPECTs, which do not leave the function before
    // the restoring line.
    const bool avant = GlobalParams.PRJ_TRONC;
    GlobalParams.PRJ_TRONC = false;
    EXPECT_FALSE(VerificationTroncCommunVisible());
    GlobalParams.PRJ_TRONC = true;
    EXPECT_TRUE(VerificationTroncCommunVisible());
    GlobalParams.PRJ_TRONC = avant;
}

// The untouched year must pass all the checks first; otherwise a row found later could come from
// the fixture and not from the breakage. The cases then run on the same database with nothing
// repaired between them, so their order matters.
TEST_F(VerificationDb, EachCheckPassesOnAReadyYearAndFailsWhereItIsBroken)
{
    {
        auto ecole = Load();
        for (V v : kVerificationsBulletin) {
            SCOPED_TRACE(Nom(v).toStdString());
            const TResultatVerification r = VerifieParametrageBulletins(*ecole, v);
            EXPECT_FALSE(r.Probleme()) << r.Libelle.toStdString();
            EXPECT_TRUE(r.Lignes.isEmpty());
        }
    }
    struct Cas
    {
        const char *nom;
        // The change is held as a function so that it runs when its case is reached, not while the
        // table is being built. "its pupil without teacher" has an empty one: it relies on the
        // teacher removed by the case before it.
        std::function<void()> casse;
        V v;
        // These are the exact rows expected. The ElevesProfesseur entry starts empty and is filled
        // inside the loop, since the pupil's displayed name is known only from the loaded school.
        QList<QStringList> lignes;
    } cas[] = {
        {"an official course missing",
         [&] { DeleteClassSubject(sujets.at(0)); },
         V::TroncCommun,
         {{QStringLiteral("1 DI S1"), QStringLiteral("S1A"), QStringLiteral("1022")}}},
        {"a subject without teacher",
         [&] { RemoveTeacher(sujets.at(1)); },
         V::MatieresProfesseur,
         {{QStringLiteral("S1"), QStringLiteral("S1A"), QStringLiteral("Cours 1010")}}},
        {"its pupil without teacher", [] {}, V::ElevesProfesseur, {}},
        {"a grid without model",
         [&] { AddPupilIn(QStringLiteral("Second"), QStringLiteral("S1B")); },
         V::Bulletins,
         {{QStringLiteral("S1"), QStringLiteral("S1B")}}},
    };
    // The reference is not const because the loop writes the missing expected row into its case.
    for (Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The rows are changed before Load, so the school given to the check is loaded after the
        // breakage.
        c.casse();
        auto ecole = Load();
        if (c.v == V::ElevesProfesseur) {
            // The name is taken from the school itself, so the test does not depend on how
            // GetNomPrenom joins its parts. Index 0 is the fixture's own pupil in S1A; the one
            // added in S1B is not put in this list.
            const QString nom = ecole->GetEleveById(eleves.at(0))->GetNomPrenom();
            c.lignes = {{QStringLiteral("S1"), QStringLiteral("S1A"), nom, QStringLiteral("Cours 1010")}};
        }
        const TResultatVerification r = VerifieParametrageBulletins(*ecole, c.v);
        // Whole lists are compared, so an additional row left by an earlier case fails as much as
        // a missing one. Deleting the 1022 subject, for instance, must not make the teacher check
        // report anything.
        EXPECT_EQ(r.Lignes, c.lignes);
        EXPECT_EQ(r.Nombre, c.lignes.size());
    }
}
