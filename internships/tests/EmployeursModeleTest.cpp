#include "core/Database.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class EmployeursModele : public ::testing::Test
{
protected:
    EmployeursModele()
    {
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        ExecSql(QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE, COMMISSION_PARITAIRE) VALUES "
                               "(1, 'Garage', '112;149.04'), (2, 'Horeca', ' 302 ')"));
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 50 WHERE TABLE_NAME IN ('EMPLOYEURS', "
                               "'RESP_EMPLOYEURS', 'SECTEUR')"));
    }
    std::unique_ptr<TestDataModule> env;
};

int Compte(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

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
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, FLG_TEMPORAIRE) VALUES (7, 'Autre', 2)"));
    TEmployeurs relu;
    ASSERT_EQ(relu.Count(), 2);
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
    const Cas cas[] = {{QString(), false}, {QStringLiteral("   "), false}, {QStringLiteral("Dupont"), true},
                       {QStringLiteral("Dupont"), true}};
    TEmployeurs employeurs;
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
    ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, PRENOM) VALUES "
                           "(4, 1, 'Lambert', 'Anne'), (5, 2, 'Autre', 'X')"));
    TEmployeurs employeurs;
    TEmployeur *e = employeurs.FindById(1);
    TResponsablesEmployeurs *resp = e->GetResponsables();
    ASSERT_EQ(resp->Count(), 1);
    EXPECT_EQ(e->GetResponsables(), resp);

    struct Cas
    {
        QString nom;
        bool garde;
    };
    const Cas cas[] = {{QStringLiteral("  "), false},
                       {QStringLiteral(" lambert "), false},
                       {QStringLiteral("Mertens"), true},
                       {QStringLiteral("MERTENS"), false}};
    for (const Cas &c : cas)
        EXPECT_EQ(resp->Add(Contact(c.nom)) != nullptr, c.garde) << c.nom.toStdString();
    EXPECT_EQ(resp->Count(), 2);

    TResponsableEmployeur *lambert = resp->FindById(4);
    ASSERT_NE(lambert, nullptr);
    EXPECT_EQ(resp->Modifie(lambert), lambert);
    EXPECT_EQ(lambert->State, osModified);
    TResponsableEmployeur ailleurs;
    ailleurs.NOM = QStringLiteral("Libre");
    EXPECT_EQ(resp->Modifie(&ailleurs), nullptr);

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
        ASSERT_NE(e->GetResponsables()->Add(Contact(QStringLiteral("Henrard"), QStringLiteral("Luc"))), nullptr);
        ASSERT_NE(e->GetResponsables()->Add(Contact(QStringLiteral("Piron"), QStringLiteral("Julie"))), nullptr);
        ASSERT_TRUE(employeurs.Save());
        EXPECT_EQ(e->Id, 51);
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS WHERE EMPLOYEUR_ID = 51")), 2);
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
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE WHERE SECTEUR_ID = 51 AND "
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
    const Cas cas[] = {{QStringLiteral("112"), {1}},
                       {QStringLiteral("149.04"), {1}},
                       {QStringLiteral(" 302"), {2}},
                       {QStringLiteral("11"), {}},
                       {QString(), {}}};
    for (const Cas &c : cas) {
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

        auto lien = [](const TSecteurActivite *s) {
            auto l = std::make_unique<TSecteurActiviteEntreprise>();
            l->Secteur = s;
            return l;
        };
        EXPECT_EQ(liens->Add(lien(reference->FindById(1))), nullptr);
        EXPECT_EQ(liens->Add(lien(nullptr)), nullptr);
        EXPECT_NE(liens->Add(lien(reference->FindById(2))), nullptr);
        liens->RemoveSecteur(reference->FindById(1));
        ASSERT_TRUE(liens->Save());
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 1 AND "
                                    "SECTEUR_ID = 2")),
              1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = 1 AND "
                                    "SECTEUR_ID = 1")),
              0);
    // The dangling row stays in the table.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE SECTEUR_ID = 9")), 1);

    // An employer made in memory has no reference list: no links read.
    TEmployeur seul;
    seul.Id = 1;
    EXPECT_EQ(seul.GetSecteurs()->Count(), 0);
}
