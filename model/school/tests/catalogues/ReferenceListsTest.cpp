/*
 * Tests the reference lists that the school screens choose from: countries, communes, outside
 * bodies, other schools and users. Each test inserts its rows, builds the list from the table and
 * then queries it by label, code, name or identifier. Searches that find nothing return an empty
 * text, zero, false or null, whereas a missing table makes the construction of the lists tried
 * here throw. Outside bodies are also changed and saved, which draws new identifiers from the
 * counter.
 */
#include "model/school/Class_Communes.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/Class_Organisme.h"
#include "model/school/Class_Pays.h"
#include "model/school/Class_User.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

namespace {

class ReferenceLists : public SchoolDb
{
protected:
    ReferenceLists()
    {
        // XX has neither a second label nor a numeric code, to show how NULL columns are read.
        Exec(
            QStringLiteral("INSERT INTO LISTE_PAYS (CODE_PAYS, LIBELLE_PAYS, LIBELLE_PAYS2, CODE_INS) VALUES "
                           "('BE', 'BELGIQUE', 'BELGIË', 150), ('NL', 'PAYS-BAS', 'NEDERLAND', 129), "
                           "('XX', 'INCONNU', NULL, NULL)"));
        Exec(QStringLiteral(
            "INSERT INTO LISTE_COMMUNE (COMMUNE_ID, LIBELLE_COMMUNE1, LIBELLE_COMMUNE2) VALUES "
            "(1, 'Bruxelles', 'Brussel'), (2, 'Liège', 'Luik'), (3, 'Namur', NULL)"));
    }
};

} // namespace

TEST_F(ReferenceLists, CountriesByLabelAndByCode)
{
    TListePays countries;
    // Case is ignored, so "belgique" finds BE. Spaces around the label do count, and a label that
    // matches nothing gives an empty code.
    const struct
    {
        const char *label;
        const char *code;
    } byLabel[] = {
        {"belgique", "BE"}, {"Nederland", "NL"}, // the second label when the first does not match
        {" BELGIQUE", ""},                       // the label is not trimmed
        {"   ", ""},        {"ALLEMAGNE", ""},
    };
    for (const auto &c : byLabel)
        EXPECT_EQ(countries.GetCodeFromLibelle(QString::fromUtf8(c.label)), QString::fromLatin1(c.code))
            << c.label;

    // A numeric code of 0 has two meanings: the country is unknown (DE) or its column is NULL
    // (XX). The label tells them apart, being empty only for the unknown one.
    const struct
    {
        const char *code;
        const char *label;
        int ins;
    } byCode[] = {
        {"be", "BELGIQUE", 150}, {"NL", "PAYS-BAS", 129}, {"XX", "INCONNU", 0}, {"DE", "", 0}, {" ", "", 0}};
    for (const auto &c : byCode) {
        EXPECT_EQ(countries.GetLibelle(QString::fromLatin1(c.code)), QString::fromLatin1(c.label)) << c.code;
        EXPECT_EQ(countries.GetCodeNumerique(QString::fromLatin1(c.code)), c.ins) << c.code;
    }
}

TEST_F(ReferenceLists, CommunesAreRecognisedByTheirFirstName)
{
    TListeCommunes communes;
    // Case is ignored for accented letters too: È matches è.
    EXPECT_EQ(communes.GetLibelle2(QStringLiteral("LIÈGE")), QStringLiteral("Luik"));
    EXPECT_TRUE(communes.IsCommune(QStringLiteral("bruxelles")));
    // The second name is a result, not a key: "Brussel" is stored, but only as the translation of
    // "Bruxelles".
    EXPECT_FALSE(communes.IsCommune(QStringLiteral("Brussel")));
    EXPECT_FALSE(communes.IsCommune(QStringLiteral("Namur"))); // no name in the other language
    EXPECT_FALSE(communes.IsCommune(QString()));
}

TEST_F(SchoolDb, AMissingReferenceTableFailsTheConstruction)
{
    Exec(QStringLiteral("DROP TABLE LISTE_PAYS"));
    Exec(QStringLiteral("DROP TABLE LISTE_COMMUNE"));
    EXPECT_ANY_THROW({ TListePays countries; });
    EXPECT_ANY_THROW({ TListeCommunes communes; });
    // Dropped last, as the bodies are checked more strictly: the exception must be an
    // EDistributor, where any type will do for the two lists above.
    Exec(QStringLiteral("DROP TABLE ORGANISME_EXTERIEUR"));
    EXPECT_THROW({ TOrganismes bodies; }, EDistributor);
}

TEST_F(SchoolDb, OutsideBodiesAreLoadedAndSaved)
{
    Exec(QStringLiteral(
        "INSERT INTO ORGANISME_EXTERIEUR (ORGANISME_ID, NOM, LOCALITE, PERSONNE_CONTACT) VALUES "
        "(5, 'Centre PMS', 'Namur', 'Mme Lambert'), (6, 'SAJ', 'Liège', NULL)"));
    Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 6 WHERE TABLE_NAME = 'ORGANISMES'"));
    TOrganismes bodies;
    ASSERT_EQ(bodies.Count(), 2);
    TOrganisme *pms = bodies.FindById(5);
    ASSERT_NE(pms, nullptr);
    EXPECT_EQ(pms->PERSONNE_CONTACT, QStringLiteral("Mme Lambert"));
    EXPECT_EQ(bodies.FindById(7), nullptr);

    // Has no stored identifier yet; Save assigns 7, the counter's 6 plus one. The test does not
    // delete the object after handing it to the list.
    auto *added = new TOrganisme;
    added->NOM = QStringLiteral("Service d'aide");
    added->CODE_POSTAL = QStringLiteral("5000");
    bodies.Add(added);
    pms->TELEPHONE = QStringLiteral("081 00 00 00");
    // Adding an object that is already in the list has its change saved without duplicating it:
    // the table ends with two rows, from 2 loaded, 1 added and 1 deleted.
    bodies.Add(pms);
    bodies.Delete(bodies.FindById(6));
    ASSERT_TRUE(bodies.Save());
    EXPECT_EQ(added->Id, 7);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ORGANISME_EXTERIEUR")), 2);
    // PAYS was not filled in on the new body and is stored as NULL, not as an empty text.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ORGANISME_EXTERIEUR WHERE ORGANISME_ID = 7 AND "
                                   "NOM = 'Service d''aide' AND CODE_POSTAL = '5000' AND PAYS IS NULL")),
              1);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT TELEPHONE FROM ORGANISME_EXTERIEUR WHERE ORGANISME_ID = 5")).toString(),
        QStringLiteral("081 00 00 00"));
}

TEST_F(SchoolDb, OtherSchoolsFillAListInNameOrder)
{
    // Starts with an old entry to prove that FillStrings empties the target first, even when there
    // is no school to put in it.
    TEcoleLines lines{{QStringLiteral("à effacer"), nullptr}};
    {
        TListeEcole none;
        EXPECT_EQ(none.FillStrings(lines), 0);
        EXPECT_TRUE(lines.isEmpty());
    }
    Exec(QStringLiteral(
        "INSERT INTO LISTE_ECOLE (ECOLE_ID, NOM, LOCALITE) VALUES (3, 'Collège Saint-Jean', 'Wavre'), "
        "(8, 'Athénée royal', 'Namur')"));
    TListeEcole schools;
    EXPECT_EQ(schools.FillStrings(lines), 2);
    EXPECT_EQ(lines[0].first, QStringLiteral("Athénée royal"));
    // The second part of each pair points to the list's own object, so the lines must not be used
    // after the TListeEcole is destroyed.
    EXPECT_EQ(lines[0].second, schools.FindById(8));
    EXPECT_EQ(lines[1].second->LOCALITE, QStringLiteral("Wavre"));
    EXPECT_EQ(schools.FindById(4), nullptr);
}

TEST_F(SchoolDb, UsersAreFoundByTrimmedCodeWithoutRegardToCase)
{
    Exec(QStringLiteral(
        "INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM) VALUES ('SEC1', 'Lambert', 'Sophie'), "
        "('DIR', 'Leroy', 'Paul')"));
    TAllUsers users;
    // Spaces and case are ignored, but the whole code must match: "SEC" does not find SEC1.
    const TQuioUser *sec = users.FindByCode(QStringLiteral("  sec1 "));
    ASSERT_NE(sec, nullptr);
    EXPECT_EQ(sec->GetFullName(), QStringLiteral("Lambert Sophie"));
    // Id stays at -1 for a loaded user; the code is what identifies the user here.
    EXPECT_EQ(sec->Id, -1);
    EXPECT_EQ(users.FindByCode(QStringLiteral("SEC")), nullptr);
}
