/*
 * These tests feed the import text lines of 33 fields separated by "|" and compare its counters
 * with what reached the tables. LigneEmployeur builds a line through Ligne, and Fichier joins
 * lines under a header, giving the bytes that ImportSysfal applies to a TEmployeurs. Most checks
 * then load a second TEmployeurs, so that they see stored rows and not the objects the import
 * worked on. A faulty line is skipped and reported by number, while a database failure throws and
 * must leave both tables and objects unchanged.
 */
#include "internships/ImportSysfal.h"
#include "core/Database.h"
#include "core/base/Exception.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

#include <memory>
#include <random>

namespace {

class ImportSysfalTest : public ::testing::Test
{
protected:
    ImportSysfalTest()
    {
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        // A sector may list several joint committees separated by ";": both 112 and 149.04 lead to
        // sector 1, and 302 to sector 2.
        ExecSql(
            QStringLiteral("INSERT INTO SECTEUR_ACTIVITE (SECTEUR_ID, LIBELLE, COMMISSION_PARITAIRE) VALUES "
                           "(1, 'Garage', '112;149.04'), (2, 'Horeca', '302')"));
        // The counters stand at 50, well above the ids 5 to 8 that the tests insert by hand.
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 50 WHERE TABLE_NAME IN ('EMPLOYEURS', "
                               "'RESP_EMPLOYEURS', 'SECTEUR')"));
    }
    std::unique_ptr<TestDataModule> env;
};

// Reads the first column of the first row without testing for an empty result, so it suits queries
// such as COUNT(*), which return a row even when nothing matches.
int Compte(const QString &sql)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

// A line of 33 fields, the given ones set.
QString Ligne(const QMap<int, QString> &champs)
{
    // The fields are numbered from 0, so keys must lie between 0 and 32. Fields not given stay
    // empty but keep their separator, which holds the later ones in place. A value containing "|"
    // would shift them.
    QStringList f(33);
    for (auto it = champs.cbegin(); it != champs.cend(); ++it)
        f[it.key()] = it.value();
    return f.join(QLatin1Char('|'));
}

// Fields 1 to 16 describe the employer, with the joint committee in 15 and the number of employees
// in 16; fields 19 to 32 describe the contact. The contact's function, telephones and tutor mark
// are filled in even when both names are empty, so a line without a contact name still carries
// contact data that must not create one.
QString LigneEmployeur(const QString &nom, const QString &localite, const QString &salaries,
                       const QString &prenomContact = QString(), const QString &nomContact = QString(),
                       const QString &commission = QString())
{
    return Ligne({{1, nom},
                  {3, QStringLiteral("Rue du Pont")},
                  {4, QStringLiteral("12")},
                  {6, QStringLiteral("5000")},
                  {7, localite},
                  {8, QStringLiteral("Belgique")},
                  {9, QStringLiteral("081/22.33.44")},
                  {14, QStringLiteral("BE12 3456")},
                  {15, commission},
                  {16, salaries},
                  {19, prenomContact},
                  {20, nomContact},
                  {21, QStringLiteral("Gérant")},
                  {28, QStringLiteral("081/00.00.01")},
                  {30, QStringLiteral("0470/11.22.33")},
                  {32, QStringLiteral("O")}});
}

QByteArray Fichier(const QStringList &lignes)
{
    return (QStringLiteral("EN-TETE|SYSFAL\r\n") + lignes.join(QStringLiteral("\r\n")) +
            QStringLiteral("\r\n"))
        .toUtf8();
}

} // namespace

TEST_F(ImportSysfalTest, GoodLinesAreImportedAndBadOnesReportedByNumber)
{
    const QByteArray contenu = Fichier({
        LigneEmployeur(QStringLiteral("Garage Dupont"), QStringLiteral("Namur"), QStringLiteral("14"),
                       QStringLiteral("Jean"), QStringLiteral("Dupont"), QStringLiteral("112")),
        QStringLiteral("Trop|court|pour|un|employeur"),
        LigneEmployeur(QStringLiteral("Boulangerie"), QStringLiteral("Liège"), QStringLiteral("douze")),
        LigneEmployeur(QStringLiteral("Fleurs Marie"), QStringLiteral("Dinant"), QString()),
        // The same employer again with a second contact.
        LigneEmployeur(QStringLiteral(" GARAGE DUPONT "), QStringLiteral("Namur"), QStringLiteral("15"),
                       QStringLiteral("Anne"), QStringLiteral("Lebrun")),
    });
    TEmployeurs employeurs;
    const TImportSysfalResultat r = ImportSysfal(employeurs, contenu);
    EXPECT_EQ(r.Lignes, 5);
    EXPECT_EQ(r.EmployeursAjoutes, 2);
    EXPECT_EQ(r.EmployeursMisAJour, 0);
    EXPECT_EQ(r.ContactsAjoutes, 2);
    ASSERT_EQ(r.LignesIgnorees.size(), 2);
    EXPECT_TRUE(r.LignesIgnorees[0].startsWith(QStringLiteral("Ligne 3 : ")))
        << r.LignesIgnorees[0].toStdString();
    EXPECT_TRUE(r.LignesIgnorees[1].startsWith(QStringLiteral("Ligne 4 : ")))
        << r.LignesIgnorees[1].toStdString();
    EXPECT_TRUE(r.LignesIgnorees[1].contains(QStringLiteral("douze")));
    EXPECT_TRUE(r.Resume().contains(QStringLiteral("2 ligne(s) non importée(s)")));

    // Loaded afresh from the tables, so the values below are the stored ones. The search by name
    // ignores case.
    TEmployeurs relus;
    ASSERT_EQ(relus.Count(), 2);
    TEmployeur *garage = relus.FindByNom(QStringLiteral("garage dupont"));
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(garage->RUE, QStringLiteral("Rue du Pont"));
    EXPECT_EQ(garage->NUMERO, QStringLiteral("12"));
    EXPECT_EQ(garage->CODE_POSTAL, QStringLiteral("5000"));
    EXPECT_EQ(garage->LOCALITE, QStringLiteral("Namur"));
    EXPECT_EQ(garage->TELEPHONE, QStringLiteral("081/22.33.44"));
    EXPECT_EQ(garage->COMPTE_BANCAIRE, QStringLiteral("BE12 3456"));
    EXPECT_EQ(garage->NOMBRE_SALARIE, 15); // the last line wins
    TResponsablesEmployeurs *contacts = garage->GetResponsables();
    ASSERT_EQ(contacts->Count(), 2);
    // The contact's name is the first name and the family name, fields 19 and 20, joined by a
    // space.
    const TResponsableEmployeur *jean = garage->FindResponsableByNom(QStringLiteral("Jean Dupont"));
    ASSERT_NE(jean, nullptr);
    EXPECT_EQ(jean->FONCTION, QStringLiteral("Gérant"));
    EXPECT_EQ(jean->TELEPHONE, QStringLiteral("081/00.00.01"));
    EXPECT_EQ(jean->GSM, QStringLiteral("0470/11.22.33"));
    EXPECT_EQ(jean->TUTEUR, QStringLiteral("O"));
    // A blank count of employees is no error; a line without contact adds none.
    TEmployeur *fleurs = relus.FindByNom(QStringLiteral("Fleurs Marie"));
    ASSERT_NE(fleurs, nullptr);
    EXPECT_EQ(fleurs->NOMBRE_SALARIE, 0);
    EXPECT_EQ(fleurs->GetResponsables()->Count(), 0);
}

TEST_F(ImportSysfalTest, WindowsBytesAreReadAsTheOldCodePage)
{
    QByteArray contenu = "EN-TETE\r\n";
    // In Latin-1 "é" is the single byte E9, which is not valid UTF-8 before a space, so the import
    // has to fall back on the Windows code page, where these letters have the same bytes. The line
    // also has no line end, and must still be read as the last one.
    contenu +=
        LigneEmployeur(QStringLiteral("Caf\u00e9 du Pont"), QStringLiteral("Li\u00e8ge"), QStringLiteral("3"))
            .toLatin1();
    TEmployeurs employeurs;
    const TImportSysfalResultat r = ImportSysfal(employeurs, contenu);
    ASSERT_TRUE(r.LignesIgnorees.isEmpty());
    TEmployeurs relus;
    ASSERT_EQ(relus.Count(), 1);
    EXPECT_EQ(relus.GetItem(0)->NOM, QStringLiteral("Café du Pont"));
    EXPECT_EQ(relus.GetItem(0)->LOCALITE, QStringLiteral("Liège"));
}

TEST_F(ImportSysfalTest, AnEmployerAndAContactOfTheSameNameAreUpdated)
{
    ExecSql(QStringLiteral(
        "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, LOCALITE, NOTES, NOMBRE_SALARIE, PARENT_ID, "
        "FLG_TEMPORAIRE) VALUES (5, 'Garage Dupont', 'Andenne', 'Client fidèle', 2, 0, 0)"));
    ExecSql(QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, MAIL) VALUES "
                           "(7, 5, 'Jean Dupont', 'jean@garage.be')"));
    TEmployeurs employeurs;
    // Both names differ from the stored ones in case, and the employer's also in outer spaces, yet
    // they must match rows 5 and 7. The counts below rule out duplicates, and the searches by id
    // show that the rows kept their keys.
    const TImportSysfalResultat r = ImportSysfal(
        employeurs,
        Fichier({LigneEmployeur(QStringLiteral("  garage DUPONT "), QStringLiteral("Namur"),
                                QStringLiteral("9"), QStringLiteral("JEAN"), QStringLiteral("dupont"))}));
    EXPECT_EQ(r.EmployeursAjoutes, 0);
    EXPECT_EQ(r.EmployeursMisAJour, 1);
    EXPECT_EQ(r.ContactsAjoutes, 0);
    EXPECT_EQ(r.ContactsMisAJour, 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS")), 1);
    TEmployeurs relus;
    TEmployeur *e = relus.FindById(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->LOCALITE, QStringLiteral("Namur"));
    EXPECT_EQ(e->NOMBRE_SALARIE, 9);
    EXPECT_EQ(e->NOTES, QStringLiteral("Client fidèle")); // not in the file: kept
    TResponsableEmployeur *c = e->GetResponsables()->FindById(7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->TELEPHONE, QStringLiteral("081/00.00.01"));
    // The line gives no mail address, so the stored one stays, while the telephone, empty before,
    // is filled in.
    EXPECT_EQ(c->MAIL, QStringLiteral("jean@garage.be"));
}

TEST_F(ImportSysfalTest, SectorsFollowTheJointCommitteeOfEveryEmployer)
{
    // Already linked to the garages: the link stays single. The restaurant
    // was never linked.
    ExecSql(QStringLiteral(
        "INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, COMMISION_PARIT, NOMBRE_SALARIE, PARENT_ID, "
        "FLG_TEMPORAIRE) VALUES (5, 'Carrosserie', '112', 0, 0, 0), "
        "(6, 'Restaurant', '302', 0, 0, 0), (8, 'Sans commission', '', 0, 0, 0)"));
    ExecSql(
        QStringLiteral("INSERT INTO SECTEUR_ACTIVITE_EMPLOYEUR (EMPLOYEUR_ID, SECTEUR_ID) VALUES (5, 1)"));
    TEmployeurs employeurs;
    const TImportSysfalResultat r = ImportSysfal(
        employeurs,
        Fichier({LigneEmployeur(QStringLiteral("Pneus Express"), QStringLiteral("Namur"), QStringLiteral("4"),
                                QString(), QString(), QStringLiteral("149.04"))}));
    // The two new links are Pneus Express to sector 1, through 149.04, and Restaurant to sector 2,
    // through 302, although Restaurant is not in the file. The link of employer 5 existed and is
    // not counted again, and employer 8 has no committee to match.
    EXPECT_EQ(r.LiensSecteurs, 2);
    auto lies = [](int employeur) {
        return Compte(
            QStringLiteral("SELECT COUNT(*) FROM SECTEUR_ACTIVITE_EMPLOYEUR WHERE EMPLOYEUR_ID = %1")
                .arg(employeur));
    };
    EXPECT_EQ(lies(5), 1);
    EXPECT_EQ(lies(6), 1);
    EXPECT_EQ(lies(8), 0);
    TEmployeurs relus;
    TEmployeur *pneus = relus.FindByNom(QStringLiteral("Pneus Express"));
    ASSERT_NE(pneus, nullptr);
    EXPECT_EQ(pneus->FindSecteurById(1)->LIBELLE, QStringLiteral("Garage"));
    EXPECT_EQ(relus.FindById(6)->FindSecteurById(2)->LIBELLE, QStringLiteral("Horeca"));
}

// A write the database refuses leaves the shared employers as they were, so
// that no later save writes half an import.
TEST_F(ImportSysfalTest, ARefusedWriteLeavesTheEmployersAsTheyWere)
{
    ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM, LOCALITE, NOMBRE_SALARIE, PARENT_ID, "
                           "FLG_TEMPORAIRE) VALUES (5, 'Carrosserie', 'Andenne', 2, 0, 0)"));
    ExecSql(
        QStringLiteral("INSERT INTO RESP_EMPLOYEURS (RESP_EMPLOYEUR_ID, EMPLOYEUR_ID, NOM, TELEPHONE) VALUES "
                       "(7, 5, 'Jean', '081/1')"));
    // Employer and contact are read before the table is dropped, so the import starts from objects
    // holding the old values, which it must give back after the failure.
    TEmployeurs employeurs;
    ASSERT_EQ(employeurs.FindById(5)->GetResponsables()->Count(), 1);
    // The sector links cannot be read: the import fails after saving the
    // employers, inside its transaction.
    ExecSql(QStringLiteral("DROP TABLE SECTEUR_ACTIVITE_EMPLOYEUR"));
    // The lines cover the kinds of change to undo. The first alters employer 5 and its contact,
    // "Jean" being matched by the family name alone; the second adds a contact to that employer;
    // the third adds an employer with a contact.
    const QByteArray contenu = Fichier({
        LigneEmployeur(QStringLiteral("Carrosserie"), QStringLiteral("Namur"), QStringLiteral("9"), QString(),
                       QStringLiteral("Jean"), QStringLiteral("112")),
        LigneEmployeur(QStringLiteral("Carrosserie"), QStringLiteral("Namur"), QStringLiteral("9"),
                       QStringLiteral("Anne"), QStringLiteral("Lebrun")),
        LigneEmployeur(QStringLiteral("Pneus Express"), QStringLiteral("Namur"), QStringLiteral("4"),
                       QStringLiteral("Paul"), QStringLiteral("Roi"), QStringLiteral("302")),
    });
    EXPECT_THROW(ImportSysfal(employeurs, contenu), Exception);

    // The objects are checked before the tables: rolling back the transaction restores the rows
    // but not the memory, where Pneus Express, Anne and the new values must be gone too.
    ASSERT_EQ(employeurs.Count(), 1);
    TEmployeur *e = employeurs.FindById(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->LOCALITE, QStringLiteral("Andenne"));
    EXPECT_EQ(e->NOMBRE_SALARIE, 2);
    EXPECT_TRUE(e->COMMISION_PARIT.isEmpty());
    ASSERT_EQ(e->GetResponsables()->Count(), 1);
    EXPECT_EQ(e->GetResponsables()->GetItem(0)->TELEPHONE, QStringLiteral("081/1"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS")), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS WHERE LOCALITE = 'Andenne'")), 1);

    // Nothing of the import is left to be written by the next save.
    EXPECT_TRUE(employeurs.Save());
    // Had the objects kept the import's changes, Save would have written Namur here or added
    // contacts, so the same counts are taken again after it.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS WHERE LOCALITE = 'Andenne'")), 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM RESP_EMPLOYEURS")), 1);
}

TEST_F(ImportSysfalTest, AnUnreadableFileIsSaidAndNothingWritten)
{
    QTemporaryDir dossier;
    TEmployeurs employeurs;
    // The new directory is empty, so the file does not exist. This comes back as a result that is
    // not Ok, with the reason in Resume(), and not as an exception.
    const TImportSysfalResultat r =
        ImportSysfalFichier(employeurs, dossier.filePath(QStringLiteral("EMPLOYRP.TXT")));
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Resume().contains(QStringLiteral("ne peut pas être lu")));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS")), 0);
}

// Mangled files never stop the import: every line the mangling left whole is
// stored, every other one reported by its number.
TEST_F(ImportSysfalTest, MangledFilesImportTheWholeLinesAndReportTheOthers)
{
    // The fixed seed gives the same damage on each run. The twelve names differ, so no two lines
    // merge, and the number of employees equals the index, which lets a stored row be traced back
    // to its line.
    std::mt19937 hasard(129);
    QStringList modeles;
    for (int i = 0; i < 12; ++i)
        modeles << LigneEmployeur(QStringLiteral("Société %1").arg(i), QStringLiteral("Ville %1").arg(i % 3),
                                  QString::number(i), QStringLiteral("Prénom%1").arg(i),
                                  QStringLiteral("Nom%1").arg(i));
    for (int essai = 0; essai < 25; ++essai) {
        QStringList lignes = modeles;
        QList<int> abimees;
        for (int i = 0; i < lignes.size(); ++i) {
            switch (hasard() % 4) {
            case 0: // cut short
                // Between 1 and 40 characters remain. Even 40 reach no further than field 7, the
                // locality, so the line is short of its 33 fields without ever being empty.
                lignes[i] = lignes[i].left(1 + int(hasard() % 40));
                abimees << i;
                break;
            case 1: // a letter in the number of employees
                // Fields 0 to 15 and 17 onwards are put back around a value such as "x5" in field
                // 16, so the line keeps its 33 fields and the number is its one fault.
                lignes[i] = lignes[i].section(QLatin1Char('|'), 0, 15) + QStringLiteral("|x") +
                            QString::number(hasard() % 9) + QLatin1Char('|') +
                            lignes[i].section(QLatin1Char('|'), 17);
                abimees << i;
                break;
            case 2: // no employer name
                // The two separators stand for empty fields 0 and 1, and the rest resumes at field
                // 2, so the name is lost without moving anything else.
                lignes[i] = QStringLiteral("||") + lignes[i].section(QLatin1Char('|'), 2);
                abimees << i;
                break;
            default:
                break;
            }
        }
        // Rows left by the previous round would be updated instead of added and would spoil the
        // count of relus. The deletion comes before employeurs is built, so that it starts empty.
        ExecSql(QStringLiteral("DELETE FROM RESP_EMPLOYEURS"));
        ExecSql(QStringLiteral("DELETE FROM EMPLOYEURS"));
        TEmployeurs employeurs;
        const TImportSysfalResultat r = ImportSysfal(employeurs, Fichier(lignes));
        ASSERT_EQ(r.LignesIgnorees.size(), abimees.size()) << "essai " << essai;
        for (int k = 0; k < abimees.size(); ++k)
            EXPECT_TRUE(r.LignesIgnorees[k].startsWith(QStringLiteral("Ligne %1 : ").arg(abimees[k] + 2)));
        TEmployeurs relus;
        // Whole lines must survive their damaged neighbours: with 9 of the 12 spoiled, exactly 3
        // employers are stored, each with its own number of employees and its contact.
        EXPECT_EQ(relus.Count(), modeles.size() - abimees.size());
        for (int i = 0; i < modeles.size(); ++i) {
            if (abimees.contains(i))
                continue;
            TEmployeur *e = relus.FindByNom(QStringLiteral("Société %1").arg(i));
            ASSERT_NE(e, nullptr) << "essai " << essai << " ligne " << i;
            EXPECT_EQ(e->NOMBRE_SALARIE, i);
            EXPECT_NE(e->FindResponsableByNom(QStringLiteral("Prénom%1 Nom%1").arg(i)), nullptr);
        }
    }
}
