// The subject competences' import file and removals: the file is read and
// checked whole before anything is added, the leading number alone is taken
// off a line, and a removal retires what results still refer to.

#include "gradeentry/CompetencesMatieres.h"
#include "core/Database.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Fixture with three competences of subject 5, two in "1C" and one in "2C", set up afresh for each
// test.
class ImportCompetences : public ::testing::Test
{
protected:
    ImportCompetences()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // The counter is moved well past the three rows inserted by hand, so that identifiers
        // drawn by an import cannot collide with them. The import test relies on this when it
        // selects added rows with an identifier above 3.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'COMPETENCE_MATIERE'"));
        // Subject 5 in "1C": "01 Lire un texte" and "02 Écrire"; in "2C": "01 Compter".
        Exec(QStringLiteral("INSERT INTO COMPETENCE_MATIERE (COMPETENCE_MATIERE_ID, MATIERE_ID, CODE_ETUDE, "
                            "NUMERO, LIBELLE) VALUES (1, 5, '1C', '01', 'Lire un texte'), (2, 5, '1C', '02', "
                            "'Écrire'), (3, 5, '2C', '01', 'Compter')"));
    }
    // Works through the global data module, so env must exist before the first call; the
    // constructor creates it before inserting anything.
    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    static int Count(const QString &where)
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM COMPETENCE_MATIERE WHERE ") + where).toInt();
    }

    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST(LitImportCompetences, TheLeadingNumberAloneIsTakenOffAndBlankLabelsAreSkipped)
{
    const QByteArray fichier = "N\xC2\xB0;Libell\xC3\xA9\r\n"
                               "5;Additionner 5;et 5\r\n"
                               "7;Premi\xC3\xA8re ligne|#Deuxi\xC3\xA8me\r\n"
                               "8;   \r\n"
                               ";;9;;;Comparer\r\n"
                               "10\r\n"
                               "\r\n"
                               "11;Lire 11; et 11;\n";
    const QList<TLigneImportCompetence> lignes = LitImportCompetences(fichier);
    const struct
    {
        int ligne;
        const char *numero, *libelle;
    } attendues[] = {
        {2, "5", "Additionner 5;et 5"},
        {3, "7", "Première ligne\r\nDeuxième"},
        {5, "9", "Comparer"},
        {8, "11", "Lire 11; et 11;"},
    };
    // Fatal on purpose: the loop below indexes the list by the expected count and would read past
    // its end if it were shorter.
    ASSERT_EQ(lignes.size(), std::size(attendues));
    for (size_t i = 0; i < std::size(attendues); ++i) {
        SCOPED_TRACE(attendues[i].libelle);
        EXPECT_EQ(lignes[qsizetype(i)].Ligne, attendues[i].ligne);
        EXPECT_EQ(lignes[qsizetype(i)].Numero, QString::fromUtf8(attendues[i].numero));
        EXPECT_EQ(lignes[qsizetype(i)].Libelle, QString::fromUtf8(attendues[i].libelle));
    }
    // A file that is not UTF-8 is read as Windows-1252.
    const QList<TLigneImportCompetence> ansi = LitImportCompetences("titre\r\n3;R\xE9sumer\r\n");
    // The byte E9 followed by "s" is not valid UTF-8, which triggers the fallback; in Windows-1252
    // it is "é". One result and not two shows that the title line is skipped here as well.
    ASSERT_EQ(ansi.size(), 1);
    EXPECT_EQ(ansi[0].Libelle, QStringLiteral("Résumer"));
    // CR LF counts as one break and gives a single space, not two.
    EXPECT_EQ(LibelleCompetenceSurUneLigne(QStringLiteral("a\r\nb\nc")), QStringLiteral("a b c"));
}

TEST_F(ImportCompetences, AFileWithADuplicateIsRefusedWholeAndAValidOneAddedAndSaved)
{
    const struct
    {
        const char *nom;
        QByteArray fichier;
        int ajoutees;     // -1: refused
        const char *refus; // part of the message
    } cas[] = {
        {"deja attribuee (casse et blancs)", "t\n3;Parler\n4;  lire UN texte \n", -1, "Ligne 3 du fichier"},
        {"deux fois dans le fichier", "t\n3;Parler\n4;Chanter\n5;parler\n", -1, "Ligne 4 du fichier"},
        {"autre annee d'etude", "t\n3;Compter\n4;Parler\n", 2, ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Removes what an earlier case imported and keeps the three rows of the fixture, so each
        // case starts from the same catalogue.
        Exec(QStringLiteral("DELETE FROM COMPETENCE_MATIERE WHERE COMPETENCE_MATIERE_ID > 3"));
        TCompetencesMatieresReduite liste(5, false);
        const QList<TLigneImportCompetence> lignes = LitImportCompetences(c.fichier);
        // The check returns its refusal as text, empty when the file is acceptable, while the
        // import below throws for the same lines.
        const QString refus = VerifieImportCompetences(liste, 5, QStringLiteral("1C"), lignes);
        if (c.ajoutees < 0) {
            EXPECT_TRUE(refus.startsWith(QStringLiteral("Cette compétence est déjà attribuée à cette matière.")))
                << refus.toStdString();
            EXPECT_TRUE(refus.contains(QString::fromLatin1(c.refus))) << refus.toStdString();
            EXPECT_THROW(ImporteCompetences(liste, 5, QStringLiteral("1C"), lignes), ECompetenceMatiereExist);
            // "Parler" is valid and stands before the duplicate in both refused files, so a count
            // still at 3 shows that the import does not add lines up to the first bad one, in
            // memory or in the table.
            EXPECT_EQ(liste.Count(), 3);
            EXPECT_EQ(Count(QStringLiteral("1 = 1")), 3);
            continue;
        }
        EXPECT_TRUE(refus.isEmpty()) << refus.toStdString();
        EXPECT_EQ(ImporteCompetences(liste, 5, QStringLiteral("1C"), lignes), c.ajoutees);
        // The import saves by itself: the list has nothing left to write and the rows are already
        // in the table.
        EXPECT_FALSE(liste.IsModified());
        EXPECT_EQ(Count(QStringLiteral("MATIERE_ID = 5 AND CODE_ETUDE = '1C' AND COMPETENCE_MATIERE_ID > 3")),
                  c.ajoutees);
        // The number comes from the file, not from a position in the list: "Parler" is the second
        // line added but keeps its "4".
        EXPECT_EQ(Count(QStringLiteral("NUMERO = '4' AND LIBELLE = 'Parler'")), 1);
    }
}

// A competence that an evaluation, a pupil's result or a test's result
// refers to is retired, whatever its class code; the others are deleted.
TEST_F(ImportCompetences, RemovingEveryCompetenceRetiresTheReferencedOnes)
{
    // Each case refers to competence 3, which belongs to "2C" whereas the other two of the subject
    // belong to "1C". A removal that looked at one class code would miss it.
    const struct
    {
        const char *table;
        QString insertion;
    } references[] = {
        {"EVALUATION_MATIERE_COMPETENCE",
         QStringLiteral("INSERT INTO EVALUATION_MATIERE_COMPETENCE (EVALUATIONMATIERE_COMPETENCEID, "
                        "EVALUATION_MATIERE_ID, COMPETENCE_MATIERE_ID) VALUES (1, 1, 3)")},
        {"EVALUATION_ELEVE_COMPETENCE",
         QStringLiteral("INSERT INTO EVALUATION_ELEVE_COMPETENCE (EVALUATION_ELEVE_COMPETENCE_ID, "
                        "EVALUATION_ELEVE_ID, COMPETENCE_MATIERE_ID) VALUES (1, 1, 3)")},
        {"EPREUVE_ELEVE_MATIERE_COMP",
         QStringLiteral("INSERT INTO EPREUVE_ELEVE_MATIERE_COMP (EPREUVE_ELEVE_MATIERE_COMP_ID, "
                        "EPREUVE_ELEVE_MATIERE_ID, COMPETENCE_MATIERE_ID) VALUES (1, 1, 3)")},
    };
    for (const auto &r : references) {
        SCOPED_TRACE(r.table);
        // The whole table is rebuilt for each case, since the previous one deleted two rows and
        // retired a third. Competence 4 belongs to subject 6 and must survive the removal.
        Exec(QStringLiteral("DELETE FROM COMPETENCE_MATIERE"));
        Exec(QStringLiteral("INSERT INTO COMPETENCE_MATIERE (COMPETENCE_MATIERE_ID, MATIERE_ID, CODE_ETUDE, "
                            "NUMERO, LIBELLE) VALUES (1, 5, '1C', '01', 'Lire un texte'), (2, 5, '1C', '02', "
                            "'Écrire'), (3, 5, '2C', '01', 'Compter'), (4, 6, '1C', '01', 'Autre matière')"));
        Exec(r.insertion);
        TCompetencesMatieresReduite liste(5, false);
        ASSERT_EQ(liste.Count(), 3);
        EnleveToutesCompetences(liste);
        EXPECT_EQ(Count(QStringLiteral("MATIERE_ID = 5 AND COMPETENCE_MATIERE_ID <> 3")), 0);
        EXPECT_EQ(Count(QStringLiteral("COMPETENCE_MATIERE_ID = 3 AND OBSOLETE = 1")), 1);
        EXPECT_EQ(Count(QStringLiteral("MATIERE_ID = 6")), 1);
        // A list read again leaves out the retired competence, although its row is still in the
        // table.
        EXPECT_EQ(TCompetencesMatieresReduite(5, false).Count(), 0);
        // The reference is removed so that the next case depends on its own table alone; otherwise
        // this row would still be enough to have competence 3 retired.
        Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(r.table));
    }
}

// Any bytes give competences that keep the reader's promises: a line number
// past the titles, a number without separator, a label never blank.
TEST(LitImportCompetences, RandomBytesGiveWellFormedLinesOnly)
{
    // The seed is fixed and the sequence of mt19937 is set by the standard, so a failure comes
    // back with the same bytes on the next run.
    std::mt19937 hasard(20261216);
    // Separators are repeated to make them frequent, and the high bytes give both valid and
    // invalid UTF-8. The literal is cut after \xFF because the letters "abc" are hexadecimal
    // digits and would be taken into the escape.
    const QByteArray alphabet = QByteArray("0123456789;;;|#\r\n \xE9\xC3\xA9\x80\xFF" "abcXYZ");
    for (int essai = 0; essai < 300; ++essai) {
        QByteArray contenu;
        // Lengths run from 0 to 199, so an empty file is possible too.
        const int taille = int(hasard() % 200);
        for (int i = 0; i < taille; ++i)
            contenu += alphabet.at(int(hasard() % alphabet.size()));
        // Upper bound for a line number: the last line may have no line feed, hence the + 1. A
        // carriage return alone is not counted, so the reader must not number lines by it.
        const int lignesFichier = int(contenu.count('\n')) + 1;
        for (const TLigneImportCompetence &l : LitImportCompetences(contenu)) {
            // Prints the content in hexadecimal when a check fails, as most of these bytes would
            // be unreadable as text.
            SCOPED_TRACE(contenu.toHex().toStdString());
            EXPECT_GE(l.Ligne, 2);
            EXPECT_LE(l.Ligne, lignesFichier);
            EXPECT_FALSE(l.Numero.contains(QLatin1Char(';')));
            EXPECT_FALSE(l.Libelle.trimmed().isEmpty());
            EXPECT_FALSE(l.Libelle.contains(QStringLiteral("|#")));
        }
    }
}
