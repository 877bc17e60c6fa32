/*
 * Exercises the path of an imported pupil row: its cells are normalised, a blocking check returns
 * one error text or an empty string, a second check reports anomalies that do not block the row,
 * and a record is built from the cells. The row tests call these steps directly on a valid row
 * that they then spoil, with the date passed in a context. The whole-file tests go through
 * TSiel::OpenFile instead; they fix the global Clock and put a scripted message responder in place
 * before opening. Expected texts must match to the letter.
 */
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/Messages.h"
#include "core/base/tests/RandomInputs.h"
#include "core/base/tests/TestCases.h"
#include "statistics/SielImport.h"
#include "statistics/tests/SielFixture.h"

#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace siel_test;

using CS = TChampSiel;

namespace {

constexpr int kAnneeCtl = 2025;
// Age limits are measured from this day, so a fixed one keeps the cases at the edge of a limit
// stable. MakeDate takes day, month, year.
const TDateTime kAujourdhuiCtl = MakeDate(15, 10, kAnneeCtl);

// deuxAnnees changes two outcomes below: normalising turns an empty class into "A", and the check
// accepts an empty grid code.
TContexteSiel ContexteCtl(TSourceSiel source, bool deuxAnnees = false)
{
    TContexteSiel c;
    c.source = source;
    c.deuxAnnees = deuxAnnees;
    c.anneeFichier = kAnneeCtl;
    c.aujourdhui = kAujourdhuiCtl;
    return c;
}

// A valid row of the layout, converted as the reading converts it.
QStringList LigneNormaliseeCtl(TSourceSiel source, const QHash<int, QString> &extra = {})
{
    QStringList cellules = CellulesEleve(source, EleveValide(source, kAnneeCtl, 3), extra);
    // Values in extra are in place before the normalising and go through it, whereas MetCtl on the
    // returned row writes afterwards. A test of the checks must therefore give cells in their
    // final form, such as "FR" rather than "France".
    NormaliseLigneSiel(cellules, ContexteCtl(source), ReferentielsDeTest());
    return cellules;
}

// The column is looked up for the given layout, so source must be the one the row was built for.
// The cell must already exist, since the list is indexed and not extended.
void MetCtl(QStringList &cellules, TSourceSiel source, CS champ, const QString &valeur)
{
    cellules[PositionDe(champ, source)] = valeur;
}

// Gives the birth date of someone exactly that old on the fixed day: AgeCtl(8, 11) goes back from
// 15/10/2025 to 15/10/2017, then eleven months to 15/11/2016.
QString AgeCtl(int ans, int moisEnPlus)
{
    const QDate d = kAujourdhuiCtl.ToDate().addYears(-ans).addMonths(-moisEnPlus);
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

TEST(SielNormalisation, CodeTables)
{
    // Short codes and full labels lead to the same letter. Matching is exact: a text outside the
    // table, even "rc" in lower case, comes back unchanged instead of being emptied.
    const std::pair<const char *, const char *> religions[] = {
        {"MO", "M"},
        {"Morale non confessionnelle", "M"},
        {"RC", "C"},
        {"Religion catholique", "C"},
        {"RM", "I"},
        {"Religion islamique", "I"},
        {"RP", "P"},
        {"Religion protestante", "P"},
        {"RO", "O"},
        {"Religion orthodoxe", "O"},
        {"RI", "J"},
        {"Religion israelite", "J"},
        {"Religion israélite", "J"},
        {"DI", "D"},
        {"Dispense du cours de rel/morale (2ème période P&C)", "D"},
        {"Enseignement pédagogique alternatif", "E"},
        {"Bouddhisme", "Bouddhisme"},
        {"rc", "rc"},
        {"", ""}};
    for (const auto &[texte, code] : religions)
        EXPECT_EQ(SielReligion(QString::fromUtf8(texte)), QString::fromUtf8(code)) << texte;

    // Unlike religions, an unknown language yields an empty string, and so do "FR" and lower-case
    // "en".
    const std::pair<const char *, const char *> langues[] = {
        {"EN", "A"}, {"NL", "N"}, {"DE", "D"}, {"ES", "E"}, {"IT", "I"},
        {"RU", "R"}, {"CH", "C"}, {"FR", ""},  {"en", ""},  {"", ""}};
    for (const auto &[texte, code] : langues)
        EXPECT_EQ(SielLangue(QString::fromUtf8(texte)), QString::fromUtf8(code)) << texte;

    // A code is expected here, not a label: "mère" gives an empty string, so converting a cell
    // twice would erase it.
    const std::pair<const char *, const char *> qualites[] = {
        {"1", "père"},       {"2", "mère"},   {"3", "parents"},   {"4", "conjoint"},     {"5", "frère/soeur"},
        {"6", "oncle"},      {"7", "tuteur"}, {"8", "beau-père"}, {"A", "élève majeur"}, {"B", "grand père"},
        {"C", "grand mère"}, {"D", "autre"},  {"9", ""},          {"mère", ""}};
    for (const auto &[texte, qualite] : qualites)
        EXPECT_EQ(SielQualiteProEco(QString::fromUtf8(texte)), QString::fromUtf8(qualite)) << texte;

    // Only the slashed form with the year first and two-digit month and day is turned round. The
    // other forms pass through, so a date already converted is not altered by a second call.
    const std::pair<const char *, const char *> dates[] = {{"2025/09/01", "01/09/2025"},
                                                           {"01/09/2025", "01/09/2025"},
                                                           {"2025-09-01", "2025-09-01"},
                                                           {"2025/9/1", "2025/9/1"},
                                                           {"", ""}};
    for (const auto &[texte, date] : dates)
        EXPECT_EQ(SielDateJourMoisAnnee(QString::fromUtf8(texte)), QString::fromUtf8(date)) << texte;
}

// Writes the avant values on a raw row, normalises it once, and compares only the cells named in
// apres. The pairs name fields rather than columns, so PositionDe finds the cell in each layout.
TEST(SielNormalisation, RowsOfEachKind)
{
    struct Cas
    {
        const char *nom;
        TSourceSiel source;
        bool deuxAnnees;
        QList<std::pair<CS, QString>> avant, apres;
        QHash<int, QString> colonnesAvant, colonnesApres;
    };
    // Unknown values do not all meet the same end: country "Atlantide" is emptied, while commune
    // "Ciney" is kept as typed. 00/00/2010 becomes 01/01/2010, the zero day and month each read as
    // 1. ProEco rows have religion and relationship codes converted but keep country, language and
    // enrolment date as they came. In the Fondamental layout a missing nationality becomes "-" and
    // class "BC" is cut to "B".
    const Cas cas[] = {
        {"pays et communes",
         TSourceSiel::Ordinaire,
         false,
         {{CS::CodePaysNais, "Maroc"},
          {CS::CodeNationalite, "Atlantide"},
          {CS::Resp2CodePays, "France"},
          {CS::LieuNaissance, "Namen"}},
         {{CS::CodePaysNais, "MA"},
          {CS::CodeNationalite, ""},
          {CS::Resp2CodePays, "FR"},
          {CS::LieuNaissance, "Namur"},
          {CS::CodePays, "BE"}},
         {},
         {}},
        {"commune inconnue gardée",
         TSourceSiel::Ordinaire,
         false,
         {{CS::LieuNaissance, "Ciney"}},
         {{CS::LieuNaissance, "Ciney"}},
         {},
         {}},
        {"langues et internat",
         TSourceSiel::Ordinaire,
         false,
         {{CS::Langue1, "NL"}, {CS::Langue2, "FR"}, {CS::Langue6, "EN"}, {CS::CodeIntExt, "X"}},
         {{CS::Langue1, "N"}, {CS::Langue2, ""}, {CS::Langue6, "A"}, {CS::CodeIntExt, "E"}},
         {},
         {}},
        {"internat",
         TSourceSiel::Specialise,
         false,
         {{CS::CodeIntExt, "O"}},
         {{CS::CodeIntExt, "I"}},
         {},
         {}},
        {"dates",
         TSourceSiel::Ordinaire,
         false,
         {{CS::DateColonne1, "2025/06/30"},
          {CS::DateColonne2, "2024/09/02"},
          {CS::NaissanceDate, "00/00/2010"}},
         {{CS::DateColonne1, "30/06/2025"},
          {CS::DateColonne2, "02/09/2024"},
          {CS::NaissanceDate, "01/01/2010"}},
         {},
         {}},
        {"ProEco",
         TSourceSiel::ProEco,
         false,
         {{CS::CodePaysNais, "Maroc"},
          {CS::Langue1, "NL"},
          {CS::QualiteResp, "8"},
          {CS::CodeReligion, "RI"},
          {CS::InscriptionDate, "2025/09/01"}},
         {{CS::CodePaysNais, "Maroc"},
          {CS::Langue1, "NL"},
          {CS::QualiteResp, "beau-père"},
          {CS::CodeReligion, "J"},
          {CS::InscriptionDate, "2025/09/01"}},
         {},
         {}},
        {"fondamental",
         TSourceSiel::Fondamental,
         false,
         {{CS::CodeNationalite, ""}, {CS::SousClasse, "BC"}, {CS::NaissanceDate, "2020/02/29"}},
         {{CS::CodeNationalite, "-"}, {CS::SousClasse, "B"}, {CS::NaissanceDate, "29/02/2020"}},
         {},
         {}},
        {"deux années",
         TSourceSiel::Ordinaire,
         true,
         {{CS::SousClasse, ""}},
         {{CS::SousClasse, "A"}},
         {},
         {}},
        {"une année", TSourceSiel::Ordinaire, false, {{CS::SousClasse, ""}}, {{CS::SousClasse, ""}}, {}, {}},
    };
    for (const Cas &c : cas) {
        QStringList cellules = CellulesEleve(c.source, EleveValide(c.source, kAnneeCtl, 1));
        for (const auto &[champ, valeur] : c.avant)
            MetCtl(cellules, c.source, champ, valeur);
        NormaliseLigneSiel(cellules, ContexteCtl(c.source, c.deuxAnnees), ReferentielsDeTest());
        for (const auto &[champ, valeur] : c.apres)
            EXPECT_EQ(cellules[PositionDe(champ, c.source)], valeur) << c.nom << " champ " << int(champ);
    }
}

// The limit is inclusive: nine years to the day passes outside the fundamental level, eight years
// and eleven months does not; within it the bound is two years. Impossible days, empty text and
// words are refused. Dashes and two-digit years are accepted, but the years do not fare alike: 10
// and 60 pass, 49 fails.
TEST(SielControles, BirthDateTest)
{
    struct Cas
    {
        QString texte;
        bool fondamental, valide;
    };
    const Cas cas[] = {
        {AgeCtl(8, 11), false, false},
        {AgeCtl(9, 0), false, true},
        {AgeCtl(2, 0), true, true},
        {AgeCtl(1, 11), true, false},
        {QStringLiteral("31/02/2010"), false, false},
        {QStringLiteral("15-04-10"), false, true},
        {QStringLiteral("15/04/49"), false, false},
        {QStringLiteral("15/04/60"), false, true},
        {QString(), true, false},
        {QStringLiteral("demain"), true, false},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(SielDateNaissanceValide(c.texte, c.fondamental, kAujourdhuiCtl), c.valide)
            << c.texte.toStdString() << " " << c.fondamental;
}

// One defect at a time on a valid row: the check that catches it names it.
TEST(SielControles, OrderedChecksOnOneDefect)
{
    using Changement = std::function<void(QStringList &, TSourceSiel)>;
    // The returned change runs after met has ended, so field and text are captured by value. Only
    // the pointer to the text is copied, which holds because the callers pass string literals.
    const auto met = [](CS champ, const char *valeur) {
        return Changement([champ, valeur](QStringList &l, TSourceSiel s) {
            MetCtl(l, s, champ, QString::fromUtf8(valeur));
        });
    };
    struct Cas
    {
        const char *nom;
        TSourceSiel source;
        Changement changement;
        const char *erreur;
    };
    // Some rules depend on the layout. Specialise rows accept a two-letter class and an impossible
    // birth date, which block an Ordinaire row. Implantation "0" is refused for Ordinaire but
    // accepted for ProEco, where the empty value is refused. A matricule of one space counts as
    // missing, and a postal code must be more than present: "0" and "B-1000" are both incorrect.
    const Cas cas[] = {
        {"sans défaut", TSourceSiel::Ordinaire, met(CS::Numero, "4"), ""},
        {"matricule", TSourceSiel::Ordinaire, met(CS::Matricule, " "),
         "Le matricule de l'élève est manquant"},
        {"code année", TSourceSiel::Ordinaire, met(CS::ClasseCode, ""), "Le code année étude est manquant"},
        {"classe", TSourceSiel::Ordinaire, met(CS::SousClasse, ""), "La classe est manquante"},
        {"classe longue", TSourceSiel::Ordinaire, met(CS::SousClasse, "AB"),
         "Le nom de la classe est trop longue"},
        {"classe longue spécial", TSourceSiel::Specialise, met(CS::SousClasse, "AB"), ""},
        {"grille", TSourceSiel::Ordinaire, met(CS::GrilleCode, ""), "Le code grille est manquant"},
        {"apostrophe", TSourceSiel::Ordinaire, met(CS::GrilleCode, "1C'LAT"),
         "Le code grille contient un apostrophe"},
        {"guillemet", TSourceSiel::Ordinaire, met(CS::GrilleCode, "1C\"LAT"),
         "Le code grille contient un guillemet"},
        {"nom", TSourceSiel::Ordinaire, met(CS::Nom, ""), "Le nom de l'élève est manquant"},
        {"sexe", TSourceSiel::Ordinaire, met(CS::Sexe, ""), "Le code sexe est manquant"},
        {"lieu", TSourceSiel::Ordinaire, met(CS::LieuNaissance, ""), "Le lieu de naissance est manquant"},
        {"pays naissance", TSourceSiel::Ordinaire, met(CS::CodePaysNais, ""),
         "Le pays de naissance est manquant"},
        {"naissance", TSourceSiel::Ordinaire, met(CS::NaissanceDate, "31/02/2010"),
         "La date de naissance est incorrecte"},
        {"naissance spécial", TSourceSiel::Specialise, met(CS::NaissanceDate, "31/02/2010"), ""},
        {"nationalité", TSourceSiel::Ordinaire, met(CS::CodeNationalite, ""), "La nationalité est manquante"},
        {"adresse", TSourceSiel::Ordinaire, met(CS::Adresse, ""), "L'adresse est manquante"},
        {"code postal", TSourceSiel::Ordinaire, met(CS::CodePostal, ""), "Le code postal est manquant"},
        {"code postal 0", TSourceSiel::Ordinaire, met(CS::CodePostal, "0"), "Le code postal est incorrect"},
        {"code postal B-1000", TSourceSiel::Ordinaire, met(CS::CodePostal, "B-1000"),
         "Le code postal est incorrect"},
        {"localité belge", TSourceSiel::Ordinaire, met(CS::Localite, ""), "La localité est manquante"},
        {"localité étrangère", TSourceSiel::Ordinaire,
         [](QStringList &l, TSourceSiel s) {
             // A missing locality blocks a Belgian address; with "FR" the gap is left to
             // AnomalieLigneSiel.
             MetCtl(l, s, CS::Localite, "");
             MetCtl(l, s, CS::CodePays, "FR");
         },
         ""},
        {"responsable", TSourceSiel::Ordinaire, met(CS::NomResp, ""), "Le nom du responsable est manquant"},
        {"responsable majeur", TSourceSiel::Ordinaire,
         [](QStringList &l, TSourceSiel s) {
             // Born on 01/01/2005, the pupil is 20 on the fixed day and needs no responsible
             // person in this layout; the special teaching case below still requires one.
             MetCtl(l, s, CS::NomResp, "");
             MetCtl(l, s, CS::NaissanceDate, "01/01/2005");
         },
         ""},
        {"responsable majeur spécial", TSourceSiel::Specialise,
         [](QStringList &l, TSourceSiel s) {
             MetCtl(l, s, CS::NomResp, "");
             MetCtl(l, s, CS::NaissanceDate, "01/01/2005");
         },
         "Le nom du responsable est manquant"},
        {"implantation 0", TSourceSiel::Ordinaire, met(CS::CodeImplantation, "0"),
         "Le code implantation est incorrect"},
        {"implantation vide", TSourceSiel::ProEco, met(CS::CodeImplantation, ""),
         "Le code implantation est incorrect"},
        {"implantation 0 ProEco", TSourceSiel::ProEco, met(CS::CodeImplantation, "0"), ""},
        {"prise d'effet", TSourceSiel::Ordinaire, met(CS::InscriptionDate, "31/09/2025"),
         "Date de prise effet incorrecte"},
        {"seul le premier", TSourceSiel::Ordinaire,
         [](QStringList &l, TSourceSiel s) {
             // Three defects, one text: the checks have a fixed order and the first failure is the
             // one returned, so the matricule hides the class and the postal code.
             MetCtl(l, s, CS::Matricule, "");
             MetCtl(l, s, CS::SousClasse, "");
             MetCtl(l, s, CS::CodePostal, "x");
         },
         "Le matricule de l'élève est manquant"},
    };
    for (const Cas &c : cas) {
        // Specialise rows get a specialty code starting with F, which keeps them out of the
        // maternal exemption from the grid check that GridExceptions covers.
        QStringList cellules = LigneNormaliseeCtl(
            c.source, c.source == TSourceSiel::Specialise
                          ? QHash<int, QString>{{kSielColonneSpecialite, QStringLiteral("F3-PH2")}}
                          : QHash<int, QString>{});
        c.changement(cellules, c.source);
        EXPECT_EQ(ControleLigneSiel(cellules, ContexteCtl(c.source)), QString::fromUtf8(c.erreur)) << c.nom;
    }
}

// Two exemptions of different reach. With two years an empty grid code is accepted but an
// apostrophe is still refused; for a special teaching code starting with M, neither an empty grid
// code nor a quotation mark is refused.
TEST(SielControles, GridExceptions)
{
    struct Cas
    {
        const char *nom;
        TSourceSiel source;
        bool deuxAnnees;
        const char *specialite, *grille, *erreur;
    };
    const Cas cas[] = {
        {"deux années sans grille", TSourceSiel::Ordinaire, true, "", "", ""},
        {"deux années apostrophe", TSourceSiel::Ordinaire, true, "", "A'B",
         "Le code grille contient un apostrophe"},
        {"spécial sans grille", TSourceSiel::Specialise, false, "F3-PH2", "", "Le code grille est manquant"},
        {"maternel spécial sans grille", TSourceSiel::Specialise, false, "M2-PH1", "", ""},
        {"maternel spécial guillemet", TSourceSiel::Specialise, false, "M2-PH1", "A\"B", ""},
    };
    for (const Cas &c : cas) {
        QStringList cellules = LigneNormaliseeCtl(
            c.source, c.source == TSourceSiel::Specialise
                          ? QHash<int, QString>{{kSielColonneSpecialite, QString::fromUtf8(c.specialite)}}
                          : QHash<int, QString>{});
        MetCtl(cellules, c.source, CS::GrilleCode, QString::fromUtf8(c.grille));
        EXPECT_EQ(ControleLigneSiel(cellules, ContexteCtl(c.source, c.deuxAnnees)),
                  QString::fromUtf8(c.erreur))
            << c.nom;
    }
}

TEST(SielControles, NonBlockingAnomalies)
{
    // ControleLigneSiel lets a foreign address without locality through, so this second check is
    // the one that reports it.
    QStringList etranger = LigneNormaliseeCtl(TSourceSiel::Ordinaire);
    MetCtl(etranger, TSourceSiel::Ordinaire, CS::Localite, "");
    MetCtl(etranger, TSourceSiel::Ordinaire, CS::CodePays, "FR");
    EXPECT_EQ(AnomalieLigneSiel(etranger, ContexteCtl(TSourceSiel::Ordinaire)),
              QStringLiteral("La localité est manquante"));

    QStringList special =
        LigneNormaliseeCtl(TSourceSiel::Specialise, {{kSielColonneSpecialite, QStringLiteral("F3")}});
    EXPECT_EQ(AnomalieLigneSiel(special, ContexteCtl(TSourceSiel::Specialise)), QString());
    // Seven years is under the limit of nine. In special teaching that does not block the row: the
    // first check returns nothing and the second reports the date.
    MetCtl(special, TSourceSiel::Specialise, CS::NaissanceDate, AgeCtl(7, 0));
    EXPECT_EQ(ControleLigneSiel(special, ContexteCtl(TSourceSiel::Specialise)), QString());
    EXPECT_EQ(AnomalieLigneSiel(special, ContexteCtl(TSourceSiel::Specialise)),
              QStringLiteral("La date de naissance est incorrecte"));
    // The maternal level of special teaching takes the fundamental age.
    special[kSielColonneSpecialite] = QStringLiteral("M1");
    EXPECT_EQ(AnomalieLigneSiel(special, ContexteCtl(TSourceSiel::Specialise)), QString());

    QStringList ordinaire = LigneNormaliseeCtl(TSourceSiel::Ordinaire);
    // An ordinary row gets no anomaly for the same age, because there a wrong birth date is a
    // blocking error and belongs to ControleLigneSiel.
    MetCtl(ordinaire, TSourceSiel::Ordinaire, CS::NaissanceDate, AgeCtl(7, 0));
    EXPECT_EQ(AnomalieLigneSiel(ordinaire, ContexteCtl(TSourceSiel::Ordinaire)), QString());
}

TEST(SielControles, SummaryBox)
{
    // Each fragment carries its own leading line break or space, so they can be joined directly.
    const QString suite = QStringLiteral("\r\nVous pouvez continuer la procédure.");
    const QString couleurs = QStringLiteral(
        "\r\nLes anomalies et les erreurs sont indiquées en orange et rouge dans le tableau ci-dessous.");
    const QString erreurs =
        QStringLiteral(" Veuillez noter que les élèves en erreur ne seront pas transférés dans Quio.");
    const QString onglet =
        QStringLiteral("\r\nL'onglet \"Anomalies\" reprend la liste les erreurs trouvées.\r\n\r\n"
                       "Un document récapitulatif est disponible via l'icône \"imprimer\".");
    // No error and no anomaly give an empty text. Otherwise the sentences on rows not transferred
    // and on the Anomalies tab appear only with at least one error, so a file with anomalies alone
    // gets a shorter text. One is written out in words, larger counts in digits.
    EXPECT_EQ(ResumeControlesSiel(0, 0), QString());
    EXPECT_EQ(ResumeControlesSiel(1, 0),
              QStringLiteral("Une erreur a été trouvée.") + suite + erreurs + couleurs + onglet);
    EXPECT_EQ(ResumeControlesSiel(0, 1),
              QStringLiteral("Une anomalie non bloquante a été détectée.") + suite + couleurs);
    EXPECT_EQ(ResumeControlesSiel(3, 2),
              QStringLiteral("3 erreurs ont été trouvées.\r\n2 anomalies non bloquantes ont "
                             "été détectées.") +
                  suite + erreurs + couleurs + onglet);
}

// The checks over a file: statuses, the two lists, the box and the count.
TEST(SielControles, CheckRowsOverAFile)
{
    QTemporaryDir dir;
    // Opening the file takes no date, so the global clock must be set before OpenFile and can be
    // released once the checks have run.
    Clock::SetFixed(kAujourdhuiCtl);
    auto lignes = ElevesValides(TSourceSiel::Ordinaire, kAnneeCtl, 25);
    // These cells go into the file before it is read, so they are normalised like the others:
    // "France" becomes "FR", which is why row 11 ends as an anomaly and not an error.
    const auto met = [&](int ligne, CS champ, const char *valeur) {
        MetCtl(lignes[ligne], TSourceSiel::Ordinaire, champ, QString::fromUtf8(valeur));
    };
    met(2, CS::Matricule, "");
    met(2, CS::GrilleCode, "");
    met(7, CS::CodePostal, "B-1000");
    met(11, CS::Localite, "");
    met(11, CS::CodePays, "France");
    met(20, CS::GrilleCode, "");
    // Must exist before OpenFile, which shows a message box; two answers are ready though only one
    // box is expected.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    TSiel siel(ParametresDeTest(QStringLiteral("Siel (ordinaire)"), kAnneeCtl), ReferentielsDeTest());
    ASSERT_TRUE(siel.OpenFile(
        EcritFichier(dir, QStringLiteral("c.csv"), ContenuFichier(TSourceSiel::Ordinaire, lignes))));
    Clock::Reset();
    EXPECT_EQ(siel.LignesEnErreur(), (QList<int>{2, 7, 20}));
    EXPECT_EQ(siel.LignesEnAnomalie(), (QList<int>{11}));
    EXPECT_EQ(siel.Lignes()[2].statut, QStringLiteral("Le matricule de l'élève est manquant"));
    EXPECT_EQ(siel.Lignes()[7].statut, QStringLiteral("Le code postal est incorrect"));
    EXPECT_EQ(siel.Lignes()[11].statut, QStringLiteral("La localité est manquante"));
    EXPECT_EQ(siel.Lignes()[0].statut, QString());
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(boites.Shown()[0].text.startsWith(
        QStringLiteral("3 erreurs ont été trouvées.\r\nUne anomalie non bloquante a été détectée.")));
    EXPECT_EQ(siel.Messages().first(), QStringLiteral("Nombre total d'élèves en erreur : 3"));
    // The list holds the blocking errors only, in row order, so row 11 is absent. Rows count from
    // 0: entry 1 is row 7, the eighth pupil, M00008.
    const QList<TAnomalieSiel> anomalies = siel.Anomalies();
    ASSERT_EQ(anomalies.size(), 3);
    EXPECT_EQ(anomalies[1].Matricule, QStringLiteral("M00008"));
    EXPECT_EQ(anomalies[1].NomEleve, QStringLiteral("Elève8"));
    EXPECT_EQ(anomalies[1].CodeClasse, QStringLiteral("1 D1 1 C"));
    EXPECT_EQ(anomalies[1].Grille, QStringLiteral("1C-LAT"));
    EXPECT_EQ(anomalies[2].Anomalie, QStringLiteral("Le code grille est manquant"));
}

// Special teaching: class "A", the codes of column 22, the type of column 27.
TEST(SielEnregistrement, SpecialTeachingRecord)
{
    struct Cas
    {
        const char *specialite, *type;
        const char *forme, *maturite, *phase;
        bool fondamental;
    };
    // The figure after F is the form, the one after M the maturity, and the one after PH the
    // phase. The hyphen ends the form but a space does not: "F3-PH2" gives 3, while "F4 PH3" keeps
    // "4 PH3" and still yields phase 3. A leading M also marks the record as fundamental.
    const Cas cas[] = {
        {"F3-PH2", "T8", "3", "", "2", false},
        {"F4 PH3", "T1", "4 PH3", "", "3", false},
        {"M2-PH1", "T2", "", "2", "1", true},
        {"F1", "8", "1", "", "", false},
    };
    for (const Cas &c : cas) {
        QStringList cellules = LigneNormaliseeCtl(TSourceSiel::Specialise,
                                                  {{kSielColonneSpecialite, QString::fromUtf8(c.specialite)},
                                                   {kSielColonneType, QString::fromUtf8(c.type)}});
        // Emptied after the normalising, so the record has to supply a date itself: 1 September of
        // the file's year, here 01/09/2025.
        MetCtl(cellules, TSourceSiel::Specialise, CS::NaissanceDate, "");
        const TInfoSiel i = InfoSielDeLigne(cellules, ContexteCtl(TSourceSiel::Specialise));
        EXPECT_EQ(i.Forme, QString::fromUtf8(c.forme)) << c.specialite;
        EXPECT_EQ(i.Maturite, QString::fromUtf8(c.maturite)) << c.specialite;
        EXPECT_EQ(i.PhaseSp, QString::fromUtf8(c.phase)) << c.specialite;
        EXPECT_EQ(i.Type, QString::fromUtf8(c.type).remove(u'T')) << c.specialite;
        EXPECT_EQ(i.Fondamental, c.fondamental) << c.specialite;
        EXPECT_EQ(i.SousClasse, QStringLiteral("A"));
        EXPECT_EQ(i.NaissanceDate, MakeDate(1, 9, kAnneeCtl));
    }
    // Elsewhere those fields stay empty, and the codes are cut to the columns' widths.
    QStringList ordinaire =
        LigneNormaliseeCtl(TSourceSiel::Ordinaire, {{kSielColonneType, QStringLiteral("T8")}});
    // The class code keeps 10 characters, the last of them a space, while Reserve keeps the whole
    // text. The grid code keeps 15.
    MetCtl(ordinaire, TSourceSiel::Ordinaire, CS::ClasseCode, "1 D2 3 TQ Mécanique");
    MetCtl(ordinaire, TSourceSiel::Ordinaire, CS::GrilleCode, "GRILLE-TRES-LONGUE-2025");
    const TInfoSiel o = InfoSielDeLigne(ordinaire, ContexteCtl(TSourceSiel::Ordinaire));
    EXPECT_EQ(o.Type, QString());
    EXPECT_EQ(o.ClasseCode, QStringLiteral("1 D2 3 TQ "));
    EXPECT_EQ(o.Reserve, QStringLiteral("1 D2 3 TQ Mécanique"));
    EXPECT_EQ(o.GrilleCode, QStringLiteral("GRILLE-TRES-LON"));
    EXPECT_EQ(o.NaissanceDate, MakeDate(4, 4, 2010));
}

// A valid file mangled at random: nothing breaks, a row whose required field
// was blanked gets an error, the others keep the texts of the checks.
TEST(SielControles, RandomlyMangledFiles)
{
    QTemporaryDir dir;
    Clock::SetFixed(kAujourdhuiCtl);
    // Each status must be one of these; the empty one stands for a row without a blocking error or
    // anomaly. A reworded or added check text has to be entered here as well.
    const QSet<QString> textes{QString(),
                               "Le matricule de l'élève est manquant",
                               "Le code année étude est manquant",
                               "La classe est manquante",
                               "Le nom de la classe est trop longue",
                               "Le code grille est manquant",
                               "Le code grille contient un apostrophe",
                               "Le code grille contient un guillemet",
                               "Le nom de l'élève est manquant",
                               "Le code sexe est manquant",
                               "Le lieu de naissance est manquant",
                               "Le pays de naissance est manquant",
                               "La date de naissance est incorrecte",
                               "La nationalité est manquante",
                               "L'adresse est manquante",
                               "Le code postal est manquant",
                               "Le code postal est incorrect",
                               "La localité est manquante",
                               "Le nom du responsable est manquant",
                               "Le code implantation est incorrect",
                               "Date de prise effet incorrecte"};
    // Blanking one of these blocks a row that was otherwise valid. Localite is not among them,
    // since its effect depends on the country.
    const CS requis[] = {
        CS::Matricule, CS::ClasseCode,    CS::SousClasse,   CS::GrilleCode,       CS::Nom,
        CS::Sexe,      CS::LieuNaissance, CS::CodePaysNais, CS::NaissanceDate,    CS::CodeNationalite,
        CS::Adresse,   CS::CodePostal,    CS::NomResp,      CS::CodeImplantation, CS::InscriptionDate};
    // A constant seed repeats the same mangling on each run, so a failing tour can be replayed.
    RandomInputs rng(130110);
    int verifies = 0;
    for (int tour = 0; tour < 30; ++tour) {
        auto lignes = ElevesValides(TSourceSiel::Ordinaire, kAnneeCtl, 20);
        QSet<int> videes;
        QStringList texte{EnteteFichier(TSourceSiel::Ordinaire)};
        for (int i = 0; i < lignes.size(); ++i) {
            const int sorte = rng.Below(4);
            if (sorte == 0) {
                const int champ = rng.Below(int(std::size(requis)));
                // Two spaces rather than nothing: a cell of blanks must count as missing too.
                MetCtl(lignes[i], TSourceSiel::Ordinaire, requis[champ], QStringLiteral("  "));
                videes.insert(i);
            }
            QString ligne = LigneFichier(lignes[i]);
            if (sorte == 1) {
                const int position = rng.Below(int(ligne.size()));
                // The bound equals the number of characters in the string below, six, and must
                // change with it.
                const int caractere = rng.Below(6);
                ligne.insert(position, QStringLiteral(";\"='\r\t").at(caractere));
            } else if (sorte == 2) {
                // The length can be 0, which leaves a blank line; the reading skips it and the
                // later rows move up by one.
                const int longueur = rng.Below(int(ligne.size()));
                ligne.truncate(longueur);
            }
            texte.append(ligne);
        }
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        for (int b = 0; b < 3; ++b)
            boites.Script(MessageAnswer::Ok);
        TSiel siel(ParametresDeTest(QStringLiteral("Siel (ordinaire)"), kAnneeCtl), ReferentielsDeTest());
        ASSERT_TRUE(siel.OpenFile(
            EcritFichier(dir, QStringLiteral("m%1.csv").arg(tour), texte.join(u'\n').toUtf8())));
        if (!siel.TransfertPossible())
            continue;
        ++verifies;
        // Blank lines are skipped: the rows are the file's non-blank lines.
        for (int i = 0; i < siel.Lignes().size(); ++i) {
            EXPECT_TRUE(textes.contains(siel.Lignes()[i].statut)) << siel.Lignes()[i].statut.toStdString();
            (void)siel.ReadRow(i);
        }
        // The indices in videes match the rows read only if no line was lost or added, so a file
        // with a different row count is not compared.
        if (siel.Lignes().size() == lignes.size())
            for (int i : videes)
                EXPECT_TRUE(siel.LignesEnErreur().contains(i)) << "tour " << tour << " ligne " << i;
    }
    // Guards against a test that passes by skipping: more than half of the 30 files must have
    // reached the row checks.
    EXPECT_GT(verifies, 15);
    Clock::Reset();
}
