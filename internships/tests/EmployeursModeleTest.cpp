/*
 * Checks the employers of the internships against a real test database: their columns, contacts,
 * activity sectors, searches, filters, counts and deletion. Most tests insert rows with plain SQL,
 * load a TEmployeurs, act on it and then read either the objects or the tables. The employers lead
 * to the rest: contacts and sector links are reached through a TEmployeur, the reference sectors
 * through the list, and saving the list also writes the contacts. Rows must be inserted before the
 * list that should show them is built, and objects taken from a list are borrowed from it.
 */
#include "core/Database.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test its own data module with two reference sectors and known counters. The employers
// are left to the tests, as their expected lists and counts depend on exactly which rows exist.
class EmployeursModele : public ::testing::Test
{
protected:
    EmployeursModele()
    {
        // The schemas are registered before the module is built, and the inserts come after it
        // because they need its database.
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        // The first sector holds two committee numbers separated by a semicolon, the second one
        // number with blanks around it; the joint-committee test relies on both forms.
        ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE, COMMISSION_PARITAIRE) VALUES "
                               "(1, 'Garage', '112;149.04'), (2, 'Horeca', ' 302 ')"));
        // With the counters at 50 the next identifier is 51, which the tests expect for a first
        // saved employer or sector. Rows inserted by hand use small identifiers and so do not meet
        // the generated ones.
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 50 WHERE TABLE_NAME IN ('EMPLOYEURS', "
                               "'RESP_EMPLOYEURS', 'SECTEUR')"));
    }
    std::unique_ptr<TestDataModule> env;
};

// Reads the first field of the first row, so it suits queries that return one number, such as
// SELECT COUNT(*). It asks the tables directly and thus shows what was really saved, not what a
// list holds in memory.
int CompteEmp(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

// Makes an unsaved contact that belongs to no list yet; the unique_ptr is then handed over to Add.
std::unique_ptr<TResponsableEmployeur> Contact(const QString &nom, const QString &prenom = QString())
{
    auto r = std::make_unique<TResponsableEmployeur>();
    r->NOM = nom;
    r->PRENOM = prenom;
    return r;
}

} // namespace

// Every column survives a save and a reload; the flag is true only for 1.
TEST_F(EmployeursModele, EveryColumnIsWrittenAndReadBack)
{
    {
        // The block ends the life of this list before relu is built, so the values checked later
        // can only come from the database.
        TEmployeurs employeurs;
        auto e = std::make_unique<TEmployeur>();
        e->NOM = QStringLiteral("Garage Dupont");
        e->RAISON_SOCIALE = QStringLiteral("SPRL");
        e->LOCALITE = QStringLiteral("Namur");
        e->NOTES = QStringLiteral("Entrée par l'arrière");
        e->COMMISION_PARIT = QStringLiteral("112");
        e->NUM_UNIT_ENTREPRISE = QStringLiteral("2.123.456.789");
        e->HOR_LUN_DEB = QStringLiteral("8h30");
        e->HOR_DIM_FIN = QStringLiteral("12h");
        e->NOMBRE_SALARIE = 14;
        e->PARENT_ID = 3;
        e->FLG_TEMPORAIRE = true;
        ASSERT_NE(employeurs.Add(std::move(e)), nullptr);
        ASSERT_TRUE(employeurs.Save());
    }
    // Flag 2 checks that a value other than 0 and 1 reads as false. PARENT_ID is left out here and
    // must read as 0.
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, FLG_TEMPORAIRE) VALUES (7, 'Autre', 2)"));
    TEmployeurs relu;
    ASSERT_EQ(relu.Count(), 2);
    // The saved employer is second although it was written first: "Autre" comes before it in the
    // list.
    const TEmployeur *e = relu.GetItem(1);
    EXPECT_EQ(e->Id, 51);
    EXPECT_EQ(e->NOM, QStringLiteral("Garage Dupont"));
    EXPECT_EQ(e->RAISON_SOCIALE, QStringLiteral("SPRL"));
    EXPECT_EQ(e->LOCALITE, QStringLiteral("Namur"));
    EXPECT_EQ(e->NOTES, QStringLiteral("Entrée par l'arrière"));
    EXPECT_EQ(e->COMMISION_PARIT, QStringLiteral("112"));
    EXPECT_EQ(e->NUM_UNIT_ENTREPRISE, QStringLiteral("2.123.456.789"));
    EXPECT_EQ(e->HOR_LUN_DEB, QStringLiteral("8h30"));
    EXPECT_EQ(e->HOR_DIM_FIN, QStringLiteral("12h"));
    EXPECT_EQ(e->NOMBRE_SALARIE, 14);
    EXPECT_EQ(e->PARENT_ID, 3);
    EXPECT_TRUE(e->FLG_TEMPORAIRE);
    // A loaded employer points back to the list it belongs to.
    EXPECT_EQ(e->Employeurs, &relu);
    EXPECT_FALSE(relu.FindById(7)->FLG_TEMPORAIRE);
    EXPECT_EQ(relu.FindById(7)->PARENT_ID, 0);
}

// A nameless employer is refused and nothing is added; a second one of the
// same name is kept.
TEST_F(EmployeursModele, AddRefusesOnlyTheNamelessEmployer)
{
    struct Cas
    {
        QString nom;
        bool garde;
    };
    // A name made only of blanks counts as no name. The last two cases are the same name on
    // purpose: both are kept, unlike contacts and sectors, where a repeated name is refused.
    const Cas cas[] = {{QString(), false}, {QStringLiteral("   "), false}, {QStringLiteral("Dupont"), true},
                       {QStringLiteral("Dupont"), true}};
    TEmployeurs employeurs;
    // Running count of the employers that should be in the list, here 0, 0, 1, 2, so a refused
    // employer that slipped in would show at once.
    int attendu = 0;
    for (const Cas &c : cas) {
        auto e = std::make_unique<TEmployeur>();
        e->NOM = c.nom;
        TEmployeur *garde = employeurs.Add(std::move(e));
        attendu += c.garde ? 1 : 0;
        EXPECT_EQ(garde != nullptr, c.garde) << c.nom.toStdString();
        EXPECT_EQ(employeurs.Count(), attendu);
    }
    EXPECT_EQ(employeurs.Add(nullptr), nullptr);
}

// Contact names are compared trimmed and case-blind; the contact itself is
// no duplicate of itself.
TEST_F(EmployeursModele, ContactsAreRefusedBlankOrDuplicateAndFoundByName)
{
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'Dupont')"));
    // Contact 5 belongs to employer 2 and must appear neither in the count nor in the search by
    // name for employer 1.
    ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM) VALUES "
                           "(4, 1, 'Lambert', 'Anne'), (5, 2, 'Autre', 'X')"));
    TEmployeurs employeurs;
    TEmployeur *e = employeurs.FindById(1);
    TResponsablesEmployeurs *resp = e->GetResponsables();
    ASSERT_EQ(resp->Count(), 1);
    // A second call gives the same list object, so pointers and changes from the first call still
    // hold.
    EXPECT_EQ(e->GetResponsables(), resp);

    struct Cas
    {
        QString nom;
        bool garde;
    };
    // The order of the cases matters: "MERTENS" is refused only because "Mertens" was added just
    // before. " lambert " meets the contact already in the table, and the list ends with two
    // contacts.
    const Cas cas[] = {{QStringLiteral("  "), false},
                       {QStringLiteral(" lambert "), false},
                       {QStringLiteral("Mertens"), true},
                       {QStringLiteral("MERTENS"), false}};
    for (const Cas &c : cas)
        EXPECT_EQ(resp->Add(Contact(c.nom)) != nullptr, c.garde) << c.nom.toStdString();
    EXPECT_EQ(resp->Count(), 2);

    TResponsableEmployeur *lambert = resp->FindById(4);
    ASSERT_NE(lambert, nullptr);
    // Modifie returns the contact it accepted and marks it osModified. It must leave the contact
    // itself out of the duplicate check, or no contact could be changed without a new name.
    EXPECT_EQ(resp->Modifie(lambert), lambert);
    EXPECT_EQ(lambert->State, osModified);
    // This contact was never added to the list, so Modifie refuses it although its name is free.
    TResponsableEmployeur ailleurs;
    ailleurs.NOM = QStringLiteral("Libre");
    EXPECT_EQ(resp->Modifie(&ailleurs), nullptr);

    // This search trims the name but respects case, unlike the duplicate check in Add: "  Lambert
    // " is found and "LAMBERT" is not.
    EXPECT_EQ(e->FindResponsableByNom(QStringLiteral("  Lambert ")), lambert);
    EXPECT_EQ(e->FindResponsableByNom(QStringLiteral("LAMBERT")), nullptr);
    EXPECT_EQ(e->FindResponsableByNom(QStringLiteral("Autre")), nullptr);
}

// Contacts added to a new employer are written after it, with its new
// identifier.
TEST_F(EmployeursModele, SavingANewEmployerWritesItsNewContacts)
{
    {
        TEmployeurs employeurs;
        auto nouveau = std::make_unique<TEmployeur>();
        nouveau->NOM = QStringLiteral("Boulangerie Henrard");
        TEmployeur *e = employeurs.Add(std::move(nouveau));
        ASSERT_NE(e, nullptr);
        // The contacts are added while the employer has no saved identifier. Save must therefore
        // write the employer first, get 51 and give it to both contacts, which the count below
        // confirms.
        ASSERT_NE(e->GetResponsables()->Add(Contact(QStringLiteral("Henrard"), QStringLiteral("Luc"))), nullptr);
        ASSERT_NE(e->GetResponsables()->Add(Contact(QStringLiteral("Piron"), QStringLiteral("Julie"))), nullptr);
        ASSERT_TRUE(employeurs.Save());
        EXPECT_EQ(e->Id, 51);
    }
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = 51")), 2);
    {
        // A contact changed alone is written by the employers' save.
        TEmployeurs employeurs;
        TResponsableEmployeur *piron = employeurs.FindById(51)->FindResponsableByNom(QStringLiteral("Piron"));
        ASSERT_NE(piron, nullptr);
        piron->GSM = QStringLiteral("0478 00 00 00");
        ASSERT_EQ(employeurs.FindById(51)->GetResponsables()->Modifie(piron), piron);
        // IsModified on the employers does not look at their contacts, yet Save writes them. A
        // caller that skipped Save because this answer is false would lose the contact's change.
        EXPECT_FALSE(employeurs.IsModified());
        EXPECT_TRUE(employeurs.FindById(51)->GetResponsables()->IsModified());
        ASSERT_TRUE(employeurs.Save());
        EXPECT_FALSE(employeurs.FindById(51)->GetResponsables()->IsModified());
    }
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS WHERE GSM = '0478 00 00 00'")), 1);
    TEmployeurs relu;
    TResponsablesEmployeurs *resp = relu.FindById(51)->GetResponsables();
    ASSERT_EQ(resp->Count(), 2);
    EXPECT_EQ(resp->GetItem(0)->PRENOM, QStringLiteral("Luc"));
    EXPECT_EQ(resp->GetItem(1)->NOM, QStringLiteral("Piron"));
}

// Sector labels: blank or taken (case and blanks ignored) refused.
TEST_F(EmployeursModele, SectorsAreRefusedBlankOrDuplicate)
{
    TEmployeurs employeurs;
    TSecteursActivites *secteurs = employeurs.GetSecteursActivites();
    ASSERT_EQ(secteurs->Count(), 2);
    struct Cas
    {
        QString libelle;
        bool garde;
    };
    // " garage" meets the sector from the fixture, "CONSTRUCTION " the one added a line earlier.
    // Only one of the four is added, which makes three sectors in all.
    const Cas cas[] = {{QStringLiteral(" "), false},
                       {QStringLiteral(" garage"), false},
                       {QStringLiteral("Construction"), true},
                       {QStringLiteral("CONSTRUCTION "), false}};
    for (const Cas &c : cas) {
        auto s = std::make_unique<TSecteurActivite>();
        s->LIBELLE = c.libelle;
        EXPECT_EQ(secteurs->Add(std::move(s)) != nullptr, c.garde) << c.libelle.toStdString();
    }
    EXPECT_EQ(secteurs->Count(), 3);
    ASSERT_TRUE(secteurs->Save());
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE WHERE SECTEUR_ID = 51 AND "
                                    "LIBELLE = 'Construction'")),
              1);
}

// Joint-committee numbers match one whole number each, trimmed.
TEST_F(EmployeursModele, JointCommitteeNumbersMatchTrimmed)
{
    TEmployeurs employeurs;
    const TSecteursActivites *secteurs = employeurs.GetSecteursActivites();
    struct Cas
    {
        QString numero;
        QList<int> attendus;
    };
    // Sector 1 holds "112;149.04" and answers to either number. "11" is only the beginning of 112
    // and matches nothing, and an empty number matches no sector either.
    const Cas cas[] = {{QStringLiteral("112"), {1}},
                       {QStringLiteral("149.04"), {1}},
                       {QStringLiteral(" 302"), {2}},
                       {QStringLiteral("11"), {}},
                       {QString(), {}}};
    for (const Cas &c : cas) {
        // The list starts with a null entry to prove that the search clears it first; a leftover
        // entry would be dereferenced in the loop below.
        QList<TSecteurActivite *> liste{nullptr};
        secteurs->FindByCommissionParitaire(c.numero, liste);
        QList<int> ids;
        for (const TSecteurActivite *s : liste)
            ids << s->Id;
        EXPECT_EQ(ids, c.attendus) << c.numero.toStdString();
    }
}

// Links: a sector gone from the list is left out; a second link to one sector
// is refused; removing and adding are written.
TEST_F(EmployeursModele, SectorLinksDropDanglingRowsAndRefuseDuplicates)
{
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'Dupont')"));
    // Sector 9 does not exist in the reference list, so two rows are stored but only one link is
    // loaded.
    ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (SECTEUR_ID, EMPLOYEUR_ID) VALUES (1, 1), (9, 1)"));
    {
        TEmployeurs employeurs;
        TSecteursActivites *reference = employeurs.GetSecteursActivites();
        TEmployeur *e = employeurs.FindById(1);
        TSecteursActivitesEntreprise *liens = e->GetSecteurs();
        ASSERT_EQ(liens->Count(), 1);
        EXPECT_TRUE(e->HasSecteur(reference->FindById(1)));
        EXPECT_FALSE(e->HasSecteur(reference->FindById(2)));
        EXPECT_EQ(e->FindSecteurById(1), reference->FindById(1));
        EXPECT_EQ(e->FindSecteurById(9), nullptr);

        // Builds a link that only points to its sector. The sector stays owned by the reference
        // list, so that list must outlive the link.
        auto lien = [](const TSecteurActivite *s) {
            auto l = std::make_unique<TSecteurActiviteEntreprise>();
            l->Secteur = s;
            return l;
        };
        // Sector 1 is already linked and a link without a sector is refused too; only sector 2 is
        // accepted.
        EXPECT_EQ(liens->Add(lien(reference->FindById(1))), nullptr);
        EXPECT_EQ(liens->Add(lien(nullptr)), nullptr);
        EXPECT_NE(liens->Add(lien(reference->FindById(2))), nullptr);
        // Removal takes the reference sector, not the link. It takes effect in the table with the
        // Save below, which writes the added link as well.
        liens->RemoveSecteur(reference->FindById(1));
        ASSERT_TRUE(liens->Save());
    }
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 1 AND "
                                    "SECTEUR_ID = 2")),
              1);
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 1 AND "
                                    "SECTEUR_ID = 1")),
              0);
    // The dangling row stays in the table.
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE SECTEUR_ID = 9")), 1);

    // An employer made in memory has no reference list: no links read.
    TEmployeur seul;
    // The table still holds links for employer 1 at this point, so the count of 0 comes from the
    // missing reference list and not from missing rows.
    seul.Id = 1;
    EXPECT_EQ(seul.GetSecteurs()->Count(), 0);
}

namespace {

// Six employers over three localities (one blank) and the two sectors (one
// link to a sector gone); one name twice, one in lower case.
void EmployeursRecherche()
{
    // Namur has employers 1, 4 and 5. Garage is linked to 1 and 2, Horeca to 3 and 4, while 5 and
    // 6 have no sector; the expected lists below follow from this.
    ExecSql(QStringLiteral(
        "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, LOCALITE) VALUES (1, 'Garage Dupont', 'Namur'), "
        "(2, 'Garage Dupont', 'Liège'), (3, 'Hôtel des Ardennes', 'Durbuy'), (4, 'Boulangerie Éclair', 'Namur'), "
        "(5, 'garage dupuis', 'Namur'), (6, 'Sans localité', '')"));
    ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (SECTEUR_ID, EMPLOYEUR_ID) VALUES (1, 1), "
                           "(1, 2), (2, 3), (2, 4), (9, 4)"));
}

// The texts of a result list, each checked against its employer.
QStringList Noms(const TListeEmployeurs &liste)
{
    // EXPECT_NE does not stop the function, so the null test before reading the name is still
    // needed.
    QStringList noms;
    for (const auto &p : liste) {
        EXPECT_NE(p.second, nullptr);
        if (p.second)
            EXPECT_EQ(p.first, p.second->NOM);
        noms << p.first;
    }
    return noms;
}

// Converts from UTF-8 so that accented names in the expected lists compare correctly.
QStringList Textes(std::initializer_list<const char *> textes)
{
    QStringList r;
    for (const char *t : textes)
        r << QString::fromUtf8(t);
    return r;
}

} // namespace

// Names are found case and accents ignored on both sides; the lists are
// sorted and keep one entry per text.
TEST_F(EmployeursModele, SearchesIgnoreCaseAndAccentsAndKeepOneEntryPerName)
{
    EmployeursRecherche();
    TEmployeurs employeurs;
    struct Cas
    {
        const char *texte;
        QStringList noms;
    };
    // The text may stand anywhere in the name: "DUP" finds Dupont and dupuis, with the two
    // employers named "Garage Dupont" giving one entry. The reverse does not hold, so a text
    // longer than the name finds nothing.
    const Cas cas[] = {
        {"dupont", Textes({"Garage Dupont"})},
        {"DUP", Textes({"Garage Dupont", "garage dupuis"})},
        {"HOTEL", Textes({"Hôtel des Ardennes"})},
        {"éclair", Textes({"Boulangerie Éclair"})},
        {"ECLAIR", Textes({"Boulangerie Éclair"})},
        {"  ardennes ", Textes({"Hôtel des Ardennes"})},
        {"Garage Dupont Jambes", {}},
    };
    for (const Cas &c : cas) {
        // The list starts with an old entry that must be gone from each result.
        TListeEmployeurs liste{qMakePair(QStringLiteral("ancien"), employeurs.FindById(6))};
        employeurs.SearchByNom(QString::fromUtf8(c.texte), liste);
        EXPECT_EQ(Noms(liste), c.noms) << c.texte;
    }
    // Unlike SearchByNom this compares the whole name, trimmed and without regard to case, so
    // "Garage" alone finds nobody.
    EXPECT_EQ(employeurs.FindByNom(QStringLiteral("  GARAGE dupuis ")), employeurs.FindById(5));
    EXPECT_EQ(employeurs.FindByNom(QStringLiteral("Garage")), nullptr);

    QStringList localites{QStringLiteral("ancienne")};
    employeurs.GetLocalites(localites);
    // Namur is listed once for its three employers, the blank locality is left out and the old
    // entry is cleared.
    EXPECT_EQ(localites, Textes({"Durbuy", "Liège", "Namur"}));
    TListeEmployeurs hotel;
    employeurs.SearchByNom(QStringLiteral("hôtel"), hotel);
    employeurs.GetLocalitesOf(&hotel, localites);
    EXPECT_EQ(localites, Textes({"Durbuy"}));

    TListeSecteurs secteurs;
    // A null list means all employers. The link of employer 4 to the missing sector 9 adds no
    // entry.
    employeurs.GetSecteursOf(nullptr, secteurs);
    ASSERT_EQ(secteurs.size(), 2);
    EXPECT_EQ(secteurs[0].first, QStringLiteral("Garage"));
    EXPECT_EQ(secteurs[0].second, employeurs.GetSecteursActivites()->FindById(1));
    EXPECT_EQ(secteurs[1].first, QStringLiteral("Horeca"));
    employeurs.GetSecteursOf(&hotel, secteurs);
    ASSERT_EQ(secteurs.size(), 1);
    EXPECT_EQ(secteurs[0].second->Id, 2);
}

// Locality and sector filters, alone and chained either way, with the empty
// choices leaving the list as it was.
TEST_F(EmployeursModele, FiltersByLocalityAndSectorInEitherOrder)
{
    EmployeursRecherche();
    TEmployeurs employeurs;
    const TSecteurActivite *garage = employeurs.GetSecteursActivites()->FindById(1);
    const TSecteurActivite *horeca = employeurs.GetSecteursActivites()->FindById(2);

    TListeEmployeurs liste{qMakePair(QStringLiteral("Hôtel des Ardennes"), employeurs.FindById(3))};
    // An empty choice is no filter: the list is neither cleared nor filled, although the null
    // candidates would otherwise stand for all employers.
    employeurs.FilterByLocalites({}, nullptr, liste);
    employeurs.FilterBySecteurs({}, nullptr, liste);
    EXPECT_EQ(Noms(liste), Textes({"Hôtel des Ardennes"}));

    // Without candidates: every employer, the list cleared first.
    employeurs.FilterByLocalites({QStringLiteral("Namur")}, nullptr, liste);
    // The hotel entry from before is gone, as this filter clears its result first.
    EXPECT_EQ(Noms(liste), Textes({"Boulangerie Éclair", "Garage Dupont", "garage dupuis"}));
    // The locality exactly: case counts.
    employeurs.FilterByLocalites({QStringLiteral("namur")}, nullptr, liste);
    EXPECT_TRUE(liste.isEmpty());

    struct Cas
    {
        const char *nom;
        const TSecteurActivite *secteur;
        bool localiteDabord;
        QStringList noms;
    };
    // Horeca gives 3 in Durbuy and 4 in Namur, so only 4 remains in either order. Garage gives 1
    // in Namur and 2 in Liège, so only 1 remains.
    const Cas cas[] = {{"Namur then Horeca", horeca, true, Textes({"Boulangerie Éclair"})},
                       {"Horeca then Namur", horeca, false, Textes({"Boulangerie Éclair"})},
                       {"Namur then Garage", garage, true, Textes({"Garage Dupont"})}};
    for (const Cas &c : cas) {
        // Both lists are new for each case because the sector filter adds to its result and would
        // carry over entries from the case before.
        TListeEmployeurs premier, second;
        if (c.localiteDabord) {
            employeurs.FilterByLocalites({QStringLiteral("Namur")}, nullptr, premier);
            employeurs.FilterBySecteurs({c.secteur}, &premier, second);
        } else {
            employeurs.FilterBySecteurs({c.secteur}, nullptr, premier);
            employeurs.FilterByLocalites({QStringLiteral("Namur")}, &premier, second);
        }
        EXPECT_EQ(Noms(second), c.noms) << c.nom;
    }
    // The namesake in Liège is no Namur candidate.
    TListeEmployeurs namur;
    employeurs.FilterByLocalites({QStringLiteral("Namur")}, nullptr, namur);
    TListeEmployeurs garages;
    employeurs.FilterBySecteurs({garage}, &namur, garages);
    ASSERT_EQ(garages.size(), 1);
    // Employers 1 and 2 have the same name, so only the identifier shows that the one from Namur
    // was kept.
    EXPECT_EQ(garages[0].second->Id, 1);
    // The sector filter adds to what the list holds.
    TListeEmployeurs ajout{qMakePair(QStringLiteral("Sans localité"), employeurs.FindById(6))};
    employeurs.FilterBySecteurs({horeca, garage}, nullptr, ajout);
    // Four links are found, but the two employers named "Garage Dupont" share one entry. With the
    // entry already held that makes four, sorted together.
    EXPECT_EQ(Noms(ajout), Textes({"Boulangerie Éclair", "Garage Dupont", "Hôtel des Ardennes", "Sans localité"}));
}

// An employer named by an internship, as employer or as place, is told; one
// never saved is not, even when a row holds its -1.
TEST_F(EmployeursModele, InternshipsOfAnEmployerAreCountedWithoutQueryForAnUnsavedOne)
{
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'A'), (2, 'B'), (3, 'C')"));
    // The first internship names employer 1 as employer and 2 as place, so each of the two
    // questions has its own positive case. The second holds -1 in both columns, the identifier of
    // an unsaved employer.
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, EMPLOYEUR_ID, LIEU_ID, DATE_FIN) VALUES "
                           "(1, 7, 1, 2, '2030-06-30 00:00:00'), (2, 8, -1, -1, '2030-06-30 00:00:00')"));
    TEmployeurs employeurs;
    TEmployeur nouveau;
    struct Cas
    {
        const TEmployeur *employeur;
        bool employeurDe, lieuDe;
    };
    const Cas cas[] = {{employeurs.FindById(1), true, false},
                       {employeurs.FindById(2), false, true},
                       {employeurs.FindById(3), false, false},
                       {&nouveau, false, false},
                       {nullptr, false, false}};
    for (const Cas &c : cas) {
        EXPECT_EQ(employeurs.HasStages(c.employeur), c.employeurDe);
        EXPECT_EQ(employeurs.HasStagesAsLieu(c.employeur), c.lieuDe);
    }
}

// Running interns: distinct pupils whose internship here ends today or
// later; a place of work counts nothing.
TEST_F(EmployeursModele, RunningInternsAreCountedByDateAndOncePerPupil)
{
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'A'), (2, 'B')"));
    // Pupil 9 has two internships at employer 1 and must count once. Row 5 names employer 1 only
    // as a place, and row 6 carries -1, the identifier of an employer never saved.
    ExecSql(QStringLiteral(
        "INSERT INTO STAGE (STAGE_ID, ELEVE_ID, EMPLOYEUR_ID, LIEU_ID, DATE_FIN) VALUES "
        "(1, 7, 1, 0, '2026-03-09 00:00:00'), (2, 8, 1, 0, '2026-03-10 00:00:00'), "
        "(3, 9, 1, 0, '2026-06-30 00:00:00'), (4, 9, 1, 0, '2026-05-01 00:00:00'), "
        "(5, 10, 2, 1, '2026-06-30 00:00:00'), (6, -1, -1, 0, '2026-06-30 00:00:00')"));
    TEmployeurs employeurs;
    const TEmployeur *a = employeurs.FindById(1);
    struct Cas
    {
        TDateTime jour;
        int attendu;
    };
    // On 9 March pupils 7, 8 and 9 count. On 10 March pupil 7 is out and 8 still counts on the
    // last day, even at 15:30 although the end is stored at midnight, so the time of day is
    // ignored. From 11 March only pupil 9 is left.
    const Cas cas[] = {{TDateTime::EncodeDate(2026, 3, 9), 3},
                       {TDateTime::EncodeDate(2026, 3, 10), 2},
                       {TDateTime::EncodeDateTime(2026, 3, 10, 15, 30, 0), 2},
                       {TDateTime::EncodeDate(2026, 3, 11), 1},
                       {TDateTime::EncodeDate(2026, 7, 1), 0}};
    for (const Cas &c : cas)
        EXPECT_EQ(a->GetNbStagiaires(c.jour), c.attendu) << c.jour.ToDate().toString().toStdString();
    EXPECT_EQ(employeurs.FindById(2)->GetNbStagiaires(TDateTime::EncodeDate(2026, 1, 1)), 1);
    TEmployeur nouveau;
    // Row 6 holds -1 as employer, yet the unsaved employer counts no interns.
    EXPECT_EQ(nouveau.GetNbStagiaires(TDateTime::EncodeDate(2026, 1, 1)), 0);
}

// Places and branches of a head office, and the head offices a wizard offers.
TEST_F(EmployeursModele, PlacesAndHeadOfficesAreListedByName)
{
    ExecSql(QStringLiteral(
        "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, PARENT_ID, FLG_TEMPORAIRE) VALUES (1, 'Siège', 0, 0), "
        "(2, 'Succursale Nord', 1, 0), (3, 'atelier temporaire', 1, 1), (4, 'Autre siège', NULL, 0), "
        "(5, 'Chantier libre', 0, 1), (6, 'Succursale Sud', 4, 0)"));
    TEmployeurs employeurs;
    auto ids = [](const QList<TEmployeur *> &liste) {
        QList<int> r;
        for (const TEmployeur *e : liste)
            r << e->Id;
        return r;
    };
    // Sorted by name without regard to case, "atelier temporaire" (3) comes before "Succursale
    // Nord" (2). Temporary places are included here.
    EXPECT_EQ(ids(employeurs.GetLieux(employeurs.FindById(1))), (QList<int>{3, 2}));
    EXPECT_EQ(ids(employeurs.GetLieux(employeurs.FindById(2))), QList<int>{});
    TEmployeur nouveau;
    EXPECT_EQ(ids(employeurs.GetLieux(&nouveau)), QList<int>{});
    // A head office has parent 0 or NULL and is not temporary: 1 and 4 qualify, 5 is dropped by
    // its flag, and "Autre siège" sorts before "Siège".
    EXPECT_EQ(ids(employeurs.GetSiegesSociaux()), (QList<int>{4, 1}));
}

// Deleting an employer removes its contacts and sector links with it, and
// nothing of another employer.
TEST_F(EmployeursModele, DeletingAnEmployerRemovesItsContactsAndLinks)
{
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'Dupont'), (2, 'Martin')"));
    ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM) VALUES "
                           "(4, 1, 'Lambert'), (5, 1, 'Piron'), (6, 2, 'Martin')"));
    ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (SECTEUR_ID, EMPLOYEUR_ID) VALUES (1, 1), "
                           "(2, 1), (1, 2)"));
    {
        TEmployeurs employeurs;
        TEmployeur *dupont = employeurs.FindById(1);
        // The contacts are loaded before the deletion, the sector links are not; both must be gone
        // from the tables after Save.
        ASSERT_EQ(dupont->GetResponsables()->Count(), 2);
        employeurs.Delete(dupont);
        // The employer leaves the list at once, while its rows go only with the Save that follows.
        EXPECT_EQ(employeurs.Count(), 1);
        ASSERT_TRUE(employeurs.Save());
        EXPECT_FALSE(employeurs.IsModified());
    }
    struct Cas
    {
        const char *sql;
        int attendu;
    };
    // The same three counts are taken for both employers: 0 throughout for the deleted one, 1
    // throughout for the other, whose rows must be untouched.
    const Cas cas[] = {{"SELECT COUNT(*) FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 1", 0},
                       {"SELECT COUNT(*) FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = 1", 0},
                       {"SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 1", 0},
                       {"SELECT COUNT(*) FROM EMPLOYEURS WHERE EMPLOYEUR_ID = 2", 1},
                       {"SELECT COUNT(*) FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = 2", 1},
                       {"SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 2", 1}};
    for (const Cas &c : cas)
        EXPECT_EQ(CompteEmp(QString::fromLatin1(c.sql)), c.attendu) << c.sql;

    // A new employer deleted before any save writes nothing.
    TEmployeurs employeurs;
    auto e = std::make_unique<TEmployeur>();
    e->NOM = QStringLiteral("Éphémère");
    TEmployeur *ephemere = employeurs.Add(std::move(e));
    // The pointer must not be used after this call. The final count of 1 is the other employer
    // left from the first part.
    employeurs.Delete(ephemere);
    ASSERT_TRUE(employeurs.Save());
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 1);
}

// Deleting an employer needs the change right and the internships module:
// refused, nothing is removed and the employer waits for a later save.
TEST_F(EmployeursModele, DeletingAnEmployerNeedsTheRights)
{
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'Dupont')"));
    ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM) VALUES (4, 1, 'L')"));
    int autorises = 0;
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        // These two cases are left out of the loop; the deletion with all rights is done once at
        // the end, since it really removes the rows.
        if (u.manque == TManqueDroit::AnneePassee || u.manque == TManqueDroit::Rien)
            continue;
        SCOPED_TRACE(u.nom);
        SessionDroits session(u.user);
        TEmployeurs employeurs;
        // Each turn loads the list again and expects the employer still there, so a refused save
        // that had removed it would be noticed on the next turn too.
        ASSERT_EQ(employeurs.Count(), 1);
        employeurs.Delete(employeurs.FindById(1));
        if (RefuseAttendu(u.manque, {.module = true})) {
            // The refusal comes as an exception from Save, not from Delete. Both tables keep their
            // row and the employer stays in Deleted, so a later save can still carry it out.
            EXPECT_ANY_THROW(employeurs.Save());
            EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 1);
            EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS")), 1);
            EXPECT_EQ(employeurs.Deleted.size(), 1);
        } else {
            ++autorises; // finance and accounts are not asked
        }
    }
    // Guards the loop from both sides: exactly two users are expected to pass, so neither a right
    // asked too many nor one forgotten goes unnoticed. No save is made for them, which keeps the
    // row for the following turns.
    EXPECT_EQ(autorises, 2);
    SessionDroits session(UtilisateurTousDroits());
    TEmployeurs employeurs;
    employeurs.Delete(employeurs.FindById(1));
    ASSERT_TRUE(employeurs.Save());
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 0);
    EXPECT_EQ(CompteEmp(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS")), 0);
}
