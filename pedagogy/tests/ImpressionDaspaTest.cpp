/*
 * Builds DASPA report sheets from fixture data and checks which come out, in what order, under
 * which numbers and with what values. Two plain tests cover the offer names, the numbering step,
 * the absence flags and the sex label without a fixture. The others run on DaspaFixture, whose
 * school and pupil feed either a single-sheet builder or FeuillesEleves, which assembles a whole
 * print for a list of pupils. Competence and result rows are inserted before the sheets are built
 * from them. Helper functions flatten the sheets to text, so that one comparison covers both
 * content and order.
 */
#include "pedagogy/ImpressionDaspa.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/FixtureDaspa.h"

#include <gtest/gtest.h>

#include <string>

using DaspaFixture = FixtureDaspa::DaspaFixture;
namespace fdi = FixtureDaspa;

namespace {

// "template:number" of each sheet, in print order.
QString OrdreFeuilles(const QList<ImpressionDaspa::TFeuilleDaspa> &feuilles)
{
    // The result keeps the order of the list and is compared as one string, so a sheet that is
    // missing, added or moved fails the check. No sheets give an empty string, which is what
    // offers 12 to 14 expect.
    QStringList l;
    for (const ImpressionDaspa::TFeuilleDaspa &f : feuilles)
        l << f.Modele + QLatin1Char(':') + QString::number(f.Numero);
    return l.join(QLatin1Char(' '));
}

} // namespace

// An offer is known by its index in this list, so the order of the names is part of the contract:
// 0 to 2 are the school periods, 3 to 8 the full reports of DASPA periods 1 to 6, 9 to 14 the
// evaluations of the same six periods, and 15 the information sheets.
TEST(ImpressionDaspaOffres, SixteenNamesAndTheirChoices)
{
    using namespace ImpressionDaspa;
    const QStringList noms = NomsRapports(QStringLiteral("2024-2025"));
    // Has to stop the test on a mismatch, because the lines below index the list up to 15.
    ASSERT_EQ(noms.size(), kNombreOffres);
    EXPECT_EQ(noms[0], QStringLiteral("Bulletin complet (Année scolaire 2024-2025) période 1"));
    EXPECT_EQ(noms[2], QStringLiteral("Bulletin complet (Année scolaire 2024-2025) période 3"));
    EXPECT_EQ(noms[3], QStringLiteral("Bulletin complet période DASPA 1"));
    EXPECT_EQ(noms[8], QStringLiteral("Bulletin complet période DASPA 6"));
    EXPECT_EQ(noms[9], QStringLiteral("Évaluations de la période DASPA 1"));
    EXPECT_EQ(noms[14], QStringLiteral("Évaluations de la période DASPA 6"));
    EXPECT_EQ(noms[15], QStringLiteral("Feuilles d'informations"));
    // One step outside the valid indexes on either side gives no choice: the last valid one is 15.
    EXPECT_FALSE(ChoixImpression(-1));
    EXPECT_FALSE(ChoixImpression(16));
    // The step is rounded up to a full thousand, and an exact thousand stays as it is: 1000 gives
    // 1000, 1001 gives 2000. Sheet numbers further down are spaced by such a step, 1, 1001, 2001
    // and 3001 for the first pupil, which keeps the numbers of two templates from meeting.
    EXPECT_EQ(PasNumeros(1), 1000);
    EXPECT_EQ(PasNumeros(1000), 1000);
    EXPECT_EQ(PasNumeros(1001), 2000);
}

// Pins both ends of the middle band. For absences, 9 falls in the first band, 10 and 20 in the
// second, 21 in the third; for the last count, 2 is in the first band, 3 to 5 in the second and 6
// in the third.
TEST(ImpressionDaspaOffres, AbsenceFlagsAtTheirBoundaries)
{
    using namespace ImpressionDaspa;
    const struct
    {
        int jus, njus, ret;
        // Read in groups of three, one group per count, each with a single 1. The last row, 0, 25
        // and 4, gives 100 for the justified absences, 001 for the unjustified ones and 010 for
        // the third count.
        const char *attendu; // the nine flags in order
    } cases[] = {
        {9, 9, 2, "100100100"},   {10, 10, 3, "010010010"}, {20, 20, 5, "010010010"},
        {21, 21, 6, "001001001"}, {0, 25, 4, "100001010"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.jus) + "/" + std::to_string(c.njus) + "/" + std::to_string(c.ret));
        const auto drapeaux = DrapeauxAbsences(c.jus, c.njus, c.ret);
        QString valeurs;
        QStringList noms;
        // Names and values are gathered in the order returned, so the two checks also fix the
        // order of the nine pairs.
        for (const auto &d : drapeaux) {
            valeurs += d.second;
            noms << d.first;
        }
        EXPECT_EQ(valeurs, QString::fromLatin1(c.attendu));
        EXPECT_EQ(noms.join(QLatin1Char(' ')),
                  QStringLiteral("AJM10 AJM20 AJP20 ANJM10 ANJM20 ANJP20 RETM3 RETM5 RETP5"));
    }
    // Two codes lead to the same label, M and G, and an empty code gives an empty label instead of
    // a default.
    EXPECT_EQ(LibelleSexe(QStringLiteral("M")), QStringLiteral("Garçon"));
    EXPECT_EQ(LibelleSexe(QStringLiteral("G")), QStringLiteral("Garçon"));
    EXPECT_EQ(LibelleSexe(QStringLiteral("F")), QStringLiteral("Fille"));
    EXPECT_EQ(LibelleSexe(QString()), QString());
}

// Two pupils go through each offer. The sheets come grouped by pupil, not by template, and a
// sheet's number is the pupil's rank plus the offset of its template: the second pupil's
// information sheet is 2, printed after the first pupil's 3001.
TEST_F(DaspaFixture, SheetsAndOrderForTheSixteenOffers)
{
    using namespace ImpressionDaspa;
    TEleve *sansCarte = fdi::AutreEleveDaspa(*ecole, premier.eleveId);
    ASSERT_NE(sansCarte, nullptr);
    // Full set for the pupil of rank 1: offsets 0, 1000, 2000 and 3000, each plus 1.
    const QString tout0 = QStringLiteral("BulletinInfosGenerales:1 BulletinDASPA:1001 "
                                         "BulletinComplementPeriode:2001 BulletinDernierePage:3001");
    // The evaluation offers leave out the information sheet and the last page, yet the numbers
    // still start at 1001: the offset belongs to the template and doesn't close up when another
    // sheet is absent.
    const QString competences0 = QStringLiteral("BulletinDASPA:1001 BulletinComplementPeriode:2001");
    // The second pupil has no card: only the offers that name a DASPA period
    // and print the information sheet give him one.
    const QString infos1 = QStringLiteral(" BulletinInfosGenerales:2");
    const struct
    {
        // For the offers that name a DASPA period, the period is the index minus 2 from 3 to 8 and
        // the index minus 8 from 9 to 14. Offers 6 and 12 both ask for period 4, but the first
        // still prints information sheets while the second prints nothing.
        int index;
        QString attendu;
    } cases[] = {
        {0, tout0},
        {1, tout0},
        {2, tout0},
        {3, tout0 + infos1},
        {4, tout0 + infos1},
        {5, tout0 + infos1},
        // DASPA period 4 lies in the next year, 5 and 6 are not placed.
        {6, QStringLiteral("BulletinInfosGenerales:1") + infos1},
        {7, QStringLiteral("BulletinInfosGenerales:1") + infos1},
        {8, QStringLiteral("BulletinInfosGenerales:1") + infos1},
        {9, competences0},
        {10, competences0},
        {11, competences0},
        {12, QString()},
        {13, QString()},
        {14, QString()},
        {15, QStringLiteral("BulletinInfosGenerales:1 BulletinDernierePage:3001") + infos1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("offer " + std::to_string(c.index));
        // The order of the pupils in the list sets their ranks; the last argument names the
        // window's pupil, here the first of the two.
        EXPECT_EQ(OrdreFeuilles(FeuillesEleves(*ecole, c.index, {eleve, sansCarte}, eleve)), c.attendu);
    }
}

// Covers both sides of the fixed row count: a subject with few results is filled up with blank
// rows, one with twenty keeps them all.
TEST_F(DaspaFixture, CompetenceSheetPadsShortListsAndKeepsLongOnes)
{
    using namespace ImpressionDaspa;
    // The number is padded to two digits, Calcul 00 to Calcul 19, so sorting by name or by
    // identifier gives the same order.
    for (int i = 0; i < 20; ++i)
        fdi::InsereCompetenceDaspa(600 + i, fdi::kMathRap,
                                   QStringLiteral("Calcul %1").arg(i, 2, 10, QLatin1Char('0')));
    fdi::InsereCompetenceDaspa(700, fdi::kFrancaisRap, QStringLiteral("Lire"));
    fdi::InsereCompetenceDaspa(701, fdi::kFrancaisRap, QStringLiteral("Ecrire"));
    fdi::InsereCompetenceDaspa(702, fdi::kFrancaisRap, QStringLiteral("Parler"));
    // A competence of a subject not on the card is not printed.
    fdi::InsereCompetenceDaspa(703, 424242, QStringLiteral("Ailleurs"));
    // Shared counter that gives each inserted result its own identifier.
    int id = 1;
    // The marks run through 1 to 5 again and again; the last one, for i = 19, is 19 % 5 + 1 = 5,
    // the value checked at the end of the mathematics rows.
    for (int i = 0; i < 20; ++i)
        fdi::InsereResultatDaspa(id++, premier.eleveId, fdi::kAnneeRap, fdi::kMathRap, 600 + i, 2,
                                 QString::number(i % 5 + 1));
    fdi::InsereResultatDaspa(id++, premier.eleveId, fdi::kAnneeRap, fdi::kFrancaisRap, 700, 2,
                             QStringLiteral("5"));
    // An empty result is still a result: the competence keeps its row, with nothing in the result
    // column.
    fdi::InsereResultatDaspa(id++, premier.eleveId, fdi::kAnneeRap, fdi::kFrancaisRap, 701, 2, QString());
    fdi::InsereResultatDaspa(id++, premier.eleveId, fdi::kAnneeRap, fdi::kFrancaisRap, 702, 2,
                             QStringLiteral("1"));
    // This row names French, but competence 703 was inserted under subject 424242. The French rows
    // expected below don't include it, so the competence's own subject decides.
    fdi::InsereResultatDaspa(id++, premier.eleveId, fdi::kAnneeRap, fdi::kFrancaisRap, 703, 2,
                             QStringLiteral("1"));
    // Another DASPA period's result stays off the sheet.
    fdi::InsereResultatDaspa(id++, premier.eleveId, fdi::kAnneeRap, fdi::kFrancaisRap, 700, 1,
                             QStringLiteral("2"));

    // Asks for DASPA period 2 and rank 4, hence the number 1004 in the competence template's
    // range.
    const auto f = BuildCompetenceSheet(*ecole, eleve, 2, 4);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Modele, kModeleCompetences);
    EXPECT_EQ(f->Numero, 1004);
    EXPECT_EQ(f->Variable(QStringLiteral("P")), QStringLiteral("2"));
    EXPECT_EQ(f->Variable(QStringLiteral("NOMELEVE")), eleve->GetNomMajuscule());
    ASSERT_EQ(f->Lignes.size(), 2); // sport has no result
    const TLigneFeuille &francais = f->Lignes[0];
    EXPECT_EQ(francais.Valeur(QStringLiteral("MATIERE")), QStringLiteral("Français"));
    ASSERT_EQ(francais.Details().size(), kLignesCompetences);
    const QStringList attendus{QStringLiteral("Lire:5"), QStringLiteral("Ecrire:"),
                               QStringLiteral("Parler:1")};
    // Rows 0 to 2 carry the three results. The remaining ones are titled vide and both their
    // values are empty, which leaves the bare colon of the joined text.
    for (int i = 0; i < kLignesCompetences; ++i) {
        const TLigneFeuille &d = francais.Details()[i];
        const QString vu = d.Valeur(QStringLiteral("NOMCOMPETENCE")) + QLatin1Char(':') +
                           d.Valeur(QStringLiteral("RESULTAT"));
        if (i < attendus.size()) {
            EXPECT_EQ(vu, attendus[i]);
        } else {
            EXPECT_EQ(d.Titre(), QStringLiteral("vide"));
            EXPECT_EQ(vu, QStringLiteral(":"));
        }
    }
    const TLigneFeuille &math = f->Lignes[1];
    // The fixed row count is a minimum, not a limit: none of the twenty results is cut off.
    ASSERT_EQ(math.Details().size(), 20);
    EXPECT_EQ(math.Details()[19].Valeur(QStringLiteral("NOMCOMPETENCE")), QStringLiteral("Calcul 19"));
    EXPECT_EQ(math.Details()[19].Valeur(QStringLiteral("RESULTAT")), QStringLiteral("5"));

    // A DASPA period of another year, or not placed, has no sheet.
    EXPECT_FALSE(BuildCompetenceSheet(*ecole, eleve, 4, 0));
    EXPECT_FALSE(BuildCompetenceSheet(*ecole, eleve, 5, 0));
}

// The competence sheets of a print of many pupils, as text: caption, values
// and detail rows of each subject.
QString FeuillesCompetences(const QList<ImpressionDaspa::TFeuilleDaspa> &feuilles)
{
    using namespace ImpressionDaspa;
    QString texte;
    // Writes one row as its title followed by its named values in braces, for example
    // Lire{NOMCOMPETENCE=Lire;RESULTAT=;}, so an empty value remains visible.
    auto ligne = [&texte](const TLigneFeuille &l) {
        texte += l.Titre() + QLatin1Char('{');
        l.Valeurs().PourChaque([&texte](const QString &nom, const QString &valeur) {
            texte += nom + QLatin1Char('=') + valeur + QLatin1Char(';');
        });
        texte += QLatin1Char('}');
    };
    // The evaluation offer also yields complement sheets, which are passed over here. Sheet
    // numbers aren't written to the text either, so prints that rank a pupil differently can still
    // be compared.
    for (const TFeuilleDaspa &f : feuilles)
        if (f.Modele == kModeleCompetences)
            for (const TLigneFeuille &l : f.Lignes) {
                ligne(l);
                for (const TLigneFeuille &d : l.Details())
                    ligne(d);
                // Ends the line after a subject's detail rows, which lets the test split the text
                // into one line per subject.
                texte += QLatin1Char('\n');
            }
    return texte;
}

// A print of many pupils reads their results for itself; the window's
// pupil, whose results are held, prints from them: both give one sheet.
TEST_F(DaspaFixture, CompetenceSheetsAreTheSameFromTheResultsReadOrHeld)
{
    using namespace ImpressionDaspa;
    fdi::InsereCompetenceDaspa(700, fdi::kFrancaisRap, QStringLiteral("Lire"));
    fdi::InsereCompetenceDaspa(701, fdi::kFrancaisRap, QStringLiteral("Ecrire"));
    fdi::InsereCompetenceDaspa(702, fdi::kMathRap, QStringLiteral("Compter"));
    fdi::InsereCompetenceDaspa(703, 424242, QStringLiteral("Ailleurs"));
    int id = 1;
    const int e = premier.eleveId;
    // The result for 701 gets a lower identifier than the one for 700, so the expected order,
    // Ecrire before Lire, shows that rows follow the result's identifier and not the competence's.
    fdi::InsereResultatDaspa(id++, e, fdi::kAnneeRap, fdi::kFrancaisRap, 701, 2, QStringLiteral("3"));
    fdi::InsereResultatDaspa(id++, e, fdi::kAnneeRap, fdi::kFrancaisRap, 700, 2, QString());
    // A result kept from an earlier year on the same DASPA period.
    fdi::InsereResultatDaspa(id++, e, fdi::kAnneeRap - 1, fdi::kMathRap, 702, 2, QStringLiteral("++"));
    // Another period, a subject off the card, a competence deleted since.
    fdi::InsereResultatDaspa(id++, e, fdi::kAnneeRap, fdi::kFrancaisRap, 700, 1, QStringLiteral("1"));
    fdi::InsereResultatDaspa(id++, e, fdi::kAnneeRap, 424242, 703, 2, QStringLiteral("1"));
    fdi::InsereResultatDaspa(id++, e, fdi::kAnneeRap, fdi::kMathRap, 999, 2, QStringLiteral("2"));
    TEleve *autre = fdi::AutreEleveDaspa(*ecole, e);
    ASSERT_NE(autre, nullptr);
    // "Évaluations de la période DASPA 2".
    constexpr int kOffre = 10;

    // Drops any results already held, and the print below names no window's pupil, so this first
    // text has to come from a fresh reading.
    eleve->ReleaseCompetencesEleve();
    const QString lus = FeuillesCompetences(FeuillesEleves(*ecole, kOffre, {eleve, autre}, nullptr));
    // The print must not leave its reading behind in the pupil's cache.
    EXPECT_TRUE(eleve->Cache.Slot(TCacheEleve::CompetencesEleve).IsEmpty());
    ASSERT_NE(eleve->GetCompetencesEleve(), nullptr);
    // The pupils are swapped as well, so the same sheet is built at another rank and still has to
    // give the same text.
    const QString tenus = FeuillesCompetences(FeuillesEleves(*ecole, kOffre, {autre, eleve}, eleve));
    EXPECT_EQ(lus, tenus);
    // Both hold the subject's two results in identifier order, then blanks,
    // and the earlier year's result; the deleted competence leaves a subject
    // with blank rows only where it had a result.
    const QStringList lignes = lus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // French and mathematics, one line each; the pupil without a card adds none.
    ASSERT_EQ(lignes.size(), 2) << lus.toStdString();
    EXPECT_TRUE(lignes[0].startsWith(QStringLiteral("Français{")));
    EXPECT_TRUE(lignes[0].contains(QStringLiteral("Ecrire{NOMCOMPETENCE=Ecrire;RESULTAT=3;}"
                                                  "Lire{NOMCOMPETENCE=Lire;RESULTAT=;}vide{")));
    EXPECT_TRUE(lignes[1].contains(QStringLiteral("Compter{NOMCOMPETENCE=Compter;RESULTAT=++;}vide{")));
    // Mathematics has one printable result, so all its other rows are blank: the result of the
    // missing competence 999 takes no row.
    EXPECT_EQ(lignes[1].count(QStringLiteral("vide{")), kLignesCompetences - 1);
}

TEST_F(DaspaFixture, ComplementLinesCloseUpOverSubjectsWithoutMark)
{
    using namespace ImpressionDaspa;
    // The second subject gets no mark. The numbered slots are filled without a gap, so the third
    // subject moves up to slot 2 and slot 3 stays empty.
    NotesDaspa(1, {QStringLiteral("12"), QString(), QStringLiteral("15")});
    const auto f = BuildPeriodSheet(*ecole, eleve, 1, 3);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Numero, 2003);
    ASSERT_EQ(f->Lignes.size(), 1);
    const TLigneFeuille &l = f->Lignes[0];
    EXPECT_EQ(l.Valeur(QStringLiteral("P")), QStringLiteral("1"));
    EXPECT_EQ(l.Valeur(QStringLiteral("DATEDEBP")), QStringLiteral("01/09/2024"));
    EXPECT_EQ(l.Valeur(QStringLiteral("DISC1P")), QStringLiteral("Français"));
    EXPECT_EQ(l.Valeur(QStringLiteral("RES1P")), QStringLiteral("12 / 20"));
    EXPECT_EQ(l.Valeur(QStringLiteral("DISC2P")), QStringLiteral("Sport"));
    EXPECT_EQ(l.Valeur(QStringLiteral("RES2P")), QStringLiteral("15 / 20"));
    EXPECT_TRUE(l.Valeur(QStringLiteral("DISC3P")).isEmpty());
    EXPECT_TRUE(l.Valeur(QStringLiteral("CLASSINT2P")).endsWith(QStringLiteral("\n (2 h.)")));
    EXPECT_EQ(l.Valeur(QStringLiteral("NOMPINT")), QStringLiteral("4"));
    EXPECT_EQ(l.Valeur(QStringLiteral("ABSJUS")), QStringLiteral("0"));
    // Follows from the zero justified absences above: fewer than 10 sets the first flag of its
    // group.
    EXPECT_EQ(l.Valeur(QStringLiteral("AJM10")), QStringLiteral("1"));
    EXPECT_EQ(l.Valeur(QStringLiteral("RETP5")), QStringLiteral("0"));

    // The last page and the information sheet read the card.
    const auto fin = BuildLastPage(*ecole, eleve, 1, 3);
    ASSERT_TRUE(fin);
    EXPECT_EQ(fin->Numero, 3003);
    EXPECT_EQ(fin->Lignes[0].Valeur(QStringLiteral("CONINTFIN")), QStringLiteral("0"));
    EXPECT_EQ(fin->Lignes[0].Valeur(QStringLiteral("EQUIVFIN")), QStringLiteral("1"));
    EXPECT_EQ(fin->Lignes[0].Valeur(QStringLiteral("NIVETFIN")), QStringLiteral("1re commune"));
    const auto infos = BuildInfoSheet(*ecole, eleve, 3);
    ASSERT_TRUE(infos);
    const TLigneFeuille &i = infos->Lignes[0];
    EXPECT_EQ(i.Titre(), eleve->GetNomPrenom());
    // Six flags joined in a fixed order, so a single comparison shows that REORA1 is set and the
    // other five are not.
    QString francais;
    for (const char *n : {"REORNF", "REORA11", "REORA1", "REORA2", "REORB1", "REORB2"})
        francais += i.Valeur(QLatin1String(n));
    EXPECT_EQ(francais, QStringLiteral("001000"));
    EXPECT_EQ(i.Valeur(QStringLiteral("SCRIPODEB")) + i.Valeur(QStringLiteral("SCRIPOCON")) +
                  i.Valeur(QStringLiteral("SCRIPN")),
              QStringLiteral("010"));
    EXPECT_EQ(i.Valeur(QStringLiteral("SCOANTO")), QStringLiteral("1"));
    EXPECT_EQ(i.Valeur(QStringLiteral("CLAPAYSORI")), QStringLiteral("CE2 Maroc"));
    EXPECT_EQ(i.Valeur(QStringLiteral("MySexeEleve")), LibelleSexe(eleve->GetInfo().SEXE_TYPE));
}

// The callback is given the pupil's index from 0, the last index and the name. A single pupil
// triggers no call; two give 0/1 and 1/1, the second figure being the last index rather than the
// number of pupils.
TEST_F(DaspaFixture, ProgressOnlyForSeveralPupils)
{
    using namespace ImpressionDaspa;
    QStringList appels;
    auto progression = [&](int i, int dernier, const QString &nom) {
        appels << QStringLiteral("%1/%2 %3").arg(i).arg(dernier).arg(nom);
    };
    FeuillesEleves(*ecole, 15, {eleve}, eleve, progression);
    EXPECT_TRUE(appels.isEmpty());
    TEleve *autre = fdi::AutreEleveDaspa(*ecole, premier.eleveId);
    FeuillesEleves(*ecole, 15, {eleve, autre}, eleve, progression);
    EXPECT_EQ(appels, (QStringList{QStringLiteral("0/1 ") + eleve->GetNomPrenom(),
                                   QStringLiteral("1/1 ") + autre->GetNomPrenom()}));
    // The window's pupil keeps his card; the other's is read again next time.
    EXPECT_NE(eleve->Cache.Slot(TCacheEleve::BulletinDASPA).Get<TBulletinDASPA>(), nullptr);
    EXPECT_EQ(autre->Cache.Slot(TCacheEleve::BulletinDASPA).Get<TBulletinDASPA>(), nullptr);
}
