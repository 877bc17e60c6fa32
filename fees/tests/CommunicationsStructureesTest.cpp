// Structured communications of bank lines: how the import list rewrites
// them, which twelve digits are read back, and what each code pays.

#include "fees/CommunicationsStructurees.h"
#include "core/PaymentReference.h"

#include <gtest/gtest.h>

namespace {

// Worked out by hand: 0009901234 mod 97 = 56, 0009900014 mod 97 = 0.
const QString kRepas1234 = QStringLiteral("+++000/9901/23456+++");
// The same reference as bare digits: 00099 is the code, 01234 the person and 56 the check.
const QString kChiffres1234 = QStringLiteral("000990123456");

} // namespace

// NormaliseCommunication rewrites a text made of digits alone, padding it on the left: 990123456
// becomes 000990123456 and then +++000/9901/23456+++. It does not look at the check, so 990123457
// is rewritten too, and ExtractReference is what rejects it.
TEST(CommunicationsStructurees, NormalisedAndExtracted)
{
    const struct
    {
        const char *cas;
        QString communication;
        QString normalisee; // empty: unchanged
        // The twelve digits expected from ExtractReference, empty when there is no valid
        // reference. It tolerates words, blanks and dashes around the groups, and of thirteen
        // digits it reads the first twelve if their check holds.
        QString reference;
    } cases[] = {
        {"bare twelve digits", QStringLiteral("000990123456"), kRepas1234, kChiffres1234},
        {"leading zeros lost", QStringLiteral("990123456"), kRepas1234, kChiffres1234},
        {"lost zeros and blanks around", QStringLiteral("  990123456\t"), kRepas1234, kChiffres1234},
        {"structured form", kRepas1234, {}, kChiffres1234},
        {"slashes without plus signs", QStringLiteral("000/9901/23456"), {}, kChiffres1234},
        {"dashes", QStringLiteral("000-9901-23456"), {}, kChiffres1234},
        {"blanks around the slashes", QStringLiteral("+++ 000 / 9901 / 23456 +++"), {}, kChiffres1234},
        {"blanks only", QStringLiteral("000 9901 23456"), {}, kChiffres1234},
        {"non-breaking blanks", QString::fromUtf16(u"000\u00A09901\u00A023456"), {}, kChiffres1234},
        {"six plus signs", QStringLiteral("++++++000/9901/23456++++++"), {}, kChiffres1234},
        {"six plus signs, no slashes", QStringLiteral("++++++000990123456++++++"), {}, kChiffres1234},
        {"words around the reference", QStringLiteral("Repas Julie 000/9901/23456 merci"), {}, kChiffres1234},
        {"check of remainder 0 is 97",
         QStringLiteral("+++000/9900/01497+++"),
         {},
         QStringLiteral("000990001497")},
        {"check 00 never holds", QStringLiteral("+++000/9900/01400+++"), {}, {}},
        {"wrong check", QStringLiteral("+++000/9901/23457+++"), {}, {}},
        {"two digits swapped", QStringLiteral("+++000/9910/23456+++"), {}, {}},
        {"lost zeros, wrong check", QStringLiteral("990123457"), QStringLiteral("+++000/9901/23457+++"), {}},
        {"a digit too many after a reference", QStringLiteral("0009901234567"), {}, kChiffres1234},
        {"a digit missing", QStringLiteral("+++000/9901/2345+++"), {}, {}},
        {"free text", QStringLiteral("Repas de Julie"), {}, {}},
        {"free text with a slash", QStringLiteral("Facture 12/2024 repas"), {}, {}},
        {"decimal number", QStringLiteral("1,5"), {}, {}},
        {"twenty digits", QStringLiteral("12345678901234567890"), {}, {}},
        {"empty", QString(), {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.cas) + ": " + c.communication.toStdString());
        const QString normalisee = NormaliseCommunication(c.communication);
        // An empty expectation means the text comes back as it was, so the input is compared with
        // the result. This also fits the empty input.
        EXPECT_EQ(normalisee, c.normalisee.isEmpty() ? c.communication : c.normalisee);
        EXPECT_EQ(ExtractReference(c.communication), c.reference);
        // The import list extracts from the rewritten text: same digits.
        EXPECT_EQ(ExtractReference(normalisee), c.reference);
    }

    // The list form works in place: entries keep their position, free text stays and a reference
    // already in structured form is not changed again.
    QStringList liste{QStringLiteral("990123456"), QStringLiteral("Repas"), kRepas1234};
    NormaliseCommunications(liste);
    EXPECT_EQ(liste, (QStringList{kRepas1234, QStringLiteral("Repas"), kRepas1234}));

    // Any type with a Communication member will do for this overload. Nom holds digits as well, so
    // a rewrite of the wrong field could be noticed.
    struct Candidat
    {
        QString Communication;
        QString Nom;
    };
    QList<Candidat> candidats{{QStringLiteral("990123456"), QStringLiteral("12345")},
                              {QStringLiteral("Repas"), QString()}};
    NormaliseCommunications(candidats);
    EXPECT_EQ(candidats[0].Communication, kRepas1234);
    EXPECT_EQ(candidats[0].Nom, QStringLiteral("12345"));
    EXPECT_EQ(candidats[1].Communication, QStringLiteral("Repas"));
}

// Five digits of code, five of person, two of check: 200240456705 is code 20024, person 4567,
// check 05. Codes 1 to 89 stand for a year (24 gives 2024), and so does 20024, whereas 0, 150,
// 19999 and 20000 give year 0.
TEST(CommunicationsStructurees, SplitByCode)
{
    using G = TCodeCommunication;
    const struct
    {
        const char *chiffres;
        bool valide;
        // Zero, like the module and the year, when the reference is not valid: a wrong check
        // leaves no half-filled result.
        int code, personne;
        G genre;
        int module, annee;
    } cases[] = {
        {"050000032147", true, 5000, 321, G::Garderie, kModuleBancaireGarderie, 0},
        {"000990123456", true, 99, 1234, G::RepasEleve, kModuleBancaireRepas, 0},
        {"000980000797", true, 98, 7, G::RepasOrganisme, kModuleBancaireRepas, 0},
        {"000909999941", true, 90, 99999, G::RepasPersonnel, kModuleBancaireRepas, 0},
        {"200000456776", true, 20000, 4567, G::ProvisionFrais, kModuleBancaireFrais, 0},
        {"200240456705", true, 20024, 4567, G::FraisAnnee, kModuleBancaireFrais, 2024},
        {"000240456734", true, 24, 4567, G::Frais, kModuleBancaireFrais, 2024},
        {"000010000191", true, 1, 1, G::Frais, kModuleBancaireFrais, 2001},
        {"000890000561", true, 89, 5, G::Frais, kModuleBancaireFrais, 2089},
        {"001500000219", true, 150, 2, G::Frais, kModuleBancaireFrais, 0},
        {"199999999967", true, 19999, 99999, G::Frais, kModuleBancaireFrais, 0},
        {"000000000101", true, 0, 1, G::Frais, kModuleBancaireFrais, 0},
        {"000990123457", false, 0, 0, G::Aucun, 0, 0},
        {"00099012345", false, 0, 0, G::Aucun, 0, 0},
        {"0009901234567", false, 0, 0, G::Aucun, 0, 0},
        {"000/90123456", false, 0, 0, G::Aucun, 0, 0},
        {"", false, 0, 0, G::Aucun, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.chiffres));
        // Unlike ExtractReference this does not search: eleven digits, thirteen digits or a slash
        // among twelve characters are refused, although the thirteen-digit text does contain a
        // valid reference.
        const TReferenceStructuree r = SplitReference(QString::fromLatin1(c.chiffres));
        EXPECT_EQ(r.Valide, c.valide);
        EXPECT_EQ(r.Code, c.code);
        EXPECT_EQ(r.PersonneId, c.personne);
        EXPECT_EQ(r.Genre, c.genre);
        EXPECT_EQ(r.Module, c.module);
        EXPECT_EQ(r.AnneeScolaire, c.annee);
    }
}

// What the letters print is what the bank booking reads back, for each kind
// of code, also after a spreadsheet dropped the leading zeros; and a single
// mistyped digit is never read as another reference.
TEST(CommunicationsStructurees, RoundTripWithWrittenReferences)
{
    using G = TCodeCommunication;
    const struct
    {
        int code;
        G genre;
    } codes[] = {
        {kCodeGarderie, G::Garderie},
        {kCodeRepasEleve, G::RepasEleve},
        {kCodeRepasOrganisme, G::RepasOrganisme},
        {kCodeRepasPersonnel, G::RepasPersonnel},
        {kCodeProvisionFrais, G::ProvisionFrais},
        {2025 + kDecalageCodeAnnee, G::FraisAnnee},
        {24, G::Frais},
        {1234, G::Frais},
        {0, G::Frais},
    };
    // Up to 99999, the most that five digits hold. Code 0 with person 97 leaves remainder 0 and so
    // gets check 97; code 0 with person 1 gives 000000000101, of which only 101 is left without
    // the zeros.
    const int personnes[] = {1, 14, 97, 1234, 50000, 99999};
    for (const auto &c : codes)
        for (int personne : personnes) {
            SCOPED_TRACE(testing::Message() << c.code << "/" << personne);
            const QString communication = GetCommunicationStructuree(c.code, personne);
            // Twelve digits, two slashes and six plus signs. ASSERT, because the steps below take
            // the text apart.
            ASSERT_EQ(communication.size(), 20);
            EXPECT_EQ(NormaliseCommunication(communication), communication);

            QString nombre = communication;
            nombre.remove(u'+').remove(u'/');
            // Copied before the loop shortens nombre, so that it keeps all twelve digits as the
            // expected value.
            const QString chiffres = nombre;
            // Ends before the text is empty, since the check lies between 01 and 97 and so
            // contains a digit other than 0.
            while (nombre.startsWith(u'0'))
                nombre.remove(0, 1);
            EXPECT_EQ(NormaliseCommunication(nombre), communication);
            EXPECT_EQ(ExtractReference(nombre), chiffres);

            ASSERT_EQ(ExtractReference(communication), chiffres);
            const TReferenceStructuree r = SplitReference(chiffres);
            EXPECT_TRUE(r.Valide);
            EXPECT_EQ(r.Code, c.code);
            EXPECT_EQ(r.PersonneId, personne);
            EXPECT_EQ(r.Genre, c.genre);

            // Twelve positions with nine other digits each give 108 variants per reference. A
            // wrong digit among the first ten shifts the number by 1 to 9 times a power of ten,
            // which the prime 97 does not divide, so the remainder changes. A wrong check digit
            // shifts the check by at most 90, too little to reach another valid one.
            for (int i = 0; i < chiffres.size(); ++i)
                for (char16_t chiffre = u'0'; chiffre <= u'9'; ++chiffre) {
                    if (chiffres[i] == QChar(chiffre))
                        continue;
                    QString faute = chiffres;
                    faute[i] = QChar(chiffre);
                    EXPECT_TRUE(ExtractReference(faute).isEmpty()) << faute.toStdString();
                    // Checked separately, as SplitReference can be called with digits that did not
                    // pass through ExtractReference.
                    EXPECT_FALSE(SplitReference(faute).Valide) << faute.toStdString();
                }
        }
}
