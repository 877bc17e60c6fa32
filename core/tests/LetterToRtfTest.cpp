/*
 * Converts lines of a letter template to RTF and reads the result back, so that the checks bear on
 * paragraphs, runs and fonts rather than on raw RTF text. The two table tests gather the lines of
 * their table, convert them in one call through ConvertLetterForTest and compare the paragraphs in
 * the same order. One table covers the %X% markers, the other the #NAME# placeholders and the
 * lines that disappear.
 */
#include "core/LetterToRtf.h"
#include "platform/rtf/tests/RtfTestReader.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// The converter writes to a device that is already open, hence the open before the call; the bytes
// are then parsed from memory and no file is involved.
RtfTestDocument ConvertLetterForTest(const QStringList &lines)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ConvertLetterToRtf(lines, buffer);
    return ReadRtfForTest(buffer.data());
}

} // namespace

TEST(LetterToRtf, MarkersSetSizeBoldAndAlignmentOfTheirLine)
{
    const struct
    {
        const char *line;
        const char *text;
        char align;
        // Size of the line's single run: 10 without a size marker, 14 with %T%, and 8 with %R%,
        // which wins when both stand on one line.
        double size;
        bool bold;
    } cases[] = {
        {"Madame, Monsieur,", "Madame, Monsieur,", 'l', 10, false},
        {"%B%Objet : sanction", "Objet : sanction", 'l', 10, true},
        {"%B%%S%Texte", "Texte", 'l', 10, false},
        {"%S%%B%Texte", "Texte", 'l', 10, false}, // the order is fixed (normal after bold), not the line's
        {"%D%#LOCALITE_ECOLE#, le #DATE_LONG#", "[LocaliteEcole], le [DateJour]", 'r', 10, false},
        {"%D%%G%Gauche", "Gauche", 'r', 10, false}, // right comes after left
        {"%T%Convocation", "Convocation", 'l', 14, true},
        {"%T%%R%Petit", "Petit", 'l', 8, true},
        {"%R%%S%Petit", "Petit", 'l', 8, true},
        {"%T%%S%Titre", "Titre", 'l', 14, true},
        {"Au milieu %B% du texte", "Au milieu  du texte", 'l', 10, true},
    };
    QStringList lines;
    for (const auto &c : cases)
        lines << QString::fromLatin1(c.line);
    const RtfTestDocument doc = ConvertLetterForTest(lines);
    ASSERT_TRUE(doc.valid);
    ASSERT_EQ(doc.fonts.value(0), QStringLiteral("Arial"));
    // The loop below pairs paragraph i with case i, so a dropped or split line has to stop the
    // test here.
    ASSERT_EQ(doc.paragraphs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const RtfTestParagraph &p = doc.paragraphs[int(i)];
        EXPECT_EQ(p.Text(), QString::fromLatin1(c.text)) << c.line;
        EXPECT_EQ(p.align, c.align) << c.line;
        // A single run also shows that a marker in mid-line formats the whole line, not just the
        // words after it.
        ASSERT_EQ(p.runs.size(), 1) << c.line;
        EXPECT_EQ(p.runs[0].size, c.size) << c.line;
        EXPECT_EQ(p.runs[0].bold, c.bold) << c.line;
        EXPECT_EQ(p.runs[0].font, QStringLiteral("Arial")) << c.line;
    }
}

TEST(LetterToRtf, PlaceholdersBecomeFieldsAndTheLetterheadIsDropped)
{
    // #NUMERO_ECOLE# alone becomes nothing and its line stays, whereas next to #LIBELLE_ECOLE# the
    // whole line goes, surrounding words included. An unknown name such as #INCONNU# is kept as
    // written.
    const struct
    {
        const char *line;
        const char *text; // nullptr: the line is dropped
    } cases[] = {
        {"#LIBELLE_ECOLE#", nullptr},
        {"%B%Ecole #LIBELLE_ECOLE# n° #NUMERO_ECOLE#", nullptr},
        {"#ADRESSE_ECOLE#", nullptr},
        {"#CP_ECOLE# #LOCALITE_ECOLE#", nullptr},
        {"Ecole n° #NUMERO_ECOLE#.", "Ecole n° ."},
        {"#NOM_ELEVE# #PRENOM_ELEVE# (#CLASSE#)", "[NomEleve] [PrenomEleve] ([Classe])"},
        {"#LIB_SANCTION# : #RESUME_FAIT#", "[LibelleSanction] : [ResumeFait]"},
        {"#HORAIRE_SANCTION# #DATE_SANCTION# #HEURE_SANCTION# #LIEU_SANCTION#",
         "[HoraireSanction] [DateSanction] [HeureSanction] [LieuSanction]"},
        {"#NOM_PROFESSEUR# #TRAVAIL_IMPOSE# #SANCTION_REPORTEE#", "[NomProfesseur] [TravailImpose] [SanctionReportee]"},
        {"#NOM_RESP# #PRENOM_RESP#", "[NomResponsable] [PrenomResponsable]"},
        {"#RUE_RESP#, #NUM_RESP#", "[Adresse], "},
        {"#CODE_RESP# #LOCAL_RESP# #PAYS_RESP#", "[CodePostal] [Localite] [PaysEleve]"},
        {"#NOM_ELEVE# et #NOM_ELEVE#", "[NomEleve] et [NomEleve]"},
        {"", ""},
        {"#INCONNU# {accolades} \\ élève œuvre", "#INCONNU# {accolades} \\ élève œuvre"},
    };
    QStringList lines;
    QStringList expected;
    for (const auto &c : cases) {
        lines << QString::fromUtf8(c.line);
        // A dropped line adds nothing here, so a line wrongly kept makes the two lists differ.
        if (c.text)
            expected << QString::fromUtf8(c.text);
    }
    const RtfTestDocument doc = ConvertLetterForTest(lines);
    ASSERT_TRUE(doc.valid);
    QStringList got;
    for (const RtfTestParagraph &p : doc.paragraphs)
        got << p.Text();
    EXPECT_EQ(got, expected);
}

TEST(LetterToRtf, NoLinesGiveAnEmptyRtfDocument)
{
    const RtfTestDocument doc = ConvertLetterForTest({});
    ASSERT_TRUE(doc.valid);
    ASSERT_EQ(doc.paragraphs.size(), 1);
    EXPECT_TRUE(doc.paragraphs[0].Text().isEmpty());
}
