/*
 * Checks how a TListeUAA offers options and certificates, picks units for a class or a pupil, and
 * reads and writes the database. The selection tests fill a list in memory through AjouteUnite,
 * run a table of cases and compare the result, joined into one string, with the expected text. The
 * database tests insert rows with UaaExec before they construct the list, because the list takes
 * its units from the tables at that point. The test that saves a unit builds a second list
 * afterwards, so that it checks what was stored and not what is still in memory.
 */
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Googletest builds a new fixture for each test, so units, results and counters changed by one
// test are gone in the next. The schema is registered before the data module is created; the SQL
// of the tests relies on the tables being there afterwards.
class ListeUAA : public ::testing::Test
{
protected:
    ListeUAA()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    std::unique_ptr<TestDataModule> env;
};

// The calls fill this aggregate by position, so a field added or moved in the middle shifts their
// values. Trailing fields may be left out: {"P", "1000", "Boulanger", 1} gives an official unit
// for years 4, 5 and 6 from 2020 on, without certificate.
struct TUniteDef
{
    const char *typeEtude;
    const char *option;
    const char *libelle;
    int num = 1;
    // The years of validation are the digits of one number: 56 covers the fifth and the sixth
    // year, 456 the fourth as well.
    int validation = 456;
    // First school year in which the unit applies: an official unit with 2020 is not selected for
    // 2019.
    int depart = 2020;
    bool interne = false;
    const char *nomCq = "";
    const char *uq = "";
    const char *libelleUaa = "";
};

// Units kept in memory: the selections read only the list.
TDetailUAA *AjouteUnite(TListeUAA &liste, const TUniteDef &d)
{
    auto *u = new TDetailUAA;
    u->TYPE_ETUDE = QString::fromUtf8(d.typeEtude);
    u->NUM_OPTION = QString::fromUtf8(d.option);
    u->LIBELLE = QString::fromUtf8(d.libelle);
    u->NUM_UUA = d.num;
    u->ANNEE_VALIDATION = d.validation;
    u->ANNEE_DEPART = d.depart;
    u->FLG_INTERNE = d.interne;
    // Certificates such as "Pâtissier" hold accents, which a Latin-1 conversion of the UTF-8
    // literal would garble.
    u->NOM_CQ = QString::fromUtf8(d.nomCq);
    u->LIBELLE_UQ = QString::fromUtf8(d.uq);
    u->LIBELLE_UAA = QString::fromUtf8(d.libelleUaa);
    return liste.Add(u);
}

QString TextesUaa(const TListeTextesUAA &liste)
{
    QStringList t;
    for (const auto &l : liste)
        t << l.first;
    return t.join(QLatin1Char(','));
}

// Reads the unit behind each entry, so the list must hold no null pointer. An entry such as
// {"avant", nullptr} suits TextesUaa but not this function.
QString NumerosUaa(const TListeTextesUAA &liste)
{
    QStringList t;
    for (const auto &l : liste)
        t << QString::number(l.second->NUM_UUA);
    return t.join(QLatin1Char(','));
}

void UaaExec(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Gives the first column of the first row, or an invalid QVariant when the query finds nothing.
// toInt() turns that into 0 and toString() into an empty text, so a missing row looks like a zero.
QVariant UaaValeur(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

} // namespace

TEST_F(ListeUAA, OptionsOfferedByTeachingTypeAndClassCode)
{
    // With false the list is loaded without criteria. The table is empty here, so the list holds
    // just the units added below.
    TListeUAA liste(false);
    TDetailUAA *boulanger = AjouteUnite(liste, {"P", "1000", "Boulanger", 1});
    AjouteUnite(liste, {"P", "1000", "Boulanger", 2});
    AjouteUnite(liste, {"TQ", "2000", "Technicien"});
    AjouteUnite(liste, {"ALT45", "3000", "Alternance"});
    AjouteUnite(liste, {"P", "4000", "Interne", 1, 456, 2020, true});
    AjouteUnite(liste, {"P", "5000", "atelier"});
    // Type 2 selects "P" and type 3 "TQ". Type 5 takes both for an ordinary class, while for a
    // "45" class it takes "ALT45" plus "TQ" in D2 or "P" in D3. A DFP class gets "P" and "TQ"
    // under types 2 and 3, but nothing under type 5. The options are sorted without regard to
    // case: "atelier" was added last and comes before "Boulanger". Option 4000 has a single,
    // internal unit and so disappears when internal units are left out.
    const struct
    {
        int type;
        const char *classe;
        bool sansInternes;
        const char *attendu;
    } cas[] = {
        {2, "4 P", false, "atelier,Boulanger,Interne"},
        {2, "4 P", true, "atelier,Boulanger"},
        {3, "4 TQ", true, "Technicien"},
        {5, "R D2 P 45", true, "Alternance,Technicien"},
        {5, "R D3 P 45", true, "Alternance,atelier,Boulanger"},
        {5, "4 P", true, "atelier,Boulanger,Technicien"},
        {1, "4 G", true, ""},
        {2, "1 DQ DFP 6", true, "atelier,Boulanger,Technicien"},
        {3, "1 DQ DFP 6", true, "atelier,Boulanger,Technicien"},
        {5, "1 DQ DFP 6", true, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.classe);
        // The entry put in beforehand must be gone afterwards: the method replaces the content of
        // the list and does not append to it.
        TListeTextesUAA options = {{QStringLiteral("avant"), nullptr}};
        const int n = liste.FillListeByTypeEtude(c.type, QLatin1String(c.classe), c.sansInternes, options);
        EXPECT_EQ(TextesUaa(options), QLatin1String(c.attendu));
        EXPECT_EQ(n, options.size());
        for (const auto &o : options)
            if (o.first == QLatin1String("Boulanger"))
                EXPECT_EQ(o.second, boulanger); // the first unit of the option
    }
}

TEST_F(ListeUAA, UnitsOfOption4131FollowTheYearTable)
{
    TListeUAA liste(false);
    // Units 1 and 4 start in 2024, units 2 and 3 in 2020. Unit 1 carries the digit 5 alone, yet it
    // is expected in year 4 too, so this option does not follow the plain digit test of the other
    // options.
    AjouteUnite(liste, {"P", "4131", "Coiffure", 1, 5, 2024});
    AjouteUnite(liste, {"P", "4131", "Coiffure", 2, 56, 2020});
    AjouteUnite(liste, {"P", "4131", "Coiffure", 3, 7, 2020});
    AjouteUnite(liste, {"P", "4131", "Coiffure", 4, 45, 2024});
    // The units of 2024 reach years 4 and 5 in 2024. Year 6 keeps the earlier unit 2 through 2025;
    // in 2026 it leaves them behind, and the result is empty because neither unit 1 nor unit 4 has
    // the digit 6. Year 7 still finds unit 3 in 2024.
    const struct
    {
        int annee, anneeScolaire;
        const char *attendu;
    } cas[] = {
        {5, 2024, "1,4"}, {4, 2024, "1,4"}, {5, 2023, "2"}, {6, 2023, "2"},
        {6, 2025, "2"},   {7, 2024, "3"},   {6, 2026, ""},  {4, 2023, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.annee) + " " + std::to_string(c.anneeScolaire));
        TListeTextesUAA classe, eleve;
        // The class code stays "5 P" in each case while the year changes, so it is the year
        // argument that decides. The selection for a class and the one for a pupil must agree for
        // this option.
        liste.ListeNumerosUAA(2, c.annee, c.anneeScolaire, QStringLiteral("5 P"), QStringLiteral("4131"),
                              classe);
        liste.ListeUAAsOption(QStringLiteral("4131"), c.annee, 0, c.anneeScolaire, eleve);
        EXPECT_EQ(NumerosUaa(classe), QLatin1String(c.attendu));
        EXPECT_EQ(TextesUaa(classe), NumerosUaa(classe)); // NUM_UUA as text
        EXPECT_EQ(NumerosUaa(eleve), QLatin1String(c.attendu));
    }
}

TEST_F(ListeUAA, TheSchoolsOwnUnitsWhenNoOfficialOneApplies)
{
    TListeUAA liste(false);
    // Each option has an official unit 1, for the sixth year from 2020 on, and an internal unit 9
    // whose two years are 0. The number in the result thus tells which of the two kinds was
    // chosen.
    AjouteUnite(liste, {"P", "1000", "Vente", 1, 6, 2020});
    AjouteUnite(liste, {"P", "1000", "Vente", 9, 0, 0, true});
    AjouteUnite(liste, {"ALT45", "3000", "Alternance", 1, 6, 2020});
    AjouteUnite(liste, {"ALT45", "3000", "Alternance", 9, 0, 0, true});
    AjouteUnite(liste, {"TQ", "8327", "Dfp", 1, 6, 2020});
    AjouteUnite(liste, {"TQ", "8327", "Dfp", 9, 0, 0, true});
    // Unit 9 replaces unit 1 when the option suits the class but the year or the school year does
    // not. When the teaching type does not suit, as with option 1000 under type 3, the result is
    // empty and the internal unit is not offered either.
    const struct
    {
        const char *option;
        int type;
        const char *classe;
        int annee, anneeScolaire;
        const char *attendu;
    } cas[] = {
        {"1000", 2, "6 P", 6, 2024, "1"},
        {"1000", 2, "4 P", 4, 2024, "9"},       // not validated in the fourth year
        {"1000", 2, "6 P", 6, 2019, "9"},       // not yet applicable
        {"1000", 3, "6 TQ", 6, 2024, ""},       // another orientation
        {"3000", 5, "R D2 P 45", 4, 2024, "1"}, // article 45: any year
        {"3000", 5, "4 P", 4, 2024, ""},
        {"8327", 2, "1 DQ DFP 6", 6, 2024, "1"}, // taken as qualifying technical
        {"8327", 2, "6 P", 6, 2024, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.option) + " " + c.classe + " " + std::to_string(c.annee));
        TListeTextesUAA unites;
        // The count first: the macro's two operands are evaluated in no set order.
        const auto compte = liste.ListeNumerosUAA(c.type, c.annee, c.anneeScolaire, QLatin1String(c.classe),
                                                  QLatin1String(c.option), unites);
        EXPECT_EQ(compte, unites.size());
        EXPECT_EQ(NumerosUaa(unites), QLatin1String(c.attendu));
    }
    // A CEFA year other than 0 takes the place of the ordinary year: year 4 alone gives the
    // internal unit, year 4 with CEFA year 6 gives the official one. It does not lift the starting
    // year, so 2019 still falls back on unit 9.
    const struct
    {
        int annee, anneeCefa, anneeScolaire;
        const char *attendu;
    } eleves[] = {
        {6, 0, 2024, "1"}, {4, 0, 2024, "9"}, {4, 6, 2024, "1"}, // the CEFA year counts
        {6, 6, 2019, "9"}, {4, 0, 0, "1,9"},                     // no school year: every unit
    };
    for (const auto &e : eleves) {
        SCOPED_TRACE(std::to_string(e.annee) + " " + std::to_string(e.anneeCefa) + " " +
                     std::to_string(e.anneeScolaire));
        TListeTextesUAA unites;
        liste.ListeUAAsOption(QStringLiteral("1000"), e.annee, e.anneeCefa, e.anneeScolaire, unites);
        EXPECT_EQ(NumerosUaa(unites), QLatin1String(e.attendu));
        // This method labels its entries with the option's name, where ListeNumerosUAA uses the
        // unit's number.
        for (const auto &u : unites)
            EXPECT_EQ(u.first, QStringLiteral("Vente"));
    }
}

TEST_F(ListeUAA, CertificatesOfAnOption)
{
    TListeUAA liste(false);
    // For an ordinary class of type 2, units 1 to 6 leave one certificate: "//" and blanks are
    // dropped, "boulanger" repeats the first in another letter case, "Pâtissier" belongs to "TQ"
    // and the certificate of the internal unit is not offered.
    AjouteUnite(liste, {"P", "1000", "Boulangerie", 1, 6, 2020, false, "Boulanger"});
    AjouteUnite(liste, {"P", "1000", "Boulangerie", 2, 6, 2020, false, "//"});
    AjouteUnite(liste, {"P", "1000", "Boulangerie", 3, 6, 2020, false, "  "});
    AjouteUnite(liste, {"P", "1000", "Boulangerie", 4, 6, 2020, false, "boulanger"});
    AjouteUnite(liste, {"TQ", "1000", "Boulangerie", 5, 6, 2020, false, "Pâtissier"});
    AjouteUnite(liste, {"P", "1000", "Boulangerie", 6, 6, 2020, true, "Interne"});
    AjouteUnite(liste, {"P", "2000", "Dfp", 1, 6, 2020, false, "Ancien"});
    AjouteUnite(liste, {"P", "2000", "Dfp", 2, 6, 2020, false, "//"});
    AjouteUnite(liste, {"TQ", "2000", "Dfp", 3, 6, 2020, false, ""});
    AjouteUnite(liste, {"TQ", "2000", "Dfp", 4, 6, 2024, false, "Nouveau"});
    AjouteUnite(liste, {"ALT45", "2000", "Dfp", 5, 6, 2020, false, "Alternance"});
    AjouteUnite(liste, {"P", "4131", "Coiffure", 1, 6, 2020, false, "CQ ancien"});
    AjouteUnite(liste, {"P", "4131", "Coiffure", 2, 6, 2024, false, "CQ nouveau"});
    // A DFP class keeps the empty text and "//" as entries of their own, which gives three with
    // "Ancien"; the "ALT45" certificate stays out. It moves to the units of 2024 in 2027, whereas
    // option 4131 does so for the sixth year in 2026. Both have no certificate yet in 2024, and
    // 4131 has none in the fifth year.
    const struct
    {
        const char *option;
        int type, annee, anneeScolaire;
        const char *classe;
        int compte;
        const char *attendu; // joined by "|"
    } cas[] = {
        {"1000", 2, 6, 2024, "6 P", 1, "Boulanger"},
        {"1000", 3, 6, 2024, "6 TQ", 1, "Pâtissier"},
        {"1000", 1, 6, 2024, "6 G", 0, ""},
        {"2000", 2, 6, 2025, "1 DQ DFP 6", 3, "|//|Ancien"},
        {"2000", 2, 6, 2026, "R DQ DFP 6", 3, "|//|Ancien"},
        {"2000", 2, 6, 2027, "R DQ DFP 6", 1, "Nouveau"},
        {"2000", 2, 6, 2024, "1 DQ DFP 6", 0, ""},
        {"2000", 2, 6, 2025, "6 P", 1, "Ancien"},
        {"4131", 2, 6, 2025, "6 P", 1, "CQ ancien"},
        {"4131", 2, 6, 2026, "6 P", 1, "CQ nouveau"},
        {"4131", 2, 5, 2025, "5 P", 0, ""},
        {"4131", 2, 6, 2024, "6 P", 0, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.option) + " " + c.classe + " " + std::to_string(c.anneeScolaire));
        QStringList profils = {QStringLiteral("avant")};
        EXPECT_EQ(liste.ListeProfils(QLatin1String(c.option), c.type, c.annee, c.anneeScolaire,
                                     QLatin1String(c.classe), profils),
                  c.compte);
        // The size is checked apart from the text because an empty list and a list of one empty
        // entry both join to "". In "|//|Ancien" the part before the first bar is the empty
        // certificate.
        EXPECT_EQ(profils.size(), c.compte);
        EXPECT_EQ(profils.join(QLatin1Char('|')), QString::fromUtf8(c.attendu));
    }
}

TEST_F(ListeUAA, UnitsAreReadInOptionOrderAndTheSchoolsOwnWritten)
{
    UaaExec(QStringLiteral(
        "INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, LIBELLE, NUM_UUA, PROFIL_FORMATION, "
        "ANNEE_VALIDATION, LIBELLE_UQ, ABREVIATION_UQ, FLG_INTERNE, ANNEE_DEPART, LIBELLE_UAA, "
        "LIBELLE_UAA_2, "
        "CODE_CEPU, NOM_CQ) VALUES "
        "(1, 'P', '2000', 'Vente', 1, 'Vendeur', 56, 'UQ 1', 'B', NULL, 2024, 'Accueillir ', 'le client', "
        "'C1', 'Vendeur'), "
        "(2, 'P', '2000', 'Vente', 1, 'Vendeur', 56, 'UQ 1', NULL, '1', 2020, 'Ranger', NULL, NULL, '//'), "
        "(3, 'P', '1000', 'Boulangerie', 2, NULL, 6, NULL, NULL, NULL, 2020, 'Pétrir', NULL, NULL, NULL)"));
    // The rows above carry ids chosen by hand. The counter is moved past them so that the id given
    // to the unit saved below cannot collide with 1, 2 or 3.
    UaaExec(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'LISTE_UAA'"));
    {
        TListeUAA liste(false);
        ASSERT_EQ(liste.Count(), 3);
        // Option 1000 comes first although its row was inserted last. Rows 2 and 1 share option
        // and number, and the abbreviation separates them.
        EXPECT_EQ(liste.GetItem(0)->Id, 3);
        EXPECT_EQ(liste.GetItem(1)->Id, 2); // no abbreviation first
        TDetailUAA *u = liste.GetItem(2);
        // The label is stored in two columns and the first ends with a space; one space is
        // expected between the two parts.
        EXPECT_EQ(u->GetLibelleUAA(), QStringLiteral("Accueillir le client"));
        EXPECT_EQ(u->ANNEE_VALIDATION, 56);
        EXPECT_EQ(u->ANNEE_DEPART, 2024);
        EXPECT_EQ(u->CODE_CEPU, QStringLiteral("C1"));
        EXPECT_EQ(u->ABREVIATION_UQ, QStringLiteral("B"));
        // A NULL flag reads as false and the text '1' as true. The same '1' is expected in the
        // column after the save.
        EXPECT_FALSE(u->FLG_INTERNE);
        EXPECT_TRUE(liste.GetItem(1)->FLG_INTERNE);
        EXPECT_EQ(liste.GetLibelleOption(QStringLiteral("2000")), QStringLiteral("Vente"));
        EXPECT_EQ(liste.GetLibelleOption(QStringLiteral("9999")), QString());
        EXPECT_EQ(liste.FindById(2), liste.GetItem(1));
        EXPECT_EQ(liste.FindById(99), nullptr);

        AjouteUnite(liste, {"TQ", "2000", "Vente", 7, 5, 0, true, "", "UQ 2"});
        liste.Save();
    }
    TListeUAA relue(false);
    ASSERT_EQ(relue.Count(), 4);
    // The new unit has no abbreviation either, but it comes after both units numbered 1 of its
    // option, so it is the last of the four.
    const TDetailUAA *n = relue.GetItem(3);
    EXPECT_EQ(n->TYPE_ETUDE, QStringLiteral("TQ"));
    EXPECT_EQ(n->NUM_UUA, 7);
    EXPECT_EQ(n->ANNEE_VALIDATION, 5);
    EXPECT_EQ(n->LIBELLE_UQ, QStringLiteral("UQ 2"));
    EXPECT_TRUE(n->FLG_INTERNE);
    EXPECT_EQ(UaaValeur(QStringLiteral("SELECT FLG_INTERNE FROM LISTE_UAA WHERE NUM_UUA = 7")).toString(),
              QStringLiteral("1"));
}

TEST_F(ListeUAA, AUnitIsUsedOnceAPupilHasAResultForIt)
{
    UaaExec(
        QStringLiteral("INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, NUM_UUA) VALUES "
                       "(1, 'P', '1000', 1), (2, 'P', '1000', 2), (3, 'P', '1000', 3), (4, 'P', '1000', 4)"));
    // An empty or NULL result does not make a unit used. Unit 3 has one pupil with NULL and
    // another with 'NV', and the second is enough; unit 4 has no row at all.
    UaaExec(QStringLiteral("INSERT INTO ELEVE_UAA (ELEVE_UAA_ID, ELEVE_ID, LISTE_UAA_ID, RESULTAT) VALUES "
                           "(1, 5, 1, 'V'), (2, 5, 2, ''), (3, 5, 3, NULL), (4, 6, 3, 'NV')"));
    TListeUAA liste(false);
    const struct
    {
        int id;
        bool utilisee;
    } cas[] = {{1, true}, {2, false}, {3, true}, {4, false}};
    for (const auto &c : cas)
        EXPECT_EQ(liste.IsUtilisee(liste.FindById(c.id)), c.utilisee) << c.id;
    EXPECT_FALSE(liste.IsUtilisee(nullptr));
}

TEST_F(ListeUAA, CriteriaOfAUnitAndTheGeneralOnesAndTheSchoolsIndicators)
{
    // The option "0001" carries the general criteria. Its unit with number 1 has the higher id, 3,
    // so a choice by id would return criterion 30 instead of 20 and 21.
    UaaExec(QStringLiteral("INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, NUM_UUA) VALUES "
                           "(1, 'P', '1000', 1), (2, 'P', '0001', 2), (3, 'P', '0001', 1)"));
    UaaExec(QStringLiteral("INSERT INTO UAA_CRITERE (UAA_CRITERE_ID, LISTE_UAA_ID, NUMERO, LIBELLE) VALUES "
                           "(10, 1, 1, 'Métier'), (20, 3, 1, 'Attitude'), (21, 3, 2, 'Sécurité'), "
                           "(30, 2, 1, 'Autre générale')"));
    UaaExec(QStringLiteral("INSERT INTO INDICATEUR (INDICATEUR_ID, UAA_CRITERE_ID, NUMERO, LIBELLE) VALUES "
                           "(100, 20, '1', 'Ponctuel'), (101, 21, '1', 'Casque'), (102, 20, '2', 'Poli')"));
    UaaExec(QStringLiteral("UPDATE COUNTERS SET VALUE = 500 WHERE TABLE_NAME = 'INDICATEUR'"));
    // Without criteria loaded there is a null pointer here and not an empty list, so callers have
    // to test it.
    EXPECT_EQ(TListeUAA(false).GetCriteres(), nullptr);

    TListeUAA liste(true);
    QList<TUUACritere *> criteres;
    EXPECT_EQ(liste.GetCriteres(liste.FindById(1), criteres), 1);
    EXPECT_EQ(criteres.value(0)->LIBELLE, QStringLiteral("Métier"));
    EXPECT_EQ(liste.GetCriteres(nullptr, criteres), 0);
    // The first unit of "0001" in list order is unit 3 (number 1).
    ASSERT_EQ(liste.GetCriteresGeneraux(criteres), 2);
    EXPECT_EQ(criteres[0]->Id, 20);
    EXPECT_EQ(criteres[1]->Id, 21);
    TUUACritere *attitude = criteres[0];

    QList<TUUAIndicateur *> indicateurs;
    EXPECT_EQ(liste.GetIndicateursCritere(attitude, indicateurs), 2);
    EXPECT_EQ(liste.GetIndicateursCritere(nullptr, indicateurs), 0);
    // Duplicates are looked for without case and within one criterion. "PONCTUEL" is already
    // there, "souriant" repeats the row added just before, but "Casque" belongs to criterion 21
    // and may be added to 20.
    const struct
    {
        const char *libelle;
        bool ajoute;
    } ajouts[] = {{"PONCTUEL", false}, {"Souriant", true}, {"souriant", false}, {"Casque", true}};
    for (const auto &a : ajouts) {
        SCOPED_TRACE(a.libelle);
        // The count is read again for each case because AjouteIndicateur writes to the table at
        // once, without a Save.
        const int avant = UaaValeur(QStringLiteral("SELECT COUNT(*) FROM INDICATEUR")).toInt();
        liste.AjouteIndicateur(attitude, QString::fromUtf8(a.libelle), nullptr);
        EXPECT_EQ(UaaValeur(QStringLiteral("SELECT COUNT(*) FROM INDICATEUR")).toInt(),
                  avant + (a.ajoute ? 1 : 0));
        EXPECT_TRUE(liste.ExisteIndicateur(attitude, QString::fromUtf8(a.libelle).toLower()));
    }
    // Indicators added by the school are marked as custom and carry no number; "Souriant" and
    // "Casque" are the two.
    EXPECT_EQ(UaaValeur(QStringLiteral("SELECT COUNT(*) FROM INDICATEUR WHERE UAA_CRITERE_ID = 20 AND "
                                       "FLG_CUSTOM = 1 AND (NUMERO IS NULL OR NUMERO = '')"))
                  .toInt(),
              2);
    EXPECT_EQ(liste.GetIndicateursCritere(attitude, indicateurs), 4);
    EXPECT_FALSE(liste.ExisteIndicateur(nullptr, QStringLiteral("Casque")));
}
