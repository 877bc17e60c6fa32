// The official evaluation tables loaded from files: each table taken whole
// or refused naming file and line with nothing written, a rerun changing
// nothing, the school's own units and indicators never overwritten, and the
// rows read back through the collections of the common-core dashboard and
// the company-pathway grid. The files are small and fictitious.

#include "organisation/ImportReferentielsOfficiels.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/evaluation/Class_GrillesEvaluations.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

// Serves two tables of test files. In kFichiersValides, lignes is the number of data rows the
// import must insert; in the refusal cases it is the line the error must name.
struct TFichierReferentiel
{
    const char *nom;
    const char *contenu;
    int lignes;
};

// clang-format off
const TFichierReferentiel kFichiersValides[] = {
    {"TC_GRILLE_EVALUATION.csv",
     "TC_GRILLE_EVALUATION_ID;CODE_MATIERE;NIVEAU;NUMERO_UNITE;CODE_UNITE;LIBELLE_UNITE;ATTENDU_GENERIQUE\r\n"
     "12;0101;1;2;FR-U2;Écrire (fictif);Attendu fictif 2\r\n"
     "11;0101;1;1;FR-U1;Lire (fictif);Attendu fictif 1\r\n"
     "21;0201;1;1;MA-U1;Nombres (fictif);\r\n", 3},
    {"LISTE_UAA.csv",
     "LISTE_UAA_ID;TYPE_ETUDE;NUM_OPTION;LIBELLE;NUM_UUA;PROFIL_FORMATION;ANNEE_VALIDATION;LIBELLE_UAA\n"
     "101;P;0001;Option générale (fictif);1;;456;Parcours (fictif)\n"
     "102;P;8327;Option fictive;1;Profil SFMQ fictif;56;Unité fictive\n", 2},
    {"UAA_CRITERE.csv",
     "UAA_CRITERE_ID;LISTE_UAA_ID;NUMERO;LIBELLE\n"
     "201;101;1;Communication (fictif)\n202;101;2;Comportement (fictif)\n203;101;3;Être en entreprise (fictif)\n", 3},
    {"INDICATEUR.csv",
     "INDICATEUR_ID;UAA_CRITERE_ID;NUMERO;LIBELLE\n"
     "301;201;1.1;Indicateur fictif 1.1\n302;201;1.2;Indicateur fictif 1.2\n303;202;2.1;Indicateur fictif 2.1\n", 3},
};
// clang-format on

class ImportReferentiels : public ::testing::Test
{
protected:
    // Keeps the current user before replacing it with one holding all rights. The evaluation
    // schema is registered before the data module is built, and no test creates the tables itself.
    ImportReferentiels() : sauveUser(CurrentUser)
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        CurrentUser = UtilisateurTousDroits();
    }
    // The destructor body runs before the members are destroyed, so CurrentUser is put back while
    // env still exists.
    ~ImportReferentiels() override { CurrentUser = sauveUser; }

    // Truncates, so a second call with the same name replaces the file. Returning destroys f,
    // which flushes and closes it before the path is used. The open is checked with EXPECT because
    // gtest's ASSERT macros need a function returning void.
    QString Fichier(const char *nom, const char *contenu)
    {
        const QString chemin = dossier.filePath(QString::fromLatin1(nom));
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("# Fichier fictif de test : ce ne sont pas les référentiels officiels.\n");
        f.write(contenu);
        return chemin;
    }
    // Writes all four files again, so one replaced by an earlier case gets its valid content back.
    void FichiersValides()
    {
        for (const TFichierReferentiel &f : kFichiersValides)
            Fichier(f.nom, f.contenu);
    }
    // The four tables' row counts, as one text.
    static QString Etat()
    {
        // The order is units of the grid, UAA, criteria, indicators: the valid set gives 3/2/3/3,
        // and 0/0/0/0 means nothing was kept.
        return FirstValue(
                   QStringLiteral("SELECT (SELECT COUNT(*) FROM TC_GRILLE_EVALUATION) || '/' || (SELECT "
                                  "COUNT(*) FROM LISTE_UAA) || '/' || (SELECT COUNT(*) FROM UAA_CRITERE) "
                                  "|| '/' || (SELECT COUNT(*) FROM INDICATEUR)"))
            .toString();
    }
    // motif is a fragment looked for inside the message, read as UTF-8 because some reasons carry
    // accents. fichier is the bare name, so the result must give the file without its folder.
    static void Refuse(const TImportWBEResultat &r, const char *fichier, int ligne, const char *motif)
    {
        SCOPED_TRACE(std::string(fichier) + " " + motif);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Fichier, QString::fromLatin1(fichier));
        EXPECT_EQ(r.Ligne, ligne);
        EXPECT_TRUE(r.Erreur.contains(QString::fromUtf8(motif))) << r.Erreur.toStdString();
    }
    // Reads the last key handed out or reserved for a table, which lets a test check where the
    // next key will start.
    static int Compteur(const char *nom)
    {
        return FirstValue(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = '%1'")
                              .arg(QLatin1String(nom)))
            .toInt();
    }

    TUser sauveUser;
    std::unique_ptr<TestDataModule> env;
    QTemporaryDir temp;
    // Initialised from temp, so it must stay declared after it. The directory and its files go
    // when temp is destroyed.
    QDir dossier{temp.path()};
};

} // namespace

// Each table alone, then all of them: taken whole, a rerun only updates.
TEST_F(ImportReferentiels, ChaqueTableEstPriseEntiereEtUneRepriseNeChangeRien)
{
    int total = 0;
    for (const TFichierReferentiel &f : kFichiersValides) {
        SCOPED_TRACE(f.nom);
        // The array lists LISTE_UAA before UAA_CRITERE and INDICATEUR last, so the ids a row
        // refers to are already stored: indicator 301 names criterion 201, which names unit 101.
        const TImportWBEResultat r =
            ImportListesCsv(*DataModule1->DBItm, {Fichier(f.nom, f.contenu)}, ListesReferentielsOfficiels());
        ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
        EXPECT_EQ(r.Inseres, f.lignes);
        EXPECT_EQ(r.MisAJour, 0);
        total += f.lignes;
    }
    EXPECT_EQ(Etat(), QStringLiteral("3/2/3/3"));
    // The loop left its four files in the folder, so this second run meets only known keys: 0
    // inserted and 3 + 2 + 3 + 3 = 11 updated.
    const TImportWBEResultat r =
        ImportListesCsvDossier(*DataModule1->DBItm, temp.path(), ListesReferentielsOfficiels());
    ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
    EXPECT_EQ(r.Inseres, 0);
    EXPECT_EQ(r.MisAJour, total);
    EXPECT_EQ(Etat(), QStringLiteral("3/2/3/3"));
    // The school's next rows of its own follow the listed keys.
    EXPECT_EQ(Compteur("LISTE_UAA"), 102);
    EXPECT_EQ(Compteur("UAA_CRITERE"), 203);
    EXPECT_EQ(Compteur("INDICATEUR"), 303);
}

// A bad line in any file refuses the whole import, naming file and line.
TEST_F(ImportReferentiels, UneLigneRefuseeNommeSonFichierEtRienNEstEcrit)
{
    // The file put in place of the valid one, the refused line, the reason.
    const std::pair<TFichierReferentiel, const char *> cas[] = {
        {{"TC_GRILLE_EVALUATION.csv",
          "TC_GRILLE_EVALUATION_ID;CODE_MATIERE;NUMERO_UNITE\n1;0101;1\n2;0101;deux\n", 4},
         "nombre entier"},
        {{"LISTE_UAA.csv", "LISTE_UAA_ID;NUM_OPTION\n1;0001\n2;12345678901\n", 4}, "dépasse"},
        {{"UAA_CRITERE.csv", "UAA_CRITERE_ID;LISTE_UAA_ID;NUMERO;LIBELLE\n1;1;1;Un\n1;1;2;Deux\n", 4},
         "figure déjà"},
        {{"INDICATEUR.csv", "INDICATEUR_ID;UAA_CRITERE_ID;LIBELLE\n1;1;Un;trop\n", 3}, "valeur"},
        {{"INDICATEUR.csv",
          "INDICATEUR_ID;UAA_CRITERE_ID;NUMERO;LIBELLE;FLG_CUSTOM\n1;1;1.1;Un;\n2;1;;Deux;1\n", 4},
         "réservée"},
        {{"LISTE_UAA.csv", "LISTE_UAA_ID;NUM_OPTION;FLG_INTERNE\n5;8327;1\n", 3}, "réservée"},
        {{"INDICATEUR.csv", "INDICATEUR_ID;UAA_CRITERE_ID;LIBELLE;COULEUR\n1;1;Un;rouge\n", 2},
         "n'existe pas"},
    };
    for (const auto &[fichier, motif] : cas) {
        FichiersValides();
        Fichier(fichier.nom, fichier.contenu);
        Refuse(ImportListesCsvDossier(*DataModule1->DBItm, temp.path(), ListesReferentielsOfficiels()),
               fichier.nom, fichier.lignes, motif);
        // The three other files are valid, so zeros everywhere show that their rows were not kept
        // either. The cases share one database, and this also means the next one starts from empty
        // tables.
        EXPECT_EQ(Etat(), QStringLiteral("0/0/0/0"));
    }
}

// The school's own indicator and unit keep their rows: a file naming their
// key is refused, and the indicator the school adds after an import takes
// a key above the listed ones.
TEST_F(ImportReferentiels, LesLignesPropresALEcoleNeSontJamaisRemplacees)
{
    // Key 102 is also the second row of the valid LISTE_UAA.csv. FLG_INTERNE is what marks this
    // row as the school's own.
    ExecSql(QStringLiteral("INSERT INTO LISTE_UAA (LISTE_UAA_ID, NUM_OPTION, LIBELLE, FLG_INTERNE) "
                           "VALUES (102, '9999', 'Option de l''école', '1')"));
    // Key 303 is also the third row of the valid INDICATEUR.csv; here FLG_CUSTOM carries the mark.
    ExecSql(
        QStringLiteral("INSERT INTO INDICATEUR (INDICATEUR_ID, UAA_CRITERE_ID, NUMERO, LIBELLE, FLG_CUSTOM) "
                       "VALUES (303, 202, NULL, 'Indicateur de l''école', 1)"));
    FichiersValides();
    for (const auto &[fichier, ligne] : {std::pair{"LISTE_UAA.csv", 4}, std::pair{"INDICATEUR.csv", 5}})
        Refuse(ImportListesCsv(*DataModule1->DBItm, {dossier.filePath(QString::fromLatin1(fichier))},
                               ListesReferentielsOfficiels()),
               fichier, ligne, "propre à l'école");
    // Only the two rows inserted by hand remain: the rows standing before the refused line, such
    // as 101 or 301, were not kept.
    EXPECT_EQ(Etat(), QStringLiteral("0/1/0/1"));

    // Both files are rewritten without the school's keys. The other two stay valid on disk, so the
    // folder import below still brings the criteria that the end of the test needs.
    Fichier("LISTE_UAA.csv",
            "LISTE_UAA_ID;TYPE_ETUDE;NUM_OPTION;LIBELLE;NUM_UUA\n101;P;0001;Option générale;1\n");
    Fichier("INDICATEUR.csv", "INDICATEUR_ID;UAA_CRITERE_ID;NUMERO;LIBELLE\n301;201;1.1;Officiel\n");
    const TImportWBEResultat r =
        ImportListesCsvDossier(*DataModule1->DBItm, temp.path(), ListesReferentielsOfficiels());
    ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT LIBELLE FROM INDICATEUR WHERE INDICATEUR_ID = 303")).toString(),
        QStringLiteral("Indicateur de l'école"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT FLG_INTERNE FROM LISTE_UAA WHERE LISTE_UAA_ID = 102")).toString(),
        QStringLiteral("1"));

    TListeUAA liste(true);
    QList<TUUACritere *> criteres;
    ASSERT_EQ(liste.GetCriteresGeneraux(criteres), 3);
    TUUAIndicateur *ajoute = new TUUAIndicateur;
    liste.AjouteIndicateur(criteres.at(0), QStringLiteral("Propre à l'école"), ajoute);
    // The file's highest key is now only 301, so passing 303 means the new key also clears the
    // indicator the school already had.
    EXPECT_GT(ajoute->Id, 303);
}

// What the windows read: the dashboard's units per subject code in unit
// order, the pathway grid's general criteria and their indicators.
TEST_F(ImportReferentiels, LesFenetresLisentLesLignesImportees)
{
    FichiersValides();
    const TImportWBEResultat r =
        ImportListesCsvDossier(*DataModule1->DBItm, temp.path(), ListesReferentielsOfficiels());
    ASSERT_TRUE(r.Ok()) << r.Erreur.toStdString();

    const TGrillesEvaluations grille;
    QList<TGrilleEvaluation *> unites;
    // The file gives unit 2 before unit 1 and also holds a row for 0201. Two results starting with
    // FR-U1 show that the subject is filtered and that file order is not kept. ASSERT protects the
    // at() calls below.
    ASSERT_EQ(grille.ListeParMatiere(QStringLiteral("0101"), unites), 2);
    EXPECT_EQ(unites.at(0)->CodeUnite, QStringLiteral("FR-U1"));
    EXPECT_EQ(unites.at(1)->LibelleUnite, QStringLiteral("Écrire (fictif)"));
    EXPECT_EQ(unites.at(1)->AttenduGenerique, QStringLiteral("Attendu fictif 2"));
    EXPECT_EQ(grille.CompteParMatiere(QStringLiteral("0201")), 1);

    TListeUAA liste(true);
    QList<TUUACritere *> criteres;
    ASSERT_EQ(liste.GetCriteresGeneraux(criteres), 3);
    QStringList lus;
    // Each criterion becomes one text with its indicator numbers, so a single comparison covers
    // the order, the labels and which indicator belongs where.
    for (const TUUACritere *c : criteres) {
        QList<TUUAIndicateur *> indicateurs;
        liste.GetIndicateursCritere(c, indicateurs);
        QStringList numeros;
        for (const TUUAIndicateur *i : indicateurs) {
            numeros << i->NUMERO;
            // The valid file has no FLG_CUSTOM column, and its indicators must not read as the
            // school's own.
            EXPECT_FALSE(i->FLG_CUSTOM);
        }
        // The two strings go through one arg() call, so a percent sign inside a label would not be
        // taken for a placeholder.
        lus << QStringLiteral("%1 %2 [%3]").arg(c->NUMERO).arg(c->LIBELLE, numeros.join(QLatin1Char(',')));
    }
    // Criterion 203 has no indicator and must still be listed, with empty brackets.
    EXPECT_EQ(lus, QStringList({QStringLiteral("1 Communication (fictif) [1.1,1.2]"),
                                QStringLiteral("2 Comportement (fictif) [2.1]"),
                                QStringLiteral("3 Être en entreprise (fictif) []")}));
    // Option 8327 gives the LIBELLE of row 102, not its LIBELLE_UAA, which is "Unité fictive".
    EXPECT_EQ(liste.GetLibelleOption(QStringLiteral("8327")), QStringLiteral("Option fictive"));
}

// The demonstration school's set is marked fictitious in every label, fills
// the empty tables once and is left alone after.
TEST_F(ImportReferentiels, LeJeuDeDemonstrationEstFictifEtNeSEcritQuUneFois)
{
    // The test opens and commits the transaction around the first fill.
    DataModule1->DBItm->StartTransaction();
    const int ajoutes = RemplitReferentielsOfficielsFictifs(*DataModule1->DBItm);
    DataModule1->DBItm->Commit();
    // 29 rows in all. The three general criteria checked below, with four indicators each, account
    // for 12 of the 13 indicators.
    EXPECT_EQ(ajoutes, 8 + 4 + 4 + 13);
    EXPECT_EQ(RemplitReferentielsOfficielsFictifs(*DataModule1->DBItm), 0);
    // Adds up the labels lacking the mark over the four tables, so a single one makes the sum
    // non-zero.
    EXPECT_EQ(FirstValue(
                  QStringLiteral("SELECT (SELECT COUNT(*) FROM TC_GRILLE_EVALUATION WHERE LIBELLE_UNITE "
                                 "NOT LIKE '%(fictif)%') + (SELECT COUNT(*) FROM LISTE_UAA WHERE LIBELLE NOT "
                                 "LIKE '%(fictif)%') + (SELECT COUNT(*) FROM UAA_CRITERE WHERE LIBELLE NOT "
                                 "LIKE '%(fictif)%') + (SELECT COUNT(*) FROM INDICATEUR WHERE LIBELLE NOT "
                                 "LIKE '%(fictif)%')"))
                  .toInt(),
              0);
    TListeUAA liste(true);
    QList<TUUACritere *> criteres;
    ASSERT_EQ(liste.GetCriteresGeneraux(criteres), 3);
    for (const TUUACritere *c : criteres) {
        QList<TUUAIndicateur *> indicateurs;
        EXPECT_EQ(liste.GetIndicateursCritere(c, indicateurs), 4);
    }
    const TGrillesEvaluations grille;
    EXPECT_EQ(grille.CompteParMatiere(QStringLiteral("0101")), 3);
}
