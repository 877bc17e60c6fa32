/*
 * Builds a QTextDocument with one paragraph for each kept template line, then writes its RTF form
 * to the caller's stream in one go. A line's markers first settle its font and alignment; a
 * letterhead line is then dropped, and the others lose their markers and have their placeholders
 * replaced. Formatting starts afresh on each line, so a marker has no effect on the next one.
 */
#include "core/LetterToRtf.h"

#include "platform/rtf/RtfWriter.h"

#include <QIODevice>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

struct LetterPlaceholder
{
    const char *from;
    const char *to;
};

// Replaced in this order over the whole line. The enclosing # signs keep #NOM_ELEVE# from matching
// inside #PRENOM_ELEVE#. An empty replacement removes the placeholder but not the text around it:
// "#NUM_RESP#, #RUE_RESP#" becomes ", [Adresse]".
constexpr LetterPlaceholder kLetterPlaceholders[] = {
    {"#NUMERO_ECOLE#", ""},
    {"#LOCALITE_ECOLE#", "[LocaliteEcole]"},
    {"#DATE_LONG#", "[DateJour]"},
    {"#NOM_ELEVE#", "[NomEleve]"},
    {"#PRENOM_ELEVE#", "[PrenomEleve]"},
    {"#CLASSE#", "[Classe]"},
    {"#LIB_SANCTION#", "[LibelleSanction]"},
    {"#RESUME_FAIT#", "[ResumeFait]"},
    {"#HORAIRE_SANCTION#", "[HoraireSanction]"},
    {"#DATE_SANCTION#", "[DateSanction]"},
    {"#HEURE_SANCTION#", "[HeureSanction]"},
    {"#LIEU_SANCTION#", "[LieuSanction]"},
    {"#NOM_PROFESSEUR#", "[NomProfesseur]"},
    {"#TRAVAIL_IMPOSE#", "[TravailImpose]"},
    {"#SANCTION_REPORTEE#", "[SanctionReportee]"},
    {"#NOM_RESP#", "[NomResponsable]"},
    {"#PRENOM_RESP#", "[PrenomResponsable]"},
    {"#RUE_RESP#", "[Adresse]"},
    {"#NUM_RESP#", ""},
    {"#CODE_RESP#", "[CodePostal]"},
    {"#LOCAL_RESP#", "[Localite]"},
    {"#PAYS_RESP#", "[PaysEleve]"},
};

constexpr const char *kLetterMarkers[] = {"%B%", "%S%", "%G%", "%D%", "%T%", "%R%"};
// One of these is enough to drop the whole line, with whatever else it holds.
constexpr const char *kLetterheadPlaceholders[] = {"#LIBELLE_ECOLE#", "#ADRESSE_ECOLE#", "#CP_ECOLE#"};

bool LetterHas(const QString &line, const char *what)
{
    // Case counts: "%b%" is no marker and stays in the text.
    return line.contains(QLatin1String(what));
}

} // namespace

void ConvertLetterToRtf(const QStringList &lines, QIODevice &stream)
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&document);
    bool first = true;

    for (const QString &raw : lines) {
        // The markers apply in a fixed order, whatever their place on the line.
        QTextCharFormat chars;
        chars.setFontPointSize(10);
        chars.setFontWeight(QFont::Normal);
        Qt::Alignment align = Qt::AlignLeft;
        // A later test overrides an earlier one: "%B%" with "%S%" gives normal weight, "%T%" with
        // "%R%" gives bold at 8 points, "%G%" with "%D%" aligns right.
        if (LetterHas(raw, "%B%"))
            chars.setFontWeight(QFont::Bold);
        if (LetterHas(raw, "%S%"))
            chars.setFontWeight(QFont::Normal);
        if (LetterHas(raw, "%G%"))
            align = Qt::AlignLeft;
        if (LetterHas(raw, "%D%"))
            align = Qt::AlignRight;
        if (LetterHas(raw, "%T%")) {
            chars.setFontWeight(QFont::Bold);
            chars.setFontPointSize(14);
        }
        if (LetterHas(raw, "%R%")) {
            chars.setFontWeight(QFont::Bold);
            chars.setFontPointSize(8);
        }

        if (std::any_of(std::begin(kLetterheadPlaceholders), std::end(kLetterheadPlaceholders),
                        [&](const char *p) { return LetterHas(raw, p); }))
            continue;

        // A line that is empty, or empty once its markers are gone, still makes a paragraph, which
        // keeps the letter's vertical spacing.
        QString line = raw;
        for (const char *marker : kLetterMarkers)
            line.remove(QLatin1String(marker));
        for (const LetterPlaceholder &p : kLetterPlaceholders)
            line.replace(QLatin1String(p.from), QLatin1String(p.to));

        QTextBlockFormat block;
        block.setAlignment(align);
        // A new document already has one empty block. The first kept line takes it, even after
        // dropped lines; inserting a block there would open the letter with a blank paragraph.
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
            first = false;
        } else {
            cursor.insertBlock(block, chars);
        }
        cursor.insertText(line, chars);
    }

    stream.write(WriteRtf(document));
}
