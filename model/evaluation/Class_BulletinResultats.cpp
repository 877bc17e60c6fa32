/*
 * Derives a report card's figures from the grades stored as text on its lines: a subject's total
 * over the periods and the maximum it is set against, the retained grade, and a period's sum,
 * percentage and failure. A grade enters a sum only when EvalNumbers::ReadCounted accepts it, and
 * its maximum is added under the same test, so an ungraded line weighs on neither side.
 * BulletinContexte::TypeCalcul selects the special rules for types 5, 6 and 12. Nothing is stored
 * here: the figures are worked out again at each call.
 */
#include "core/GlobalRecords.h"
#include "model/evaluation/BulletinContexte.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <cmath>

namespace {

// The position is an index from zero in the card's list of periods, not a PERIODE_NUM. A missing
// card or a position past the end gives null.
TBulletinElevePeriode *ResultatsPeriodeA(TBulletinEleve *b, int position)
{
    TBulletinElevePeriodes *periodes = b ? b->GetPeriodes() : nullptr;
    return periodes && position < periodes->Count() ? periodes->GetItem(position) : nullptr;
}

// The subject's grade at that position, as counted; false when not a number.
bool ResultatsCoteA(const TBulletinEleveMatiere *l, int position, double *valeur)
{
    // The line given may belong to whichever period; its counterpart is looked up in the period at
    // the wanted position.
    const TBulletinEleveMatiere *autre =
        BulletinContexte::LigneDansPeriode(l, ResultatsPeriodeA(l->GetBulletin(), position));
    return autre && EvalNumbers::ReadCounted(autre->COTE, valeur);
}

} // namespace

bool TBulletinEleve::PeriodeComptee(const TBulletinElevePeriode *periode) const
{
    // Types 4 and 6 stay out of the totals whatever the year or the model.
    const int type = periode->GetTypePeriode();
    if (type == 4 || type == 6)
        return false;
    const TEcole *ecole = Eleve ? Eleve->Ecole : nullptr;
    // In school year 2020, unless TYPE_PO is 1, two more periods drop out: number 1, except for
    // models 339, 1000 and 11, and number 5 for class levels 3 to 5. A level 4 pupil on model 20
    // thus loses both.
    if (ecole && ecole->AnneeScolaire == 2020 && GlobalParams.TYPE_PO != 1) {
        const TModeleBulletin *m = GetModeleBulletin();
        const int modele = m ? m->Id : 0;
        if (periode->PERIODE_NUM == 1 && modele != 339 && modele != 1000 && modele != 11)
            return false;
        if (periode->PERIODE_NUM == 5) {
            const int niveau = GetNiveauClasse(Eleve->CLASSE_CODE);
            if (niveau >= 3 && niveau <= 5)
                return false;
        }
    }
    return true;
}

float TBulletinEleveMatiere::GetTotal() const
{
    TBulletinEleve *b = GetBulletin();
    if (!b)
        return 0;
    const int typeCalcul = BulletinContexte::TypeCalcul(b);
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    double somme = 0;
    for (int i = 0; i < periodes->Count(); ++i) {
        TBulletinElevePeriode *p = periodes->GetItem(i);
        const TBulletinEleveMatiere *l = BulletinContexte::LigneDansPeriode(this, p);
        double v = 0;
        if (l && b->PeriodeComptee(p) && EvalNumbers::ReadCounted(l->COTE, &v))
            somme += v;
        const int type = p->GetTypePeriode();
        // Type 12 counts a second grade, COTE_3, in the same period; GetTotalMax then adds the
        // period's maximum a second time to match.
        if (l && typeCalcul == 12 && type != 4 && type != 6 && EvalNumbers::ReadCounted(l->COTE_3, &v))
            somme += v;
    }
    if (typeCalcul == 6 && somme != 0) {
        // The seventh period comes off only when it was summed.
        TBulletinElevePeriode *septieme = ResultatsPeriodeA(b, 6);
        double v7 = 0;
        if (septieme && b->PeriodeComptee(septieme) && ResultatsCoteA(this, 6, &v7))
            somme -= v7;
        // Of the second and third periods one figure remains. With 10 then 14, 24 comes off and
        // their mean 12 goes back in; with 14 then 10, only the 10 comes off and 14 stays.
        if (somme != 0) {
            double g2 = 0;
            double g3 = 0;
            const bool g2Nombre = ResultatsCoteA(this, 1, &g2);
            if (!ResultatsCoteA(this, 2, &g3))
                g3 = 0;
            if (!g2Nombre)
                g2 = 0;
            if (g2Nombre && g3 > g2)
                somme = somme - g2 - g3 + (g2 + g3) / 2;
            else
                somme -= g3;
        }
    }
    const TModeleBulletin *m = b->GetModeleBulletin();
    if (m && (m->Id == 11 || m->Id == 339 || m->Id == 1000)) {
        const TBulletinEleveMatiere *premiere =
            BulletinContexte::LigneDansPeriode(this, ResultatsPeriodeA(b, 0));
        double v = 0;
        if (premiere && EvalNumbers::ReadCounted(premiere->COTE_2, &v))
            somme += v;
    }
    return static_cast<float>(somme);
}

float TBulletinEleveMatiere::GetTotalMax() const
{
    TBulletinEleve *b = GetBulletin();
    if (!b || !MatiereClasse)
        return 0;
    const int typeCalcul = BulletinContexte::TypeCalcul(b);
    TBulletinElevePeriodes *periodes = b->GetPeriodes();
    double somme = 0;
    for (int i = 0; i < periodes->Count(); ++i) {
        TBulletinElevePeriode *p = periodes->GetItem(i);
        const TBulletinEleveMatiere *l = BulletinContexte::LigneDansPeriode(this, p);
        if (!l)
            continue;
        const int type = p->GetTypePeriode();
        double v = 0;
        if (EvalNumbers::ReadCounted(l->COTE, &v)) {
            // Type 5 takes the maximum from the class subject according to the period's type;
            // types other than 1, 2 and 3 add nothing.
            if (typeCalcul == 5) {
                if (type == 1)
                    somme += MatiereClasse->MAX_PERIODE;
                else if (type == 2)
                    somme += MatiereClasse->MAX_BILAN;
                else if (type == 3)
                    somme += MatiereClasse->MAX_BILAN2;
            } else if (b->PeriodeComptee(p)) {
                somme += p->GetCoteTotale();
            }
        }
        if (typeCalcul == 12 && type != 4 && type != 6 && EvalNumbers::ReadCounted(l->COTE_3, &v))
            somme += p->GetCoteTotale();
    }
    // Follows GetTotal: the seventh period's maximum comes off, then the third's, since the second
    // and third together yield a single grade.
    if (typeCalcul == 6 && somme != 0) {
        double v = 0;
        TBulletinElevePeriode *septieme = ResultatsPeriodeA(b, 6);
        if (septieme && b->PeriodeComptee(septieme) && ResultatsCoteA(this, 6, &v))
            somme -= septieme->GetCoteTotale();
        if (ResultatsCoteA(this, 2, &v))
            somme -= ResultatsPeriodeA(b, 2)->GetCoteTotale();
    }
    return static_cast<float>(somme);
}

void TBulletinEleveMatiere::GetCoteRetenue(QString &texte) const
{
    texte.clear();
    TBulletinEleve *b = GetBulletin();
    if (BulletinContexte::TypeCalcul(b) != 6)
        return;
    double g2 = 0;
    double g3 = 0;
    const bool g2Nombre = ResultatsCoteA(this, 1, &g2);
    const bool g3Nombre = ResultatsCoteA(this, 2, &g3);
    // Without a number in the second period no grade is retained, even when the third has one.
    // "NC" is shown only if the second reads so and the third is not a number either.
    if (!g2Nombre) {
        if (!g3Nombre) {
            const TBulletinEleveMatiere *deuxieme =
                BulletinContexte::LigneDansPeriode(this, ResultatsPeriodeA(b, 1));
            QString formatee;
            if (deuxieme)
                deuxieme->GetCoteFormatee(formatee);
            if (formatee == QLatin1String("NC"))
                texte = formatee;
        }
        return;
    }
    // Same rule as in GetTotal: 10 then 14 gives 12, while 14 then 10 gives 14.
    const double retenue = g3Nombre && g3 > g2 ? (g2 + g3) / 2 : g2;
    texte = EvalNumbers::FormatGeneral(retenue, 3);
}

void TBulletinEleveMatiere::GetPourcentagePeriode(QString &texte) const
{
    double v = 0;
    if (!EvalNumbers::ReadCounted(COTE, &v)) {
        texte = QStringLiteral("NC");
        return;
    }
    const double maximum = Periode ? Periode->GetCoteTotale() : 0.0;
    if (maximum == 0) {
        texte.clear(); // no maximum, no percentage
        return;
    }
    const double pourcentage = 100 / maximum * v;
    texte = EvalNumbers::FormatGeneral(pourcentage, 3);
    // A comma means the figure is not whole, so it is rounded again from the full value: 13 on 30
    // gives 43,33, while 15 on 20 stays 75.
    if (texte.contains(QLatin1Char(','))) {
        // Two decimals, ties away from zero like every figure of the card.
        const double centiemes = std::round(pourcentage * 100) / 100;
        texte = QString::number(centiemes, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    }
}

float TBulletinElevePeriode::GetTotalPeriode()
{
    double somme = 0;
    TBulletinEleveMatieres *lignes = GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        double v = 0;
        if (EvalNumbers::ReadCounted(lignes->GetItem(i)->COTE, &v))
            somme += v;
    }
    return static_cast<float>(somme);
}

// Points and maxima are summed over the graded lines before dividing, so it is not a mean of
// percentages: 12 on 20 and 15 on 20 make 27 on 40, or 67,5%. The text stays empty when no maximum
// was added.
void TBulletinElevePeriode::GetPourcentageTexte(QString &texte)
{
    texte.clear();
    const bool type5 = BulletinContexte::TypeCalcul(Bulletin) == 5;
    double points = 0;
    double maxima = 0;
    TBulletinEleveMatieres *lignes = GetMatieres();
    for (int i = 0; i < lignes->Count(); ++i) {
        const TBulletinEleveMatiere *l = lignes->GetItem(i);
        double v = 0;
        if (!EvalNumbers::ReadCounted(l->COTE, &v))
            continue;
        points += v;
        maxima += type5 ? l->GetCoteMaxPeriode() : GetCoteTotale();
    }
    if (maxima == 0)
        return;
    texte = EvalNumbers::FormatGeneral(points / maxima * 100, 3, 3) + QLatin1Char('%');
}

// Reads the displayed percentage back instead of computing its own, so the verdict agrees with the
// figure shown. Exactly 50 is not a failure.
bool TBulletinElevePeriode::IsEchecPeriode()
{
    QString texte;
    GetPourcentageTexte(texte);
    if (texte.isEmpty())
        return false; // nothing graded: not evaluated, not failed
    // The percent sign must go before the text can be read as a number.
    texte.chop(1);
    double v = 0;
    return EvalNumbers::ReadNumber(texte, &v) && v < 50;
}
