/*
 * Checks the semicolon-separated sheet of pupils made for the CPMS centre, from a single value up
 * to the file on disk. The first tests call the functions for quoting, encoding and naming with
 * plain values. The database tests follow one path: change rows of a demo school, load it with
 * Charge, choose pupils, then write them to a memory buffer through EcritFichierCpms and compare
 * the bytes. Charge must come after the updates, since the pupils written are those of the loaded
 * school. The last test saves to disk and checks the message boxes as well.
 */
#include "students/ExportCPMS.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

struct CpmsCasChamp
{
    const char *nom;
    QString valeur;
    // Asks for the text formula ="..." whatever the value holds.
    bool formule;
    QString attendu;
};

// Each way a value can reach the centre's sheet: raw, quoted for the file,
// turned into a text formula, or a text formula holding quotes.
TEST(ExportCpmsChamp, EscapesEachKindOfValue)
{
    // A formula is quoted twice. The value a"b first becomes ="a""b"; this text is then quoted for
    // the file, its quotes doubled again, giving "=""a""""b""". A value starting with =, +, - or @
    // takes the same form without being asked, so that a spreadsheet shows it as text and does not
    // compute it; an = further on changes nothing.
    const CpmsCasChamp cas[] = {
        {"plain", QStringLiteral("Dupont"), false, QStringLiteral("Dupont")},
        {"empty plain", QString(), false, QString()},
        {"semicolon", QStringLiteral("Rue A; B"), false, QStringLiteral("\"Rue A; B\"")},
        {"quote", QStringLiteral("dit \"Jo\""), false, QStringLiteral("\"dit \"\"Jo\"\"\"")},
        {"line feed", QStringLiteral("a\nb"), false, QStringLiteral("\"a\nb\"")},
        {"carriage return", QStringLiteral("a\rb"), false, QStringLiteral("\"a\rb\"")},
        {"formula", QStringLiteral("0478123456"), true, QStringLiteral("\"=\"\"0478123456\"\"\"")},
        {"empty formula", QString(), true, QStringLiteral("\"=\"\"\"\"\"")},
        {"quote in formula", QStringLiteral("a\"b"), true, QStringLiteral("\"=\"\"a\"\"\"\"b\"\"\"")},
        {"semicolon in formula", QStringLiteral("1;2"), true, QStringLiteral("\"=\"\"1;2\"\"\"")},
        {"starts with =", QStringLiteral("=1+1"), false, QStringLiteral("\"=\"\"=1+1\"\"\"")},
        {"starts with +", QStringLiteral("+32 2"), false, QStringLiteral("\"=\"\"+32 2\"\"\"")},
        {"starts with -", QStringLiteral("-5"), false, QStringLiteral("\"=\"\"-5\"\"\"")},
        {"starts with @", QStringLiteral("@SUM(A1)"), false, QStringLiteral("\"=\"\"@SUM(A1)\"\"\"")},
        {"= later", QStringLiteral("a=b"), false, QStringLiteral("a=b")},
    };
    for (const CpmsCasChamp &c : cas)
        EXPECT_EQ(ChampCpms(c.valeur, c.formule), c.attendu) << c.nom;
}

// A text, the bytes expected for it and the number of characters replaced by "?".
struct CpmsCasCode
{
    const char *nom;
    QString texte;
    QByteArray octets;
    int remplaces;
};

TEST(ExportCpmsChamp, EncodesInWindows1252AndCountsWhatItCannotHold)
{
    // The euro sign and oe are missing from Latin-1 but have a byte in Windows-1252, so they are
    // not counted. The last case is one character held as two UTF-16 units in a QString: it must
    // give one "?" and count once. Its literal is cut before the b, which the hex escape would
    // otherwise take as a further digit.
    const CpmsCasCode cas[] = {
        {"ascii", QStringLiteral("Nom;1"), QByteArray("Nom;1"), 0},
        {"accents", QStringLiteral("é\u00E0"), QByteArray("\xE9\xE0"), 0},
        {"euro and oe", QStringLiteral("\u20AC\u0153"), QByteArray("\x80\x9C"), 0},
        {"latin extended", QStringLiteral("Wa\u0142\u0119sa"), QByteArray("Wa??sa"), 2},
        {"cyrillic", QStringLiteral("\u0418"), QByteArray("?"), 1},
        {"beyond the first plane", QString::fromUtf8("a\xF0\x9F\x98\x80" "b"), QByteArray("a?b"), 1},
    };
    for (const CpmsCasCode &c : cas) {
        // Starts from 0 for each case, so the check holds whether EncodeCpms sets the count or
        // adds to it.
        int remplaces = 0;
        EXPECT_EQ(EncodeCpms(c.texte, remplaces), c.octets) << c.nom;
        EXPECT_EQ(remplaces, c.remplaces) << c.nom;
    }
}

TEST(ExportCpmsChamp, DefaultFileNameHasNoLeadingZeros)
{
    // Day and month are written without padding: 5 September gives 5-9, not 05-09. The name
    // carries no extension.
    EXPECT_EQ(NomFichierCpms(QStringLiteral("1234"), QDate(2024, 9, 5)),
              QStringLiteral("Ecole 1234 - Exportation CPMS du 5-9-2024"));
    EXPECT_EQ(NomFichierCpms(QStringLiteral("77"), QDate(2025, 12, 31)),
              QStringLiteral("Ecole 77 - Exportation CPMS du 31-12-2025"));
    // A school code is no path.
    EXPECT_FALSE(NomFichierCpms(QStringLiteral("../../etc/x"), QDate(2025, 12, 31)).contains(QLatin1Char('/')));
}

// Made a base class for the order it gives: bases are built before members, so the schema is
// registered before ExportCpmsDb creates its data module.
struct CpmsDemoSchema
{
    CpmsDemoSchema() { RegisterDemoSchema(); }
};

// Runs one statement with its values bound by position to :p0, :p1 and so on, so the list must
// follow the numbering in the SQL.
void CpmsExec(const QString &sql, const QVariantList &valeurs)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    for (int i = 0; i < valeurs.size(); ++i)
        q.ParamByName(QStringLiteral("p%1").arg(i)).SetValue(valeurs[i]);
    q.ExecSQL();
}

// The small demo school and its year; two pupils get known contacts.
class ExportCpmsDb : private CpmsDemoSchema, public ::testing::Test
{
protected:
    // The data module comes first, as the demo school is written into its database. The members
    // are declared in the same order, which is the one C++ follows.
    ExportCpmsDb() : env(std::make_unique<TestDataModule>()), school(BuildSchoolFixture())
    {
        GlobalParams.ANNEE = school.year;
    }
    ~ExportCpmsDb() override
    {
        // The school is freed before the data module it was loaded through.
        ecole.reset();
        env.reset();
    }

    // Call it once the rows are in their final state. Calling it again would free the earlier
    // school and with it the pupils obtained from it.
    void Charge()
    {
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    // Looks through the classes of the loaded school, so Charge must have run. It also finds
    // pupils who have left, which the tests below rely on, and gives null for an id in no class.
    // The pupil belongs to the school.
    TEleve *Eleve(int id) const
    {
        for (int i = 0; i < ecole->NbClasses(); ++i)
            if (TEleve *e = ecole->GetClasse(i)->GetEleveById(id))
                return e;
        return nullptr;
    }

    // Every address field of a pupil, the national number and the names.
    void Contacts(int id, const QString &nom, const QString &prenom, const QString &niss,
                  const QStringList &adresse)
    {
        CpmsExec(QStringLiteral("UPDATE ELEVES SET NOM = :p0, PRENOM = :p1, NISS = :p2 WHERE ELEVE_ID = :p3"),
                 {nom, prenom, niss, id});
        // adresse must hold 13 entries in this order: three telephones and the mail of the first
        // responsable, the same four for the second, then street, number, postal code, town and
        // country code. The statement updates an existing ADRESSE row and creates none.
        CpmsExec(QStringLiteral(
                     "UPDATE ADRESSE SET TEL_DOMICILE = :p0, TEL_BUREAU = :p1, TELEPHONE3 = :p2, MAIL = :p3, "
                     "RESPONSABLE2_TELEPHONE1 = :p4, RESPONSABLE2_TELEPHONE2 = :p5, "
                     "RESPONSABLE2_TELEPHONE3 = :p6, RESPONSABLE2_MAIL = :p7, ADRESSE = :p8, NUMERO = :p9, "
                     "CODE_POSTAL2 = :p10, LOCALITE = :p11, CODE_PAYS = :p12 WHERE ELEVE_ID = :p13"),
                 {adresse[0], adresse[1], adresse[2], adresse[3], adresse[4], adresse[5], adresse[6],
                  adresse[7], adresse[8], adresse[9], adresse[10], adresse[11], adresse[12], id});
    }

    // Gives the bytes of the sheet from a memory buffer, with no file involved; the counts are
    // handed over when the caller wants them.
    static QByteArray Fichier(const QList<TEleve *> &eleves, TResultatCpms *resultat = nullptr)
    {
        QBuffer flux;
        flux.open(QIODevice::WriteOnly);
        const TResultatCpms r = EcritFichierCpms(eleves, flux);
        if (resultat)
            *resultat = r;
        return flux.data();
    }

    static QList<QByteArray> Lignes(const QByteArray &fichier)
    {
        // Cutting at the line feed leaves an empty piece after the last CR LF, checked and then
        // dropped, and a CR at the end of each line. It suits sheets whose fields hold no line
        // feed.
        QList<QByteArray> lignes = fichier.split('\n');
        EXPECT_TRUE(lignes.last().isEmpty()) << "the last line ends with CR LF";
        lignes.removeLast();
        for (const QByteArray &l : lignes)
            EXPECT_TRUE(l.endsWith('\r')) << l.constData();
        return lignes;
    }

    // The class is the fourth field. A plain split finds it as long as the name, first name and
    // national number hold no semicolon.
    static QString Classe(const QByteArray &ligne) { return QString::fromLatin1(ligne.split(';').value(3)); }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

// The header's bytes: Windows-1252 accents, no byte-order mark, CR LF, and
// the two pupils' lines with every field in its own form.
TEST_F(ExportCpmsDb, WritesTheCentresFormatByteForByte)
{
    const int un = school.studentIds[0];
    const int deux = school.studentIds[1];
    // Each value calls for its own form: accents for the encoding, a leading 0 for the text
    // formula, a semicolon in the street for the quotes.
    Contacts(un, QStringLiteral("Lefèvre"), QStringLiteral("Zoé"), QStringLiteral("05010112345"),
             {QStringLiteral("023456789"), QStringLiteral("+3224"), QStringLiteral("0470"),
              QStringLiteral("a@b.be"), QStringLiteral("0471"), QStringLiteral("0472"), QStringLiteral("0473"),
              QStringLiteral("c@d.be"), QStringLiteral("Rue du Pont; 2e"), QStringLiteral("12"),
              QStringLiteral("1000"), QStringLiteral("Bruxelles"), QStringLiteral("B")});
    // No second responsable and an unknown country code.
    Contacts(deux, QStringLiteral("=Ost"), QStringLiteral("Li"), QString(),
             {QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
              QStringLiteral("Place"), QStringLiteral("1"), QStringLiteral("0400"), QStringLiteral("Liège"),
              QStringLiteral("ZZZ")});
    // Both codes are removed first, so that B has the single label inserted below and ZZZ has
    // none: the second pupil's country must come out empty.
    CpmsExec(QStringLiteral("DELETE FROM LISTE_PAYS WHERE CODE_PAYS = :p0 OR CODE_PAYS = :p1"),
             {QStringLiteral("B"), QStringLiteral("ZZZ")});
    CpmsExec(QStringLiteral("INSERT INTO LISTE_PAYS (CODE_PAYS, LIBELLE_PAYS) VALUES (:p0, :p1)"),
             {QStringLiteral("B"), QStringLiteral("Belgique")});
    Charge();
    TEleve *e1 = Eleve(un);
    TEleve *e2 = Eleve(deux);
    ASSERT_TRUE(e1 && e2 && e1->Classe && e2->Classe);
    // The test does not set the class labels, so it takes them from the loaded school to build the
    // expected lines.
    const QByteArray c1 = e1->Classe->GetLibelle().toLatin1();
    const QByteArray c2 = e2->Classe->GetLibelle().toLatin1();

    // The spaces before some column names belong to the format. The national number, the
    // telephones and the postal code are text formulas, so that 0400 keeps its zero. When empty
    // they still give "=""""", whereas an empty mail gives nothing between its semicolons. The
    // name =Ost becomes a formula because of its first character.
    const QByteArray attendu =
        QByteArray("Nom;Pr\xE9nom;Num\xE9ro National;Classe;T\xE9l\xE9phone 1 Responsable 1;"
                   "T\xE9l\xE9phone 2 Responsable 1;T\xE9l\xE9phone 3 Responsable 1; Email Responsable 1; "
                   "T\xE9l\xE9phone 1 Responsable 2;T\xE9l\xE9phone 2 Responsable 2;"
                   "T\xE9l\xE9phone 3 Responsable 2;Email Responsable 2;Adresse; Num\xE9ro; Code Postal; "
                   "Localite; Pays\r\n") +
        "Lef\xE8vre;Zo\xE9;\"=\"\"05010112345\"\"\";" + c1 +
        ";\"=\"\"023456789\"\"\";\"=\"\"+3224\"\"\";\"=\"\"0470\"\"\";a@b.be;"
        "\"=\"\"0471\"\"\";\"=\"\"0472\"\"\";\"=\"\"0473\"\"\";c@d.be;\"Rue du Pont; 2e\";12;"
        "\"=\"\"1000\"\"\";Bruxelles;Belgique\r\n" +
        "\"=\"\"=Ost\"\"\";Li;\"=\"\"\"\"\";" + c2 +
        ";\"=\"\"\"\"\";\"=\"\"\"\"\";\"=\"\"\"\"\";;\"=\"\"\"\"\";\"=\"\"\"\"\";\"=\"\"\"\"\";;Place;1;"
        "\"=\"\"0400\"\"\";Li\xE8ge;\r\n";
    TResultatCpms r;
    EXPECT_EQ(Fichier({e1, e2}, &r), attendu);
    EXPECT_EQ(r.Lignes, 2);
    EXPECT_EQ(r.Remplaces, 0);
}

// The whole school: every pupil who has not left, class after class, as
// many per class as the school holds present; the left ones never.
TEST_F(ExportCpmsDb, WholeSchoolWritesThePresentPupilsClassByClass)
{
    // Without a left pupil the last loop would check nothing.
    ASSERT_FALSE(school.leftIds.isEmpty());
    Charge();
    const QList<QByteArray> lignes = Lignes(Fichier(ElevesCpmsEcole(*ecole)));
    int presents = 0;
    for (const SchoolFixtureClass &c : school.classList)
        presents += c.present;
    // One header line, then one line per present pupil.
    ASSERT_EQ(lignes.size(), 1 + presents);
    // Lines of one class come together, in the year's class order.
    QStringList vues;
    // Keeps a label when it differs from the previous one: A A B B gives A, B, while a class cut
    // in two, A B A, would give three entries and no longer match the expected order.
    for (int i = 1; i < lignes.size(); ++i)
        if (vues.isEmpty() || vues.last() != Classe(lignes[i]))
            vues.append(Classe(lignes[i]));
    QStringList ordre;
    // A class without present pupils writes no line, so it is not expected among the labels.
    for (int i = 0; i < ecole->NbClasses(); ++i)
        if (ecole->GetClasse(i)->NbElevesPresents > 0)
            ordre.append(ecole->GetClasse(i)->GetLibelle());
    EXPECT_EQ(vues, ordre);
    for (const int id : school.leftIds) {
        const TEleve *parti = Eleve(id);
        ASSERT_NE(parti, nullptr);
        // Looks for the name and first name at the start of the line, both semicolons included, so
        // that a longer name beginning the same way does not match.
        for (const QByteArray &l : lignes)
            EXPECT_FALSE(l.startsWith(QByteArray(parti->NOM.toLatin1() + ';' + parti->PRENOM.toLatin1() + ';')))
                << "left pupil " << id;
    }
}

// Chosen classes: their present pupils in the given class order, a left
// pupil of a chosen class left out; no class: the header alone.
TEST_F(ExportCpmsDb, ChosenClassesWriteTheirPresentPupilsInListOrder)
{
    ASSERT_FALSE(school.leftIds.isEmpty());
    Charge();
    // A left pupil still belongs to his class in the loaded school; this class therefore has
    // someone to leave out.
    TClasse *avecParti = Eleve(school.leftIds[0])->Classe;
    TClasse *autre = nullptr;
    // Takes the first other class with present pupils; the loop stops as soon as one is found.
    for (int i = 0; i < ecole->NbClasses() && !autre; ++i)
        if (ecole->GetClasse(i) != avecParti && ecole->GetClasse(i)->NbElevesPresents > 0)
            autre = ecole->GetClasse(i);
    ASSERT_NE(autre, nullptr);

    const QList<QByteArray> lignes = Lignes(Fichier(ElevesCpmsClasses({autre, avecParti})));
    ASSERT_EQ(lignes.size(), 1 + autre->NbElevesPresents + avecParti->NbElevesPresents);
    // Shows that the class really holds more pupils than it has present, without which the line
    // count above would prove nothing about those who left.
    ASSERT_LT(avecParti->NbElevesPresents, avecParti->NbEleves()) << "the class holds its left pupil";
    for (int i = 1; i < lignes.size(); ++i)
        EXPECT_EQ(Classe(lignes[i]), (i <= autre->NbElevesPresents ? autre : avecParti)->GetLibelle()) << i;

    const QByteArray vide = Fichier(ElevesCpmsClasses({}));
    EXPECT_EQ(Lignes(vide).size(), 1);
    EXPECT_TRUE(vide.startsWith("Nom;Pr\xE9nom;")) << "no byte-order mark";
}

// Characters the code page lacks become "?", counted over the whole file;
// those it holds beyond Latin-1 (Š is 0x8A) keep their own byte.
TEST_F(ExportCpmsDb, CountsTheCharactersReplacedByAQuestionMark)
{
    const int id = school.studentIds[0];
    // Two characters of the name and one of the first name have no byte in the code page, which
    // makes 3 over two fields; the Š between them is not counted.
    CpmsExec(QStringLiteral("UPDATE ELEVES SET NOM = :p0, PRENOM = :p1 WHERE ELEVE_ID = :p2"),
             {QStringLiteral("Wa\u0142\u0119sa"), QStringLiteral("\u0160a\u0103"), id});
    Charge();
    TResultatCpms r;
    const QByteArray fichier = Fichier({Eleve(id)}, &r);
    // The literal is cut after 8A because the next letter, a, is also a hex digit and would be
    // read as part of the escape.
    EXPECT_TRUE(Lignes(fichier).value(1).startsWith("Wa??sa;\x8A" "a?;"));
    EXPECT_EQ(r.Remplaces, 3);
}

// The file on disk: replaced whole, the count told at the end; a path that
// cannot be created gives the error box and writes nothing.
TEST_F(ExportCpmsDb, SavesAtomicallyAndTellsTheEnd)
{
    const int id = school.studentIds[0];
    // The first letter of this name is missing from the code page, so exactly one replacement is
    // to be reported.
    CpmsExec(QStringLiteral("UPDATE ELEVES SET NOM = :p0 WHERE ELEVE_ID = :p1"), {QStringLiteral("\u0141ukasz"), id});
    Charge();
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("cpms.csv"));
    {
        // An earlier file of 5000 bytes, far longer than the new sheet: if its content were merely
        // overwritten from the start, the rest would show in the comparison. The block closes it
        // before the export writes to the same path.
        QFile ancien(chemin);
        ASSERT_TRUE(ancien.open(QIODevice::WriteOnly));
        ancien.write(QByteArray(5000, 'x'));
    }
    {
        // Answers Ok to the one box expected and keeps what was shown. The block ends this
        // responder before the second one is created.
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        TResultatCpms r;
        ASSERT_TRUE(EnregistreFichierCpms(chemin, {Eleve(id)}, &r));
        ASSERT_EQ(boites.Shown().size(), 1);
        // A warning, since a character was replaced; the text must give the number 1.
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
        EXPECT_TRUE(boites.Shown()[0].text.contains(QStringLiteral(" 1 caractère"))) << boites.Shown()[0].text.toStdString();
    }
    QFile lu(chemin);
    ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
    // The file on disk must hold the same bytes as the sheet written to memory for the same pupil.
    EXPECT_EQ(lu.readAll(), Fichier({Eleve(id)}));

    // The folder absent does not exist, so the file cannot be created there.
    const QString impossible = dossier.filePath(QStringLiteral("absent/cpms.csv"));
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    EXPECT_FALSE(EnregistreFichierCpms(impossible, {Eleve(id)}));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Error);
    // The start of the text is checked and not the error code after it, which depends on the
    // system.
    EXPECT_TRUE(boites.Shown()[0].text.startsWith(
        QStringLiteral("Une erreur s'est produite pendant la création du fichier.\r\nLe code d'erreur est :")))
        << boites.Shown()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(impossible));
}

} // namespace
