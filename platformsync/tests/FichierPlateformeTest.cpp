// The platform's files: the exact bytes of an upload file, its escaping and
// code page, the decimal comma, the gzip form, the check of xmllint against
// the tables' schemas, and the reading of a received file.

#include "platformsync/FichierPlateforme.h"
#include "core/base/Exception.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <zlib.h>

#include <clocale>

namespace {

// A file that cannot be opened reads as empty, so a missing file shows up in the callers as a
// difference in the bytes.
QByteArray FichierLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves this helper alone, not the test that called it. Opening with WriteOnly empties
// an existing file, which lets a test write the same name again for each case.
void FichierEcrit(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

// The loop ends on 0 at the end of the data and on a negative count after an error, so damaged
// data comes back short and fails the comparison. zlib also reads a file that is not compressed as
// it stands, so a match here proves compression only together with the check of the first two
// bytes.
QByteArray FichierGunzip(const QString &chemin)
{
    gzFile gz = gzopen(QFile::encodeName(chemin).constData(), "rb");
    QByteArray out;
    char bloc[4096];
    int n = 0;
    while (gz && (n = gzread(gz, bloc, sizeof bloc)) > 0)
        out.append(bloc, n);
    if (gz)
        gzclose(gz);
    return out;
}

// xmllint's verdict and what it said.
std::pair<int, QString> FichierXmllint(const QString &xsd, const QString &chemin)
{
    QProcess p;
    // PLATFORMSYNC_XSD_DIR has to be a string literal, because it is joined to the slash at
    // compile time. With --noout xmllint does not print the document; its complaints come on the
    // error output, which is what is returned beside the exit code.
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                        QStringLiteral(PLATFORMSYNC_XSD_DIR "/") + xsd, chemin});
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

class FichierPlateformeTest : public ::testing::Test
{
protected:
    // Googletest builds a new fixture for each test, so a test that lists this folder finds its
    // own files and no others, and the folder goes with the fixture.
    QTemporaryDir m_dossier;
    QString Chemin(const char *nom) const { return m_dossier.filePath(QString::fromLatin1(nom)); }
};

TEST_F(FichierPlateformeTest, WritesTheHeaderAndRecordsAsTheseBytes)
{
    {
        // The inner block destroys the writer before the bytes are read back.
        TFichierPlateforme f(Chemin("matieres.xml"), QStringLiteral("matieres"));
        f.DebutEnregistrement();
        f.Entier("idmatiere", 17);
        f.Texte("libelle", QStringLiteral("Sciences & techniques <labo> — été €"));
        f.Texte("vide", QString());
        f.Decimal("max", 12.5);
        // The raw value counts ten-thousandths: -1234500 / 10000 is -123.45, written as -123,45
        // without the two spare zeros.
        f.Montant("solde", Currency::FromRaw(-1234500));
        // One-digit months, days, hours, minutes and seconds must be padded: 9:07:03 on 5 March
        // becomes 2024-03-05 09:07:03.
        f.DateHeure("quand", TDateTime::EncodeDateTime(2024, 3, 5, 9, 7, 3));
        f.Date("jour", TDateTime::EncodeDate(2024, 3, 5));
        f.Heure("heure", TDateTime::EncodeTime(14, 30, 0));
        f.Drapeau("actif", true);
        f.FinEnregistrement();
        EXPECT_EQ(f.NombreEnregistrements(), 1);
        f.Termine();
    }
    // Every line ends in CR LF. The é exists in ISO-8859-1 and goes as the byte E9; the dash and
    // the euro sign do not, and go as the references 8212 and 8364. The null text still gives its
    // element, with nothing inside.
    const QByteArray attendu =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
        "<database name=\"zedazad\">\r\n"
        "<table>\r\n"
        "<table_action>fullsync</table_action>\r\n"
        "<table_name>matieres</table_name>\r\n"
        "<table_version>V0100</table_version>\r\n"
        "</table>\r\n"
        "<data>\r\n"
        "<idmatiere>17</idmatiere>\r\n"
        "<libelle>Sciences &amp; techniques &lt;labo&gt; &#8212; \xE9t\xE9 &#8364;</libelle>\r\n"
        "<vide></vide>\r\n"
        "<max>12,5</max>\r\n"
        "<solde>-123,45</solde>\r\n"
        "<quand>2024-03-05 09:07:03</quand>\r\n"
        "<jour>2024-03-05</jour>\r\n"
        "<heure>14:30:00</heure>\r\n"
        "<actif>1</actif>\r\n"
        "</data>\r\n"
        "</database>\r\n";
    EXPECT_EQ(FichierLit(Chemin("matieres.xml")), attendu);
    // The mask keeps the two read bits under test, so whatever the owner may do does not enter the
    // comparison. Neither the group nor others may read the file.
    EXPECT_EQ(QFile::permissions(Chemin("matieres.xml")) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

// What an XML reader of the platform gets back is the text that was meant,
// whatever the characters: the declared ISO-8859-1 is what it decodes with.
TEST_F(FichierPlateformeTest, AnXmlReaderReadsBackTheSameTexts)
{
    // The texts mix letters of ISO-8859-1, signs outside it, a character beyond 16 bits and XML
    // markup, so each way of writing a character is read back at least once.
    const QStringList textes = {QStringLiteral("D’Ursel"), QStringLiteral("€uro"),
                                QStringLiteral("Élève « ça » œuvre – 12 µm"), QStringLiteral("✓ 😀"),
                                QStringLiteral("A&B <c>")};
    {
        TFichierPlateforme f(Chemin("eleves.xml"), QStringLiteral("eleves"));
        for (const QString &t : textes) {
            f.DebutEnregistrement();
            f.Texte("nom", t);
            f.FinEnregistrement();
        }
        f.Termine();
    }
    QFile fichier(Chemin("eleves.xml"));
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&fichier);
    QStringList lus;
    // atEnd is also true once the reader has met an error, so the hasError check after the loop is
    // what tells a complete read from a broken one.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"nom")
            lus << xml.readElementText();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(lus, textes);
}

TEST_F(FichierPlateformeTest, EmptyFileHasTheHeaderThenTheEnd)
{
    // The third argument replaces the fullsync action that the writer takes by default.
    TFichierPlateforme f(Chemin("photos.xml"), QStringLiteral("photos"), QStringLiteral("update"));
    f.Termine();
    const QByteArray octets = FichierLit(Chemin("photos.xml"));
    EXPECT_TRUE(octets.contains("<table_action>update</table_action>\r\n"));
    // Without a record the data element is left out altogether, and the table header is followed
    // at once by the closing tag.
    EXPECT_TRUE(octets.endsWith("<table_version>V0100</table_version>\r\n</table>\r\n</database>\r\n"));
}

TEST(FichierPlateformeTexte, CodePageEscapesAndReferences)
{
    // Quotes stay as they are, since these texts go between tags and not into attributes. The
    // emoji U+1F600 takes two UTF-16 units but must give the single reference 128512, not one
    // reference per unit.
    const struct
    {
        QString texte;
        QByteArray octets;
    } cas[] = {
        {QStringLiteral("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d\"e'f"},
        // Already escaped text is escaped again: the platform decodes once.
        {QStringLiteral("&amp;"), "&amp;amp;"},
        {QStringLiteral("œuvre – ça"), "&#339;uvre &#8211; \xE7"
                                       "a"},
        {QStringLiteral("D’Ursel"), "D&#8217;Ursel"},
        {QStringLiteral("✓ ok"), "&#10003; ok"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "&#128512;"},
        {QString(), ""},
    };
    for (const auto &c : cas)
        EXPECT_EQ(TexteFichierPlateforme(c.texte), c.octets) << c.texte.toStdString();
}

TEST(FichierPlateformeDecimal, CommaShortestFormWhateverTheLocale)
{
    const QLocale avant;
    // The American locale writes a decimal point, so a comma in the result must come from the
    // function itself. The default locale belongs to the whole process and is put back after the
    // loop; the checks in between are EXPECT, so a failure does not skip that step.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Fifteen significant digits are kept, which hides the rounding of binary numbers: 0.1 + 0.2
    // is 0.30000000000000004 as a double and must give 0,3. Negative zero loses its sign.
    const struct
    {
        double valeur;
        const char *texte;
    } cas[] = {
        {12.5, "12,5"},
        {20, "20"},
        {-0.25, "-0,25"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {1234567.891, "1234567,891"},
        {-0.0, "0"},
    };
    for (const auto &c : cas)
        EXPECT_EQ(DecimalFichierPlateforme(c.valeur), QByteArray(c.texte)) << c.valeur;
    QLocale::setDefault(avant);
    // A value that is not a number has no decimal form and raises instead of reaching a file.
    EXPECT_THROW(DecimalFichierPlateforme(std::nan("")), Exception);
}

TEST_F(FichierPlateformeTest, GzipLeavesOnlyTheCompressedFile)
{
    {
        TFichierPlateforme f(Chemin("eleves.xml"), QStringLiteral("eleves"));
        for (int i = 0; i < 3000; ++i) {
            f.DebutEnregistrement();
            f.Entier("ideleve", i);
            f.Texte("nom", QStringLiteral("Élève n°%1").arg(i));
            f.FinEnregistrement();
        }
        f.Termine();
    }
    // The original has to be read before the compression, which removes it.
    const QByteArray original = FichierLit(Chemin("eleves.xml"));
    ASSERT_GT(original.size(), 16384 * 3); // several blocks
    const QString gz = CompresseFichierGzip(Chemin("eleves.xml"));
    EXPECT_EQ(gz, Chemin("eleves.xml.gz"));
    // The whole folder is listed, so a forgotten temporary file would fail the test as surely as a
    // kept original.
    EXPECT_EQ(QDir(m_dossier.path()).entryList(QDir::Files), QStringList{QStringLiteral("eleves.xml.gz")});
    const QByteArray compresse = FichierLit(gz);
    ASSERT_GT(compresse.size(), 10);
    // 1F 8B are the two bytes that open a gzip file.
    EXPECT_EQ(compresse.left(2), QByteArray("\x1F\x8B"));
    EXPECT_LT(compresse.size(), original.size() / 4);
    EXPECT_EQ(FichierGunzip(gz), original);
}

TEST_F(FichierPlateformeTest, GzipOfAMissingFileRaisesAndLeavesNothing)
{
    // The folder is looked at after the exception too, because an output opened before the input
    // was checked would leave an empty .gz behind.
    EXPECT_THROW(CompresseFichierGzip(Chemin("absent.xml")), Exception);
    EXPECT_TRUE(QDir(m_dossier.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(FichierPlateformeTest, WriterRaisesWhenTheFileCannotBeMade)
{
    // The folder "absent" does not exist, so the constructor itself raises and there is no writer
    // to end.
    EXPECT_THROW(TFichierPlateforme(Chemin("absent/matieres.xml"), QStringLiteral("matieres")), Exception);
}

TEST_F(FichierPlateformeTest, XmllintAcceptsTheFilesAgainstTheirSchemas)
{
    {
        TFichierPlateforme f(Chemin("matieres.xml"), QStringLiteral("matieres"));
        // The rows try an empty label, a code of 0 and a label with markup, which must all pass
        // once written.
        const struct
        {
            int id;
            const char *libelle;
            int code;
        } matieres[] = {{17, "Sciences & techniques", 101}, {18, "", 102}, {19, "Éducation <physique>", 0}};
        for (const auto &m : matieres) {
            f.DebutEnregistrement();
            f.Entier("idmatiere", m.id);
            f.Texte("libelle", QString::fromUtf8(m.libelle));
            f.Entier("code", m.code);
            f.FinEnregistrement();
        }
        f.Termine();
    }
    for (const char *xsd : {"enveloppe.xsd", "matieres.xsd"}) {
        const auto [rc, sortie] = FichierXmllint(QString::fromLatin1(xsd), Chemin("matieres.xml"));
        EXPECT_EQ(rc, 0) << xsd << ": " << sortie.toStdString();
    }
}

TEST_F(FichierPlateformeTest, XmllintRefusesARecordOutOfItsTable)
{
    {
        TFichierPlateforme f(Chemin("matieres.xml"), QStringLiteral("matieres"));
        f.DebutEnregistrement();
        f.Entier("idmatiere", 17);
        f.Texte("libelle", QStringLiteral("Latin"));
        f.Decimal("code", 12.5); // a decimal where the table has an integer
        f.FinEnregistrement();
        f.Termine();
    }
    // The envelope schema accepts the file, so the refusal on the next line comes from the table's
    // own schema, which meets 12,5 where it wants an integer.
    EXPECT_EQ(FichierXmllint(QStringLiteral("enveloppe.xsd"), Chemin("matieres.xml")).first, 0);
    EXPECT_NE(FichierXmllint(QStringLiteral("matieres.xsd"), Chemin("matieres.xml")).first, 0);
}

TEST_F(FichierPlateformeTest, ReadsEachRecordsAttributesDecoded)
{
    // The attributes are encoded in layers. In rem the XML reader turns &amp;amp;lt; into
    // &amp;lt;, then the platform's own entities are decoded once, giving &lt;. The br tag becomes
    // CR LF.
    FichierEcrit(
        Chemin("commentaires.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<commentaires record_count=\"2\">\n"
        "<commentaire eleve=\"12\" rem=\"l?&#233;l&#232;ve &amp;amp;lt;b&amp;amp;gt; a&lt;br/&gt;b\" "
        "prix=\"5 &amp;euro;\"/>\n"
        "<commentaire eleve=\"13\" rem=\"Tr&#232;s bien &amp;apos;oui&amp;apos;\"/>\n"
        "</commentaires>\n");
    struct Lu
    {
        QString eleve, rem, remarque, prix, absent;
    };
    std::vector<Lu> lus;
    const int n = LitFichierRecu(Chemin("commentaires.xml"), [&](const TEnregistrementRecu &e) {
        lus.push_back(
            {e.Brut("eleve"), e.Texte("rem"), e.Remarque("rem"), e.Texte("prix"), e.Texte("absent")});
    });
    EXPECT_EQ(n, 2);
    ASSERT_EQ(lus.size(), 2u);
    EXPECT_EQ(lus[0].eleve, QStringLiteral("12"));
    // The platform's entities once decoded; "&amp;lt;" stays "&lt;".
    EXPECT_EQ(lus[0].rem, QStringLiteral("l?élève &lt;b&gt; a\r\nb"));
    // Remarque goes one step further than Texte: the question mark inside l?élève becomes an
    // apostrophe again.
    EXPECT_EQ(lus[0].remarque, QStringLiteral("l'élève &lt;b&gt; a\r\nb"));
    EXPECT_EQ(lus[0].prix, QStringLiteral("5 €"));
    // An attribute that the record does not have reads as an empty text and does not raise.
    EXPECT_TRUE(lus[0].absent.isEmpty());
    EXPECT_EQ(lus[1].rem, QStringLiteral("Très bien 'oui'"));
}

TEST_F(FichierPlateformeTest, ZeroRecordsIsNotWalkedAndABadCountRaises)
{
    // A count of 0 returns at once, although the first case does hold a child element. A missing
    // count, one that is not a number, broken XML and an error page raise, so a bad download
    // cannot pass for an empty one.
    const struct
    {
        const char *racine;
        bool leve;
    } cas[] = {
        {"<points record_count=\"0\"><p eleve=\"1\"/></points>", false},
        {"<points><p eleve=\"1\"/></points>", true},
        {"<points record_count=\"deux\"><p eleve=\"1\"/></points>", true},
        {"<points record_count=\"1\"><p eleve=\"1\"></points>", true},
        {"<html>erreur 500", true},
    };
    for (const auto &c : cas) {
        FichierEcrit(Chemin("points.xml"), QByteArray(c.racine));
        int appels = 0;
        if (c.leve) {
            EXPECT_THROW(LitFichierRecu(Chemin("points.xml"), [&](const TEnregistrementRecu &) { ++appels; }),
                         Exception)
                << c.racine;
        } else {
            EXPECT_EQ(LitFichierRecu(Chemin("points.xml"), [&](const TEnregistrementRecu &) { ++appels; }),
                      0);
            EXPECT_EQ(appels, 0);
        }
    }
    // The handler is an empty function here, as a missing file must raise before there is a record
    // to hand over.
    EXPECT_THROW(LitFichierRecu(Chemin("absent.xml"), {}), Exception);
}

} // namespace
