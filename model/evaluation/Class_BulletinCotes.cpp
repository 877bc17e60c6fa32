/*
 * Checks the grades entered for a subject line, stores them as text and tells which of them are
 * failures. Each setter clears its field on an empty text, then tries the scale that the card's
 * calculation type, the period or the behaviour kind calls for, and the not-graded codes. A value
 * that fits nothing throws EIncorrectValue before the field is assigned, so the former grade
 * stays. The failure tests read the stored texts back and compare them with the maximum of the
 * period or subject. The help texts at the end describe the same limits and codes as the setters.
 */
#include "core/BulletinModelFamilies.h"
#include "model/evaluation/BulletinContexte.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QStringList>
#include <initializer_list>

namespace {

const QString kCoteIncorrecte = QStringLiteral("La valeur introduite est incorrecte");
const QString kValeurInconnue = QStringLiteral("Valeur inconnue");
// The common stored form of the built-in not-graded codes. IsEchec compares with it, so a changed
// spelling would no longer match grades already stored.
const QString kCodeNC = QStringLiteral("NC");

using TListeCodes = std::initializer_list<const char *>;

// The codes in these lists are in upper case because the input is put in upper case before it is
// compared.
constexpr TListeCodes kCotesNonCotees{"-", "NC", "N.C.", "M"};
constexpr TListeCodes kCotesLettres{"TB", "B", "S", "F", "I"};
constexpr TListeCodes kCotesPeriode7{"TB", "B", "F", "I"};
constexpr TListeCodes kCotesLettresSetA{"A", "B", "C", "D"};
constexpr TListeCodes kCotesPeriode5{"O", "N"};
// Serves periods of type 9 and also behaviour kind 3, in both the setter and the help text.
constexpr TListeCodes kCotesPeriode9{"V", "N", "ECA"};

// The code is what is typed and stored; the name appears only in the help text. It is UTF-8, as
// "Très bon" needs.
struct TAppreciation
{
    const char *code;
    const char *nom;
};
// The order of the help text.
constexpr TAppreciation kAppreciations[] = {
    {"I", "Insatisfaisant"}, {"F", "Faible"}, {"S", "Satifaisant"}, {"B", "Bon"}, {"TB", "Très bon"}};

// Exact comparison: the caller passes the text in upper case, and surrounding blanks make it fail.
bool CotesDansListe(const QString &majuscules, TListeCodes liste)
{
    for (const char *code : liste)
        if (majuscules == QLatin1String(code))
            return true;
    return false;
}

bool CotesAppreciation(const QString &majuscules)
{
    for (const TAppreciation &a : kAppreciations)
        if (majuscules == QLatin1String(a.code))
            return true;
    return false;
}

// Does its own upper-casing, so "nc" and "m" are recognised too.
bool CotesNonCotee(const QString &valeur)
{
    return CotesDansListe(valeur.toUpper(), kCotesNonCotees);
}

// Within 0 and the limit, both included.
bool CotesDansBornes(const QString &valeur, double limite)
{
    // A text that is not a number is out of bounds as well.
    double v = 0;
    return EvalNumbers::ReadNumber(valeur, &v) && v >= 0 && v <= limite;
}

// Below half of the maximum, compared exactly: a grade of half passes.
bool CotesSousMoitie(double v, double maximum)
{
    // With a maximum of 20, 9.5 gives 19 < 20 and fails, while 10 gives 20 < 20 and passes. A
    // maximum of 0 makes no grade of 0 or more a failure.
    return 2 * v < maximum;
}

} // namespace

// --- context of a line -------------------------------------------------------

namespace {

TModeleBulletin *CotesModele(const TBulletinEleveMatiere *l)
{
    TBulletinEleve *b = l->GetBulletin();
    return b ? b->GetModeleBulletin() : nullptr;
}

// 0 without a card or a model, a value that matches none of the types tested here.
int CotesTypeCalcul(const TBulletinEleveMatiere *l)
{
    return BulletinContexte::TypeCalcul(l->GetBulletin());
}

int CotesTypePeriode(const TBulletinEleveMatiere *l)
{
    return l->Periode ? l->Periode->GetTypePeriode() : 0;
}

// 0 for a line outside a period. SetCote then accepts no number on the scales that use this
// maximum.
double CotesMaxPeriode(const TBulletinEleveMatiere *l)
{
    return l->Periode ? l->Periode->GetCoteTotale() : 0.0;
}

double CotesMaxComportement(const TBulletinEleveMatiere *l)
{
    return l->Periode ? l->Periode->GetCoteComportementMax() : 0.0;
}

int CotesTypeComportement(const TBulletinEleveMatiere *l)
{
    return l->Periode ? l->Periode->GetTypeCoteComportement() : 0;
}

// The school is reached through the card's student; null when a link of that chain is missing.
TEcole *CotesEcole(const TBulletinEleveMatiere *l)
{
    TBulletinEleve *b = l->GetBulletin();
    return b && b->Eleve ? b->Eleve->Ecole : nullptr;
}

// The school's own codes, then the not-graded list; false when neither.
bool CotesCodeNonCote(const TBulletinEleveMatiere *l, const QString &valeur, QString &stockee)
{
    // The school's codes come first because they are kept as themselves. If the school lists M,
    // "m" is stored as "M"; otherwise the built-in list turns it into "NC".
    if (l->HasCodesNC() && l->EstCodeNC(valeur)) {
        stockee = valeur.toUpper();
        return true;
    }
    if (CotesNonCotee(valeur)) {
        stockee = kCodeNC;
        return true;
    }
    return false;
}

} // namespace

// Maximum of the class subject for the kind of period: types 1, 2 and 3 each have their own
// column, and other types give 0.
float TBulletinEleveMatiere::GetCoteMax() const
{
    if (!MatiereClasse)
        return 0;
    switch (CotesTypePeriode(this)) {
    case 1:
        return static_cast<float>(MatiereClasse->MAX_PERIODE);
    case 2:
        return static_cast<float>(MatiereClasse->MAX_BILAN);
    case 3:
        return static_cast<float>(MatiereClasse->MAX_BILAN2);
    default:
        return 0;
    }
}

// Cards of type 5 have a maximum per subject; on the others the subjects share that of the period.
float TBulletinEleveMatiere::GetCoteMaxPeriode() const
{
    return CotesTypeCalcul(this) == 5 ? GetCoteMax() : static_cast<float>(CotesMaxPeriode(this));
}

bool TBulletinEleveMatiere::HasSeuil() const
{
    return MatiereClasse && MatiereClasse->SEUIL > 0;
}

// IsCodeNC has to run before CodesNC is looked at, since that call is what reads the setting. Its
// answer for the empty code is not used.
bool TBulletinEleveMatiere::HasCodesNC() const
{
    TEcole *ecole = CotesEcole(this);
    if (!ecole)
        return false;
    ecole->IsCodeNC(QString()); // reads the setting once per year
    return !ecole->CodesNC.trimmed().isEmpty();
}

// Blank text is never a code, and blanks around a code are ignored.
bool TBulletinEleveMatiere::EstCodeNC(const QString &code) const
{
    TEcole *ecole = CotesEcole(this);
    return ecole && HasCodesNC() && !code.trimmed().isEmpty() && ecole->IsCodeNC(code.trimmed());
}

// --- setters -----------------------------------------------------------------

void TBulletinEleveMatiere::SetCote(const QString &valeur)
{
    // An empty grade is allowed on any card and needs no scale.
    if (valeur.isEmpty()) {
        COTE.clear();
        return;
    }
    const QString majuscules = valeur.toUpper();
    const int typeCalcul = CotesTypeCalcul(this);
    const int typeMatiereClasse = MatiereClasse ? MatiereClasse->TYPE_MATIERE : -1;
    // Type of the subject itself, as opposed to that of the class subject above. -1 stands for a
    // missing link and equals none of the types tested.
    const int typeMatiere =
        MatiereClasse && MatiereClasse->Matiere ? MatiereClasse->Matiere->TYPE_MATIERE : -1;
    // On these subjects only letters are graded. A number such as 15 is not tried as a grade; it
    // goes on to the code lists and is refused if none holds it.
    const bool lettres = (typeCalcul == 10 && typeMatiereClasse == 1) ||
                         (typeCalcul == 12 && typeMatiereClasse == 1 && typeMatiere != 6);
    if (lettres) {
        if (CotesDansListe(majuscules, kCotesLettres)) {
            COTE = majuscules;
            return;
        }
    } else {
        double v = 0;
        bool acceptee = false;
        if (EvalNumbers::ReadNumber(valeur, &v)) {
            // These subjects are limited by a ceiling on their yearly total, SEUIL, instead of a
            // maximum per period. Types 10, 11 and 12 stay on the period maximum.
            const bool plafond =
                MatiereClasse && (MatiereClasse->TYPE_MATIERE == 3 || MatiereClasse->SEUIL < 1) &&
                MatiereClasse->SEUIL != 0 && typeCalcul != 10 && typeCalcul != 11 && typeCalcul != 12;
            if (typeCalcul == 5) {
                // Type 5 checks against the subject's own maximum, before the ceiling is
                // considered.
                acceptee = v >= 0 && v <= GetCoteMax();
            } else if (plafond) {
                // The current grade is in the total only when its period counts.
                double ancienne = 0;
                TBulletinEleve *b = GetBulletin();
                if (Periode && b && b->PeriodeComptee(Periode))
                    EvalNumbers::ReadCounted(COTE, &ancienne);
                // The old grade is taken out of the total before the new one goes in, or
                // re-entering a grade would count it twice. With SEUIL 60, a total of 45 and an
                // old grade of 10, a 25 gives 60 and is accepted, a 26 gives 61 and is not.
                acceptee = v >= 0 && static_cast<double>(GetTotal()) + v - ancienne <= MatiereClasse->SEUIL;
            } else {
                const double maximum = CotesMaxPeriode(this);
                // A period without a maximum takes no number, not even 0.
                acceptee = v >= 0 && v <= maximum && maximum != 0;
            }
        }
        if (acceptee) {
            // A number is stored as typed, while letters and codes are stored in upper case.
            COTE = valeur;
            return;
        }
    }
    // Reached by whatever the scale above did not accept, so a not-graded code is possible on
    // letter and number subjects alike.
    QString stockee;
    if (CotesCodeNonCote(this, valeur, stockee)) {
        COTE = stockee;
        return;
    }
    const int typePeriode = CotesTypePeriode(this);
    const TModeleBulletin *modele = CotesModele(this);
    // Further letter scales, tied to the type of period or, for A to D, to the family of the
    // card's model. They come on top of the numeric scale, so such a period can hold both numbers
    // and letters.
    if ((typePeriode == 9 && CotesDansListe(majuscules, kCotesPeriode9)) ||
        (typePeriode == 5 && CotesDansListe(majuscules, kCotesPeriode5)) ||
        (typePeriode == 7 && CotesDansListe(majuscules, kCotesPeriode7)) ||
        (modele && IsBulletinModelSetA(modele->Id) && typeMatiereClasse == 1 &&
         CotesDansListe(majuscules, kCotesLettresSetA))) {
        COTE = majuscules;
        return;
    }
    throw EIncorrectValue(kCoteIncorrecte);
}

void TBulletinEleveMatiere::SetCote3(const QString &valeur)
{
    // Follows the pattern of SetCote with fewer scales: there is no yearly ceiling, and the
    // letters tied to a period type or model are not accepted.
    if (valeur.isEmpty()) {
        COTE_3.clear();
        return;
    }
    const QString majuscules = valeur.toUpper();
    const int typeCalcul = CotesTypeCalcul(this);
    // Type 12 uses letters whatever the subject; type 11 does so unless the behaviour grade is
    // numeric, kind 1.
    const bool lettres = (typeCalcul == 11 && CotesTypeComportement(this) != 1) || typeCalcul == 12;
    if (lettres) {
        if (CotesDansListe(majuscules, kCotesLettres)) {
            COTE_3 = majuscules;
            return;
        }
    } else {
        const double maximum = typeCalcul == 5 ? GetCoteMax() : CotesMaxPeriode(this);
        // With a maximum of 0, a type 5 card still takes a 0; the others take no number.
        if (CotesDansBornes(valeur, maximum) && (typeCalcul == 5 || maximum != 0)) {
            COTE_3 = valeur;
            return;
        }
    }
    QString stockee;
    if (CotesCodeNonCote(this, valeur, stockee)) {
        COTE_3 = stockee;
        return;
    }
    throw EIncorrectValue(kCoteIncorrecte);
}

void TBulletinEleveMatiere::SetCoteComportement(const QString &valeur)
{
    if (valeur.isEmpty()) {
        COTE_COMPORTEMENT.clear();
        return;
    }
    const QString v = valeur.toUpper();
    const int type = CotesTypeComportement(this);
    // A not-graded code is valid only where a behaviour grade exists. For another kind it runs
    // into the default case and is refused. The school's own codes are not consulted here.
    if (CotesNonCotee(v) && type >= 1 && type <= 3) {
        COTE_COMPORTEMENT = kCodeNC;
        return;
    }
    // Kind 1 is a number up to the behaviour maximum, kind 2 an appreciation such as TB, kind 3
    // one of V, N and ECA. A case that does not throw falls through to the assignment after the
    // switch.
    switch (type) {
    case 1:
        if (!CotesDansBornes(v, CotesMaxComportement(this)))
            throw EIncorrectValue(kCoteIncorrecte);
        break;
    case 2:
        if (!CotesAppreciation(v))
            throw EIncorrectValue(kValeurInconnue);
        break;
    case 3:
        if (!CotesDansListe(v, kCotesPeriode9))
            throw EIncorrectValue(kValeurInconnue);
        break;
    default:
        // A period without behaviour kind takes no behaviour grade.
        throw EIncorrectValue(kValeurInconnue);
    }
    COTE_COMPORTEMENT = v;
}

void TBulletinEleveMatiere::SetCoteAT(const QString &valeur)
{
    if (valeur.isEmpty()) {
        COTE_AT.clear();
        return;
    }
    const QString v = valeur.toUpper();
    // Accepted whatever the calculation type, and before any scale is tried. Only the built-in
    // list counts, not the school's own codes.
    if (CotesNonCotee(v)) {
        COTE_AT = kCodeNC;
        return;
    }
    // The calculation type picks the scale: the behaviour maximum for 9, the period maximum for
    // 13, appreciation codes for the rest.
    switch (CotesTypeCalcul(this)) {
    case 9:
        if (!CotesDansBornes(v, CotesMaxComportement(this)))
            throw EIncorrectValue(kCoteIncorrecte);
        break;
    case 13:
        if (!CotesDansBornes(v, CotesMaxPeriode(this)))
            throw EIncorrectValue(kCoteIncorrecte);
        break;
    default:
        // The work-attitude scale of type 3 serves every other type.
        if (!CotesAppreciation(v))
            throw EIncorrectValue(kValeurInconnue);
        break;
    }
    COTE_AT = v;
}

// --- failures ----------------------------------------------------------------

bool TBulletinEleveMatiere::IsEchec() const
{
    // An empty or not-graded line is never a failure.
    if (COTE.isEmpty() || COTE == kCodeNC)
        return false;
    // In a period of type 9 only N fails; V, ECA and any number do not.
    if (CotesTypePeriode(this) == 9)
        return COTE.toUpper() == QLatin1String("N");
    double v = 0;
    if (!EvalNumbers::ReadCounted(COTE, &v))
        return false;
    // Same choice of maximum as GetCoteMaxPeriode: per subject on type 5, per period elsewhere.
    return CotesSousMoitie(v, CotesTypeCalcul(this) == 5 ? GetCoteMax() : CotesMaxPeriode(this));
}

// Only a grade that ReadCounted reads can fail, measured against the same maximum that SetCote3
// checks.
bool TBulletinEleveMatiere::IsEchecCote3() const
{
    double v = 0;
    if (!EvalNumbers::ReadCounted(COTE_3, &v))
        return false;
    return CotesSousMoitie(v, CotesTypeCalcul(this) == 5 ? GetCoteMax() : CotesMaxPeriode(this));
}

// Only the numeric behaviour grade, kind 1, can fail; the letter kinds give false.
bool TBulletinEleveMatiere::IsEchecComportement() const
{
    double v = 0;
    return CotesTypeComportement(this) == 1 && EvalNumbers::ReadCounted(COTE_COMPORTEMENT, &v) &&
           CotesSousMoitie(v, CotesMaxComportement(this));
}

bool TBulletinEleveMatiere::IsEchecAT() const
{
    double v = 0;
    if (!EvalNumbers::ReadCounted(COTE_AT, &v))
        return false;
    if (CotesTypeComportement(this) == 1)
        return CotesSousMoitie(v, CotesMaxComportement(this));
    if (CotesTypeCalcul(this) == 13)
        return CotesSousMoitie(v, CotesMaxPeriode(this));
    return false;
}

// Picks out grades that pass but stay under 60 %. With a maximum of 20, an 11 gives 55 < 60 and is
// true, a 12 gives 60 < 60 and is false, and a 9 is already a failure and so left out.
bool TBulletinEleveMatiere::EstSousSoixante() const
{
    double v = 0;
    if (!EvalNumbers::ReadCounted(COTE, &v) || CotesTypePeriode(this) == 9 || IsEchec())
        return false;
    return 5 * v < 3 * CotesMaxPeriode(this);
}

// Applies to cards of type 6 alone. The retained grade is measured against the maximum of the
// card's second period, hence the test for at least two periods before GetItem(1).
bool TBulletinEleveMatiere::IsEchecRetenue() const
{
    if (CotesTypeCalcul(this) != 6)
        return false;
    QString retenue;
    GetCoteRetenue(retenue);
    double v = 0;
    if (!EvalNumbers::ReadCounted(retenue, &v))
        return false;
    TBulletinEleve *b = GetBulletin();
    TBulletinElevePeriodes *periodes = b ? b->GetPeriodes() : nullptr;
    if (!periodes || periodes->Count() < 2)
        return false;
    return CotesSousMoitie(v, periodes->GetItem(1)->GetCoteTotale());
}

// Counts the failed lines of this period by their main grade; the other grades of a line do not
// matter.
int TBulletinElevePeriode::GetNbEchecs()
{
    int n = 0;
    TBulletinEleveMatieres *lignes = GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i)
        if (lignes->GetItem(i)->IsEchec())
            ++n;
    return n;
}

// --- help texts --------------------------------------------------------------

void TBulletinEleveMatiere::GetAideCumul(const QString &cote, QString &texte) const
{
    // Shows the highest grade that the ceiling in SetCote still allows, giving back the grade now
    // in the field. With SEUIL 60, a total of 45 and a grade of 10, the limit is 25. A code such
    // as NC does not convert to an integer and counts as 0.
    bool entier = false;
    int donnee = cote.trimmed().toInt(&entier);
    if (!entier)
        donnee = 0;
    const int seuil = MatiereClasse ? MatiereClasse->SEUIL : 0;
    const int limite = seuil - static_cast<int>(GetTotal()) + donnee;
    texte = QStringLiteral("La cote doit être comprise entre 0 et ") + QString::number(limite);
}

void TBulletinElevePeriode::GetAideCoteComportement(QString &texte) const
{
    // Mirrors the kinds of SetCoteComportement and reads the same lists, so a code added to a list
    // shows up in both the check and the help. Another kind leaves the text empty.
    texte.clear();
    switch (GetTypeCoteComportement()) {
    case 1:
        texte = QStringLiteral("La cote doit être comprise entre 0 et ") +
                EvalNumbers::FormatGeneral(GetCoteComportementMax(), 7) + QStringLiteral(".\n\n") +
                QStringLiteral("Pour ne pas coter cette matiere tapez le code : ") + kCodeNC;
        break;
    case 2:
        // One line per code in table order, starting with "I (Insatisfaisant)".
        for (const TAppreciation &a : kAppreciations)
            texte += QLatin1String(a.code) + QStringLiteral(" (") + QString::fromUtf8(a.nom) +
                     QStringLiteral(")\n");
        break;
    case 3: {
        QStringList codes;
        for (const char *code : kCotesPeriode9)
            codes << QLatin1String(code);
        // Gives "V - N - ECA".
        texte = codes.join(QStringLiteral(" - "));
        break;
    }
    default:
        break;
    }
}
