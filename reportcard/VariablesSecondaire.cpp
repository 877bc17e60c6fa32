// The fillers of the secondary templates: the review ("bilan") cards of
// calculation type 5 and the two-year cards of the first and upper degrees.

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "model/evaluation/Class_BulletinClasseCommunications.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/VariablesBulletin.h"
#include "reportcard/VariablesOutils.h"

#include <QSettings>

using namespace VariablesOutils;

namespace {

// Put in front of the titulaire comment wherever one is joined to the subject remarks of a slot,
// for the current year and the previous year alike.
const QString kCommentairesTitulaire = QStringLiteral("Commentaires du titulaire : ");

QString Num(int n)
{
    return QString::number(n);
}

// The key of a class-subject type on a review card; types above 5 have none.
QString PrefixeBilan(int type)
{
    // A line's full key is this prefix plus a running number, so the second line of type 0 becomes
    // M2 and the first of type 5 becomes COMPO1.
    switch (type) {
    case 0:
        return QStringLiteral("M");
    case 1:
        return QStringLiteral("ACT");
    case 5:
        return QStringLiteral("COMPO");
    default:
        return QString();
    }
}

// Looks up the class message by period number (PERIODE_NUM), not by list index. A missing student,
// class or message gives an empty text, so callers can pose the result without testing it.
QString CommunicationClasse(TEleve *eleve, int periode)
{
    if (!eleve || !eleve->Classe)
        return QString();
    const TBulletinClasseCommunication *c = eleve->Classe->GetCommunicationBulletin(periode);
    return c ? c->Communication : QString();
}

// Takes a zero-based list position, not a PERIODE_NUM. A null bulletin or a position outside the
// list gives null, which lets callers ask for a previous-year period without first checking that
// the year had that many.
TBulletinElevePeriode *PeriodeIndex(TBulletinEleve *bulletin, int index)
{
    if (!bulletin || index < 0)
        return nullptr;
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    return index < periodes->Count() ? periodes->GetItem(index) : nullptr;
}

// The year stored on the bulletin wins when it is positive; otherwise the school's current year is
// used, and 0 when there is no student or school. The bulletin itself must not be null.
int AnneeDuBulletin(const TBulletinEleve *bulletin)
{
    if (bulletin->AnneeScolaire > 0)
        return bulletin->AnneeScolaire;
    return bulletin->Eleve && bulletin->Eleve->Ecole ? bulletin->Eleve->Ecole->AnneeScolaire : 0;
}

// A deployment's particular school number (FaseParticulier1, 2, 3).
bool EcoleNumero(int rang)
{
    const QString fase =
        QSettings().value(QStringLiteral("Deploiement/FaseParticulier%1").arg(rang)).toString().trimmed();
    // An unset or blank setting never matches, even if GlobalParams.FASE is blank too, so a
    // deployment without these settings gets false for each rank.
    return !fase.isEmpty() && fase == GlobalParams.FASE.trimmed();
}

// Both bounds are included: Entre(modele, 201, 299) accepts 201 and 299.
bool Entre(int valeur, int bas, int haut)
{
    return valeur >= bas && valeur <= haut;
}

// Half-days of one period: justified, unjustified, late arrivals and, for the
// models 201 to 299, not accepted.
void AbsencesPeriode(TListeVariables &v, TAbsences *a, const TBulletinElevePeriode *p, int slot, int modele)
{
    // Callers pass the absences and the period straight through; if either is missing, the slot
    // gets no absence keys at all rather than zeros.
    if (!a || !p)
        return;
    const TDateTime debut = p->GetDateDebut();
    const TDateTime fin = p->GetDateFin();
    Pose(v, QStringLiteral("ABSJUSP") + Num(slot), Num(a->CountHalfDaysJustified(debut, fin)));
    Pose(v, QStringLiteral("ABSNJUSP") + Num(slot), Num(a->CountHalfDaysUnjustified(debut, fin)));
    Pose(v, QStringLiteral("RETP") + Num(slot), Num(a->CountLateArrivals(debut, fin)));
    if (Entre(modele, 201, 299))
        Pose(v, QStringLiteral("ABSNRECP") + Num(slot), Num(a->CountHalfDaysInvalid(debut, fin)));
}

// COTEDUP, REMP, P..CM, P..CC, MAXCOTEDUP of a slot.
void VariablesDeSlot(TListeVariables &v, const TBulletinElevePeriode *p, int slot)
{
    // The slot is the column on the card, chosen by the caller, and need not equal the period's
    // own number. The period must not be null.
    const QString n = Num(slot);
    Pose(v, QStringLiteral("COTEDUP") + n, p->GetCoteEducateur());
    Pose(v, QStringLiteral("REMP") + n, p->REMARQUES_EDUCATEUR);
    Pose(v, QStringLiteral("P") + n + QStringLiteral("CM"), Maximum(p->GetCoteTotale()));
    Pose(v, QStringLiteral("P") + n + QStringLiteral("CC"), Maximum(p->GetCoteComportementMax()));
    // Without a positive maximum the key is not posed here. With COTE_EDU at 20 the text is "/20".
    if (GlobalParams.COTE_EDU > 0)
        Pose(v, QStringLiteral("MAXCOTEDUP") + n, QLatin1Char('/') + Num(GlobalParams.COTE_EDU));
}

// "Oui"/"Non" for the yes-no grades of some first-degree models; an empty
// grade of a period of type 5 is "Non" once the slot before has a value.
QString OuiNon(const QString &cote, int typePeriode, const QString &avant)
{
    if (cote == QLatin1String("O"))
        return QStringLiteral("Oui");
    if (cote == QLatin1String("N"))
        return QStringLiteral("Non");
    // For a type 5 period, an empty grade after a slot holding "12" becomes "Non", while an empty
    // grade after an empty slot stays empty. The result depends on the slot before, so slots have
    // to be filled in ascending order.
    if (cote.isEmpty() && typePeriode == 5 && !avant.isEmpty())
        return QStringLiteral("Non");
    // Anything else, such as a number, passes through unchanged, so ordinary grades survive in
    // models that mix both kinds.
    return cote;
}

} // namespace

// ------------------------------------------------------------------ review cards

void AjouteVariablesPeriodeBilan(TBulletinElevePeriode *periode, QStringList &sortie, bool noms)
{
    // Results reach the caller through the list wrapped here. Values posed by an earlier call on
    // the same list can be read back with Lit, which the annual figures below depend on.
    TListeVariables v(sortie);
    if (!periode || !periode->Bulletin)
        return;
    TBulletinEleve *bulletin = periode->Bulletin;
    TEleve *eleve = bulletin->Eleve;
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    // One counter per class-subject type, restarted on each call. The names call and the value
    // calls agree on M1, M2 and so on only as long as both walk the lines in the same order and
    // number them by the same rule.
    int compteurs[6] = {0, 0, 0, 0, 0, 0};
    // Calling this advances a counter, so it must run exactly once per line. Lines of types 0, 1,
    // 0 give M1, ACT1, M2; a second call for one line would shift every later key of that type.
    const auto cle = [&compteurs](const TBulletinEleveMatiere *l) -> QString {
        const int type = TypeMatiereClasse(l);
        // The bounds test also protects the six-element counter array; an empty key tells the
        // caller that the line has no place of its own on the card.
        if (type < 0 || type > 5)
            return QString();
        return PrefixeBilan(type) + Num(++compteurs[type]);
    };

    // The names mode poses only labels and maxima, which do not depend on a period's grades, and
    // returns before any grade, remark or absence is handled.
    if (noms) {
        const QString religion = eleve ? eleve->GetEtude().CODE_RELIGION.trimmed() : QString();
        for (int i = 0; i < lignes->Count(); ++i) {
            const TBulletinEleveMatiere *l = lignes->GetItem(i);
            const QString k = cle(l);
            if (k.isEmpty())
                continue;
            // The label of this subject goes to the fixed key MATREL, worded from the student's
            // religion code: "D", "M", or the default for anything else, including no student. Its
            // number has already been used up, and its maxima are still posed under the numbered
            // key.
            if (TypeMatiere(l) == 1)
                Pose(v, QStringLiteral("MATREL"),
                     religion == QLatin1String("D")   ? QStringLiteral("Philosophie et citoyenneté")
                     : religion == QLatin1String("M") ? QStringLiteral("Morale")
                                                      : QStringLiteral("Religion"));
            else
                Pose(v, k, l->GetLibelleMatiere());
            const TMatiereClasse *mc = l->MatiereClasse;
            Pose(v, k + QStringLiteral("PERMAX"), NombreOuVide(mc->MAX_PERIODE));
            Pose(v, k + QStringLiteral("BILMAX"), NombreOuVide(mc->MAX_BILAN));
            Pose(v, k + QStringLiteral("BIL2MAX"), NombreOuVide(mc->MAX_BILAN2));
        }
        LibereAbsences(eleve);
        return;
    }

    // On review cards the suffix is the period's own number, unlike the two-year cards below,
    // which work out a slot from the list position.
    const int n = periode->PERIODE_NUM;
    const QString sn = Num(n);
    const int typePeriode = periode->GetTypePeriode();
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    QString remarques;
    double total = 0;
    double maxima = 0;
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *l = lignes->GetItem(i);
        const TMatiereClasse *mc = l->MatiereClasse;
        double cote = 0;
        // Grade and maximum are added together or not at all, so a grade that does not count
        // leaves the percentage untouched. This comes before the key is asked for, so a line
        // without a key still counts in the total.
        if (mc && EvalNumbers::ReadCounted(l->COTE, &cote)) {
            total += cote;
            // The maximum follows the period type: MAX_PERIODE for type 1, MAX_BILAN for type 2,
            // MAX_BILAN2 for the others. It must be on the same scale as the grade, or the
            // percentage is meaningless.
            maxima += typePeriode == 1 ? mc->MAX_PERIODE : typePeriode == 2 ? mc->MAX_BILAN : mc->MAX_BILAN2;
        }
        const QString k = cle(l);
        if (!k.isEmpty()) {
            Pose(v, k + QStringLiteral("P") + sn + QStringLiteral("CM"), Cote(l));
            // The first period that sets the annual figures wins.
            if (EstBlanc(Lit(v, k + QStringLiteral("PERTOTMAX"))) && EstBlanc(Lit(v, k + QStringLiteral("PERTOT"))) &&
                EstBlanc(Lit(v, k + QStringLiteral("MAXAN"))) && EstBlanc(Lit(v, k + QStringLiteral("TOTAN")))) {
                // Sums this subject over all type 1 periods of the bulletin, not just the current
                // one. Counted grades 12 and 15 with MAX_PERIODE 20 give PERTOT 27 and PERTOTMAX
                // 40; a period without a counted grade adds to neither. If all four figures come
                // out blank, the next period tries again.
                double perTot = 0;
                double perMax = 0;
                for (int j = 0; j < periodes->Count(); ++j) {
                    TBulletinElevePeriode *p = periodes->GetItem(j);
                    if (p->GetTypePeriode() != 1)
                        continue;
                    // The other period's line is found by subject identity, because its position
                    // in that period's list may differ.
                    const TBulletinEleveMatiere *autre = p->GetMatieres()->GetByMatiere(MatiereId(l));
                    double c = 0;
                    if (autre && EvalNumbers::ReadCounted(autre->COTE, &c)) {
                        perTot += c;
                        perMax += mc->MAX_PERIODE;
                    }
                }
                Pose(v, k + QStringLiteral("PERTOTMAX"), NombreOuVide(perMax));
                Pose(v, k + QStringLiteral("PERTOT"), NombreOuVide(perTot));
                Pose(v, k + QStringLiteral("MAXAN"), NombreOuVide(l->GetTotalMax()));
                Pose(v, k + QStringLiteral("TOTAN"), NombreOuVide(l->GetTotal()));
            }
            // This flag lies outside the block above, so any period reporting an annual failure
            // can set it, not just the one that supplied the annual figures.
            if (l->IsEchecAnnuel())
                Pose(v, k + QStringLiteral("TOTANECHEC"), QStringLiteral("1"));
            if (l->IsEchec())
                Pose(v, k + QStringLiteral("P") + sn + QStringLiteral("CMEchec"), QStringLiteral("1"));
        }
        if (!EstBlanc(l->GetRemarques())) {
            // The text grows line by line and both keys are posed again with everything gathered
            // so far, so after the last remark they hold the remarks of the whole period.
            remarques += LigneRemarque(l);
            Pose(v, QStringLiteral("REMMATP") + sn, remarques);
            Pose(v, QStringLiteral("COMPROGP") + sn, remarques);
        }
        const int kind = TypeMatiere(l);
        // Subject kinds 7, 8, 9 and 13 become CEB numbers 1 to 4, and 0 means no CEB key. The key
        // always says P5, whatever period is being handled: kind 13 goes to CEB4P5CM.
        const int ceb = kind == 7 ? 1 : kind == 8 ? 2 : kind == 9 ? 3 : kind == 13 ? 4 : 0;
        if (ceb) {
            const QString base = QStringLiteral("CEB") + Num(ceb) + QStringLiteral("P5CM");
            Pose(v, base, Cote(l));
            // Posed even without a failure, with an empty text, unlike the CMEchec flags. Since
            // the periods share this key, each one states its own result.
            Pose(v, base + QStringLiteral("ECHEC"), l->IsEchec() ? QStringLiteral("1") : QString());
        }
    }

    const QString totalTexte = NombreOuVide(total);
    Pose(v, QStringLiteral("COTETOTP") + sn, totalTexte);
    // A blank total leaves the percentage out. Otherwise 12 out of 20 and 30 out of 50 give 42 /
    // 70 * 100 = 60; the test on maxima avoids a division by zero.
    if (!totalTexte.isEmpty())
        Pose(v, QStringLiteral("POURCENTP") + sn, Pourcentage(maxima > 0 ? total / maxima * 100 : 0));
    TAbsences *absences = Absences(eleve);
    if (absences) {
        // The year-to-date counts further down start at the beginning of the school year, so the
        // range is widened to it before anything is counted.
        if (eleve->Ecole)
            absences->ExtendRange(eleve->Ecole->GetDateDebutAnnee(), periode->GetDateFin());
        PrechargeAbsencesCarte(absences, bulletin);
    }
    const TDateTime debut = periode->GetDateDebut();
    const TDateTime fin = periode->GetDateFin();
    // This count is posed even for a period after the last filled one, except for a classe
    // fondamentale. Up to the last filled period, the block below poses it again for every class.
    if (absences && !eleve->IsClasseFondamentale())
        Pose(v, QStringLiteral("ABSNJUSP") + sn, Num(absences->CountHalfDaysUnjustified(debut, fin)));
    Pose(v, QStringLiteral("COTEDUP") + sn, periode->GetCoteEducateur());
    Pose(v, QStringLiteral("COMP") + sn, periode->REMARQUES_EDUCATEUR);
    Pose(v, QStringLiteral("ENGP") + sn, periode->ENGAGEMENT);
    Pose(v, QStringLiteral("ATTP") + sn, periode->COMPORTEMENT_RELATIONNEL);
    // Has to follow the line loop: the loop poses COMPROGP afresh with each remark, and the
    // titulaire comment is added behind the finished text.
    if (!EstBlanc(periode->GetCommentaireTitulaire()))
        Prolonge(v, QStringLiteral("COMPROGP") + sn, QStringLiteral("\r\n") + periode->GetCommentaireTitulaire());
    const int derniere = bulletin->GetDernierePeriodeRemplie();
    // Periods after the last filled one get no justified count or total, so the card does not show
    // figures for time still to come.
    if (absences && n <= derniere) {
        const int justifiees = absences->CountHalfDaysJustified(debut, fin);
        const int injustifiees = absences->CountHalfDaysUnjustified(debut, fin);
        Pose(v, QStringLiteral("ABSJUSP") + sn, Num(justifiees));
        Pose(v, QStringLiteral("ABSNJUSP") + sn, Num(injustifiees));
        Pose(v, QStringLiteral("ABSTOTP") + sn, Num(justifiees + injustifiees));
    }
    // These keys carry no period number and exist once per card, so just the last filled period
    // supplies them.
    if (n == derniere) {
        Pose(v, QStringLiteral("DATEDEBUTPERIODE"), FormatDateShort(debut));
        Pose(v, QStringLiteral("DATEFINPERIODE"), FormatDateShort(fin));
        // A zero date means no end date; it gives an empty text instead of a formatted meaningless
        // day.
        Pose(v, QStringLiteral("DATEFULLFINPERIODE"), fin.Value() == 0 ? QString() : FormatDateLong(fin));
        Pose(v, QStringLiteral("LIBPERIODE"), periode->GetLibelle());
        Pose(v, QStringLiteral("COMMCLASSE"), CommunicationClasse(eleve, n));
        Pose(v, QStringLiteral("COMMELEVE"), periode->REMCOMPETDISCIPLINE);
        if (absences && eleve->Ecole) {
            const TDateTime rentree = eleve->Ecole->GetDateDebutAnnee();
            // Counts from the start of the school year to the end of this period, whereas the
            // ABS...P keys cover the period alone.
            Pose(v, QStringLiteral("TOTABSAN"), Num(absences->CountHalfDaysAbsent(rentree, fin)));
            Pose(v, QStringLiteral("TOTABSNJAN"), Num(absences->CountHalfDaysUnjustified(rentree, fin)));
        }
    }
    LibereAbsences(eleve);
}

// Runs the review filler over every period in list order, then adds the annual percentage. The
// order matters, because the first period that yields annual figures for a subject keeps them.
void SetPourcentageTotalAnnuel(TBulletinEleve *bulletin, QStringList &v)
{
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    for (int i = 0; i < periodes->Count(); ++i)
        AjouteVariablesPeriodeBilan(periodes->GetItem(i), v, false);
    const float pourcentage = bulletin->GetPourcentageAnnuel();
    // An annual percentage of exactly 0 is treated as having no result and leaves the key out.
    if (pourcentage != 0)
        Pose(v, QStringLiteral("POURCENTTOTAN"), Pourcentage(pourcentage));
}

// ------------------------------------------------------------------ first degree

namespace {

// Describes one walk over a period's lines on a first-degree card: the prefix that starts the keys
// and the test that picks the lines. Each pass numbers its own lines from 1.
struct TPassePremierDegre
{
    QString prefixe;
    bool (*garde)(int typeClasse);
    bool exceptionGenre1; // print kind 1 writes the remarks even under IMP_TITUL
};

// The three types share one numbering, so lines of types 0, 8 and 0 become M1, M2 and M3.
bool LignePremierDegreM(int type)
{
    return type == 0 || type == 8 || type == 9;
}
bool LignePremierDegreACT(int type)
{
    return type == 1;
}

} // namespace

// Fills a card that spans two school years. A first-year student's periods start at slot 1; for a
// second-year student the previous bulletin fills the low slots and the current periods start at
// the offset. Without a student nothing is posed.
void AjouteVariablesPremierDegre(TBulletinEleve *bulletin, QStringList &sortie, int genre)
{
    TListeVariables v(sortie);
    TEleve *eleve = bulletin->Eleve;
    if (!eleve)
        return;
    const int modele = NumeroModele(bulletin);
    // The first slot of the second year, which also fixes how many slots the previous year has:
    // one fewer than the offset. With offset 5, current period index 0 goes to slot 5 and previous
    // indexes 0 to 3 go to slots 1 to 4.
    const int offset = (modele == 113 || modele == 115) ? 6 : modele == 455 ? 4 : 5;
    const int niveau = eleve->GetEtude().NIVEAU;
    const int e = niveau == 1 ? 1 : niveau == 2 ? offset : 0;
    const int niveauClasse = NiveauClasse(eleve);
    const bool imprimeTitulaire = GlobalParams.IMP_TITUL;
    // Fetched for level 2 only and possibly null, so later uses test it or go through
    // PeriodeIndex. The release at the end of the method pairs with this call.
    TBulletinEleve *precedent = niveau == 2 ? eleve->GetBulletinAnneePrecedente() : nullptr;
    const int modelePrecedent = NumeroModele(precedent);
    const int derniere = bulletin->GetDernierePeriodeRemplie();
    TAbsences *absences = Absences(eleve);
    if (absences)
        PrechargeAbsencesCarte(absences, bulletin);
    TAbsences *absencesAvant = precedent ? AbsencesAnneePrecedente(eleve) : nullptr;
    if (absencesAvant)
        PrechargeAbsencesCarte(absencesAvant, precedent);
    const int annee = AnneeDuBulletin(bulletin);
    QString commentairesAvant, commentaires, educateurAvant, educateur;
    // Kept outside the period loop on purpose of the rule below: a shift set at one period stays
    // in force for the following ones until it is changed.
    int decalage = 0;

    const TPassePremierDegre passes[] = {{QStringLiteral("M"), LignePremierDegreM, true},
                                         {QStringLiteral("ACT"), LignePremierDegreACT, false}};

    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    for (int j = 0; j < periodes->Count(); ++j) {
        TBulletinElevePeriode *periode = periodes->GetItem(j);
        if (genre == 0) {
            // The index j starts at 0, so "j > 3" keeps the first four periods, while "j == 4"
            // drops the fifth alone. A skipped period poses nothing: no grades, comments or
            // absences.
            const bool saute = (modele == 100 && niveauClasse == 1 && j > 3) ||
                               (modele == 103 && e == 1 && niveauClasse == 1 && j > 3) ||
                               (modele == 113 && e == 1 && niveauClasse == 1 && j > 4) ||
                               (modele == 105 && e == 5 && niveauClasse == 2 && j == 4) ||
                               ((modele == 124 || modele == 301) && e == 5 && niveauClasse == 2 && j > 4);
            if (saute)
                continue;
        }
        const int n = e + j;
        const QString sn = Num(n);
        const int typePeriode = periode->GetTypePeriode();
        QString remarques, remarquesAvant;
        // The test j + 1 < e keeps the previous year below the first slot of the current one;
        // otherwise both years would write the same keys. Previous periods are visited alongside
        // current ones, so one is handled only if the current bulletin has a period at the same
        // index.
        const bool slotAvant = niveau == 2 && e == offset && j + 1 < e && precedent;
        TBulletinElevePeriode *periodeAvant = slotAvant ? PeriodeIndex(precedent, j) : nullptr;
        const int m = j + 1;
        const QString sm = Num(m);

        VariablesDeSlot(v, periode, n);
        // ENGAGEMENT has no slot number: the dated entries of successive periods are strung
        // together under one key.
        if (!periode->ENGAGEMENT.isEmpty())
            Prolonge(v, QStringLiteral("ENGAGEMENT"), EntreeDatee(periode->GetDateFin(), periode->ENGAGEMENT));
        if (periodeAvant)
            VariablesDeSlot(v, periodeAvant, m);

        for (const TPassePremierDegre &passe : passes) {
            const bool passeM = passe.prefixe == QLatin1String("M");
            TBulletinEleveMatieres *lignes = periode->GetMatieres();
            int i = 0;
            for (int k = 0; k < lignes->Count(); ++k) {
                TBulletinEleveMatiere *l = lignes->GetItem(k);
                // Lines that are not printed are dropped before the number advances, so the card
                // shows no gaps. The same subject keeps its number across periods only if the same
                // lines pass this test each time.
                if (!passe.garde(TypeMatiereClasse(l)) || !MatiereImprimee(l))
                    continue;
                ++i;
                const QString base = passe.prefixe + Num(i) + QStringLiteral("P");
                QString cote = Cote(l);
                // Looks back at the grade already posed one slot lower for the same line number,
                // which is why the periods must run in ascending order.
                if (modele == 100 || modele == 103)
                    cote = OuiNon(cote, typePeriode, Lit(v, base + Num(n - 1) + QStringLiteral("CM")));
                Pose(v, base + sn + QStringLiteral("CM"), cote);
                Pose(v, base + sn + QStringLiteral("CP"), l->COTE_COMPORTEMENT);
                if (l->IsEchecComportement())
                    Pose(v, base + sn + QStringLiteral("CPEchec"), QStringLiteral("1"));
                if (l->IsEchec())
                    Pose(v, base + sn + QStringLiteral("CMEchec"), QStringLiteral("1"));
                // With IMP_TITUL on, subject remarks are held back, except in the M pass of print
                // kind 1. M and ACT remarks share one text per period, M first.
                if (!imprimeTitulaire || (passe.exceptionGenre1 && genre == 1)) {
                    if (!EstBlanc(l->GetRemarques()))
                        remarques += LigneRemarque(l);
                    Pose(v, QStringLiteral("REMMATP") + sn, remarques);
                } else if (!EstBlanc(l->GetRemarques())) {
                    // Gathered though not posed: for print kinds above 0, the titulaire step after
                    // the passes still writes this text out. For kind 0 that step replaces it.
                    remarques += LigneRemarque(l);
                }
                if (passeM) {
                    // The test is on the slot, not the period number. With offset 5, slot 8 is the
                    // fourth period of the second year; with offset 6 it is the third.
                    if (genre == 1 && !periode->GetCommentaireTitulaire().isEmpty() && n == 8)
                        Pose(v, QStringLiteral("RemTitulaire"),
                             QStringLiteral("Commentaire du titulaire : ") + periode->GetCommentaireTitulaire());
                    // These card-wide keys are posed from inside the line loop, so they need at
                    // least one printed M line in the last filled period and are posed again for
                    // each further one.
                    if (Entre(modele, 201, 299) && periode->PERIODE_NUM == derniere) {
                        if (!EstBlanc(l->GetRemarques()))
                            Pose(v, QStringLiteral("REMMAT") + Num(i), l->GetRemarques().trimmed());
                        if (!AnneePassee(eleve))
                            Pose(v, QStringLiteral("COMMECOLE"), GlobalParams.COMM_BULLE);
                        Pose(v, QStringLiteral("NomPeriode"), periode->GetLibelle());
                        Pose(v, QStringLiteral("RemEducateur"), periode->REMARQUES_EDUCATEUR);
                        Pose(v, QStringLiteral("RemTitulaire"), periode->GetCommentaireTitulaire());
                    }
                    // The shift of model 325's previous-year periods.
                    if (modele == 325 && precedent) {
                        // For school 1 the shift begins at index 3, in years after 2017 other than
                        // 2021. Elsewhere it follows the previous bulletin's size: more than four
                        // periods give 1, exactly four give 0, fewer leave it as it was.
                        if (EcoleNumero(1)) {
                            if (j == 3 && annee > 2017 && annee != 2021)
                                decalage = 1;
                        } else {
                            const int nb = precedent->GetPeriodes()->Count();
                            if (nb > 4)
                                decalage = 1;
                            else if (nb == 4)
                                decalage = 0;
                        }
                        // Overrides the choice just made. With a previous model 324, slots 1 to 3
                        // read previous indexes 0 to 2 and slot 4 reads index 4, passing over
                        // index 3.
                        if ((EcoleNumero(2) || EcoleNumero(3)) && modelePrecedent == 324) {
                            if (j == 3)
                                decalage = 1;
                            else if (j < 3)
                                decalage = 0;
                        }
                    }
                }
                // Nothing more to do without a previous period. For model 325, the ACT lines also
                // get no previous-year values in slot 4.
                if (!periodeAvant || (!passeM && modele == 325 && j == 3))
                    continue;
                // The shift applies to the line's grades, flags and remarks alone. Period type for
                // the yes-no rule, dates, titulaire comment and absences still come from
                // periodeAvant. A shifted index past the end gives null, and the line is skipped.
                TBulletinElevePeriode *source = PeriodeIndex(precedent, j + decalage);
                const TBulletinEleveMatiere *avant = source ? source->GetMatieres()->GetByMatiere(MatiereId(l)) : nullptr;
                if (!avant)
                    continue;
                // The previous grade is filed under the current year's line number, so both years
                // of a subject share a row. A subject taken last year alone has no row here.
                const QString baseAvant = base + sm;
                QString coteAvant = Cote(avant);
                // The slot before m is j. For the first period this looks up slot 0, which a
                // second-year card does not fill here.
                if (modele == 105 || modele == 124 || modele == 325)
                    coteAvant = OuiNon(coteAvant, periodeAvant->GetTypePeriode(),
                                       Lit(v, base + Num(j) + QStringLiteral("CM")));
                // Blanks just the grade of a type 6 period, unless the print kind is 3; the
                // behaviour grade and failure flags below are still posed.
                if (modele == 100 && source->GetTypePeriode() == 6 && genre != 3)
                    coteAvant.clear();
                Pose(v, baseAvant + QStringLiteral("CM"), coteAvant);
                Pose(v, baseAvant + QStringLiteral("CP"), avant->COTE_COMPORTEMENT);
                if (avant->IsEchecComportement())
                    Pose(v, baseAvant + QStringLiteral("CPEchec"), QStringLiteral("1"));
                if (avant->IsEchec())
                    Pose(v, baseAvant + QStringLiteral("CMEchec"), QStringLiteral("1"));
                // Same condition as for the current year, but here remarks that are held back are
                // not gathered either, so they cannot reappear in the titulaire step.
                if (!imprimeTitulaire || (passe.exceptionGenre1 && genre == 1)) {
                    if (!EstBlanc(avant->GetRemarques()))
                        remarquesAvant += LigneRemarque(avant);
                    Pose(v, QStringLiteral("REMMATP") + sm, remarquesAvant);
                }
            }
        }

        if (periodeAvant) {
            const QString commentaire = periodeAvant->GetCommentaireTitulaire();
            if (!EstBlanc(commentaire)) {
                // For print kind 0 under IMP_TITUL the titulaire comment stands alone; otherwise
                // it follows the subject remarks. It has to run after both passes, once those
                // remarks are complete.
                remarquesAvant = imprimeTitulaire && genre == 0 ? QString(kCommentairesTitulaire + commentaire)
                                                                : QString(remarquesAvant + kCommentairesTitulaire + commentaire);
                // The fourth period of a previous model 324 or 325 is left out of the dated list,
                // but its comment still appears in its own slot.
                if (!(j == 3 && (modelePrecedent == 324 || modelePrecedent == 325)))
                    commentairesAvant += EntreeDatee(periodeAvant->GetDateFin(), commentaire);
                Pose(v, QStringLiteral("REMMATP") + sm, remarquesAvant);
            }
            if (!EstBlanc(periodeAvant->REMARQUES_EDUCATEUR))
                educateurAvant += EntreeDatee(periodeAvant->GetDateFin(), periodeAvant->REMARQUES_EDUCATEUR);
        }

        const QString commentaire = periode->GetCommentaireTitulaire();
        // Print kinds above 0 enter even without a comment, because subject remarks held back
        // during the passes still have to be posed here.
        if (!EstBlanc(commentaire) || genre > 0) {
            if (genre == 0)
                remarques = imprimeTitulaire ? QString(kCommentairesTitulaire + commentaire)
                                             : QString(remarques + kCommentairesTitulaire + commentaire);
            else if (!EstBlanc(commentaire))
                remarques += kCommentairesTitulaire + commentaire;
            // The counterpart of the previous-year exclusion above, tested on the period number 4
            // rather than on list index 3.
            if (!commentaire.isEmpty() && !(periode->PERIODE_NUM == 4 && (modele == 324 || modele == 325)))
                commentaires += EntreeDatee(periode->GetDateFin(), commentaire);
            Pose(v, QStringLiteral("REMMATP") + sn, remarques);
            Pose(v, QStringLiteral("REMTITULAIRE") + sn, remarques);
        }
        if (!EstBlanc(periode->REMARQUES_EDUCATEUR))
            educateur += EntreeDatee(periode->GetDateFin(), periode->REMARQUES_EDUCATEUR);

        if (periode->PERIODE_NUM == derniere) {
            Pose(v, QStringLiteral("COMMCLASSE"), CommunicationClasse(eleve, periode->PERIODE_NUM));
            Pose(v, QStringLiteral("COMMELEVE"), periode->REMCOMPETDISCIPLINE);
        }
        // Current-year absences stop at the last filled period, whereas the previous year's are
        // posed for each of its slots, without that test.
        if (periode->PERIODE_NUM <= derniere)
            AbsencesPeriode(v, absences, periode, n, modele);
        if (periodeAvant)
            AbsencesPeriode(v, absencesAvant, periodeAvant, m, modele);
    }

    // Previous year first, then current year. The line break is written even when one side is
    // empty.
    Pose(v, QStringLiteral("ALLCOMMENTAIRESDATES"), commentairesAvant + QStringLiteral("\r\n") + commentaires);
    Pose(v, QStringLiteral("ALLCOMMENTAIRESEDUC"), educateurAvant + QStringLiteral("\r\n") + educateur);
    if (Entre(modele, 201, 299) || GlobalParams.POURC_PRT == 2)
        Pose(v, QStringLiteral("POURCENTTOTAN"), PourcentageLarge(bulletin->GetPourcentageAnnuel()));
    LibereAbsences(eleve);
    // Follows the level, as the fetch did, and comes last because the previous bulletin's periods
    // are read throughout the loop.
    if (niveau == 2)
        eleve->ReleaseBulletinAnneePrecedente();
}

// ------------------------------------------------------------------ upper degrees

void AjouteVariablesDegreSuperieur(TBulletinEleve *bulletin, QStringList &sortie)
{
    TListeVariables v(sortie);
    TEleve *eleve = bulletin->Eleve;
    if (!eleve)
        return;
    const int niveau = eleve->GetEtude().NIVEAU;
    const int annee = AnneeDuBulletin(bulletin);
    // Levels 4 and 6 are the second years of their two-year cards; only they bring in a previous
    // bulletin.
    const bool secondeAnnee = niveau == 4 || niveau == 6;
    TBulletinEleve *precedent = secondeAnnee ? eleve->GetBulletinAnneePrecedente() : nullptr;
    int a = 0;
    // A first-year card names its own year and the next: 2023 gives ANNEE1 2023 and ANNEE2 2024.
    // Its periods start at slot 1.
    if (niveau == 3 || niveau == 5) {
        Pose(v, QStringLiteral("ANNEE1"), Num(annee));
        Pose(v, QStringLiteral("ANNEE2"), Num(annee + 1));
        a = 1;
    } else if (secondeAnnee) {
        // Without a previous bulletin, the year before is assumed. For a current year of 2023 and
        // a previous one of 2022, ANNEE1 is 2022, ANNEE1b 2023 and ANNEE2 2023. Current periods
        // then start at slot 6.
        const int premiere = precedent ? precedent->AnneeScolaire : annee - 1;
        Pose(v, QStringLiteral("ANNEE1"), Num(premiere));
        Pose(v, QStringLiteral("ANNEE1b"), Num(premiere + 1));
        Pose(v, QStringLiteral("ANNEE2"), Num(annee));
        a = 6;
    }
    const bool imprimeTitulaire = GlobalParams.IMP_TITUL;
    const int derniere = bulletin->GetDernierePeriodeRemplie();
    TAbsences *absences = Absences(eleve);
    if (absences)
        PrechargeAbsencesCarte(absences, bulletin);
    TAbsences *absencesAvant = precedent ? AbsencesAnneePrecedente(eleve) : nullptr;
    if (absencesAvant)
        PrechargeAbsencesCarte(absencesAvant, precedent);
    struct Passe
    {
        QString prefixe;
        // A line belongs to the pass if its class-subject type equals either entry; a pass for a
        // single type repeats it.
        int types[2];
    };
    const Passe passes[] = {{QStringLiteral("M"), {0, 9}}, {QStringLiteral("OBGHRE"), {6, 6}},
                            {QStringLiteral("ACT"), {1, 1}}};

    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    for (int j = 0; j < periodes->Count(); ++j) {
        TBulletinElevePeriode *periode = periodes->GetItem(j);
        // A type 4 period is left out but its slot is not closed up: on a first-year card, a type
        // 4 period at index 2 leaves slot 3 unfilled. The previous-year period at the same index
        // is passed over with it.
        if (periode->GetTypePeriode() == 4)
            continue;
        const int n = a + j;
        const QString sn = Num(n);
        TBulletinElevePeriode *periodeAvant = a == 6 && precedent ? PeriodeIndex(precedent, j) : nullptr;
        if (periodeAvant && periodeAvant->GetTypePeriode() == 4)
            periodeAvant = nullptr;
        const int m = j + 1;
        const QString sm = Num(m);

        VariablesDeSlot(v, periode, n);
        if (periodeAvant)
            VariablesDeSlot(v, periodeAvant, m);

        // Shared by the three passes, so the remarks read in the order M, OBGHRE, ACT, and fresh
        // for each period.
        QString remarques, remarquesAvant;
        for (const Passe &passe : passes) {
            TBulletinEleveMatieres *lignes = periode->GetMatieres();
            int i = 0;
            for (int k = 0; k < lignes->Count(); ++k) {
                TBulletinEleveMatiere *l = lignes->GetItem(k);
                const int type = TypeMatiereClasse(l);
                if ((type != passe.types[0] && type != passe.types[1]) || !MatiereImprimee(l))
                    continue;
                ++i;
                const QString base = passe.prefixe + Num(i) + QStringLiteral("P");
                // One routine for both years, so current and previous slots get the same keys. The
                // failure flags are posed only when they apply.
                const auto lignePosee = [&v](const QString &b, const TBulletinEleveMatiere *x) {
                    Pose(v, b + QStringLiteral("CM"), Cote(x));
                    Pose(v, b + QStringLiteral("CP"), x->COTE_COMPORTEMENT);
                    if (x->IsEchec())
                        Pose(v, b + QStringLiteral("CMEchec"), QStringLiteral("1"));
                    if (x->IsEchecComportement())
                        Pose(v, b + QStringLiteral("CPEchec"), QStringLiteral("1"));
                };
                lignePosee(base + sn, l);
                if (!EstBlanc(l->GetRemarques()))
                    remarques += LigneRemarque(l);
                if (!imprimeTitulaire)
                    Pose(v, QStringLiteral("REMMATP") + sn, remarques);
                // Matched by subject, and filed under the current line's number so that both years
                // share a row.
                const TBulletinEleveMatiere *avant =
                    periodeAvant ? periodeAvant->GetMatieres()->GetByMatiere(MatiereId(l)) : nullptr;
                if (!avant)
                    continue;
                lignePosee(base + sm, avant);
                if (!EstBlanc(avant->GetRemarques()))
                    remarquesAvant += LigneRemarque(avant);
                if (!imprimeTitulaire)
                    Pose(v, QStringLiteral("REMMATP") + sm, remarquesAvant);
            }
        }

        // Must be called after the passes, since it takes the finished subject remarks. Under
        // IMP_TITUL the titulaire comment replaces them in REMMATP; otherwise it is appended.
        // REMTITULAIRE gets the bare comment, unlike on the first-degree card, where it repeats
        // the REMMATP text.
        const auto titulaire = [&v, imprimeTitulaire](const TBulletinElevePeriode *p, const QString &slot,
                                                      const QString &matieres) {
            const QString commentaire = p->GetCommentaireTitulaire();
            if (!EstBlanc(commentaire)) {
                const QString texte = imprimeTitulaire ? QString(kCommentairesTitulaire + commentaire)
                                                       : QString(matieres + kCommentairesTitulaire + commentaire);
                Pose(v, QStringLiteral("REMMATP") + slot, texte);
                Pose(v, QStringLiteral("REMTITULAIRE") + slot, commentaire);
            }
            // Posed even without a titulaire comment, giving the subject remarks on their own.
            if (!imprimeTitulaire)
                Pose(v, QStringLiteral("REMOBGP") + slot, matieres);
        };
        titulaire(periode, sn, remarques);
        if (periodeAvant)
            titulaire(periodeAvant, sm, remarquesAvant);

        if (periode->PERIODE_NUM == derniere) {
            Pose(v, QStringLiteral("COMMCLASSE"), CommunicationClasse(eleve, periode->PERIODE_NUM));
            Pose(v, QStringLiteral("COMMELEVE"), periode->REMCOMPETDISCIPLINE);
        }
        // Not accepted half-days are the first degree's (models 201 to 299)
        // only: model 0 keeps them out here.
        if (periode->PERIODE_NUM <= derniere)
            AbsencesPeriode(v, absences, periode, n, 0);
        if (periodeAvant)
            AbsencesPeriode(v, absencesAvant, periodeAvant, m, 0);
    }
    LibereAbsences(eleve);
    // Mirrors the fetch at the top and comes after the last use of the previous bulletin and its
    // periods.
    if (secondeAnnee)
        eleve->ReleaseBulletinAnneePrecedente();
}
