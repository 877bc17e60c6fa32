// The diploma lists and the attestations catalogue loaded from files: every
// file checked before one transaction, a refused line named by its file and
// line with nothing written, a rerun changing nothing. The files are small
// and fictitious.

#include "internships/ImportListesDiplomes.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "internships/Class_Attestations.h"
#include "internships/InternshipsSchema.h"
#include "model/school/Class_ListesDiplomes.h"
#include "model/student/StudentSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

const char *const kEnteteFictif =
    "# Fichier fictif de test : ces listes ne sont pas les listes officielles.\n";

class ImportDiplomes : public ::testing::Test
{
protected:
    ImportDiplomes() : sauveUser(CurrentUser)
    {
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        CurrentUser = UtilisateurTousDroits();
    }
    // CurrentUser is global and outlives the fixture: left unrestored, the rights given or removed
    // by one test would carry over into the next.
    ~ImportDiplomes() override { CurrentUser = sauveUser; }

    // Truncation lets a second call with the same name replace a file, which the tests use to
    // spoil one of the valid ones. Leaving the scope closes and flushes the QFile before the
    // caller can import the path.
    QString Fichier(const char *nom, const char *contenu)
    {
        const QString chemin = dossier.filePath(QString::fromLatin1(nom));
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kEnteteFictif);
        f.write(contenu);
        return chemin;
    }
    // The four tables' rows, as one text.
    static QString Etat()
    {
        return FirstValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM LISTE_DIPLOMES_REFERENCE) || '/' || "
                                         "(SELECT COUNT(*) FROM LISTE_DIPLOMES_VARIANTES) || '/' || (SELECT "
                                         "COUNT(*) FROM LISTE_DIPLOMES_COMPLEMENTAIRES) || '/' || (SELECT "
                                         "COUNT(*) FROM ATTESTATIONS)"))
            .toString();
    }
    void FichiersValides()
    {
        // The line ends are CRLF here and plain newlines in the other files, and the next file has
        // a lower-case name: the import must accept both. Variant 10 below refers to diploma 2 of
        // this file.
        Fichier("LISTE_DIPLOMES_REFERENCE.csv",
                "DIPLOME_ID;DIPLOME_TYPE;LIBELLE;PAYS_ID\r\n2;1;Bachelier fictif en soins;19\r\n"
                "7;3;Brevet fictif;19\r\n");
        Fichier("liste_diplomes_variantes.csv",
                "DIPLOME_VARIANTE_ID;CODE_VARIANTE;LIBELLE_VARIANTE;DIPLOME_REFERENCE_ID;VARIANTE_NUMERO\n"
                "10;V1;Bachelier fictif en soins (variante);2;1\n");
        Fichier("LISTE_DIPLOMES_COMPLEMENTAIRES.csv",
                "DIPLOME_COMPLEMENTAIRE_ID;LIBELLE\n3;Agrément fictif gardiennage\n");
        Fichier("ATTESTATIONS.csv",
                "ATTESTATION_ID;CODECLASSE;TYPE_RESULTAT;LIBELLE_COURT;NUMERO_ANNEXE;SESSION;ANNEE_OBSOLETE\n"
                "1;G11OB;5;Attestation fictive de passage;2;0;\n"
                "2;1 D2 3 G;1;Attestation fictive de réussite;5a;;2020\n");
    }

    TUser sauveUser;
    std::unique_ptr<TestDataModule> env;
    QTemporaryDir temp;
    // Built from temp.path(), so it must stay declared after temp: members are initialised in
    // declaration order.
    QDir dossier{temp.path()};
};

} // namespace

TEST_F(ImportDiplomes, LesFichiersRemplissentLesListesEtUneRepriseNeChangeRien)
{
    FichiersValides();
    TImportListesDiplomesResultat r = ImportListesDiplomesDossier(*DataModule1->DBItm, temp.path());
    ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
    EXPECT_EQ(r.Inseres, 6);
    EXPECT_EQ(r.MisAJour, 0);
    EXPECT_EQ(Etat(), QStringLiteral("2/1/1/2"));

    TListesDiplomes listes;
    // The search ignores case, as the labels say "fictif". Two hits are expected, complementary
    // diploma 3 and then variant 10; the reference diplomas holding the same word are not hits of
    // their own. The variant leads to the very object that GetReferents() holds for id 2.
    const QList<TDiplomeTrouve> trouves = listes.Rechercher(QStringLiteral("FICTIF"));
    ASSERT_EQ(trouves.size(), 2);
    EXPECT_EQ(trouves[0].Complementaire, listes.FindDiplomeComplementaire(3));
    ASSERT_NE(trouves[1].Variant, nullptr);
    EXPECT_EQ(trouves[1].Variant->DiplomeReference, listes.GetReferents()->FindById(2));
    const TAttestations attestations(2024);
    EXPECT_EQ(attestations.Count(), 1); // the second is out of force after 2020
    EXPECT_EQ(attestations.GetItem(0)->NUMERO_ANNEXE, QStringLiteral("2"));

    r = ImportListesDiplomesDossier(*DataModule1->DBItm, temp.path());
    ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
    EXPECT_EQ(r.Inseres, 0);
    // MisAJour counts rows whose key was already stored, not rows that differ: identical files
    // give 6 updates and no insert.
    EXPECT_EQ(r.MisAJour, 6);
    EXPECT_EQ(Etat(), QStringLiteral("2/1/1/2"));

    // A row listed again with a new label is updated; one not listed stays.
    Fichier("LISTE_DIPLOMES_REFERENCE.csv", "DIPLOME_ID;LIBELLE\n7;Brevet fictif renommé\n");
    // This file has no DIPLOME_TYPE column and no row 2. Row 7 takes the new label but keeps type
    // 3, and row 2 still counts in the final state.
    r = ImportListesDiplomes(*DataModule1->DBItm,
                             {dossier.filePath(QStringLiteral("LISTE_DIPLOMES_REFERENCE.csv"))});
    ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
    EXPECT_EQ(r.MisAJour, 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE FROM LISTE_DIPLOMES_REFERENCE WHERE DIPLOME_ID = 7"))
                  .toString(),
              QStringLiteral("Brevet fictif renommé"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT DIPLOME_TYPE FROM LISTE_DIPLOMES_REFERENCE WHERE DIPLOME_ID = 7"))
            .toInt(),
        3);
    EXPECT_EQ(Etat(), QStringLiteral("2/1/1/2"));
}

// A bad line in any file refuses the whole import, naming file and line.
TEST_F(ImportDiplomes, UneLigneRefuseeNommeSonFichierEtRienNEstEcrit)
{
    struct Cas
    {
        const char *fichier;
        const char *contenu;
        int ligne;
        const char *motif;
    };
    const Cas cas[] = {
        {"LISTE_DIPLOMES_COMPLEMENTAIRES.csv", "DIPLOME_COMPLEMENTAIRE_ID;LIBELLE\n4;Un\nx5;Deux\n", 4,
         "nombre entier"},
        {"LISTE_DIPLOMES_COMPLEMENTAIRES.csv", "DIPLOME_COMPLEMENTAIRE_ID;LIBELLE\n4;Un;trop\n", 3, "valeur"},
        {"LISTE_DIPLOMES_COMPLEMENTAIRES.csv", "DIPLOME_COMPLEMENTAIRE_ID;LIBELLE\n4;Un\n4;Deux\n", 4,
         "figure déjà"},
        {"LISTE_DIPLOMES_COMPLEMENTAIRES.csv", "LIBELLE\nUn\n", 2, "obligatoire"},
        {"ATTESTATIONS.csv", "ATTESTATION_ID;LAYOUT\n9;x\n", 2, "n'existe pas"},
        {"ATTESTATIONS.csv", "ATTESTATION_ID;OBSOLETE\n9;10\n", 3, "dépasse"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.fichier) + " " + c.motif);
        // The four files are rewritten in each round because the previous case spoiled one of
        // them. The three others are valid, so the state 0/0/0/0 shows that their rows were held
        // back too.
        FichiersValides();
        Fichier(c.fichier, c.contenu);
        const TImportListesDiplomesResultat r = ImportListesDiplomesDossier(*DataModule1->DBItm, temp.path());
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Fichier, QString::fromLatin1(c.fichier));
        EXPECT_EQ(r.Ligne, c.ligne);
        EXPECT_TRUE(r.Erreur.contains(QString::fromUtf8(c.motif))) << r.Erreur.toStdString();
        EXPECT_TRUE(r.Erreur.contains(QString::fromLatin1(c.fichier)));
        EXPECT_EQ(Etat(), QStringLiteral("0/0/0/0"));
    }
    const TImportListesDiplomesResultat autre =
        ImportListesDiplomes(*DataModule1->DBItm, {Fichier("DIPLOMES.csv", "A;B\n")});
    EXPECT_FALSE(autre.Ok());
    EXPECT_EQ(Etat(), QStringLiteral("0/0/0/0"));
}

TEST_F(ImportDiplomes, LImportDemandeLeDroitDeLEtablissement)
{
    FichiersValides();
    TUser sansModule = UtilisateurTousDroits();
    sansModule.Autorisation = 0;
    CurrentUser = sansModule;
    // Missing rights are raised as an exception, unlike a bad file, which comes back in the
    // result's Erreur. The files are valid here, so the user is the sole reason for the refusal.
    EXPECT_THROW(ImportListesDiplomesDossier(*DataModule1->DBItm, temp.path()), EDroitRefuse);
    EXPECT_EQ(Etat(), QStringLiteral("0/0/0/0"));
}

// Files mangled at random from valid ones (seeded, so a failure repeats):
// the import either takes them whole or refuses them naming the file, and a
// refusal writes nothing.
TEST_F(ImportDiplomes, DesFichiersAbimesAuHasardSontPrisEntiersOuRefusesSansRienEcrire)
{
    const QByteArray valide = QByteArray(kEnteteFictif) +
                              "DIPLOME_ID;DIPLOME_TYPE;LIBELLE;PAYS_ID\r\n2;1;Bachelier fictif;19\r\n7;3;Brevet;19\r\n";
    // The separators and line ends are repeated to be drawn more often, since they change the
    // structure. The accented letters take several bytes in UTF-8, so drawing one byte gives
    // broken sequences.
    static const char kSignes[] = "0123456789;;;\r\n\n\"'éà\x00\xff\xc3 ABCabc-.,";
    const QByteArray alphabet(kSignes, sizeof kSignes - 1); // the NUL inside counts
    for (unsigned graine = 1; graine <= 200; ++graine) {
        std::mt19937 hasard(graine);
        QByteArray contenu = valide;
        const int changements = 1 + int(hasard() % 6);
        for (int i = 0; i < changements; ++i) {
            // The position may equal the size, which is one past the last byte: an insertion then
            // appends, the replacement is skipped by its own test, and a removal does nothing.
            const int at = int(hasard() % uint(contenu.size() + 1));
            const char c = alphabet[int(hasard() % uint(alphabet.size()))];
            switch (hasard() % 3) {
            case 0:
                contenu.insert(at, c);
                break;
            case 1:
                if (at < contenu.size())
                    contenu[at] = c;
                break;
            default:
                contenu.remove(at, 1 + int(hasard() % 8));
            }
        }
        const QString chemin = dossier.filePath(QStringLiteral("LISTE_DIPLOMES_REFERENCE.csv"));
        // Written here rather than through Fichier, which would add a second comment line and stop
        // at a NUL byte. The explicit close matters because f is still in scope when the import
        // reads the file.
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
        f.close();
        // Emptying the table first makes both checks below exact: after a success the row count
        // equals Inseres, and after a refusal it must be 0, with nothing left from the previous
        // seed.
        ExecSql(QStringLiteral("DELETE FROM LISTE_DIPLOMES_REFERENCE"));
        const TImportListesDiplomesResultat r = ImportListesDiplomes(*DataModule1->DBItm, {chemin});
        SCOPED_TRACE(graine);
        if (r.Ok()) {
            EXPECT_EQ(r.Inseres,
                      FirstValue(QStringLiteral("SELECT COUNT(*) FROM LISTE_DIPLOMES_REFERENCE")).toInt());
        } else {
            EXPECT_FALSE(r.Erreur.isEmpty());
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM LISTE_DIPLOMES_REFERENCE")).toInt(), 0);
        }
    }
}
