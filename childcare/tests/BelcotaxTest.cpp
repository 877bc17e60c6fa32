/*
 * Checks the making of the Belcotax tax file, from the list of certificates to the XML text and
 * the zip archive that holds it. A hand-made list of three children, needing no database, is
 * turned into forms and then into text, which must match a stored file byte for byte. Smaller
 * tests cover the text without forms, the rounding to cents and the splitting of the school's
 * name. The last two write the archive into temporary folders and look at what is left there after
 * success and after failure.
 */
#include "childcare/AttestationsGarderies.h"
#include "childcare/Belcotax.h"
#include "core/base/tests/TestCases.h"
#include "model/student/Class_Eleve.h"
#include "platform/office/DocxPackage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

Currency CentsBelcotax(qint64 cents)
{
    return Currency::FromRaw(cents * 100);
}

// The name is one that DecoupeNomBelcotax can split in two, and the address holds an accent and an
// apostrophe. The golden file depends on these values, so a change here needs the same change
// there.
TBelcotaxEcole EcoleBelcotax()
{
    TBelcotaxEcole e;
    e.Nom = QStringLiteral("Ecole fondamentale communale de Saint-Servais");
    e.Adresse = QStringLiteral("Rue de l'Église, 12");
    e.CodePostal = QStringLiteral("5002");
    e.Localite = QStringLiteral("Namur");
    e.Telephone = QStringLiteral("081 22 33 44");
    e.Email = QStringLiteral("direction@ecole-tilleuls.be");
    e.Bce = QStringLiteral("0123456789");
    e.NomDirection = QStringLiteral("DUPONT");
    e.PrenomDirection = QStringLiteral("Marie");
    return e;
}

// EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. If the
// file does not open, the result is empty and the caller stops on it. The folder macro is joined
// to the path as text, so it must be a string literal.
QByteArray GoldenBelcotax()
{
    QFile f(QStringLiteral(QUIO_CHILDCARE_TESTS_DIR "/data/belcotax_2024.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Three children of the list, the second with an anomaly: the others take
// numbers 1 and 2. The first pays by her first responsable, both periods;
// the third's first responsable has no number: his second one, living
// abroad, is the beneficiary.
struct ListeBelcotax
{
    // The rows, the identities and the anomaly point at these three members. They stay valid as
    // long as the struct lives where it was built; a copy would still point at the pupils of the
    // first one.
    TEleve martin{2024}, durand{2024}, leroy{2024};
    QList<TLigneAttestation> lignes;
    TIdentitesAttestations identites;
    TVerificationAttestations verification;

    ListeBelcotax()
    {
        TLigneAttestation a;
        a.Eleve = &martin;
        // The total is written by hand and must stay the sum of the periods: 43456 + 80000 =
        // 123456.
        a.Total = CentsBelcotax(123456);
        a.Periodes = {{D(2024, 1, 1), D(2024, 6, 28), 40, CentsBelcotax(43456)},
                      {D(2024, 9, 2), D(2024, 12, 31), 35, CentsBelcotax(80000)}};
        TLigneAttestation b;
        b.Eleve = &durand;
        b.Total = CentsBelcotax(9900);
        b.Periodes = {{D(2024, 9, 2), D(2024, 12, 31), 3, CentsBelcotax(9900)}};
        TLigneAttestation c;
        c.Eleve = &leroy;
        c.Total = CentsBelcotax(5000);
        c.Periodes = {{D(2024, 9, 2), D(2024, 12, 31), 10, CentsBelcotax(5000)}};
        // The child with the anomaly stands in the middle, so a numbering that counted skipped
        // rows would give 1 and 3.
        lignes = {a, b, c};

        TIdentiteAttestation m;
        m.NomMajuscule = QStringLiteral("MARTIN");
        m.Prenom = QStringLiteral("Léa");
        m.Naissance = D(2019, 3, 5);
        // FichesBelcotax goes by the anomalies it is given and does not check numbers again: these
        // digits end in 45 where the check would ask for 79, and a form is still expected.
        m.Niss = QStringLiteral("19.03.05-123.45");
        m.AdresseResponsable1 = QStringLiteral("Rue des Prés 4");
        m.CodePostal = QStringLiteral("5000");
        m.Localite = QStringLiteral("Namur");
        m.PaysNumerique = QStringLiteral("150");
        // The ampersand here, like the angle brackets in the third child's second name, has to be
        // escaped for the XML to stay well formed.
        m.NomDestinataire = QStringLiteral("Martin & Dubois");
        m.PrenomDestinataire = QStringLiteral("Paul");
        m.NissResponsable1 = QStringLiteral("85071012345");
        m.NomResponsable2 = QStringLiteral("Dubois");
        m.NissResponsable2 = QStringLiteral("86010154321");
        identites.Retiens(&martin, m);

        // A name is enough, since no form is made for this child.
        TIdentiteAttestation d;
        d.NomMajuscule = QStringLiteral("DURAND");
        identites.Retiens(&durand, d);

        TIdentiteAttestation l;
        l.NomMajuscule = QStringLiteral("LEROY");
        l.Prenom = QStringLiteral("Tom");
        l.Naissance = D(2020, 1, 15);
        l.Niss = QStringLiteral("20011512340");
        l.AdresseResponsable1 = QStringLiteral("Rue Haute 1 bte 2");
        l.CodePostal = QStringLiteral("5000");
        l.Localite = QStringLiteral("Namur");
        l.PaysNumerique = QStringLiteral("150");
        l.NomDestinataire = QStringLiteral("LEROY");
        l.PrenomDestinataire = QStringLiteral("Tom");
        // NissResponsable1 stays unset for this child, so the beneficiary's name, number, address
        // and country all come from the fields of the second responsable.
        l.NomResponsable2 = QStringLiteral("Leroy <Müller>");
        l.PrenomResponsable2 = QStringLiteral("Anna");
        l.NissResponsable2 = QStringLiteral("88021054321");
        // At 36 characters, longer than the form's street field of 32.
        l.AdresseResponsable2 = QStringLiteral("Kaiser-Wilhelm-Straße 123 Hinterhaus");
        l.CodePostalResponsable2 = QStringLiteral("52062");
        l.LocaliteResponsable2 = QStringLiteral("Aachen");
        l.PaysNumeriqueResponsable2 = QStringLiteral("103");
        identites.Retiens(&leroy, l);

        TAnomalieAttestation anomalie;
        anomalie.Eleve = &durand;
        anomalie.Erreur = QStringLiteral("N° Registre élève : Numero manquant");
        verification.Anomalies = {anomalie};
    }
};

TEST(Belcotax, TheFileIsTheGoldenOneByteForByte)
{
    ListeBelcotax liste;
    const QList<TBelcotaxFiche> fiches = FichesBelcotax(liste.lignes, liste.verification, liste.identites);
    // Three rows less the one with an anomaly.
    ASSERT_EQ(fiches.size(), 2);
    const QByteArray texte = TexteBelcotax(EcoleBelcotax(), 2024, D(2025, 1, 15), fiches);
    const QByteArray attendu = GoldenBelcotax();
    ASSERT_FALSE(attendu.isEmpty());
    // Line by line first, so that a difference names its line.
    const QList<QByteArray> lignes = texte.split('\n');
    const QList<QByteArray> lignesAttendues = attendu.split('\n');
    // Runs to the end of the shorter text only; missing or extra lines at the end are caught by
    // the whole comparison after it.
    for (qsizetype i = 0; i < std::min(lignes.size(), lignesAttendues.size()); ++i)
        ASSERT_EQ(lignes[i].toStdString(), lignesAttendues[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(texte, attendu);
    EXPECT_FALSE(texte.startsWith("\xEF\xBB\xBF"));
    // Equal counts mean that no line feed stands without a carriage return before it.
    EXPECT_EQ(texte.count("\r\n"), texte.count('\n'));
}

TEST(Belcotax, AnEmptyListStillCarriesTheEnvelope)
{
    const QByteArray texte = TexteBelcotax(EcoleBelcotax(), 2023, D(2024, 1, 10), {});
    // With no forms the counts do not fall to zero: 2 records at the inner level and 4 for the
    // whole, with a control total of 0. The list element is still written, opened and closed with
    // nothing between.
    EXPECT_TRUE(texte.contains("        <r8010_aantalrecords>2</r8010_aantalrecords>\r\n"));
    EXPECT_TRUE(texte.contains("        <r8011_controletotaal>0</r8011_controletotaal>\r\n"));
    EXPECT_TRUE(texte.contains("    <r9011_totaalaantalrecords>4</r9011_totaalaantalrecords>\r\n"));
    EXPECT_TRUE(texte.contains("          <Opgave32586>\r\n          </Opgave32586>\r\n"));
    EXPECT_FALSE(texte.contains("Fiche28186"));
}

TEST(Belcotax, CentsComeFromTheMoneyHalvesAwayFromZero)
{
    // A raw value is a hundredth of a cent, so 50 is exactly half a cent and goes to 1, while 49
    // goes to 0. The negative values mirror this: -50 gives -1, not 0.
    const struct
    {
        qint64 raw;
        qint64 cents;
    } cases[] = {{12345600, 123456}, {50, 1}, {49, 0}, {-50, -1}, {-49, 0}, {0, 0}, {10000, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(CentimesBelcotax(Currency::FromRaw(c.raw)), c.cents) << c.raw;
}

TEST(Belcotax, TheOfficialNameSplitsAtABlank)
{
    // The expected text joins the two fields with a bar, and a bar alone means both stay empty.
    // That is the result for a name without a blank, and for one whose only blank comes after 35
    // characters. The long single word is cut to the 31 characters of the second field.
    const TextCase noms[] = {
        {"Ecole fondamentale communale de Saint-Servais", "Ecole fondamentale|communale de Saint-Servais"},
        {"Ecole Les Tilleuls", "Ecole Les|Tilleuls"},
        {"EcoleSansAucunBlancDansLesVingtHuit suite", "|"},
        // 60 characters: too long for both fields.
        {"Ecole communale fondamentale de la ville de Namur section 123", "|"},
        // What follows is longer than 31: cut before a blank, never inside a word.
        {"Ecole A et B de la commune de la Ville-Haute sud-ouest", "Ecole A et B de la commune|de la Ville-Haute sud-ouest"},
        {"Ecole Alphabetiquementinterminablementlongue", "Ecole|Alphabetiquementinterminablemen"},
        {"Sans", "|"},
    };
    for (const TextCase &c : noms) {
        QString p1, p2;
        DecoupeNomBelcotax(QString::fromUtf8(c.in), p1, p2);
        EXPECT_EQ(QString(p1 + u'|' + p2), QString::fromUtf8(c.out)) << c.in;
    }
}

// The archive holds one deflated entry named after the file, the text as
// written; nothing stays in the private folder, whatever the outcome.
TEST(Belcotax, TheArchiveHoldsTheXmlAndNothingIsLeftBehind)
{
    // Two folders, one for the archive and one in which the private folder is made, so that
    // anything left behind can be told apart.
    QTemporaryDir sortie;
    QTemporaryDir temp;
    ASSERT_TRUE(sortie.isValid() && temp.isValid());
    const QByteArray xml = TexteBelcotax(EcoleBelcotax(), 2024, D(2025, 1, 15), {});
    const QString chemin = sortie.filePath(NomFichierBelcotax(QStringLiteral("0123456789"), 2024));
    EXPECT_EQ(QFileInfo(chemin).fileName(), QStringLiteral("0123456789_2024_28186.zip"));
    QString erreur;
    ASSERT_TRUE(EcritArchiveBelcotax(chemin, xml, erreur, temp.path())) << erreur.toStdString();
    // Hidden entries are included, as a leftover whose name starts with a dot would otherwise go
    // unseen.
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    QFile zip(chemin);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    QString lecture;
    const auto paquet = ReadZipPackage(zip.readAll(), &lecture);
    ASSERT_TRUE(paquet) << lecture.toStdString();
    ASSERT_EQ(paquet->Parts.size(), std::size_t(1));
    // The entry has the archive's own base name with the ending changed to xml, and no folder in
    // front.
    EXPECT_EQ(paquet->Parts[0].first, QStringLiteral("0123456789_2024_28186.xml"));
    EXPECT_EQ(paquet->Parts[0].second, xml);
    // The folder holds the archive alone (no temporary file of the save).
    EXPECT_EQ(QDir(sortie.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Belcotax, AFailureSaysWhichStepAndWritesNothing)
{
    QTemporaryDir sortie;
    QTemporaryDir temp;
    ASSERT_TRUE(sortie.isValid() && temp.isValid());
    const QByteArray xml = TexteBelcotax(EcoleBelcotax(), 2024, D(2025, 1, 15), {});
    // Each row makes one step fail by a folder that does not exist, and expects the message of
    // that step. In the second row the XML step has succeeded, so its private folder has to be
    // removed after the failure.
    const struct
    {
        QString zip;
        QString dossierTemp;
        QString erreur;
    } cases[] = {
        // The private folder cannot be made: the XML step fails.
        {sortie.filePath(QStringLiteral("a.zip")), temp.filePath(QStringLiteral("absent/sous")), kErreurXmlBelcotax},
        // The archive's folder does not exist.
        {sortie.filePath(QStringLiteral("absent/a.zip")), temp.path(), kErreurZipBelcotax},
    };
    for (const auto &c : cases) {
        QString erreur;
        EXPECT_FALSE(EcritArchiveBelcotax(c.zip, xml, erreur, c.dossierTemp));
        EXPECT_EQ(erreur, c.erreur);
        EXPECT_FALSE(QFile::exists(c.zip));
        EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
    // Also shows that the missing "absent" folder was not created on the way.
    EXPECT_TRUE(QDir(sortie.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
