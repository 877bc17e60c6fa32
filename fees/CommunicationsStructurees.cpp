/*
 * Turns the structured communication of a bank transfer into a code, a person and the money module
 * to book into. A bare number first gets its separators, then the text is cut down to twelve
 * digits, tested modulo 97 and split at fixed positions. ExtractReference gives the bare digits
 * that SplitReference takes, and both rely on IsReferenceValide, so a failed check ends as an
 * empty text or a record that is not valid. Nothing is kept between calls.
 */
#include "fees/CommunicationsStructurees.h"

#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "fees/Class_TypeFrais.h"

#include <algorithm>

namespace {

constexpr qsizetype kChiffresReference = 12;
// "ddd/dddd/ddddd": three digits before the first separator.
constexpr qsizetype kAvantSeparateur = 3;
// Twelve digits and two separators, 3 + 1 + 4 + 1 + 5, without the plus signs around them.
constexpr qsizetype kLongueurFormeSeparee = 14;

constexpr bool CsEstReserve(int code)
{
    return std::find(kFraisIdsReserves.begin(), kFraisIdsReserves.end(), code) != kFraisIdsReserves.end();
}

// A fee id never reads as another code: the fee side skips exactly these.
static_assert(CsEstReserve(kCodeRepasPersonnel) && CsEstReserve(kCodeRepasOrganisme) &&
              CsEstReserve(kCodeRepasEleve) && CsEstReserve(kCodeGarderie) && kFraisIdsReserves.size() == 4);
// SplitReference reads a code as a fee only below kCodeProvisionFrais, so moving one of the two
// limits alone stops the build.
static_assert(kFraisIdLimite == kCodeProvisionFrais);

bool CsEstBlanc(QChar c)
{
    return c.unicode() <= 32 || c.unicode() == 0x00A0;
}

QString CsSansBlancs(const QString &texte)
{
    QString resultat;
    resultat.reserve(texte.size());
    for (QChar c : texte)
        if (!CsEstBlanc(c))
            resultat.append(c);
    return resultat;
}

QString CsSansSeparateurs(const QString &texte)
{
    QString resultat;
    resultat.reserve(texte.size());
    for (QChar c : texte)
        if (c != u'+' && c != u'/' && c != u'-')
            resultat.append(c);
    return resultat;
}

} // namespace

QString NormaliseCommunication(const QString &communication)
{
    // Only this copy is trimmed; a text that is refused below goes back with its blanks.
    const QString chiffres = TrimBlanks(communication);
    // A longer number or any other text is no reference that lost its zeros.
    if (chiffres.size() > kChiffresReference || !IsDigits(chiffres))
        return communication;
    // 90001234567 has eleven digits, becomes 090001234567 and comes back as +++090/0012/34567+++.
    // The modulo-97 check is not made here, so a number with a wrong check gets the same form.
    const QString douze = chiffres.rightJustified(kChiffresReference, u'0');
    return QStringLiteral("+++") + douze.left(3) + u'/' + douze.mid(3, 4) + u'/' + douze.mid(7, 5) +
           QStringLiteral("+++");
}

void NormaliseCommunications(QStringList &communications)
{
    for (QString &communication : communications)
        communication = NormaliseCommunication(communication);
}

bool IsReferenceValide(const QString &chiffres)
{
    if (chiffres.size() != kChiffresReference || !IsDigits(chiffres))
        return false;
    // Ten digits can exceed a 32-bit int, hence the 64-bit base. For 000900012375 the base is
    // 9000123, whose remainder is 75, equal to the last two digits.
    const qint64 base = chiffres.left(10).toLongLong();
    const int reste = int(base % 97);
    // A check of 00 never passes, since a remainder of 0 is written 97; twelve zeros are therefore
    // refused.
    return chiffres.right(2).toInt() == (reste == 0 ? 97 : reste);
}

QString ExtractReference(const QString &communication)
{
    // Blanks go first, so that "090 / 0012 / 34567" keeps its digits in the
    // window taken around the first separator; a bare number read before the
    // import list normalised it still gets its zeros back.
    const QString texte = CsSansBlancs(NormaliseCommunication(communication));
    // A slash wins over a dash, which is looked for only when the text has no slash.
    qsizetype separateur = texte.indexOf(u'/');
    if (separateur < 0)
        separateur = texte.indexOf(u'-');
    QString morceau;
    if (separateur >= 0) {
        // In +++090/0012/34567+++ the first slash is at index 6, so the window starts at 3 and
        // holds 090/0012/34567. The max keeps the start inside the text when fewer than three
        // characters come before the separator.
        morceau = texte.mid(std::max<qsizetype>(0, separateur - kAvantSeparateur), kLongueurFormeSeparee);
    } else {
        // Without a separator the first twelve characters are tried; if they are no number the
        // whole text goes on, so plus signs around the digits can still be dropped.
        morceau = texte.left(kChiffresReference);
        if (!IsFloat(morceau))
            morceau = texte;
    }
    morceau = CsSansSeparateurs(morceau);
    return IsReferenceValide(morceau) ? morceau : QString();
}

TReferenceStructuree SplitReference(const QString &chiffres)
{
    TReferenceStructuree reference;
    if (!IsReferenceValide(chiffres))
        return reference;
    reference.Valide = true;
    reference.Code = chiffres.left(5).toInt();
    reference.PersonneId = chiffres.mid(5, 5).toInt();
    const int code = reference.Code;
    // The order the booking dispatches in: reserved codes before fees.
    if (code == kCodeGarderie) {
        reference.Genre = TCodeCommunication::Garderie;
        reference.Module = kModuleBancaireGarderie;
    } else if (code == kCodeRepasEleve || code == kCodeRepasOrganisme || code == kCodeRepasPersonnel) {
        reference.Genre = code == kCodeRepasEleve       ? TCodeCommunication::RepasEleve
                          : code == kCodeRepasOrganisme ? TCodeCommunication::RepasOrganisme
                                                        : TCodeCommunication::RepasPersonnel;
        reference.Module = kModuleBancaireRepas;
    } else if (code == kCodeProvisionFrais) {
        reference.Genre = TCodeCommunication::ProvisionFrais;
        reference.Module = kModuleBancaireFrais;
    } else if (code > kCodeProvisionFrais) {
        reference.Genre = TCodeCommunication::FraisAnnee;
        reference.Module = kModuleBancaireFrais;
        // Code 20024 gives 2024; the smallest code that gets here, 20001, gives 2001.
        reference.AnneeScolaire = code - kDecalageCodeAnnee;
    } else {
        reference.Genre = TCodeCommunication::Frais;
        reference.Module = kModuleBancaireFrais;
        // Code 24 gives 2024. The kind stays Frais because the digits alone cannot tell a fee
        // identifier from a short year; code 0 leaves the year at 0.
        if (code >= 1 && code <= kCodeAnneeCourteMax)
            reference.AnneeScolaire = kSiecleCodeAnnee + code;
    }
    return reference;
}
