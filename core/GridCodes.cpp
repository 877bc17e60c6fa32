/*
 * Turns grid codes, or a study year with a class type, into French wordings, short codes, degrees
 * and forms. Wordings by code come from constant tables: the current codes first, then the older
 * short codes and, for the official label and the phrase, the compact spellings and two literal
 * codes. The functions taking a year and a type use ranges and a combined number instead, and
 * StudyYearToGridCode leads from them to a code the tables know. Several others compare whole
 * codes or look for letters in them. What is not recognised gives an empty string, 0 or false, not
 * an error.
 */
#include "core/GridCodes.h"

#include "core/ConstantLists.h"

#include <QHash>
#include <QStringList>

namespace {

// A current grid code and its four wordings ("" where it has none).
struct GridCodeWords
{
    // Key of an exact lookup: case and spaces count, so "1 D2 3 G" is found and "1 d2 3 g" is not.
    const char *code;
    const char *officiel;
    // The wording without its article. Some rows fill only one of the two: "1 DQ C2D P" has a
    // phrase but no officiel.
    const char *phrase;
    // Writes the year as a figure and often names the form: "3e année générale" where phrase has
    // only "troisième année".
    const char *libelle;
    // Not unique: "1 D2 3 G" and "1 D2 3 TT" share "G21", so a short code cannot be turned back
    // into one current code.
    const char *codeCourt;
};

// clang-format off
const GridCodeWords kGcCodesGrille[] = {
    {"1 D1 1C", "la première année commune", "première année commune", "1re année commune", "G11OB"},
    {"1 D1 2C", "la deuxième année commune", "deuxième année commune", "2e année commune", "G12"},
    {"1 D1 2S", "l'année supplémentaire organisée à l'issue du premier degré", "année supplémentaire organisée à l'issue du premier degré", "2e année supplémentaire", "G13"},
    {"1 D1 1D", "la première année différenciée", "première année différenciée", "1re année différenciée", "G11AD"},
    {"1 D1 2D", "la deuxième année différenciée", "deuxième année différenciée", "2e année différenciée", "P12"},
    {"1 D1 2DS", "la deuxième année différenciée supplémentaire", "deuxième année différenciée supplémentaire", "2e année différenciée supplémentaire", "P13"},
    {"1 D2 3 SDO", "la troisième année de différenciation et d'orientation", "troisième année de différenciation et d'orientation", "3e année de différenciation et d'orientation", "S20"},
    {"1 D2 3 G", "la troisième année", "troisième année", "3e année générale", "G21"},
    {"1 D2 3 P", "la troisième année", "troisième année", "3e année professionnelle", "P21"},
    {"1 D2 3 TQ", "la troisième année", "troisième année", "3e année technique de qualification", "T21"},
    {"1 D2 3 TT", "la troisième année", "troisième année", "3e année technique de transition", "G21"},
    {"1 D2 4 G", "la quatrième année", "quatrième année", "4e année générale", "G22"},
    {"1 D2 4 P", "la quatrième année", "quatrième année", "4e année professionnelle", "P22"},
    {"1 D2 4 TQ", "la quatrième année", "quatrième année", "4e année technique de qualification", "T22"},
    {"1 D2 4 TT", "la quatrième année", "quatrième année", "4e année technique de transition", "G22"},
    {"1 D3 5 G", "la cinquième année", "cinquième année", "5e année générale", "G31"},
    {"1 D3 5 P", "la cinquième année", "cinquième année", "5e année professionnelle", "P31"},
    {"1 D3 5 TQ", "la cinquième année", "cinquième année", "5e année technique de qualification", "T31"},
    {"1 D3 5 TT", "la cinquième année", "cinquième année", "5e année technique de transition", "G31"},
    {"1 D3 6 G", "la sixième année", "sixième année", "6e année générale", "G32"},
    {"1 D3 6 P", "la sixième année", "sixième année", "6e année professionnelle", "P32"},
    {"1 D3 6 TQ", "la sixième année", "sixième année", "6e année technique de qualification", "T32"},
    {"1 D3 6 TT", "la sixième année", "sixième année", "6e année technique de transition", "G32"},
    {"1 D3 7 P", "la septième année", "septième année", "7e année professionnelle", "P33"},
    {"1 D3 7B P", "la septième année", "septième année", "7e année professionnelle", "P33"},
    {"1 D3 7S G", "la septième année préparatoire à l'enseignement supérieur", "septième année préparatoire à l'enseignement supérieur", "7e année préparatoire à l'enseignement supérieur", ""},
    {"1 D3 7 TQ", "la septième année qualifiante", "septième année qualifiante", "7e année technique de qualification", "T33"},
    {"DASPA", "la classe passerelle", "classe passerelle", "classe passerelle", "G11AP"},
    {"1 D4 1 P", "la première année", "première année", "1re année du 4e degré", ""},
    {"1 D4 2 P", "la deuxième année", "deuxième année", "2e année du 4e degré", ""},
    {"1 D4 3 P", "la troisième année", "troisième année", "3e année du 4e degré", ""},
    {"1 D4 3C P", "la troisième année complémentaire", "troisième année complémentaire", "3e année complémentaire du 4e degré", ""},
    {"1 DQ 4 P", "la quatrième année", "quatrième année", "4e année professionnelle", ""},
    {"1 DQ 4C P", "la quatrième année complémentaire", "quatrième complémentaire", "4e année complémentaire professionnelle", ""},
    {"1 DQ 5 P", "la cinquième année", "cinquième année", "5e année professionnelle (CPU)", ""},
    {"1 DQ 6 P", "la sixième année", "sixième année", "6e année professionnelle (CPU)", ""},
    {"1 DQ 4 TQ", "la quatrième année", "quatrième année", "4e année technique de qualification", ""},
    {"1 DQ 4C TQ", "la quatrième année complémentaire", "quatrième complémentaire", "4e année complémentaire technique", ""},
    {"1 DQ 5 TQ", "la cinquième année", "cinquième année", "5e année technique de qualification (CPU)", ""},
    {"1 DQ 6 TQ", "la sixième année", "sixième année", "6e année technique de qualification (CPU)", ""},
    {"R D2 3 P", "la troisième année", "troisième année", "3e année en alternance", ""},
    {"R D2 4 P", "la quatrième année", "quatrième année", "4e année en alternance", ""},
    {"R D3 5 P", "la cinquième année", "cinquième année", "5e année en alternance", ""},
    {"R D3 6 P", "la sixième année", "sixième année", "6e année en alternance", ""},
    {"R D3 7B P", "la septième année", "septième année", "7e année en alternance", ""},
    {"R D3 7 TQ", "la septième année", "septième année", "la septième année", ""},
    {"R DQ 4 P", "la quatrième année", "quatrième année", "", ""},
    {"R DQ 4C P", "la quatrième année complémentaire", "quatrième année complémentaire", "4e année complémentaire en alternance", ""},
    {"R DQ 4C TQ", "la quatrième année complémentaire", "quatrième année complémentaire", "4e année complémentaire en alternance", ""},
    {"R DQ 5 P", "la cinquième année", "cinquième année", "", ""},
    {"R DQ 6 P", "la sixième année", "sixième année", "", ""},
    {"1 D3 DFP 7", "le dispositif de fin de parcours complémentaire", "dispositif de fin de parcours complémentaire", "", ""},
    {"1 D3 3C P", "L'année complémentaire au troisième degré de qualification (C3D)", "", "", ""},
    {"1 D3 3C TQ", "L'année complémentaire au troisième degré de qualification (C3D)", "", "", ""},
    {"R D3 3 C P", "L'année complémentaire au troisième degré de qualification (C3D)", "", "", ""},
    {"1 DQ C2D P", "", "quatrième année", "", ""},
    {"1 DQ C2D T", "", "quatrième année", "", ""},
    {"R D3 DFP 7", "", "dispositif de fin de parcours complémentaire", "", ""},
    {"1 DQ 7 P", "", "", "7e année professionnelle", ""},
    {"1 DQ 7 TQ", "", "", "7e année technique de qualification", ""},
};

// Older short codes, tried after the current ones.
struct OlderCodeWords
{
    const char *code;
    const char *officiel;
    // Filled in every row, which lets GridCodeToYearLabel return it without testing for an empty
    // text; officiel is empty for "G11AP".
    const char *phrase;
};

// These codes are the codeCourt values of the table above, so a result of GridCodeToShortCode can
// itself be given a wording. The texts need not agree: "G13" is worded differently here than in
// the row "1 D1 2S".
const OlderCodeWords kGcAnciensCodes[] = {
    {"G11OB", "la première année commune", "première année commune"},
    {"G12", "la deuxième année commune", "deuxième année commune"},
    {"G13", "l'année complémentaire organisée à l'issue de la deuxième année", "année complémentaire organisée à l'issue de la deuxième année"},
    {"G11AD", "la première année différenciée", "première année différenciée"},
    {"P12", "la deuxième année différenciée", "deuxième année différenciée"},
    {"P13", "la deuxième année différenciée supplémentaire", "deuxième année différenciée supplémentaire"},
    {"S20", "la troisième année de différenciation et d'orientation", "troisième année de différenciation et d'orientation"},
    {"G21", "la troisième année", "troisième année"},
    {"P21", "la troisième année", "troisième année"},
    {"T21", "la troisième année", "troisième année"},
    {"G22", "la quatrième année", "quatrième année"},
    {"P22", "la quatrième année", "quatrième année"},
    {"T22", "la quatrième année", "quatrième année"},
    {"G31", "la cinquième année", "cinquième année"},
    {"P31", "la cinquième année", "cinquième année"},
    {"T31", "la cinquième année", "cinquième année"},
    {"G32", "la sixième année", "sixième année"},
    {"P32", "la sixième année", "sixième année"},
    {"T32", "la sixième année", "sixième année"},
    {"P33", "la septième année", "septième année"},
    {"T33", "la septième année qualifiante", "septième année qualifiante"},
    {"G11AP", "", "classe passerelle"},
};

// The compact codes still met in older files: a current code without its spaces.
const char *const kGcCodesCompacts[] = {
    "1D11C",  "1D12C",  "1D12S",  "1D11D",  "1D12D",  "1D12DS", "1D23SDO", "1D23G",  "1D23P",
    "1D23TQ", "1D23TT", "1D24G",  "1D24P",  "1D24TQ", "1D24TT", "1D35G",   "1D35P",  "1D35TQ",
    "1D35TT", "1D36G",  "1D36P",  "1D36TQ", "1D36TT", "1D37P",  "1D37BP",  "1D37TQ", "DASPA",
    "RD23P",  "RD24P",  "RD35P",  "RD36P",  "RD37BP", "1D41P",  "1D42P",   "1D43P"};
// clang-format on

const GridCodeWords *CurrentGridCode(const QString &code)
{
    // Built once, on the first call. The stored pointers stay valid because they point into a
    // constant table that lives as long as the program.
    static const QHash<QString, const GridCodeWords *> parCode = [] {
        QHash<QString, const GridCodeWords *> h;
        for (const GridCodeWords &w : kGcCodesGrille)
            h.insert(QString::fromUtf8(w.code), &w);
        return h;
    }();
    return parCode.value(code, nullptr);
}

const OlderCodeWords *OlderGridCode(const QString &code)
{
    for (const OlderCodeWords &w : kGcAnciensCodes)
        if (code == QString::fromUtf8(w.code))
            return &w;
    return nullptr;
}

// The current code a compact code is made from; nullptr for any other text.
const GridCodeWords *CompactGridCode(const QString &code)
{
    static const QHash<QString, const GridCodeWords *> parCompact = [] {
        QHash<QString, const GridCodeWords *> h;
        QStringList compacts;
        for (const char *c : kGcCodesCompacts)
            compacts << QString::fromLatin1(c);
        for (const GridCodeWords &w : kGcCodesGrille) {
            // The key is derived from the current code, "1 D2 4 TQ" becoming "1D24TQ", so a
            // compact code needs no wordings of its own.
            const QString compact = QString::fromUtf8(w.code).remove(QLatin1Char(' '));
            // Only the listed spellings are accepted: "1 DQ 4 P" would give "1DQ4P", which is not
            // in the list and stays unknown. The second test keeps the earlier row should two
            // codes shrink to the same text.
            if (compacts.contains(compact) && !h.contains(compact))
                h.insert(compact, &w);
        }
        return h;
    }();
    return parCompact.value(code, nullptr);
}

QString GcWords(const char *text)
{
    // The tables hold accented text in UTF-8; a Latin-1 conversion would garble "première".
    return QString::fromUtf8(text);
}

// The chain shared by the official label and the phrase.
QString GcYearWords(const QString &code, bool article)
{
    auto pick = [article](const GridCodeWords *w) { return GcWords(article ? w->officiel : w->phrase); };
    // A row whose wanted wording is empty does not end the search. With the article, "1 DQ C2D P"
    // is found here, has no officiel, matches nothing further down and ends as an empty string.
    if (const GridCodeWords *w = CurrentGridCode(code); w && *(article ? w->officiel : w->phrase))
        return pick(w);
    // "G11AP" gives "classe passerelle" without the article, but falls through with it.
    if (const OlderCodeWords *o = OlderGridCode(code); o && *(article ? o->officiel : o->phrase))
        return GcWords(article ? o->officiel : o->phrase);
    // "1D35G" leads to the row "1 D3 5 G" and so gives "la cinquième année" or "cinquième année".
    if (const GridCodeWords *w = CompactGridCode(code); w && *(article ? w->officiel : w->phrase))
        return pick(w);
    // This code and the next are in no table, so only the callers of this chain know them;
    // GridCodeToYearLabel does not.
    if (code == QLatin1String("4SL"))
        return article ? QStringLiteral("la quatrième année complémentaire")
                       : QStringLiteral("quatrième année complémentaire");
    if (code == QLatin1String("7SP"))
        return article ? QStringLiteral("la septième année complémentaire")
                       : QStringLiteral("septième année complémentaire");
    return QString();
}

// Indexed by the year itself; the empty entry at 0 keeps index and year equal.
const char *const kGcOrdinaux[] = {"", "première", "deuxième", "troisième", "quatrième", "cinquième", "sixième",
                                 "septième"};

QString GcRang(int annee)
{
    // Only the first takes "re": 1 gives "1re", 3 gives "3e".
    return annee == 1 ? QStringLiteral("1re") : QStringLiteral("%1e").arg(annee);
}

// The words of a year of the second and third degrees (3 to 6) by class type 1 to 5.
const char *const kGcFormesAnnee[] = {"", " année générale", " année professionnelle",
                                    " année technique de qualification", " année technique de transition",
                                    " année professionnelle"};
// Indexed by class type. Each suffix carries its own leading space, because the pattern in
// StudyYearToGridCode has none before it.
const char *const kGcSuffixesGrille[] = {"", " G", " P", " TQ", " TT", ""};

} // namespace

QString GetOfficialYearLabel(const QString &grilleCode)
{
    return GcYearWords(grilleCode, true);
}

QString GridCodeToYearPhrase(const QString &grilleCode)
{
    return GcYearWords(grilleCode, false);
}

QString GridCodeToYearLabel(const QString &grilleCode)
{
    // Does not go through GcYearWords, so a compact code such as "1D23G" gets no label here.
    if (const GridCodeWords *w = CurrentGridCode(grilleCode); w && *w->libelle)
        return GcWords(w->libelle);
    // Older codes have no libelle, so the phrase stands in: "G21" gives "troisième année", where
    // "1 D2 3 G" gives "3e année générale".
    if (const OlderCodeWords *o = OlderGridCode(grilleCode))
        return GcWords(o->phrase);
    return QString();
}

QString GridCodeToShortCode(const QString &grilleCode)
{
    const GridCodeWords *w = CurrentGridCode(grilleCode);
    // A current code without a short code, such as "1 D4 1 P", gives the same empty string as an
    // unknown one.
    return w ? GcWords(w->codeCourt) : QString();
}

QString StudyYearLabel(int annee, int type)
{
    // Decided before the type is looked at, so year 0 has this label whatever the type.
    if (annee == 0)
        return QStringLiteral("classe passerelle");
    if (type == 11 && annee >= 1 && annee <= 6)
        return GcRang(annee) + QStringLiteral(" année primaire");
    if (type == 10 && annee >= 1 && annee <= 3)
        return GcRang(annee) + QStringLiteral(" année maternelle");
    // The type range also keeps the index inside kGcFormesAnnee. Year 4 with type 3 gives "4e"
    // followed by " année technique de qualification".
    if (annee >= 3 && annee <= 6 && type >= 1 && type <= 5)
        return GcRang(annee) + GcWords(kGcFormesAnnee[type]);
    // Year and type are packed into one number, year 2 with type 7 making 207; the pairs stay
    // distinct as long as the type is below 100.
    switch (annee * 100 + type) {
    case 106: return QStringLiteral("1re année commune");
    case 206: return QStringLiteral("2e année commune");
    case 207: return QStringLiteral("année supplémentaire organisée à l'issue du premier degré");
    case 108: return QStringLiteral("1re année différenciée");
    case 208: return QStringLiteral("2e année différenciée");
    case 308: return QStringLiteral("3e année de différenciation et d'orientation");
    case 702: return QStringLiteral("7e année professionnelle");
    case 703: return QStringLiteral("7e année technique de qualification");
    case 705: return QStringLiteral("7e année professionnelle");
    default: return QString();
    }
}

QString StudyYearLabelSeventh(int annee, int type, int sousType)
{
    // Must be caught before the call below: StudyYearLabel knows no subtype and would answer "7e
    // année professionnelle" for every one.
    if (annee == 7 && type == 5) {
        if (sousType == 2)
            return QStringLiteral("7e année professionnelle");
        if (sousType == 3)
            return QStringLiteral("7e année technique de qualification");
        return QString();
    }
    // Types 10 and 11 are left out, so the primary and nursery years that StudyYearLabel names
    // come out empty here. Year 0 passes with any type.
    if (annee == 0 || (type >= 1 && type <= 9))
        return StudyYearLabel(annee, type);
    return QString();
}

QString StudyYearWords(int annee, int type)
{
    if (annee == 0)
        return QStringLiteral("classe passerelle");
    // The form is not named: year 4 gives "quatrième année" for each of the types 1 to 5.
    if (annee >= 3 && annee <= 6 && type >= 1 && type <= 5)
        return GcWords(kGcOrdinaux[annee]) + QStringLiteral(" année");
    switch (annee * 100 + type) {
    case 106: return QStringLiteral("première année commune");
    case 206: return QStringLiteral("deuxième année commune");
    case 207: return QStringLiteral("année supplémentaire organisée à l'issue du premier degré");
    case 108: return QStringLiteral("première année différenciée");
    case 208: return QStringLiteral("deuxième année différenciée");
    case 308: return QStringLiteral("troisième année de différenciation et d'orientation");
    case 702: return QStringLiteral("septième année");
    case 703: return QStringLiteral("septième année qualifiante");
    case 705: return QStringLiteral("septième année");
    default: return QString();
    }
}

QString StudyYearToGridCode(int annee, int type)
{
    // Stricter than the wordings, which accept year 0 with any type: here only type 0 has a code.
    if (annee == 0)
        return type == 0 ? QStringLiteral("DASPA") : QString();
    // Years 3 and 4 belong to D2, 5 and 6 to D3, so year 5 with type 3 gives "1 D3 5 TQ". Type 5
    // is excluded: year 5 with type 5 goes on as 505 and gives an empty string.
    if (annee >= 3 && annee <= 6 && type >= 1 && type <= 4)
        return QStringLiteral("1 %1 %2%3")
            .arg(annee <= 4 ? QStringLiteral("D2") : QStringLiteral("D3"))
            .arg(annee)
            .arg(GcWords(kGcSuffixesGrille[type]));
    // The cases differ from those of the wordings: 209 has a code but no wording in StudyYearLabel
    // or StudyYearWords, and 705 has wordings but no code.
    switch (annee * 100 + type) {
    case 106: return QStringLiteral("1 D1 1C");
    case 206: return QStringLiteral("1 D1 2C");
    case 207: return QStringLiteral("1 D1 2S");
    case 108: return QStringLiteral("1 D1 1D");
    case 208: return QStringLiteral("1 D1 2D");
    case 209: return QStringLiteral("1 D1 2DS");
    case 308: return QStringLiteral("1 D2 3 SDO");
    case 702: return QStringLiteral("1 D3 7B P");
    case 703: return QStringLiteral("1 D3 7 TQ");
    default: return QString();
    }
}

QString StudyYearWordsForPupil(int annee, int type, const TEtudeAlternance *etude)
{
    // Either the flag or the class code is enough to take the wording below. The null test comes
    // first because the rest reads through the pointer.
    if (!etude || !(etude->FlgArticle45 == 1 || etude->ClasseCode.contains(QLatin1String("P 45"))))
        return StudyYearWords(annee, type);
    QString mots;
    // Only 1 and 2 have a wording; another value gives an empty string and does not fall back to
    // StudyYearWords.
    if (etude->CefaAnneeDegre == 1)
        mots = QStringLiteral("première année de formation");
    else if (etude->CefaAnneeDegre == 2)
        mots = QStringLiteral("deuxième année de formation");
    else
        return QString();
    // The degree is read from the grid code: CefaAnneeDegre 2 with "R D3 5 P" gives "deuxième
    // année de formation au troisième degré". A code with "DQ" instead of a digit adds nothing.
    if (etude->GrilleCode.contains(QLatin1String("D2")))
        mots += QStringLiteral(" au deuxième degré");
    if (etude->GrilleCode.contains(QLatin1String("D3")))
        mots += QStringLiteral(" au troisième degré");
    return mots;
}

bool IsOrdinaryGridCode(const QString &grilleCode)
{
    return CodesGrilleOrdinaires.contains(grilleCode);
}

bool IsThirdComplementaryGridCode(const QString &grilleCode)
{
    // Whole codes are compared. The third one has a space between 3 and C, as in kGcCodesGrille,
    // and must keep it to match.
    return grilleCode == QLatin1String("1 D3 3C P") || grilleCode == QLatin1String("1 D3 3C TQ") ||
           grilleCode == QLatin1String("R D3 3 C P");
}

bool IsS1GridCode(const QString &grilleCode)
{
    // These three codes are in none of the tables above, so the wording functions return an empty
    // string for them.
    return grilleCode == QLatin1String("1 DI S1") || grilleCode == QLatin1String("S1") ||
           grilleCode == QLatin1String("CF4 S1");
}

int DegreeFromGridCode(const QString &grilleCode)
{
    // Looks for a D directly followed by the digit: "1 D3 5 TQ" gives 3, while "1 DQ 5 P" gives 0.
    // Counting down makes the highest degree win if a code holds several.
    for (int degre = 4; degre >= 1; --degre)
        if (grilleCode.contains(QStringLiteral("D%1").arg(degre)))
            return degre;
    return 0;
}

int FormKindFromCode(const QString &code)
{
    // Tested before P, so a code holding both letters counts as 3. "TQ" and "TT" are not told
    // apart.
    if (code.contains(QLatin1Char('T')))
        return 3;
    if (code.contains(QLatin1Char('P')))
        return 2;
    return 0;
}

QString FormeFromCode(const QString &code)
{
    // The kind is not an index into Formes: 3 selects entry 2, and 2 selects entry 4.
    switch (FormKindFromCode(code)) {
    case 3: return Formes.value(2);
    case 2: return Formes.value(4);
    default: return QString();
    }
}

QString FormeFemininFromCode(const QString &code)
{
    // Uses the same entry numbers as FormeFromCode, so Formes and FormesFeminin must keep the same
    // order.
    switch (FormKindFromCode(code)) {
    case 3: return FormesFeminin.value(2);
    case 2: return FormesFeminin.value(4);
    default: return QString();
    }
}

QString FormeFromFormeSection(int formeSection)
{
    // The number combines form and section: 2 and 4 share a form, as do 3 and 5, and
    // SectionFromFormeSection tells the two of each pair apart.
    switch (formeSection) {
    case 1: return Formes.value(1);
    case 2:
    case 4: return Formes.value(2);
    case 3:
    case 5: return Formes.value(3);
    case 6: return Formes.value(4);
    default: return QString();
    }
}

QString SectionFromFormeSection(int formeSection)
{
    // The lower half of the range 1 to 6 is transition, the upper half qualification; a number
    // outside it has no section.
    if (formeSection >= 1 && formeSection <= 3)
        return QStringLiteral("transition");
    if (formeSection >= 4 && formeSection <= 6)
        return QStringLiteral("qualification");
    return QString();
}

QString FormSectionCode(int type, const QString &grilleCode, bool alternance45)
{
    switch (type) {
    case 2: return QStringLiteral("P");
    case 3: return QStringLiteral("TQ");
    case 5:
        // Goes before the grid code, which is then not looked at.
        if (alternance45)
            return QStringLiteral("ALT45");
        // Type 5 does not settle the form, so the code's text does: "R DQ 4C TQ" gives "TQ" and "R
        // D2 3 P" gives "P". With neither in the code the result is empty.
        if (grilleCode.contains(QLatin1String("TQ")))
            return QStringLiteral("TQ");
        if (grilleCode.contains(QLatin1Char('P')))
            return QStringLiteral("P");
        return QString();
    default: return QString();
    }
}
