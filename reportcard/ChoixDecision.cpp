/*
 * Checks the rows typed in the two choice grids, turns a form and section pair into its code 1 to
 * 6 and back, and fills the five entries a decision stores. One table of six pairs serves both
 * directions of the conversion. The row checks look only for empty cells, and RemplitChoixDecision
 * refuses nothing: a pair outside the table is stored with code 0. SectionApresChoixForme and
 * SectionCompatible are what keep such pairs out of a row.
 */
#include "reportcard/ChoixDecision.h"

namespace {

struct TFormeSectionChoix
{
    const char *forme;
    const char *section;
};

// Index k is form-section k + 1.
constexpr TFormeSectionChoix kFormesSectionsChoix[6] = {
    {"général", "transition"},      {"technique", "transition"},     {"artistique", "transition"},
    {"technique", "qualification"}, {"artistique", "qualification"}, {"professionnel", "qualification"},
};

// Code 0 and codes above 6 give a null pointer, which both callers turn into an empty string.
const TFormeSectionChoix *FormeSectionChoixDe(int code)
{
    return code >= 1 && code <= 6 ? &kFormesSectionsChoix[code - 1] : nullptr;
}

} // namespace

const QStringList &FormesEnseignementChoix()
{
    static const QStringList formes = {QStringLiteral("général"), QStringLiteral("technique"),
                                       QStringLiteral("artistique"), QStringLiteral("professionnel")};
    return formes;
}

const QStringList &SectionsChoix()
{
    static const QStringList sections = {QStringLiteral("transition"), QStringLiteral("qualification")};
    return sections;
}

QString FormeDeFormeSection(int formeSection)
{
    const TFormeSectionChoix *f = FormeSectionChoixDe(formeSection);
    return f ? QString::fromUtf8(f->forme) : QString();
}

QString SectionDeFormeSection(int formeSection)
{
    const TFormeSectionChoix *f = FormeSectionChoixDe(formeSection);
    return f ? QString::fromUtf8(f->section) : QString();
}

// The match is exact, accents and case included. "technique" with "qualification" sits at index 3,
// so the result is 4.
int FormeSectionDe(const QString &forme, const QString &section)
{
    for (int i = 0; i < 6; ++i)
        if (forme == QString::fromUtf8(kFormesSectionsChoix[i].forme) &&
            section == QString::fromUtf8(kFormesSectionsChoix[i].section))
            return i + 1;
    return 0;
}

TLigneAComplete VerifieLignesRestriction(const QList<TLigneChoixDecision> &lignes)
{
    for (int i = 0; i < lignes.size(); ++i) {
        const TLigneChoixDecision &l = lignes[i];
        // The order of the tests decides where the cursor goes: a row with only a text stops here
        // on the form, and a row with only a form stops at the next test on the text.
        if ((!l.texte.isEmpty() || !l.section.isEmpty()) && l.forme.isEmpty())
            return {i, TCelluleChoix::Forme};
        if ((!l.forme.isEmpty() || !l.section.isEmpty()) && l.texte.isEmpty())
            return {i, TCelluleChoix::Texte};
        if (!l.forme.isEmpty() && l.section.isEmpty())
            return {i, TCelluleChoix::Section};
    }
    return {};
}

TLigneAComplete VerifieLignesOrientation(const QList<TLigneChoixDecision> &lignes)
{
    for (int i = 0; i < lignes.size(); ++i) {
        const TLigneChoixDecision &l = lignes[i];
        // The section comes first here, so a row with only a text or only a form points to the
        // section.
        if ((!l.forme.isEmpty() || !l.texte.isEmpty()) && l.section.isEmpty())
            return {i, TCelluleChoix::Section};
        if ((!l.section.isEmpty() || !l.texte.isEmpty()) && l.forme.isEmpty())
            return {i, TCelluleChoix::Forme};
        if (!l.section.isEmpty() && l.texte.isEmpty())
            return {i, TCelluleChoix::Texte};
    }
    return {};
}

void RemplitChoixDecision(const QList<TLigneChoixDecision> &lignes, TRestriction (&choix)[5])
{
    // Clears all five entries first, so that those beyond the last filled row keep nothing from an
    // earlier choice.
    for (TRestriction &r : choix)
        r = TRestriction{};
    int n = 0;
    for (const TLigneChoixDecision &l : lignes) {
        // Guards the array bound: a sixth filled row is dropped.
        if (n == 5)
            break;
        // A blank row takes no entry: rows 0 and 2 filled go to entries 0 and 1.
        if (l.texte.trimmed().isEmpty())
            continue;
        choix[n].Texte = l.texte;
        choix[n].FormeSection = std::uint8_t(FormeSectionDe(l.forme, l.section));
        ++n;
    }
}

QString SectionApresChoixForme(const QString &forme, const QString &section)
{
    if (forme == QStringLiteral("général"))
        return QStringLiteral("transition");
    if (forme == QStringLiteral("professionnel"))
        return QStringLiteral("qualification");
    return section;
}

// Unlike SectionApresChoixForme, a clash empties the section instead of replacing it.
QString SectionCompatible(const QString &forme, const QString &section)
{
    if (forme == QStringLiteral("général") && section == QStringLiteral("qualification"))
        return QString();
    if (forme == QStringLiteral("professionnel") && section == QStringLiteral("transition"))
        return QString();
    return section;
}

QString CodeEtudeOrientation(const QString &forme, const QString &section)
{
    if (forme == QStringLiteral("professionnel"))
        return QStringLiteral("1 D2 4 P");
    // Any section other than "transition", an empty one included, takes the second code.
    if (forme == QStringLiteral("technique"))
        return section == QStringLiteral("transition") ? QStringLiteral("1 D2 4 TT")
                                                       : QStringLiteral("1 D2 4 TQ");
    return QString();
}
