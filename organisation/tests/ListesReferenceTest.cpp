// The countries, communes and other schools loaded from files: the sample
// folder taken whole and a rerun changing nothing; a bad line in any file
// refusing the whole import, naming its file and line, with nothing written.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_Communes.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/Class_Pays.h"
#include "organisation/ImportListesReference.h"
#include "organisation/tests/fixtures/ListesReferenceFixture.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Runs the folder import on a database of its own for each test and compares the returned counters
// with a text dump of the three tables. While a test lives, the global CurrentUser is one holding
// all rights; the destructor puts the former one back. Etat is the common yardstick: one test
// compares it before and after a second import, the others use it to show that a refusal left the
// tables empty. The refusal tests work on a temporary copy with files replaced or damaged, so the
// sample folder is only ever read.
class ListesReferenceTest : public ::testing::Test
{
protected:
    // The former user is copied in the initializer list, before the body overwrites the global.
    ListesReferenceTest() : sauveUser(CurrentUser)
    {
        // The student records declare LISTE_PAYS before the school does,
        // with two of its four columns, as the program registers them.
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        CurrentUser = UtilisateurTousDroits();
    }
    ~ListesReferenceTest() override { CurrentUser = sauveUser; }

    // Every row of the three tables, in key order, nulls shown.
    static QStringList Etat()
    {
        QStringList lignes;
        // The order of the names fixes the order of the dump, so expected lists must give
        // countries, then communes, then schools.
        for (const char *table : {"LISTE_PAYS", "LISTE_COMMUNE", "LISTE_ECOLE"}) {
            TQuery q(DataModule1->DBItm);
            // Sorting on column 1 relies on the key being the first column. With SELECT *, a
            // column added to one of these tables changes each expected line of that table.
            q.SQL().Add(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)));
            q.Open();
            for (; !q.Eof(); q.Next()) {
                QStringList champs{QLatin1String(table)};
                // Writing nulls as a marker keeps them apart from empty texts: Maroc, without a
                // second label, reads LISTE_PAYS|MA|Maroc|<null>|354.
                for (int i = 0; i < q.FieldCount(); ++i)
                    champs << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
                lignes << champs.join(QLatin1Char('|'));
            }
        }
        return lignes;
    }

    TUser sauveUser;
    std::unique_ptr<TestDataModule> env;
};

TEST_F(ListesReferenceTest, LeDossierEstPrisEntierEtUneRepriseNeChangeRien)
{
    TImportWBEResultat r =
        ImportListesCsvDossier(*DataModule1->DBItm, ListesReferenceFixtureDir(), ListesReference());
    ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
    // Four countries, three communes and two schools make the nine.
    EXPECT_EQ(r.Inseres, 9);
    EXPECT_EQ(r.MisAJour, 0);
    const QStringList apres = Etat();
    EXPECT_EQ(apres, (QStringList{
                         QStringLiteral("LISTE_PAYS|BE|Belgique|België|150"),
                         QStringLiteral("LISTE_PAYS|ES|España|Espagne|109"),
                         QStringLiteral("LISTE_PAYS|IT|Italia|Italie|128"),
                         QStringLiteral("LISTE_PAYS|MA|Maroc|<null>|354"),
                         QStringLiteral("LISTE_COMMUNE|1|Namen|Namur"),
                         QStringLiteral("LISTE_COMMUNE|2|Luik|Liège"),
                         QStringLiteral("LISTE_COMMUNE|3|Exempleville|<null>"),
                         QStringLiteral("LISTE_ECOLE|3|Athénée Imaginaire|<null>|5000|Namur"),
                         QStringLiteral("LISTE_ECOLE|7|Collège des Exemples|Rue du Modèle 1|1300|Wavre"),
                     }));

    // What the enrolment windows and the SIEL import read.
    TListePays pays;
    // The lookup goes by the second label, Espagne, and ignores case; the stored first label is
    // España.
    EXPECT_EQ(pays.GetCodeFromLibelle(QStringLiteral("espagne")), QStringLiteral("ES"));
    EXPECT_EQ(pays.GetCodeNumerique(QStringLiteral("ma")), 354);
    TListeCommunes communes;
    EXPECT_TRUE(communes.IsCommune(QStringLiteral("luik")));
    // Exempleville is stored, but with a null second label, and a commune in that state is
    // expected not to be recognised.
    EXPECT_FALSE(communes.IsCommune(QStringLiteral("Exempleville")));
    TEcoleLines ecoles;
    EXPECT_EQ(TListeEcole().FillStrings(ecoles), 2);

    r = ImportListesCsvDossier(*DataModule1->DBItm, ListesReferenceFixtureDir(), ListesReference());
    ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
    EXPECT_EQ(r.Inseres, 0);
    // The nine keys now exist, so each row counts as updated even though its values are the same;
    // the dump compared below shows that nothing moved.
    EXPECT_EQ(r.MisAJour, 9);
    EXPECT_EQ(Etat(), apres);
}

TEST_F(ListesReferenceTest, UneLigneRefuseeNommeSonFichierEtRienNEstEcrit)
{
    // The file replaced in the sample folder, and the refusal it gets.
    struct Cas
    {
        const char *fichier;
        int ligne;
        const char *contenu;
        // Only the end of the message; the file name and line number are put in front of it when
        // the expected text is built.
        const char *raison;
    };
    const Cas cas[] = {
        {"LISTE_PAYS.csv", 1, "CODE_PAYS;LIBELLE_PAYS;CONTINENT\nBE;Belgique;Europe\n",
         "la colonne CONTINENT n'existe pas dans la table LISTE_PAYS."},
        {"LISTE_PAYS.csv", 3, "CODE_PAYS;LIBELLE_PAYS;CODE_INS\nBE;Belgique;150\nFR;France;x\n",
         "la colonne CODE_INS attend un nombre entier (« x »)."},
        {"LISTE_PAYS.csv", 2, "CODE_PAYS;LIBELLE_PAYS\nUN_CODE_DE_PLUS_DE_20;Nulle part\n",
         "la colonne CODE_PAYS dépasse 20 caractères."},
        {"LISTE_PAYS.csv", 1, "LIBELLE_PAYS;CODE_INS\nBelgique;150\n",
         "la colonne obligatoire CODE_PAYS manque."},
        {"LISTE_COMMUNE.csv", 3, "COMMUNE_ID;LIBELLE_COMMUNE1\n1;Namen\n1;Luik\n",
         "la clé 1 figure déjà à la ligne 2."},
        {"LISTE_COMMUNE.csv", 2, "COMMUNE_ID;LIBELLE_COMMUNE1\n1.5;Namen\n",
         "la colonne COMMUNE_ID attend un nombre entier (« 1.5 »)."},
        {"LISTE_ECOLE.csv", 2, "ECOLE_ID;NOM;CODE_POSTAL\n4;École;130000\n",
         "la colonne CODE_POSTAL dépasse 5 caractères."},
        {"LISTE_ECOLE.csv", 2, "ECOLE_ID;NOM\n4;École;Namur\n", "3 valeur(s) au lieu de 2."},
    };
    const QDir source(ListesReferenceFixtureDir());
    for (const Cas &c : cas) {
        const QString fichier = QString::fromLatin1(c.fichier);
        // The reason goes in last, so a percent sign in it could not be taken for a place marker.
        // It is read as UTF-8 because of its accents and quotation marks.
        const QString refus = QStringLiteral("Le fichier %1, ligne %2 : %3")
                                  .arg(fichier)
                                  .arg(c.ligne)
                                  .arg(QString::fromUtf8(c.raison));
        SCOPED_TRACE(refus.toStdString());
        QTemporaryDir temp;
        // The other files are copied unchanged, so the refusal can only come from the replaced
        // one.
        for (const QString &nom : source.entryList({QStringLiteral("*.csv")}, QDir::Files))
            if (nom != fichier)
                ASSERT_TRUE(QFile::copy(source.filePath(nom), temp.filePath(nom)));
        QFile remplace(temp.filePath(fichier));
        ASSERT_TRUE(remplace.open(QIODevice::WriteOnly) && remplace.write(c.contenu) > 0);
        // Closing flushes the content to disk before the import opens the file.
        remplace.close();
        const TImportWBEResultat r =
            ImportListesCsvDossier(*DataModule1->DBItm, temp.path(), ListesReference());
        EXPECT_EQ(r.Erreur, refus);
        EXPECT_EQ(r.Fichier, fichier);
        EXPECT_EQ(r.Ligne, c.ligne);
        // The tables stay empty after each case, which is also why the loop needs no clean-up
        // between cases.
        EXPECT_EQ(Etat(), QStringList());
    }
}

// Damaged files, seeded so a failure replays: each import is taken whole or
// refused naming its file, never half written.
TEST_F(ListesReferenceTest, DesFichiersAbimesSontPrisEntiersOuRefusesSansRienEcrire)
{
    const QDir source(ListesReferenceFixtureDir());
    const QStringList noms = source.entryList({QStringLiteral("*.csv")}, QDir::Files);
    ASSERT_EQ(noms.size(), 3);
    // Separators, line ends, bytes that are not valid UTF-8 on their own, a number too large for
    // 64 bits and a text of 120 characters. The null byte needs the size-and-fill constructor, as
    // a plain literal would end at it and give an empty array.
    const QByteArray pieces[] = {";", "\n", "\r\n", "\xFF", "\xC3", "\"", "#", " ", "99999999999999999999",
                                 QByteArray(120, 'x'), QByteArray(1, '\0')};
    // An extra or missing draw anywhere in the loop shifts all the later ones and so changes the
    // files of the following rounds.
    QRandomGenerator r(20261218);
    int refuses = 0, pris = 0;
    for (int tour = 0; tour < 300; ++tour) {
        SCOPED_TRACE(tour);
        QTemporaryDir temp;
        for (const QString &nom : noms) {
            QFile f(source.filePath(nom));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray octets = f.readAll();
            // Zero to three damages per file. All three files stay intact with a chance of 1 in
            // 64, about five rounds out of 300. The emptiness test is needed because a truncation
            // at position 0 leaves no position to draw.
            for (int n = r.bounded(4); n > 0 && !octets.isEmpty(); --n) {
                const qsizetype ou = r.bounded(int(octets.size()));
                switch (r.bounded(4)) {
                case 0:
                    octets[ou] = char(r.bounded(256));
                    break;
                case 1:
                    octets.insert(ou, pieces[r.bounded(int(std::size(pieces)))]);
                    break;
                case 2:
                    octets.truncate(ou);
                    break;
                default:
                    // Removes one to seven bytes, the upper bound being excluded; a length running
                    // past the end is cut there.
                    octets.remove(ou, r.bounded(1, 8));
                }
            }
            QFile copie(temp.filePath(nom));
            ASSERT_TRUE(copie.open(QIODevice::WriteOnly));
            copie.write(octets);
        }
        const TImportWBEResultat resultat =
            ImportListesCsvDossier(*DataModule1->DBItm, temp.path(), ListesReference());
        const QStringList etat = Etat();
        // A damaged file can still be valid, for instance with one letter changed. The tables were
        // empty, so nothing may count as updated and each inserted row must be found in the dump.
        if (resultat.Ok()) {
            ++pris;
            EXPECT_EQ(resultat.MisAJour, 0);
            EXPECT_EQ(etat.size(), resultat.Inseres);
            // Emptied so that the next round also starts from nothing; a refused round has already
            // been checked to leave no row.
            for (const char *table : {"LISTE_PAYS", "LISTE_COMMUNE", "LISTE_ECOLE"})
                DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        } else {
            ++refuses;
            EXPECT_TRUE(noms.contains(resultat.Fichier)) << resultat.Erreur.toStdString();
            EXPECT_EQ(etat, QStringList()) << resultat.Erreur.toStdString();
        }
    }
    // Both ways were walked.
    EXPECT_GT(refuses, 0);
    // Without these two counts the test would still pass if every round ended the same way,
    // leaving one branch unchecked.
    EXPECT_GT(pris, 0);
}

} // namespace
