/*
 * Checks the reading of student files, from the splitting of one line up to the rows, messages and
 * permission to transfer that TSiel exposes. The first tests call free functions on literal input.
 * Those on the SielLecture fixture write a file into a temporary directory, open it under a fixed
 * clock, then look at the state of the reader and at the message boxes a scripted responder has
 * recorded. The last test takes its settings and lookups from a database instead of the hand-made
 * ones. A refused file can still make OpenFile return true, which is why TransfertPossible is
 * checked as well.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "statistics/SielImport.h"
#include "statistics/tests/SielFixture.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace siel_test;

namespace {

// The school year of the generated files and of the fixed clock. The literal dates and years in
// SielAnnees and the "2025" expected in FundamentalRegistrationNumbers are written for this value
// and have to change with it.
constexpr int kAnneeLec = 2025;
const QString kOrdinaireLec = QStringLiteral("Siel (ordinaire)");
// The accents belong to the setting: KindOfFileFromTheSetting expects "Siel (specialise)" to be
// refused.
const QString kSpecialiseLec = QStringLiteral("Siel (spécialisé)");
const QString kProEcoLec = QStringLiteral("ProEco");

// GoogleTest builds a new fixture object for each test, so each one has its own directory, removed
// with the object. Files of the same name in two tests can't meet.
class SielLecture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the body of the test, so no test tries to write into a
        // directory that could not be created.
        ASSERT_TRUE(dir.isValid());
        Clock::SetFixed(MakeDate(15, 10, kAnneeLec));
    }
    // The fixed date lives in Clock, not in the fixture, and would otherwise carry over into the
    // tests that run next.
    void TearDown() override { Clock::Reset(); }

    // Two calls with the default name write to the same path, and the second replaces the first. A
    // test that needs both files at once must name one of them.
    QString Fichier(TSourceSiel source, const QList<QStringList> &lignes,
                    const QString &nom = QStringLiteral("f.csv"))
    {
        return EcritFichier(dir, nom, ContenuFichier(source, lignes));
    }

    QTemporaryDir dir;
};

// The fundamental school falls into the default branch and gets the ordinary setting. What selects
// its layout is the second argument of SetStudentList, not this text.
QString SourceParametre(TSourceSiel source)
{
    switch (source) {
    case TSourceSiel::Specialise:
        return kSpecialiseLec;
    case TSourceSiel::ProEco:
        return kProEcoLec;
    default:
        return kOrdinaireLec;
    }
}

} // namespace

TEST(SielDecoupe, QuotedFieldsThenSpreadsheetWrapper)
{
    struct Cas
    {
        const char *ligne;
        QStringList champs;
    };
    // Quotes are resolved first and the ="..." wrapper after them, so "=""0045""" first gives
    // ="0045" and then 0045. A separator inside either form does not split the field. Quotes and
    // equals signs in the middle of a field stay as they are, an unclosed quote takes the rest of
    // the line, an empty line gives one empty field, and a final separator adds an empty last one.
    const Cas cas[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;;c;", {"a", "", "c", ""}},
        {"", {""}},
        {"\"Rue A; B\";5000", {"Rue A; B", "5000"}},
        {"\"dit \"\"Jo\"\"\";x", {"dit \"Jo\"", "x"}},
        {"=\"0123\";=\"\";z", {"0123", "", "z"}},
        {"=\"01;23\";z", {"01;23", "z"}},
        {"\"=\"\"0045\"\"\";z", {"0045", "z"}},
        {"a=b;c\"d", {"a=b", "c\"d"}},
        {"\"ouvert;sans fin", {"ouvert;sans fin"}},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(SielDecoupeLigne(QString::fromUtf8(c.ligne)), c.champs) << c.ligne;
}

TEST(SielDecoupe, OpeningMessages)
{
    // The text ending in 32 is replaced by the message about a file in use elsewhere. Any other
    // text, as below, is appended as it stands, with no space after the colon.
    EXPECT_EQ(SielMessageOuverture(QStringLiteral("Erreur système 32")),
              QStringLiteral("Le fichier SIEL est déjà ouvert dans une autre application.\r\n"
                             "Veuillez fermer cette application et recommencer le transfert."));
    EXPECT_EQ(SielMessageOuverture(QStringLiteral("No such file or directory")),
              QStringLiteral("Une erreur s'est produite pendant l'ouverture du fichier.\r\n"
                             "Le code d'erreur est :No such file or directory"));
}

// Each field of the record comes from the layout's own column.
TEST(SielDispositions, EveryFieldAtItsPosition)
{
    for (TSourceSiel source :
         {TSourceSiel::Ordinaire, TSourceSiel::Specialise, TSourceSiel::ProEco, TSourceSiel::Fondamental}) {
        // Every cell has a different value, "v0" to "v139", so a field read one column too far
        // cannot pass by chance, as it could among the many blank cells of a generated pupil. The
        // 140 cells reach beyond 131, the highest position of the table.
        QStringList cellules;
        for (int i = 0; i < 140; ++i)
            cellules.append(QStringLiteral("v%1").arg(i));
        TContexteSiel c;
        c.source = source;
        const TInfoSiel info = InfoSielDeLigne(cellules, c);
        for (const PositionAttendue &p : PositionsAttendues()) {
            // A field the layout lacks must come out empty, not as the value of some other cell.
            // The record is compared with the raw cell, since no country or commune lookup is
            // passed to this call.
            const int position = PositionDe(p, source);
            EXPECT_EQ(SielValeur(cellules, DispositionSiel(source, false), p.champ),
                      position < 0 ? QString() : cellules[position])
                << int(source) << " champ " << int(p.champ);
            if (p.membre)
                EXPECT_EQ(info.*(p.membre), position < 0 ? QString() : cellules[position])
                    << int(source) << " champ " << int(p.champ);
        }
        // Langue4 has no member in the table, so its link to CodeLangueAlt1 is checked apart. Only
        // the ordinary and special layouts have this column, at 58 and 66; the other two must
        // leave the member empty.
        const int langue4 = PositionDe(TChampSiel::Langue4, source);
        EXPECT_EQ(info.CodeLangueAlt1, langue4 < 0 ? QString() : cellules[langue4]) << int(source);
    }
    // The linked grids of special teaching lie further on.
    EXPECT_EQ(DispositionSiel(TSourceSiel::Specialise, true)[size_t(TChampSiel::GrilleCode)], 117);
    // The second argument alone moves GrilleCode, from 56 to 117. The loop above passes false,
    // which is why the table of expected positions holds 56.
    EXPECT_EQ(DispositionSiel(TSourceSiel::Specialise, false)[size_t(TChampSiel::GrilleCode)], 56);
}

TEST(SielDispositions, KindOfFileFromTheSetting)
{
    TSourceSiel s;
    EXPECT_TRUE(SourceSielDuParametre(kOrdinaireLec, s));
    EXPECT_EQ(s, TSourceSiel::Ordinaire);
    EXPECT_TRUE(SourceSielDuParametre(kSpecialiseLec, s));
    EXPECT_EQ(s, TSourceSiel::Specialise);
    EXPECT_TRUE(SourceSielDuParametre(kProEcoLec, s));
    EXPECT_EQ(s, TSourceSiel::ProEco);
    // The setting is matched exactly: a missing accent, a different case or a partial name is
    // refused, and so is an empty setting.
    for (const char *autre : {"", "Siel", "proeco", "Siel (specialise)"})
        EXPECT_FALSE(SourceSielDuParametre(QString::fromUtf8(autre), s)) << autre;
}

TEST(SielAnnees, ProEcoAndFundamentalYears)
{
    struct CasProEco
    {
        const char *date;
        int annee;
    };
    // The year changes on 1 August: 31/07/2025 still belongs to 2024, while 01/08/2025 already
    // counts as 2025. A text that is not a date gives 0, not an exception or the current year.
    for (const CasProEco &c :
         {CasProEco{"15/09/2024", 2024}, CasProEco{"15/03/2025", 2024}, CasProEco{"01/08/2025", 2025},
          CasProEco{"31/07/2025", 2024}, CasProEco{"", 0}, CasProEco{"septembre", 0}})
        EXPECT_EQ(AnneeProEco(QString::fromUtf8(c.date)), c.annee) << c.date;

    // Both bounds count as part of the school year: 2025/09/01 and 2026-06-30 give 2025.
    const TDateTime debut = MakeDate(1, 9, kAnneeLec), fin = MakeDate(30, 6, kAnneeLec + 1);
    struct CasFondamental
    {
        const char *date;
        int annee;
    };
    // The day before the start gives 2024 and the day after the end gives 2026, so here July
    // already belongs to the next year, unlike in ProEco. Years of two digits and either separator
    // are accepted; a month 13 or an empty text gives 0.
    for (const CasFondamental &c : {CasFondamental{"15/09/25", 2025}, CasFondamental{"15/09/26", 2026},
                                    CasFondamental{"2025/09/01", 2025}, CasFondamental{"2026-06-30", 2025},
                                    CasFondamental{"2025/08/31", 2024}, CasFondamental{"2026/07/01", 2026},
                                    CasFondamental{"2025/13/01", 0}, CasFondamental{"", 0}})
        EXPECT_EQ(AnneeFondamentale(QString::fromUtf8(c.date), kAnneeLec, debut, fin), c.annee) << c.date;
}

// A valid file of each kind: every row kept, none in error, the year read.
TEST_F(SielLecture, ValidFilesOfEveryKind)
{
    for (TSourceSiel source :
         {TSourceSiel::Ordinaire, TSourceSiel::Specialise, TSourceSiel::ProEco, TSourceSiel::Fondamental}) {
        // Answers are supplied although no box is expected: a box that does appear is then
        // recorded, and its text is shown in the failure message.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TSiel siel(ParametresDeTest(SourceParametre(source), kAnneeLec), ReferentielsDeTest());
        // This must come before OpenFile, because the flag decides which layout the file is read
        // with.
        siel.SetStudentList({QStringLiteral("1")}, source == TSourceSiel::Fondamental);
        ASSERT_TRUE(siel.OpenFile(Fichier(source, ElevesValides(source, kAnneeLec, 25)))) << int(source);
        EXPECT_TRUE(boites.Shown().isEmpty())
            << int(source) << " " << boites.Shown().value(0).text.toStdString();
        EXPECT_EQ(siel.Lignes().size(), 25);
        EXPECT_EQ(siel.AnneeFichier(), kAnneeLec);
        EXPECT_TRUE(siel.TransfertPossible());
        EXPECT_TRUE(siel.LignesEnErreur().isEmpty());
        EXPECT_EQ(siel.Entetes().value(0), QStringLiteral("Statut"));
        // The list is compared as a whole, so the order of the two totals and the absence of any
        // other message are checked too.
        EXPECT_EQ(siel.Messages(),
                  (QStringList{QStringLiteral("Nombre total d'élèves en erreur : 0"),
                               QStringLiteral("Nombre total d'élèves dans le fichier SIEL: 25")}));
        // The first pupil shows the conversions: "Belgique" has become "BE", both orders of the
        // enrolment date give 1 September, "RC" has become "C", and "70001-01" has lost the part
        // after the dash. ProEco files already contain "BE", which must survive although the
        // lookup doesn't know it.
        const TInfoSiel premier = siel.ReadRow(0);
        EXPECT_EQ(premier.Nom, QStringLiteral("Elève1"));
        EXPECT_EQ(premier.CodePays, QStringLiteral("BE"));
        EXPECT_EQ(premier.InscriptionDate, MakeDate(1, 9, kAnneeLec));
        EXPECT_EQ(premier.CodeReligion, QStringLiteral("C"));
        EXPECT_EQ(premier.Fondamental, source == TSourceSiel::Fondamental);
        EXPECT_EQ(premier.Matricule,
                  source == TSourceSiel::Fondamental ? QStringLiteral("70001") : QStringLiteral("M00001"));
    }
}

TEST_F(SielLecture, EncodingsOfTheFile)
{
    QStringList ligne =
        CellulesEleve(TSourceSiel::Ordinaire, EleveValide(TSourceSiel::Ordinaire, kAnneeLec, 1));
    // The name gets an è so that each encoding has an accented letter to prove itself on; the
    // first name already has an é.
    ligne[PositionDe(TChampSiel::Nom, TSourceSiel::Ordinaire)] = QStringLiteral("Lefèvre");
    const QString texte =
        EnteteFichier(TSourceSiel::Ordinaire) + QStringLiteral("\r\n") + LigneFichier(ligne);
    // Builds the Windows-1252 bytes by hand. Only è and é are mapped, so any other character in
    // the text must be ASCII, or the cast would cut it to a wrong byte. A lone 0xE8 followed by an
    // ASCII letter is not valid UTF-8, so the two encodings can be told apart.
    QByteArray cp1252;
    for (QChar ch : texte)
        cp1252.append(ch == u'è' ? char(0xE8) : ch == u'é' ? char(0xE9) : char(ch.unicode()));
    // The second case is UTF-8 with its byte order mark. Neither text ends in a line break, so the
    // last row must be read without one.
    for (const QByteArray &octets : {cp1252, QByteArray(QByteArray("\xEF\xBB\xBF") + texte.toUtf8())}) {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TSiel siel(ParametresDeTest(kOrdinaireLec, kAnneeLec), ReferentielsDeTest());
        ASSERT_TRUE(siel.OpenFile(EcritFichier(dir, QStringLiteral("enc.csv"), octets)));
        // Index 1 is still "Col1" although index 0 is expected to be "Statut": the status heading
        // takes the place of "Col0" and does not push the others along.
        EXPECT_EQ(siel.Entetes().value(1), QStringLiteral("Col1"));
        EXPECT_EQ(siel.ReadRow(0).Nom, QStringLiteral("Lefèvre"));
        EXPECT_EQ(siel.ReadRow(0).Prenom, QStringLiteral("Prénom1"));
    }
}

// A quoted ";" does not shift the later columns.
TEST_F(SielLecture, QuotedSeparatorKeepsTheColumns)
{
    QStringList ligne =
        CellulesEleve(TSourceSiel::Ordinaire, EleveValide(TSourceSiel::Ordinaire, kAnneeLec, 1));
    ligne[PositionDe(TChampSiel::Adresse, TSourceSiel::Ordinaire)] = QStringLiteral("Rue A; bloc \"B\"");
    // The wrapper is put into the finished line, not into the cell. LigneFichier would see its
    // quotes and enclose the cell, which gives the other form, "=""M00001""".
    QString texte = LigneFichier(ligne);
    // The spreadsheet's text style on the registration number.
    texte.replace(QStringLiteral(";M00001;"), QStringLiteral(";=\"M00001\";"));
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    TSiel siel(ParametresDeTest(kOrdinaireLec, kAnneeLec), ReferentielsDeTest());
    ASSERT_TRUE(siel.OpenFile(
        EcritFichier(dir, QStringLiteral("q.csv"),
                     (EnteteFichier(TSourceSiel::Ordinaire) + QStringLiteral("\n") + texte).toUtf8())));
    const TInfoSiel info = siel.ReadRow(0);
    EXPECT_EQ(info.Adresse, QStringLiteral("Rue A; bloc \"B\""));
    EXPECT_EQ(info.Matricule, QStringLiteral("M00001"));
    // The postal code lies three columns after the address, so it would be wrong if the quoted
    // separator had split the field. The header and the row are joined by a bare line feed, which
    // must be accepted like CRLF.
    EXPECT_EQ(info.CodePostal, QStringLiteral("5000"));
    EXPECT_EQ(info.Resp2CodePays, QString());
    EXPECT_TRUE(siel.LignesEnErreur().isEmpty());
}

// The format gate, the year check and the refusals, each with its box.
TEST_F(SielLecture, RefusedFiles)
{
    const QString format =
        QStringLiteral("Le format du fichier SIEL semble incorrect.\r\n"
                       "Veuillez vérifier celui-ci et contacter le support SIEL le cas échéant.");
    const QString anterieure = QStringLiteral(
        "Les élèves présents dans le fichier SIEL sont inscrits dans une année scolaire antérieure.\r\n"
        "Par conséquent, il n'est pas possible d'intégrer cette liste d'élèves dans Quio.");
    auto lignes = ElevesValides(TSourceSiel::Ordinaire, kAnneeLec, 20);
    auto anterieures = ElevesValides(TSourceSiel::Ordinaire, kAnneeLec - 1, 20);
    // One row of the previous year among twenty is enough to refuse the whole file.
    auto melangees = lignes;
    melangees[12] = anterieures[12];
    struct Cas
    {
        const char *nom;
        QByteArray contenu;
        MessageKind boite;
        QString texte;
        bool transfert;
    };
    // The heading and the row are both cut to 80 cells, so the file is consistent in itself and
    // only its width can be the reason for the refusal.
    QStringList quatreVingts = EnteteFichier(TSourceSiel::Ordinaire, 80).split(u';');
    const Cas cas[] = {
        {"80 colonnes",
         (quatreVingts.join(u';') + QStringLiteral("\n") + LigneFichier(lignes[0].mid(0, 80))).toUtf8(),
         MessageKind::Error, format, false},
        {"année précédente", ContenuFichier(TSourceSiel::Ordinaire, anterieures), MessageKind::Warning,
         anterieure, false},
        {"une ligne antérieure", ContenuFichier(TSourceSiel::Ordinaire, melangees), MessageKind::Warning,
         anterieure, false},
        {"année suivante",
         ContenuFichier(TSourceSiel::Ordinaire, ElevesValides(TSourceSiel::Ordinaire, kAnneeLec + 1, 20)),
         MessageKind::Plain, QString(), true},
    };
    for (const Cas &c : cas) {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TSiel siel(ParametresDeTest(kOrdinaireLec, kAnneeLec), ReferentielsDeTest());
        // OpenFile returns true in all four cases, the refused ones included: the file was read,
        // and only the transfer is withheld.
        EXPECT_TRUE(siel.OpenFile(EcritFichier(dir, QStringLiteral("r.csv"), c.contenu))) << c.nom;
        EXPECT_EQ(siel.TransfertPossible(), c.transfert) << c.nom;
        // An empty text means that no box is expected, so the kind given for the following year's
        // file is never compared. That file, for 2026, is accepted in silence.
        if (c.texte.isEmpty()) {
            EXPECT_TRUE(boites.Shown().isEmpty()) << c.nom;
            continue;
        }
        ASSERT_EQ(boites.Shown().size(), 1) << c.nom;
        EXPECT_EQ(boites.Shown()[0].kind, c.boite) << c.nom;
        EXPECT_EQ(boites.Shown()[0].text, c.texte) << c.nom;
        // A refused file is not checked: no row is marked.
        EXPECT_TRUE(siel.LignesEnErreur().isEmpty()) << c.nom;
    }

    // A ProEco export of 30 columns passes the gate.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    // The width is judged by the kind of file: 30 columns are enough here, while 80 were too few
    // for an ordinary file.
    TSiel proEco(ParametresDeTest(kProEcoLec, kAnneeLec), ReferentielsDeTest());
    ASSERT_TRUE(
        proEco.OpenFile(Fichier(TSourceSiel::ProEco, ElevesValides(TSourceSiel::ProEco, kAnneeLec, 20))));
    EXPECT_TRUE(proEco.TransfertPossible());
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(SielLecture, KindNotReadAndFileNotOpened)
{
    // The third block opens this path again, so the fundamental file written in between needs a
    // name of its own, "fo.csv".
    const QString chemin =
        Fichier(TSourceSiel::Ordinaire, ElevesValides(TSourceSiel::Ordinaire, kAnneeLec, 20));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TSiel siel(ParametresDeTest(QStringLiteral("Autre logiciel"), kAnneeLec), ReferentielsDeTest());
        EXPECT_FALSE(siel.OpenFile(chemin));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("La source d'information choisie n'est pas supportée dans ce module"));
        EXPECT_TRUE(siel.Lignes().isEmpty());
        EXPECT_FALSE(siel.TransfertPossible());
    }
    {
        // The fundamental school reads its own file whatever the setting.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TSiel siel(ParametresDeTest(QStringLiteral("Autre logiciel"), kAnneeLec), ReferentielsDeTest());
        // With this flag the unknown setting, refused in the block above, is no longer an
        // obstacle. The list of students may be empty.
        siel.SetStudentList({}, true);
        EXPECT_TRUE(siel.OpenFile(Fichier(TSourceSiel::Fondamental,
                                          ElevesValides(TSourceSiel::Fondamental, kAnneeLec, 20),
                                          QStringLiteral("fo.csv"))));
        EXPECT_EQ(siel.Lignes().size(), 20);
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TSiel siel(ParametresDeTest(kOrdinaireLec, kAnneeLec), ReferentielsDeTest());
        ASSERT_TRUE(siel.OpenFile(chemin));
        // A file that cannot be opened leaves nothing of the previous one.
        EXPECT_FALSE(siel.OpenFile(dir.filePath(QStringLiteral("absent.csv"))));
        // A single box for two calls shows that the first opening was silent. Only the start of
        // the text is compared, as the rest is the system's own wording.
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Error);
        EXPECT_TRUE(boites.Shown()[0].text.startsWith(QStringLiteral(
            "Une erreur s'est produite pendant l'ouverture du fichier.\r\nLe code d'erreur est :")));
        EXPECT_TRUE(siel.Lignes().isEmpty());
        EXPECT_FALSE(siel.TransfertPossible());
    }
}

// IMPLANTA and FOND_SPEC drop rows; the file still lists their pupils.
TEST_F(SielLecture, SiteAndSpecialTeachingFilters)
{
    auto lignes = ElevesValides(TSourceSiel::Ordinaire, kAnneeLec, 24);
    const int site = PositionDe(TChampSiel::CodeImplantation, TSourceSiel::Ordinaire);
    // The sites follow the pattern 1, 2, 3, which gives eight pupils to each. Pupil 2, at index 1,
    // is therefore at site 2.
    for (int i = 0; i < lignes.size(); ++i)
        lignes[i][site] = QString::number(1 + i % 3);
    const QString chemin = Fichier(TSourceSiel::Ordinaire, lignes);
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TParametresSiel p = ParametresDeTest(kOrdinaireLec, kAnneeLec);
        // Keeps sites 1 and 3, hence 16 rows of 24. The empty entry between the commas is ignored,
        // and "03" must match the site written as "3".
        p.implantations = QStringLiteral("1,,03");
        TSiel siel(p, ReferentielsDeTest());
        ASSERT_TRUE(siel.OpenFile(chemin));
        EXPECT_EQ(siel.Lignes().size(), 16);
        for (int i = 0; i < siel.Lignes().size(); ++i)
            EXPECT_NE(siel.ReadRow(i).CodeImplantation, QStringLiteral("2"));
        // Pupil 2 was dropped by the filter and must still be found, by registration number alone
        // or by NISS alone. An empty argument must not count as a match. The total in the
        // messages, in contrast, counts the rows kept.
        EXPECT_TRUE(siel.FichierContient(QStringLiteral("M00002"), QString()));
        EXPECT_TRUE(siel.FichierContient(QString(), QStringLiteral("10040000002")));
        EXPECT_FALSE(siel.FichierContient(QStringLiteral("M00099"), QStringLiteral("1")));
        EXPECT_EQ(siel.Messages().last(), QStringLiteral("Nombre total d'élèves dans le fichier SIEL: 16"));
    }
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TParametresSiel p = ParametresDeTest(kOrdinaireLec, kAnneeLec);
        p.implantations = QStringLiteral("4");
        TSiel siel(p, ReferentielsDeTest());
        ASSERT_TRUE(siel.OpenFile(chemin));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral(
                      "Aucun élève ne correspond à l'implantation souhaitée.\r\nVeuillez vérifier les "
                      "numéros d'implantations dans Gestion des paramètres -> N° implantation visible."));
        // When no row is left the grid is hidden and the transfer refused, but OpenFile still
        // succeeds and only the line with the total of 0 is given.
        EXPECT_FALSE(siel.GrilleVisible());
        EXPECT_FALSE(siel.TransfertPossible());
        EXPECT_EQ(siel.Messages(),
                  QStringList{QStringLiteral("Nombre total d'élèves dans le fichier SIEL: 0")});
    }

    auto speciaux = ElevesValides(TSourceSiel::Specialise, kAnneeLec, 20);
    // The first five pupils get another specialty than the "F3-PH2" of the rest. Without fondSpec
    // they are dropped and 15 remain, so row 0 is then pupil 6; with it all 20 stay, and row 0 is
    // pupil 1, marked as fundamental.
    for (int i = 0; i < 5; ++i)
        speciaux[i][kSielColonneSpecialite] = QStringLiteral("M2-PH1");
    const QString cheminSpecial = Fichier(TSourceSiel::Specialise, speciaux, QStringLiteral("s.csv"));
    for (bool fondSpec : {false, true}) {
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        TParametresSiel p = ParametresDeTest(kSpecialiseLec, kAnneeLec);
        p.fondSpec = fondSpec;
        TSiel siel(p, ReferentielsDeTest());
        ASSERT_TRUE(siel.OpenFile(cheminSpecial));
        EXPECT_EQ(siel.Lignes().size(), fondSpec ? 20 : 15);
        EXPECT_EQ(siel.ReadRow(0).Fondamental, fondSpec);
        EXPECT_TRUE(siel.FichierContient(QStringLiteral("M00001"), QString()));
    }
}

// The fundamental file: its registration number before the "-", its own year.
TEST_F(SielLecture, FundamentalRegistrationNumbers)
{
    auto lignes = ElevesValides(TSourceSiel::Fondamental, kAnneeLec, 20);
    const int matricule = PositionDe(TChampSiel::Matricule, TSourceSiel::Fondamental);
    // The part before the dash is kept, "123456". The next row has no dash and ends with an empty
    // number and the status for a missing one, not with "123457".
    lignes[0][matricule] = QStringLiteral("123456-78");
    lignes[1][matricule] = QStringLiteral("123457");
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    TSiel siel(ParametresDeTest(kOrdinaireLec, kAnneeLec), ReferentielsDeTest());
    siel.SetStudentList({}, true);
    ASSERT_TRUE(siel.OpenFile(Fichier(TSourceSiel::Fondamental, lignes)));
    EXPECT_EQ(siel.ReadRow(0).Matricule, QStringLiteral("123456"));
    EXPECT_EQ(siel.ReadRow(1).Matricule, QString());
    EXPECT_EQ(siel.Lignes()[1].statut, QStringLiteral("Le matricule de l'élève est manquant"));
    // The fixture writes nothing in column 49 of a fundamental line, so this year was put there by
    // the import.
    EXPECT_EQ(siel.Lignes()[0].cellules.value(49), QStringLiteral("2025"));
    EXPECT_TRUE(siel.FichierContient(QStringLiteral("123456"), QString()));
}

// The window's settings and tables come from the school's database.
TEST(SielBase, SettingsAndReferenceTablesOfTheSchool)
{
    RegisterDemoSchema();
    TestDataModule env;
    // GlobalParams is shared by the whole program, so this copy is put back on the last line of
    // the test.
    const TQuioGlobalParams avant = GlobalParams;
    // "België" is stored only as a second label and "Maroc" has none, so the lookup is tried on
    // both labels and has to cope with a NULL.
    DataModule1->DBItm->Execute(
        QStringLiteral("INSERT INTO LISTE_PAYS (CODE_PAYS, LIBELLE_PAYS, LIBELLE_PAYS2) VALUES "
                       "('BE', 'Belgique', 'België'), ('MA', 'Maroc', NULL)"));
    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO LISTE_COMMUNE (COMMUNE_ID, LIBELLE_COMMUNE1, "
                                               "LIBELLE_COMMUNE2) VALUES (1, 'Namen', 'Namur')"));
    // These must be set before ParametresSielCourants is called, which is expected to carry them
    // over into its result.
    GlobalParams.SRCINFELEV = kOrdinaireLec;
    GlobalParams.ANNEE = kAnneeLec;
    GlobalParams.IMPLANTA = QStringLiteral("1,2");
    GlobalParams.FOND_SPEC = true;
    GlobalParams.PRJ_SPES = true;
    GlobalParams.NOCHK_GRIL = false;
    TEcole ecole(QStringLiteral("2"), kAnneeLec, QString(), false, TDateTime(), std::nullopt, false);
    const TParametresSiel p = ParametresSielCourants(ecole);
    EXPECT_EQ(p.source, kOrdinaireLec);
    EXPECT_EQ(p.annee, kAnneeLec);
    EXPECT_EQ(p.implantations, QStringLiteral("1,2"));
    EXPECT_TRUE(p.fondSpec);
    EXPECT_TRUE(p.grillesSpes);
    // Follows NOCHK_GRIL, set to false above; SetDeuxAnnees is expected to turn that same setting
    // on at the end.
    EXPECT_FALSE(p.deuxAnnees);
    EXPECT_EQ(p.debutAnnee.ToDate().year(), kAnneeLec);
    EXPECT_EQ(p.finAnnee.ToDate().year(), kAnneeLec + 1);

    TReferentielsSiel r = ReferentielsSiel(ecole);
    EXPECT_EQ(r.codePays(QStringLiteral("Belgique")), QStringLiteral("BE"));
    // Lower case and the second label together: the search ignores case and covers both columns.
    // An unknown country or commune gives an empty string, as the lookups of the fixture do.
    EXPECT_EQ(r.codePays(QStringLiteral("belgië")), QStringLiteral("BE"));
    EXPECT_EQ(r.codePays(QStringLiteral("Atlantide")), QString());
    EXPECT_EQ(r.commune(QStringLiteral("Namen")), QStringLiteral("Namur"));
    EXPECT_EQ(r.commune(QStringLiteral("Ciney")), QString());

    QTemporaryDir dir;
    auto lignes = ElevesValides(TSourceSiel::Ordinaire, kAnneeLec, 20);
    // Only the first row gets values that need the tables, "Maroc" and "Namen". The second keeps
    // "Belgique", so both an altered and an ordinary row pass through the database lookups. All
    // pupils are at site 1, which the setting "1,2" lets through.
    lignes[0][PositionDe(TChampSiel::CodePaysNais, TSourceSiel::Ordinaire)] = QStringLiteral("Maroc");
    lignes[0][PositionDe(TChampSiel::LieuNaissance, TSourceSiel::Ordinaire)] = QStringLiteral("Namen");
    // This test does not use the SielLecture fixture, so it fixes and resets the clock itself.
    Clock::SetFixed(MakeDate(15, 10, kAnneeLec));
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
    TSiel siel(p, r);
    ASSERT_TRUE(siel.OpenFile(
        EcritFichier(dir, QStringLiteral("b.csv"), ContenuFichier(TSourceSiel::Ordinaire, lignes))));
    Clock::Reset();
    EXPECT_TRUE(siel.LignesEnErreur().isEmpty());
    EXPECT_EQ(siel.ReadRow(0).CodePaysNais, QStringLiteral("MA"));
    EXPECT_EQ(siel.ReadRow(0).LieuNaissance, QStringLiteral("Namur"));
    EXPECT_EQ(siel.ReadRow(1).CodeNationalite, QStringLiteral("BE"));

    // The two-year switch is a setting of the school, and the file is read again.
    siel.SetDeuxAnnees(true);
    EXPECT_TRUE(GlobalParams.NOCHK_GRIL);
    EXPECT_TRUE(siel.Lignes().isEmpty());
    EXPECT_FALSE(siel.TransfertPossible());
    GlobalParams = avant;
}
