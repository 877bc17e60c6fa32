/*
 * Works out the yearly figures of a report card: totals, percentages, failures and global letters.
 * The card methods walk the lines of the first period, one per subject, and ask each line for its
 * yearly result. A line in turn finds its own subject in the other periods through
 * LigneDansPeriode and reads the grades there as text, skipping those that ReadCounted does not
 * count. Modular subjects take their module mean instead of a total over a maximum. Results go
 * back as return values or through reference parameters, with 0 or an empty text when there is
 * nothing to compute from; GlobalParams.POURC_OME decides whether subjects flagged FLG_NOT_EXAM
 * take part in some of them.
 */
#include "core/GlobalRecords.h"
#include "model/evaluation/BulletinContexte.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"

#include <cmath>
#include <cstddef>

namespace {

// The module mean of a modular subject, -1 when it has none.
double AnnuelMoyenneModules(const TBulletinEleveMatiere *l)
{
    // GetModules is not const, so the cast lets the const line methods of this file reach the
    // mean. Callers must test for -1 before they add the value to a sum.
    return const_cast<TBulletinEleveMatiere *>(l)->GetModules()->GetMoyenne();
}

// Total of the subject's numeric grades of the periods numbered 1 to `dernier`.
float AnnuelTotalPeriodes(const TBulletinEleveMatiere *l, int dernier, float &maximum, bool &echec)
{
    // The maximum grows only with periods that hold a counted grade, so an ungraded period does
    // not pull the result down. With 12 and 7 in two periods out of 20, the total is 19 of 40 and
    // echec is true, as 38 < 40.
    double total = 0;
    double max = 0;
    TBulletinEleve *b = l->GetBulletin();
    for (int numero = 1; b && numero <= dernier; ++numero) {
        TBulletinElevePeriode *p = b->GetPeriodes()->FindPeriode(numero);
        // A period number the card lacks gives a null p; LigneDansPeriode then returns null, and p
        // is not dereferenced below.
        const TBulletinEleveMatiere *autre = BulletinContexte::LigneDansPeriode(l, p);
        double v = 0;
        if (autre && EvalNumbers::ReadCounted(autre->COTE, &v)) {
            total += v;
            max += p->GetCoteTotale();
        }
    }
    maximum = static_cast<float>(max);
    // Without any counted grade this compares 0 with 0 and gives no failure.
    echec = 2 * total < max;
    return static_cast<float>(total);
}

// The lines of the first period, one per class subject.
TBulletinEleveMatieres *AnnuelLignes(TBulletinEleve *b)
{
    // Null when the card has no period. Callers test the pointer before they loop.
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    return periodes->Count() > 0 ? periodes->GetItem(0)->GetMatieres() : nullptr;
}

// Tendency counts of three (two) subjects and the letter they give; -1:
// any count.
struct TRegleTendance
{
    // h is the number of modular lines whose subject has one hour; a to d are the numbers of lines
    // with that tendency letter.
    int h, a, b, c, d;
    const char *lettre;
};

// The counts of a row add up to three subjects. The rows with h = 3 must stay after the general
// row for the same letters, because the last match wins: one A, one B and one D give C, but B when
// all three subjects have one hour.
constexpr TRegleTendance kReglesTendances8[] = {
    {-1, 3, -1, -1, -1, "A"}, {-1, 2, 1, -1, -1, "A"}, {-1, 2, -1, 1, -1, "B"},  {-1, 2, -1, -1, 1, "B"},
    {-1, 1, 2, -1, -1, "B"},  {-1, 1, -1, 2, -1, "C"}, {-1, 1, -1, -1, 2, "D"},  {-1, 1, 1, 1, -1, "B"},
    {-1, 1, 1, -1, 1, "C"},   {-1, 1, -1, 1, 1, "C"},  {3, 1, 1, -1, 1, "B"},    {-1, -1, 3, -1, -1, "B"},
    {-1, -1, 2, 1, -1, "B"},  {-1, -1, 2, -1, 1, "C"}, {-1, -1, 1, 2, -1, "C"},  {-1, -1, 1, -1, 2, "D"},
    {-1, -1, 1, 1, 1, "D"},   {3, -1, 2, -1, 1, "B"},  {3, -1, 1, 1, 1, "C"},    {-1, -1, -1, 3, -1, "C"},
    {-1, -1, -1, 2, 1, "D"},  {-1, -1, -1, 1, 2, "D"}, {-1, -1, -1, -1, 3, "D"},
};

// The counts of a row add up to two subjects, and h plays no part here. Two rows never compete for
// the same pair of letters, so their order is free as long as two subjects are counted.
constexpr TRegleTendance kReglesTendances9[] = {
    {-1, 2, -1, -1, -1, "A"}, {-1, 1, 1, -1, -1, "B"},  {-1, 1, -1, 1, -1, "B"}, {-1, 1, -1, -1, 1, "C"},
    {-1, -1, 2, -1, -1, "B"}, {-1, -1, 1, 1, -1, "B"},  {-1, -1, 1, -1, 1, "C"}, {-1, -1, -1, 2, -1, "C"},
    {-1, -1, -1, 1, 1, "D"},  {-1, -1, -1, -1, 2, "D"},
};

// A negative expected count is the wildcard of the rule tables; 0 would demand that no subject has
// the letter.
bool AnnuelCompte(int attendu, int compte)
{
    return attendu < 0 || attendu == compte;
}

// The table size is deduced from the argument, so rows can be added to either table without
// touching a count elsewhere.
template <std::size_t N>
void AnnuelLettreGlobale(TBulletinEleve *b, int typeMatiere, const TRegleTendance (&regles)[N],
                         QString &texte)
{
    // The B count is named bb because b is the card.
    int h = 0, a = 0, bb = 0, c = 0, d = 0;
    TBulletinEleveMatieres *lignes = AnnuelLignes(b);
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        // Only modular lines of the asked type count. A line left out here adds nothing to the
        // hour count either.
        if (!l->MatiereClasse || l->MatiereClasse->TYPE_MATIERE != typeMatiere || !l->EstModulaire())
            continue;
        // Trimming and upper case let " b" count as B. Any other text adds to none of the four
        // letters, though its line can still add to h.
        const QString t = l->TENDANCE.trimmed().toUpper();
        a += t == QLatin1String("A");
        bb += t == QLatin1String("B");
        c += t == QLatin1String("C");
        d += t == QLatin1String("D");
        h += l->MatiereClasse->NB_HEURE_MATIERE == 1;
    }
    // Cleared first, so the caller gets an empty text when no rule matches.
    texte.clear();
    // Every matching rule sets the letter: the last match wins.
    for (const TRegleTendance &r : regles)
        if (AnnuelCompte(r.h, h) && AnnuelCompte(r.a, a) && AnnuelCompte(r.b, bb) && AnnuelCompte(r.c, c) &&
            AnnuelCompte(r.d, d))
            texte = QLatin1String(r.lettre);
}

// Percentage over the subjects of one type, each weighing 100. A modular subject with mean 60 and
// a plain one with 14 of 20 give (60 + 70) / 200, so 65. Mode 1 ignores the second session; in
// other modes its result replaces the yearly total of a plain subject.
float AnnuelPourcentageMatieres(TBulletinEleve *b, int typeMatiere, int mode)
{
    double points = 0;
    double maxima = 0;
    bool compte = false;
    TBulletinEleveMatieres *lignes = AnnuelLignes(b);
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        if (!l->MatiereClasse || l->MatiereClasse->TYPE_MATIERE != typeMatiere)
            continue;
        if (l->EstModulaire()) {
            const double m = AnnuelMoyenneModules(l);
            // -1 marks a subject without a module mean; it must not enter the sum as a grade, nor
            // add to the maxima.
            if (m > -1) {
                points += m;
                maxima += 100;
                compte = true;
            }
            continue;
        }
        compte = true;
        const double total = l->GetTotal();
        const double max = l->GetTotalMax();
        // Modular lines have already left the loop body, so the second session never replaces a
        // module mean here.
        if (mode != 1 && l->HasCoteSecondeSession()) {
            float pourcentage = 0;
            float maximum = 0;
            l->GetResultatSecondeSession(pourcentage, maximum);
            if (maximum > 0) {
                points += pourcentage;
                maxima += maximum;
                // Without this jump the subject would be counted twice, once for the second
                // session and once for its yearly total.
                continue;
            }
        }
        if (max > 0) {
            points += total / max * 100;
            maxima += 100;
        }
    }
    return compte && maxima > 0 ? static_cast<float>(points / maxima * 100) : 0.0F;
}

} // namespace

// Decides between the two ways of computing a subject in this file: module mean when true, total
// over maximum when false. A line without class subject is not modular.
bool TBulletinEleveMatiere::EstModulaire() const
{
    return MatiereClasse && MatiereClasse->TYPE_MATIERE != 3 && MatiereClasse->SEUIL >= 1;
}

// A modular subject fails with a mean under 50 and does not fail when it has no mean. Another
// subject fails under half of its maximum: 19 of 40 fails, 20 of 40 passes, and 0 of 0 is no
// failure.
bool TBulletinEleveMatiere::IsEchecAnnuel() const
{
    if (EstModulaire()) {
        const double m = AnnuelMoyenneModules(this);
        return m > -1 && m < 50;
    }
    return 2 * static_cast<double>(GetTotal()) < GetTotalMax();
}

void TBulletinEleveMatiere::GetPourcentageAnnuelTexte(QString &texte) const
{
    if (EstModulaire()) {
        // The two zeros are ignored, since the overload takes the module mean for a modular
        // subject.
        GetPourcentageAnnuelTexte(texte, 0, 0);
        return;
    }
    const float max = GetTotalMax();
    GetPourcentageAnnuelTexte(texte, max != 0 ? GetTotal() : 0, max);
}

// Writes the percentage of the given total, or the module mean for a modular subject. With 14 of
// 20 it formats 100 / 20 * 14, so 70. The text stays empty when there is no mean or the maximum is
// 0.
void TBulletinEleveMatiere::GetPourcentageAnnuelTexte(QString &texte, float total, float maximum) const
{
    texte.clear();
    if (EstModulaire()) {
        const double m = AnnuelMoyenneModules(this);
        if (m != -1)
            texte = EvalNumbers::FormatGeneral(m, 3);
        return;
    }
    const double max = maximum;
    if (max != 0)
        texte = EvalNumbers::FormatGeneral(100 / max * total, 3);
}

// Brings the yearly total to the given scale and rounds to a whole number. On a scale of 100, 25
// of 40 is 62.5 and becomes 62, while 27 of 40 is 67.5 and becomes 68. A zero maximum gives an
// empty text.
void TBulletinEleveMatiere::GetPourcentageArrondi(int echelle, QString &texte) const
{
    texte.clear();
    const float max = GetTotalMax();
    if (max == 0)
        return;
    // Halves go to the even neighbour.
    const float valeur = static_cast<float>(echelle) / max * GetTotal();
    // nearbyint follows the current floating-point rounding mode; the default one gives the rule
    // above.
    texte = QString::number(static_cast<long long>(std::nearbyint(valeur)));
}

// Cards of calculation type 8 show the plain mean of their module percentages; other cards show
// the yearly percentage rounded on 100.
void TBulletinEleveMatiere::GetPourcentageListe(QString &texte) const
{
    if (BulletinContexte::TypeCalcul(GetBulletin()) != 8) {
        GetPourcentageArrondi(100, texte);
        return;
    }
    texte.clear();
    TBulletinEleveMatiereModules *modules = const_cast<TBulletinEleveMatiere *>(this)->GetModules();
    double somme = 0;
    int n = 0;
    for (int i = 0; i < modules->Count(); ++i) {
        double v = 0;
        // A module whose percentage does not read as a number is left out of both the sum and the
        // divisor.
        if (EvalNumbers::ReadNumber(modules->GetItem(i)->POURCENTAGE, &v, true)) {
            somme += v;
            ++n;
        }
    }
    if (n > 0)
        texte = EvalNumbers::FormatGeneral(somme / n, 7);
}

// Any text counts, even a code that is not a number. GetResultatSecondeSession deals with that
// case by falling back on an earlier period.
bool TBulletinEleveMatiere::HasCoteSecondeSession() const
{
    TBulletinEleve *b = GetBulletin();
    const TBulletinEleveMatiere *l =
        b ? BulletinContexte::LigneDansPeriode(this, b->GetPeriodeSecondeSession()) : nullptr;
    return l && !l->COTE.isEmpty();
}

// Gives the second-session grade as a percentage, or else the grade of the period before it. The
// maximum is 100 on every path, and the percentage stays 0 when no grade can be used.
void TBulletinEleveMatiere::GetResultatSecondeSession(float &pourcentage, float &maximum) const
{
    pourcentage = 0;
    maximum = 100;
    TBulletinEleve *b = GetBulletin();
    if (!b)
        return;
    TBulletinElevePeriode *r = b->GetPeriodeSecondeSession();
    double g = -1;
    const TBulletinEleveMatiere *lr = BulletinContexte::LigneDansPeriode(this, r);
    // Put back to -1 so that whatever a failed read left in g is not taken for a grade.
    if (!lr || !EvalNumbers::ReadCounted(lr->COTE, &g))
        g = -1;
    if (g > -1) {
        const double max = r->GetCoteTotale();
        // 12 in a period with a total of 20 gives 60.
        pourcentage = max != 0 ? static_cast<float>(g / max * 100) : 0.0F;
        return;
    }
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    // The period numbered just before the second session is tried first. Without a second session,
    // or without that number, the last period of the card stands in.
    TBulletinElevePeriode *q = r ? periodes->FindPeriode(r->PERIODE_NUM - 1) : nullptr;
    if (!q)
        q = periodes->GetDernierePeriode();
    const TBulletinEleveMatiere *lq = BulletinContexte::LigneDansPeriode(this, q);
    double v = 0;
    TModeleBulletin *modele = b->GetModeleBulletin();
    const TModeleBulletinPeriode *mq =
        modele && q ? modele->GetPeriodes()->FindByNum(q->PERIODE_NUM) : nullptr;
    // The maximum comes from the card's model here, not from the period itself. Without a model,
    // or a model period of that number, it is 0 and the percentage remains 0.
    const double max = mq ? mq->COTE_TOTAL : 0.0;
    if (lq && EvalNumbers::ReadCounted(lq->COTE, &v) && max != 0)
        pourcentage = static_cast<float>(v / max * 100);
}

// The second session takes precedence over the yearly percentage, but only for a subject with a
// yearly maximum.
void TBulletinEleveMatiere::GetPourcentageAnnuelAvecSecondeSession(QString &texte) const
{
    if (HasCoteSecondeSession() && GetTotalMax() != 0) {
        float pourcentage = 0;
        float maximum = 0;
        GetResultatSecondeSession(pourcentage, maximum);
        texte = EvalNumbers::FormatGeneral(pourcentage, 3);
        return;
    }
    GetPourcentageAnnuelTexte(texte);
}

bool TBulletinEleveMatiere::IsEchecAvecSecondeSession() const
{
    if (HasCoteSecondeSession()) {
        float pourcentage = 0;
        float maximum = 0;
        GetResultatSecondeSession(pourcentage, maximum);
        // Strict comparison: exactly 50 passes.
        return pourcentage < 50;
    }
    return IsEchecAnnuel();
}

// Leaves the text as it was when the last period is not of type 4 or holds no counted grade.
// Callers therefore pass an empty text and test it afterwards, as ListeMatieresEntre does.
void TBulletinEleveMatiere::GetPourcentageSecondeSession(QString &texte) const
{
    TBulletinEleve *b = GetBulletin();
    TBulletinElevePeriode *derniere = b ? b->GetPeriodes()->GetDernierePeriode() : nullptr;
    if (!derniere || derniere->GetTypePeriode() != 4)
        return;
    const TBulletinEleveMatiere *l = BulletinContexte::LigneDansPeriode(this, derniere);
    double v = 0;
    const double max = derniere->GetCoteTotale();
    if (l && EvalNumbers::ReadCounted(l->COTE, &v) && max != 0)
        texte = EvalNumbers::FormatGeneral(100 / max * v, 3);
}

// Covers the periods numbered 1 to 3; the maximum covers only those with a counted grade.
float TBulletinEleveMatiere::GetTotalTroisPeriodes(float &maximum, bool &echec) const
{
    return AnnuelTotalPeriodes(this, 3, maximum, echec);
}

float TBulletinEleveMatiere::GetTotalDeuxPeriodes(float &maximum, bool &echec) const
{
    return AnnuelTotalPeriodes(this, 2, maximum, echec);
}

float TBulletinEleveMatiere::GetTotalPeriodesType1() const
{
    TBulletinEleve *b = GetBulletin();
    // TypeCalcul answers 0 for a null card, so past this test b is set and needs no check of its
    // own.
    if (BulletinContexte::TypeCalcul(b) != 5)
        return 0;
    double total = 0;
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    for (int i = 0; i < periodes->Count(); ++i) {
        TBulletinElevePeriode *p = periodes->GetItem(i);
        const TBulletinEleveMatiere *l = BulletinContexte::LigneDansPeriode(this, p);
        double v = 0;
        if (p->GetTypePeriode() == 1 && l && EvalNumbers::ReadCounted(l->COTE, &v))
            total += v;
    }
    return static_cast<float>(total);
}

// Takes in each period of type 1, graded or not: four such periods with MAX_PERIODE 20 give 80.
float TBulletinEleveMatiere::GetTotalMaxPeriodesType1() const
{
    TBulletinEleve *b = GetBulletin();
    if (BulletinContexte::TypeCalcul(b) != 5 || !MatiereClasse)
        return 0;
    int n = 0;
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    for (int i = 0; i < periodes->Count(); ++i)
        n += periodes->GetItem(i)->GetTypePeriode() == 1;
    return static_cast<float>(n * MatiereClasse->MAX_PERIODE);
}

// --- periods -------------------------------------------------------------------

float TBulletinElevePeriode::GetPourcentageTypeMatiere(int typeMatiere)
{
    // Sums the counted grades of one subject type in this period. Each graded line adds the same
    // period maximum, so 12 and 9 out of 20 give 21 of 40, which is 52.5. Ungraded lines add
    // nothing to either sum.
    double points = 0;
    double maxima = 0;
    TBulletinEleveMatieres *lignes = GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        double v = 0;
        if (l->MatiereClasse && l->MatiereClasse->TYPE_MATIERE == typeMatiere &&
            EvalNumbers::ReadCounted(l->COTE, &v)) {
            points += v;
            maxima += GetCoteTotale();
        }
    }
    return maxima > 0 ? static_cast<float>(points / maxima * 100) : 0.0F;
}

float TBulletinElevePeriode::GetPourcentageMaxMatiere()
{
    // Each subject weighs by its own maximum, chosen by the kind of period. 15 of 20 and 30 of 60
    // give 45 of 80, so 56.25, where a mean of the two percentages would give 62.5.
    const int type = GetTypePeriode();
    double points = 0;
    double maxima = 0;
    TBulletinEleveMatieres *lignes = GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        double v = 0;
        if (!l->MatiereClasse || !EvalNumbers::ReadCounted(l->COTE, &v))
            continue;
        points += v;
        maxima += type == 1   ? l->MatiereClasse->MAX_PERIODE
                  : type == 2 ? l->MatiereClasse->MAX_BILAN
                              : l->MatiereClasse->MAX_BILAN2;
    }
    return maxima > 0 ? static_cast<float>(points / maxima * 100) : 0.0F;
}

// --- card ----------------------------------------------------------------------

float TBulletinEleve::GetPourcentageAnnuel()
{
    TBulletinEleveMatieres *lignes = AnnuelLignes(this);
    if (!lignes)
        return 0;
    // Type 5 divides the sum of points by the sum of maxima, so large subjects weigh more: 10 of
    // 20 with 90 of 100 gives 100 of 120, about 83.3. Other types take the mean of the
    // percentages, here 70.
    if (BulletinContexte::TypeCalcul(this) == 5) {
        double total = 0;
        double max = 0;
        for (int i = 0; i < lignes->Count(); ++i) {
            total += lignes->GetItem(i)->GetTotal();
            max += lignes->GetItem(i)->GetTotalMax();
        }
        return max > 0 ? static_cast<float>(total / max * 100) : 0.0F;
    }
    double somme = 0;
    int n = 0;
    for (int i = 0; i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        // With POURC_OME set, flagged subjects leave both the sum and the divisor.
        if (GlobalParams.POURC_OME && l->MatiereClasse && l->MatiereClasse->FLG_NOT_EXAM)
            continue;
        if (l->EstModulaire()) {
            const double m = AnnuelMoyenneModules(l);
            if (m > -1) {
                somme += m;
                ++n;
            }
            continue;
        }
        const double max = l->GetTotalMax();
        if (max != 0) {
            somme += l->GetTotal() / max * 100;
            ++n;
        }
    }
    return n > 0 ? static_cast<float>(somme / n) : 0.0F;
}

bool TBulletinEleve::IsEchecAnnuel()
{
    // The verdict falls on the rounded percentage, so it can differ from a test on the raw value
    // just below 50.
    return EvalNumbers::RoundGeneral(GetPourcentageAnnuel()) < 50;
}

// Counts yearly failures only; a second-session result does not change the number.
int TBulletinEleve::GetNbEchecs()
{
    int n = 0;
    TBulletinEleveMatieres *lignes = AnnuelLignes(this);
    for (int i = 0; lignes && i < lignes->Count(); ++i)
        n += lignes->GetItem(i)->IsEchecAnnuel();
    return n;
}

bool TBulletinEleve::IsEchec70PourcentHeures()
{
    // Tells whether the failed subjects take up more than 70 % of the class's weekly load in
    // NB_HEURE_MATIERE. With 30 hours in all, 21 failed hours give 210 > 210, which is false, and
    // 22 give true.
    double echecs = 0;
    TBulletinEleveMatieres *lignes = AnnuelLignes(this);
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        if (!l->MatiereClasse || (GlobalParams.POURC_OME && l->MatiereClasse->FLG_NOT_EXAM))
            continue;
        if (l->IsEchecAnnuel())
            echecs += l->MatiereClasse->NB_HEURE_MATIERE;
    }
    double heures = 0;
    // The whole is summed over the class's subjects, not over the card's lines. A missing list
    // counts as 0 hours.
    for (int i = 0; MatieresClasse && i < MatieresClasse->Count(); ++i)
        heures += MatieresClasse->GetItem(i)->NB_HEURE_MATIERE;
    // Above 70 %, compared without a product through 0.7.
    return echecs > 0 && 10 * echecs > 7 * heures;
}

// Mean of the yearly percentages of one subject type, each subject weighing the same. Modular
// subjects get no special treatment here: the total and maximum are used for all lines.
float TBulletinEleve::GetPourcentageType(int typeMatiere)
{
    double somme = 0;
    int n = 0;
    TBulletinEleveMatieres *lignes = AnnuelLignes(this);
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        if (!l->MatiereClasse || l->MatiereClasse->TYPE_MATIERE != typeMatiere)
            continue;
        const double max = l->GetTotalMax();
        if (max != 0) {
            somme += l->GetTotal() / max * 100;
            ++n;
        }
    }
    return n > 0 ? static_cast<float>(somme / n) : 0.0F;
}

// Mode 1 leaves the second session out, as in the helper.
float TBulletinEleve::GetPourcentageMatieres8(int mode)
{
    return AnnuelPourcentageMatieres(this, 8, mode);
}

float TBulletinEleve::GetPourcentageMatieres9(int mode)
{
    return AnnuelPourcentageMatieres(this, 9, mode);
}

// Uses the table for three subjects; the text is empty when no row fits.
void TBulletinEleve::GetLettreGlobale8(QString &texte)
{
    AnnuelLettreGlobale(this, 8, kReglesTendances8, texte);
}

void TBulletinEleve::GetLettreGlobale9(QString &texte)
{
    AnnuelLettreGlobale(this, 9, kReglesTendances9, texte);
}

// Collects the lines whose percentage lies strictly between the bounds: with 50 and 60, neither 50
// nor 60 is taken. The list holds pointers to the first period's own lines, not copies.
void TBulletinEleve::ListeMatieresEntre(QList<TBulletinEleveMatiere *> &liste, float borneInf, float borneSup)
{
    liste.clear();
    const int typeCalcul = BulletinContexte::TypeCalcul(this);
    TBulletinEleveMatieres *lignes = AnnuelLignes(this);
    for (int i = 0; lignes && i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *l = lignes->GetItem(i);
        QString texte;
        // For an AJOURNE line the second-session percentage comes first, except on cards of type 5
        // and 8.
        if (typeCalcul != 5 && typeCalcul != 8 && l->AJOURNE)
            l->GetPourcentageSecondeSession(texte);
        // Still empty when the second session was not asked for or gave no grade; the ordinary
        // list percentage then decides.
        if (texte.isEmpty())
            l->GetPourcentageListe(texte);
        double p = 0;
        if (EvalNumbers::ReadNumber(texte, &p) && borneInf < p && p < borneSup)
            liste.append(l);
    }
}
