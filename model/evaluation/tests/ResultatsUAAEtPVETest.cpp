/*
 * Checks the lists that load, search and save a pupil's unit results, the PVE ratings, the jury
 * results and the rating grid. Several tests follow one path: fill a list with new objects, call
 * Save, then read the rows back through a fresh list or plain SQL, so that the stored data is
 * checked and not what stayed in memory. Unit results point into a TListeUAA, which is created
 * before them and outlives them. Where rows with fixed ids are inserted before a list saves to the
 * same table, COUNTERS is raised past those ids first.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The SQL strings below write this pupil as a literal 31, so the two must change together.
constexpr int kEleveUaa = 31;

class ResultatsUAA : public ::testing::Test
{
protected:
    ResultatsUAA()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    std::unique_ptr<TestDataModule> env;
};

void ResExec(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Returns the first column of the first row, or an invalid QVariant when the query finds no row.
// toInt then gives 0 and toString an empty string, so an absent row shows up as a failed
// comparison.
QVariant ResValeur(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

// Builds a result, hands it to the list and returns what Add returns, so the caller can go on
// setting fields. ELEVE_ID is left unset here, and unite may be null, as in the test of the text.
TEleveUAA *ResultatUaa(TEleveUAAs &liste, TDetailUAA *unite, int annee, int periode, const char *resultat,
                       bool complementaire = false)
{
    auto *r = new TEleveUAA;
    r->Unite = unite;
    r->ANNEE_VALIDATION = annee;
    r->PERIODE = periode;
    r->RESULTAT = QString::fromLatin1(resultat);
    r->FLG_ANNEE_COMPLEMENTAIRE = complementaire;
    return liste.Add(r);
}

// Type "P" and option "1000" are fixed, so ratings made here differ by indicator, period and year.
// The object belongs to no list yet: the caller has to pass it to Add.
TEvaluationPVEEleve *EvaluationPve(int indicateur, int periode, int annee)
{
    auto *e = new TEvaluationPVEEleve;
    e->TYPE_ETUDE = QStringLiteral("P");
    e->NUM_OPTION = QStringLiteral("1000");
    e->INDICATEUR_ID = indicateur;
    e->PERIODE = periode;
    e->ANNEE_SCOLAIRE = annee;
    return e;
}

} // namespace

// GetResultat reduces a unit's periods to one code for a given year and complementary flag: "V" if
// a period has it, whatever the order, else "NV", else an empty string. A padded " NV " beside
// "NV" still gives "NV", while a lower-case "v" counts for nothing.
TEST_F(ResultatsUAA, TheResultOfAUnitOverItsPeriods)
{
    TListeUAA unites(false);
    auto *u = unites.Add(new TDetailUAA);
    auto *autre = unites.Add(new TDetailUAA);
    const struct
    {
        const char *nom;
        std::vector<const char *> periodes; // year 5, not complementary
        const char *attendu;
    } cas[] = {
        {"non validée puis validée", {"NV", "V"}, "V"},
        {"validée puis non validée", {"V", "NV"}, "V"},
        {"non validée", {"NV", " NV "}, "NV"},
        {"autres codes", {"A", "v"}, ""},
        {"blancs", {" ", ""}, ""},
        {"aucune", {}, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        TEleveUAAs resultats(kEleveUaa, &unites);
        // Raised before use, so the codes land in periods 1, 2 and so on: the first case stores
        // "NV" in period 1 and "V" in period 2.
        int periode = 0;
        for (const char *r : c.periodes)
            ResultatUaa(resultats, u, 5, ++periode, r);
        // Neither another unit, year nor the complementary year counts.
        ResultatUaa(resultats, autre, 5, 1, "V");
        ResultatUaa(resultats, u, 6, 1, "V");
        ResultatUaa(resultats, u, 5, 1, "V", true);
        EXPECT_EQ(resultats.GetResultat(u, 5, false), QLatin1String(c.attendu));
        // This "V" comes from the one complementary result added above; the two values of the flag
        // are kept apart within the same year.
        EXPECT_EQ(resultats.GetResultat(u, 5, true), QStringLiteral("V"));
        EXPECT_EQ(resultats.GetResultat(u, 4, false), QString());
    }
}

TEST_F(ResultatsUAA, ResultsOfEveryYearAreReadWithTheirUnitAndWrittenBack)
{
    ResExec(QStringLiteral("INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, NUM_UUA) VALUES "
                           "(1, 'P', '1000', 1), (2, 'P', '1000', 2)"));
    // Row 2 differs from row 1 by the complementary flag, whose NULL reads as false. Row 3 refers
    // to unit 99, which LISTE_UAA does not hold, and row 4 belongs to pupil 32, so the list of
    // pupil 31 has three results.
    ResExec(QStringLiteral(
        "INSERT INTO ELEVE_UAA (ELEVE_UAA_ID, ELEVE_ID, LISTE_UAA_ID, ANNEE_VALIDATION, PERIODE, RESULTAT, "
        "ANNEE_SCOLAIRE, FLG_ANNEE_COMPLEMENTAIRE) VALUES (1, 31, 1, 5, 1, 'NV', 2024, NULL), "
        "(2, 31, 1, 5, 1, 'V', 2025, 1), (3, 31, 99, 6, 2, 'V', 2025, NULL), (4, 32, 2, 5, 1, 'V', 2025, "
        "NULL)"));
    // Keeps the id of the result added below clear of the ids 1 to 4 inserted by hand.
    ResExec(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'ELEVE_UAA'"));
    TListeUAA unites(false);
    TDetailUAA *u1 = unites.FindById(1);
    {
        TEleveUAAs resultats(kEleveUaa, &unites);
        ASSERT_EQ(resultats.Count(), 3);
        EXPECT_EQ(resultats.Find(u1, 5, 1, false), resultats.GetItem(0));
        EXPECT_EQ(resultats.Find(u1, 5, 1, true), resultats.GetItem(1));
        EXPECT_EQ(resultats.Find(u1, 5, 2, false), nullptr);
        EXPECT_EQ(resultats.GetItem(0)->ANNEE_SCOLAIRE, 2024);
        // An unlisted unit keeps its identifier.
        EXPECT_EQ(resultats.GetItem(2)->Unite, nullptr);
        EXPECT_EQ(resultats.GetItem(2)->LISTE_UAA_ID, 99);
        // Year 6 counts through row 3 even though its unit is unknown. The complementary year 6 is
        // false here because the new result, which has that year and flag, is added after these
        // checks.
        const struct
        {
            int annee;
            bool complementaire, attendu;
        } cas[] = {{5, false, true}, {5, true, true}, {6, false, true}, {6, true, false}, {4, false, false}};
        for (const auto &c : cas)
            EXPECT_EQ(resultats.HasResultat(c.annee, c.complementaire), c.attendu) << c.annee;

        resultats.GetItem(2)->RESULTAT = QStringLiteral("NV");
        // The field is assigned directly, so the state is set with it to mark the row for Save.
        resultats.GetItem(2)->State = osModified;
        // The unit is given as an object, not as an id: Save has to write LISTE_UAA_ID 2 from it,
        // which the count below checks.
        TEleveUAA *n = ResultatUaa(resultats, unites.FindById(2), 6, 3, "V", true);
        n->ANNEE_SCOLAIRE = 2025;
        resultats.Save();
    }
    EXPECT_EQ(ResValeur(QStringLiteral("SELECT RESULTAT FROM ELEVE_UAA WHERE ELEVE_UAA_ID = 3")).toString(),
              QStringLiteral("NV"));
    // Unite is null on this row, so Save must write back the identifier that was read; taking it
    // from the unit would lose 99.
    EXPECT_EQ(ResValeur(QStringLiteral("SELECT LISTE_UAA_ID FROM ELEVE_UAA WHERE ELEVE_UAA_ID = 3")).toInt(),
              99);
    // Row 4 also refers to unit 2, but for pupil 32 and year 5, so the count of 1 comes from the
    // new result.
    EXPECT_EQ(
        ResValeur(QStringLiteral("SELECT COUNT(*) FROM ELEVE_UAA WHERE ELEVE_ID = 31 AND LISTE_UAA_ID = 2 "
                                 "AND ANNEE_VALIDATION = 6 AND PERIODE = 3 AND RESULTAT = 'V' AND "
                                 "ANNEE_SCOLAIRE = 2025 AND FLG_ANNEE_COMPLEMENTAIRE = 1"))
            .toInt(),
        1);
}

TEST_F(ResultatsUAA, TheUnitsEvaluatedAsText)
{
    TListeUAA unites(false);
    // The labels hold accented letters, so they go through fromUtf8; fromLatin1 would turn each of
    // those letters into two characters.
    auto unite = [&](int num, const char *libelle, const char *libelle2, const char *uq) {
        auto *u = new TDetailUAA;
        u->NUM_UUA = num;
        u->LIBELLE_UAA = QString::fromUtf8(libelle);
        u->LIBELLE_UAA_2 = QString::fromUtf8(libelle2);
        u->LIBELLE_UQ = QString::fromUtf8(uq);
        u->PROFIL_FORMATION = QStringLiteral("Vendeur");
        return unites.Add(u);
    };
    TDetailUAA *accueil = unite(2, "Accueillir ", "le client", "");
    TDetailUAA *stock = unite(10, "Gérer le stock 01", "", "");
    TDetailUAA *caisse = unite(3, "Caisse", "", "UQ 1 Vente");
    TDetailUAA *vitrine = unite(4, "Vitrine", "", "UQ 1 Vente");
    TDetailUAA *sansLibelle = unite(5, "", "", "");
    TDetailUAA *vide = unite(6, "Non évaluée", "", "");
    TEleveUAAs resultats(kEleveUaa, &unites);
    ResultatUaa(resultats, stock, 6, 1, "V");
    ResultatUaa(resultats, accueil, 5, 1, "NV");
    ResultatUaa(resultats, caisse, 5, 1, "V");
    ResultatUaa(resultats, vitrine, 5, 2, "NV");
    ResultatUaa(resultats, sansLibelle, 5, 1, "V");
    ResultatUaa(resultats, accueil, 5, 2, "V");
    ResultatUaa(resultats, vide, 5, 1, " ");
    ResultatUaa(resultats, nullptr, 5, 1, "V");
    // Units come in numeric order, 2 before 10, although 10 was added first. Units 3 and 4 share a
    // UQ and give a single line with its label, after the others. Unit 5 has no label, unit 6 a
    // blank result and the last result no unit, so they give no line; the two results of unit 2
    // give one.
    EXPECT_EQ(
        resultats.ListeUAAsTexte(false),
        QString::fromUtf8("UAA 2  : Accueillir le client\r\nUAA 10  : Gérer le stock 01\r\nUQ 1 Vente\r\n"));
    // The profile stands between the number and the colon. Without it the spaces on both sides
    // remain, hence the two spaces in the text above.
    EXPECT_EQ(
        resultats.ListeUAAsTexte(true),
        QString::fromUtf8("UAA 2 Vendeur : Accueillir le client\r\nUAA 10 Vendeur : Gérer le stock 01\r\n"
                          "UQ 1 Vente\r\n"));
    EXPECT_EQ(TEleveUAAs(kEleveUaa, &unites).ListeUAAsTexte(true), QString());
}

TEST_F(ResultatsUAA, ARatingOfEachSchoolYearStaysItsOwnRow)
{
    {
        TEvaluationsPVEEleve evaluations(kEleveUaa);
        auto *ancienne = evaluations.Add(EvaluationPve(7, 1, 2024));
        ancienne->RESULTAT_ECOLE = QStringLiteral("1");
        ancienne->ELEVE_ID = 999; // the list's pupil is written
        evaluations.Save();
    }
    TEvaluationsPVEEleve evaluations(kEleveUaa);
    // The school year is part of the search key. Returning the 2024 rating here would lead a
    // caller to overwrite it where a new row is wanted.
    EXPECT_EQ(evaluations.Find(QStringLiteral("P"), QStringLiteral("1000"), 7, 1, 2025), nullptr);
    auto *nouvelle = evaluations.Add(EvaluationPve(7, 1, 2025));
    nouvelle->RESULTAT_ECOLE = QStringLiteral("3");
    evaluations.Save();
    // The four cases without a rating each differ from the stored 2025 one in a single part of the
    // key: period, type, option or indicator.
    const struct
    {
        const char *type, *option;
        int indicateur, periode, annee;
        const char *ecole; // nullptr: none
    } cas[] = {
        {"P", "1000", 7, 1, 2024, "1"},     {"P", "1000", 7, 1, 2025, "3"},
        {"P", "1000", 7, 2, 2025, nullptr}, {"TQ", "1000", 7, 1, 2025, nullptr},
        {"P", "2000", 7, 1, 2025, nullptr}, {"P", "1000", 8, 1, 2025, nullptr},
    };
    TEvaluationsPVEEleve relues(kEleveUaa);
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.annee));
        const TEvaluationPVEEleve *e =
            relues.Find(QLatin1String(c.type), QLatin1String(c.option), c.indicateur, c.periode, c.annee);
        ASSERT_EQ(e != nullptr, c.ecole != nullptr);
        if (e) {
            EXPECT_EQ(e->RESULTAT_ECOLE, QLatin1String(c.ecole));
            EXPECT_EQ(e->ELEVE_ID, kEleveUaa);
        }
    }
    // The second list had also loaded the 2024 rating; saving must not insert it again, which
    // would make 3 rows.
    EXPECT_EQ(
        ResValeur(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_ELEVE WHERE ELEVE_ID = 31")).toInt(),
        2);
}

TEST_F(ResultatsUAA, RatingTimesKeepTheirSecondsAndNeverSetStaysTheZeroDate)
{
    const TDateTime eleve = TDateTime::EncodeDateTime(2026, 3, 4, 10, 11, 12, 0);
    {
        TEvaluationsPVEEleve evaluations(kEleveUaa);
        // Only the pupil's time is set below; the school's and the company's keep the value they
        // were created with.
        auto *e = evaluations.Add(EvaluationPve(7, 1, 2025));
        e->RESULTAT_ELEVE = QStringLiteral("2");
        e->DATE_MODIF_ELEVE = eleve;
        evaluations.Save();
    }
    // A date that was not set is stored as a value and not as NULL. The count runs before the next
    // INSERT, which names no date column.
    EXPECT_EQ(
        ResValeur(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_ELEVE WHERE DATE_MODIF_ECOLE IS NULL "
                                 "OR DATE_MODIF_ENTREPRISE IS NULL"))
            .toInt(),
        0);
    ResExec(
        QStringLiteral("INSERT INTO EVALUATION_PVE_ELEVE (EVALUATION_PVE_ELEVE_ID, ELEVE_ID, TYPE_ETUDE, "
                       "NUM_OPTION, ANNEE_SCOLAIRE, PERIODE, INDICATEUR_ID) VALUES (500, 31, 'P', '1000', "
                       "2025, 2, 7)"));
    TEvaluationsPVEEleve relues(kEleveUaa);
    const TEvaluationPVEEleve *e = relues.Find(QStringLiteral("P"), QStringLiteral("1000"), 7, 1, 2025);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->DATE_MODIF_ELEVE, eleve);
    EXPECT_TRUE(e->DATE_MODIF_ECOLE.IsZero());
    EXPECT_TRUE(e->DATE_MODIF_ENTREPRISE.IsZero());
    // The row inserted without dates reads as the zero date too, so IsZero answers for both ways
    // of having no time.
    const TEvaluationPVEEleve *sansDate =
        relues.Find(QStringLiteral("P"), QStringLiteral("1000"), 7, 2, 2025);
    ASSERT_NE(sansDate, nullptr);
    EXPECT_TRUE(sansDate->DATE_MODIF_ELEVE.IsZero());
}

TEST_F(ResultatsUAA, RatingsChangedSinceTheDayOfTheLastSynchronisation)
{
    const TDateTime jour = TDateTime::EncodeDate(2026, 5, 12);
    // TDateTime counts in days, so 1.0 / 86400 is one second and 8.0 / 24 is eight hours: the
    // first rating dates from 11 May 23:59:59, the third from 12 May 8:00. The id is stored as the
    // indicator, which later tells which ratings came back.
    const struct
    {
        int id, eleve;
        TDateTime eleveModif, ecole, entreprise;
        bool envoyee;
    } lignes[] = {
        {1, 31, jour - 1.0 / 86400, {}, {}, false}, // the evening before
        {2, 31, jour, {}, {}, true},                // midnight
        {3, 32, {}, jour + 8.0 / 24, {}, true},     // before the synchronisation's time
        {4, 33, {}, {}, jour + 2, true},            // the company only
        {5, 31, {}, {}, {}, false},                 // never rated
        {6, 34, jour - 30, jour - 2, TDateTime::EncodeDate(2026, 5, 11), false},
    };
    {
        for (const auto &l : lignes) {
            // One list per rating, since a list writes its own pupil into the rows it saves.
            TEvaluationsPVEEleve evaluations(l.eleve);
            auto *e = evaluations.Add(EvaluationPve(l.id, 1, 2025));
            e->DATE_MODIF_ELEVE = l.eleveModif;
            e->DATE_MODIF_ECOLE = l.ecole;
            e->DATE_MODIF_ENTREPRISE = l.entreprise;
            evaluations.Save();
        }
    }
    QStringList attendus;
    for (const auto &l : lignes)
        if (l.envoyee)
            attendus << QString::number(l.id);
    // The limit passed is 12 May 10:00, but the comparison starts at midnight of that day, so the
    // third rating, changed at 8:00, is included. One of the three dates on or after that midnight
    // is enough, as the fourth rating shows.
    const TAllEvaluationsPVEEleveByDateModif modifiees(jour + 10.0 / 24);
    QStringList indicateurs;
    for (int i = 0; i < modifiees.Count(); ++i)
        indicateurs << QString::number(modifiees.GetItem(i)->INDICATEUR_ID);
    EXPECT_EQ(indicateurs, attendus);
    // Stops the test on a wrong count, because the next checks read items 1 and 2.
    ASSERT_EQ(modifiees.Count(), 3);
    EXPECT_EQ(modifiees.GetItem(1)->ELEVE_ID, 32);
    EXPECT_EQ(modifiees.GetItem(2)->ELEVE_ID, 33);

    // The default constructor takes its limit from GlobalParams. 15 May 12:00 counts from that
    // day's midnight, later than the newest change on 14 May, so nothing is found. The former
    // value is put back at once so that it does not leak into other tests.
    const TDateTime avant = GlobalParams.SYNCH_PVE;
    GlobalParams.SYNCH_PVE = jour + 3 + 0.5;
    const TAllEvaluationsPVEEleveByDateModif parametre;
    GlobalParams.SYNCH_PVE = avant;
    EXPECT_EQ(parametre.Count(), 0);
    // The list spans several pupils, so its own pupil id is 0 while the rows keep theirs.
    EXPECT_EQ(modifiees.EleveId, 0);
}

TEST_F(ResultatsUAA, JuryResultsOfOneSchoolYear)
{
    ResExec(
        QStringLiteral("INSERT INTO EVALUATION_PVE_RESULTAT (EVALUATION_PVE_RESULTAT_ID, ELEVE_ID, "
                       "ANNEE_SCOLAIRE, NUMERO_OBG, TYPE_RESULTAT_PROD_ECRIT) VALUES (1, 31, 2024, 'A', 1)"));
    ResExec(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'EVALUATION_PVE_RESULTAT'"));
    {
        TResultatsPVE resultats(2025);
        EXPECT_EQ(resultats.FindByEleve(31), nullptr); // another year's
        // The school year is not set on the new result. It has to come from the list, since a
        // second list for 2025 must find the row again.
        auto *r = resultats.Add(new TResultatPVE);
        r->ELEVE_ID = 31;
        r->NUMERO_OBG = QStringLiteral("B");
        r->TYPE_RESULTAT_PROD_ECRIT = 2;
        r->TYPE_RESULTAT_PROD_ORALE = 3;
        r->SUJET_EVALUATION = QStringLiteral("Vente d'un produit");
        r->COMMENTAIRE_JURY = QStringLiteral("Très bien");
        resultats.Save();
    }
    TResultatsPVE resultats(2025);
    ASSERT_EQ(resultats.Count(), 1);
    const TResultatPVE *r = resultats.FindByEleve(31);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->NUMERO_OBG, QStringLiteral("B"));
    EXPECT_EQ(r->TYPE_RESULTAT_PROD_ECRIT, 2);
    EXPECT_EQ(r->TYPE_RESULTAT_PROD_ORALE, 3);
    EXPECT_EQ(r->SUJET_EVALUATION, QStringLiteral("Vente d'un produit"));
    EXPECT_EQ(r->COMMENTAIRE_JURY, QStringLiteral("Très bien"));
    EXPECT_EQ(resultats.FindByEleve(32), nullptr);
    // Saving the 2025 list must leave the 2024 result alone. The temporary list lives until the
    // end of the full expression, so the pointer it returns can still be read here.
    EXPECT_EQ(TResultatsPVE(2024).FindByEleve(31)->NUMERO_OBG, QStringLiteral("A"));
}

// The year of study is not part of the key: a row with 456 and the same type, option and indicator
// is refused just like an exact repeat. Add then returns null and the count does not move.
TEST_F(ResultatsUAA, AGridRowRepeatingOrientationOptionAndIndicatorIsRefused)
{
    TEvaluationsPVEGrilles grille;
    auto ligne = [](const char *type, const char *option, int annee, int indicateur) {
        auto *e = new TEvaluationPVEGrille;
        e->TYPE_ETUDE = QLatin1String(type);
        e->NUM_OPTION = QLatin1String(option);
        e->ANNEE_ETUDE = annee;
        e->INDICATEUR_ID = indicateur;
        return e;
    };
    ASSERT_NE(grille.Add(ligne("P", "1000", 4, 7)), nullptr);
    const struct
    {
        const char *type, *option;
        int annee, indicateur;
        bool ajoutee;
    } cas[] = {
        {"P", "1000", 4, 7, false}, {"P", "1000", 456, 7, false}, {"TQ", "1000", 4, 7, true},
        {"P", "2000", 4, 7, true},  {"P", "1000", 4, 8, true},
    };
    // Accepted rows stay in the grid, so a later case is checked against the earlier ones as well.
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.type) + " " + c.option + " " + std::to_string(c.annee));
        const int avant = grille.Count();
        EXPECT_EQ(grille.Add(ligne(c.type, c.option, c.annee, c.indicateur)) != nullptr, c.ajoutee);
        EXPECT_EQ(grille.Count(), avant + (c.ajoutee ? 1 : 0));
    }
    QList<TEvaluationPVEGrille *> p1000;
    grille.GetListe(QStringLiteral("P"), QStringLiteral("1000"), p1000);
    // The two rows left for "P" and "1000" are the very first one, whose year is still 4, and the
    // one with indicator 8, in the order they were added.
    ASSERT_EQ(p1000.size(), 2);
    EXPECT_EQ(p1000[0]->ANNEE_ETUDE, 4);
    EXPECT_EQ(p1000[1]->INDICATEUR_ID, 8);
}
