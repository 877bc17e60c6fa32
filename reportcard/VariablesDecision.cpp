// The year-end decision texts and the variables of the specialised-phase
// report cards (models 11, 339, 600 and 1000).

#include "absences/Class_Absences.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "model/evaluation/Class_BulletinClasseCommunications.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_DecisionsEleve.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/GrilleEvaluations.h"
#include "reportcard/VariablesBulletin.h"
#include "reportcard/VariablesOutils.h"

using namespace VariablesOutils;

namespace {

QString NumDecision(int n)
{
    return QString::number(n);
}

// The decision texts shared by both variables; empty for a code they leave
// alone (3 is built by each caller).
QString TexteDecision(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("L'élève obtient la réussite dans l'année supérieure (attestation A)");
    case 2:
        return QStringLiteral("L'élève obtient une réorientation (attestation B)");
    case 4:
        return QStringLiteral("L'élève obtient le refus de passage dans l'année supérieure (attestation C)");
    default:
        return QString();
    }
}

// The appreciation's background as the templates read colours: a decimal
// Windows number, blue in the high byte.
int CouleurAppreciationWindows(const QString &code)
{
    // The code is trimmed and upper-cased before the lookup, so " a" and "A" end up with one
    // colour.
    const QColor c = CouleurAppreciation(code.trimmed().toUpper());
    // Red 255, green 128, blue 0 gives 0 + 32768 + 255 = 33023. The usual RGB order would swap red
    // and blue in the printed cell.
    return (c.blue() << 16) | (c.green() << 8) | c.red();
}

// A line that MatiereImprimee rejects fails here whatever its type. The callers number lines by
// counting successes of this test, so changing it renumbers the variables of the lines that
// follow.
bool TypeSpecialise(const TBulletinEleveMatiere *l, std::initializer_list<int> types)
{
    if (!MatiereImprimee(l))
        return false;
    const int t = TypeMatiereClasse(l);
    for (int x : types)
        if (x == t)
            return true;
    return false;
}

// Placed between the subject remarks and the class teacher's comment when both go into one text.
// The current and the previous year share it, so their texts read alike.
const QString kTitulaireSpecialise = QStringLiteral("Commentaires du titulaire : ");

} // namespace

// Turns TYPE_RESULTAT into one sentence. Codes other than 1 to 4 pose nothing, so the name is then
// absent from the output rather than blank. A null bulletin is accepted and matters for code 3
// alone.
void SetDecisionFinAnnee(TEleve *eleve, TBulletinEleve *bulletin, QStringList &sortie)
{
    if (!eleve)
        return;
    const int code = eleve->GetEtude().TYPE_RESULTAT;
    // The adjourned subjects are read from the first period of the bulletin, not from the last
    // filled one. Two flagged lines labelled Maths and Histoire give the heading, a line break,
    // then "Maths - Histoire". Without a bulletin or a period the heading is still posed, with no
    // subject after it.
    if (code == 3) {
        QStringList matieres;
        TBulletinElevePeriodes *periodes = bulletin ? bulletin->GetPeriodes() : nullptr;
        if (periodes && periodes->Count() > 0) {
            TBulletinEleveMatieres *lignes = periodes->GetItem(0)->GetMatieres();
            for (int i = 0; i < lignes->Count(); ++i)
                if (lignes->GetItem(i)->AJOURNE)
                    matieres << lignes->GetItem(i)->GetLibelleMatiere();
        }
        Pose(sortie, QStringLiteral("DecisionFinAnnee"),
             QStringLiteral("L'élève est ajourné en :\r\n") + matieres.join(QStringLiteral(" - ")));
        return;
    }
    const QString texte = TexteDecision(code);
    if (!texte.isEmpty())
        Pose(sortie, QStringLiteral("DecisionFinAnnee"), texte);
}

// Short form of SetDecisionFinAnnee under another name: code 3 gets a fixed sentence without the
// subjects, which is why the bulletin parameter is not used. The other codes share TexteDecision,
// so a wording changed there changes both variables.
void SetDecFinAnnee(TEleve *eleve, TBulletinEleve *, QStringList &sortie)
{
    if (!eleve)
        return;
    const int code = eleve->GetEtude().TYPE_RESULTAT;
    const QString texte = code == 3 ? QStringLiteral("L'élève est ajourné") : TexteDecision(code);
    if (!texte.isEmpty())
        Pose(sortie, QStringLiteral("DECFINANNEE"), texte);
}

// Works in three passes: the phase decisions, then the current year's periods, then those of the
// previous year if that bulletin was fetched. Names are built from a line number and a period
// slot, so both year passes must count lines by the same type lists. A null bulletin, or one
// without a pupil, poses nothing.
void SetVariablesSpecialise(TBulletinEleve *bulletin, QStringList &sortie)
{
    TEleve *eleve = bulletin ? bulletin->Eleve : nullptr;
    if (!eleve)
        return;
    TListeVariables v(sortie);
    const int modele = NumeroModele(bulletin);
    const bool modele600 = modele == 600;
    const bool imprimeTitulaire = GlobalParams.IMP_TITUL;
    const tEtudeEleve etude = eleve->GetEtude();
    const QString ignore = etude.IGNORE_AN_PHASE.trimmed();
    // Blank and "0" both mean that the previous year is kept; another value drops it.
    const bool ignorePrecedent = !ignore.isEmpty() && ignore != QLatin1String("0");
    // Model 600 does not ask for the previous bulletin at all. When one is obtained, it has to
    // stay available until the release that ends this method.
    TBulletinEleve *precedent = modele600 || ignorePrecedent ? nullptr : eleve->GetBulletinAnneePrecedente();
    // With a previous bulletin, slots 1 to 3 are left to it and the current periods start at 4: j
    // = 0 gives P4 and j = 2 gives P6. Without one, the current periods start at P1.
    const int debut = precedent ? 4 : 1;

    // Decisions of the phases.
    if (TDecisionsEleve *decisions = eleve->GetDecisionsSpecialise()) {
        // The two phase 1 rows share one prolongation name, and phases 2 and 3 share another. When
        // both decisions of a pair exist, the later row is posed last, so the order of the rows
        // counts.
        struct
        {
            int moment;
            const char *decision;
            const char *prolongation;
        } const phases[] = {{kMomentPhase1A, "DecisionPhase1A", "ProlongPhase1"},
                            {kMomentPhase1B, "DecisionPhase1B", "ProlongPhase1"},
                            {kMomentPhase2, "DecisionPhase2", "ProlongPhase"},
                            {kMomentPhase3, "DecisionPhase3", "ProlongPhase"}};
        // Becomes true once a phase 2 or phase 3 decision is found. Until then neither StageOui
        // nor StageNon is posed, whatever STAGE_EFFECTUE holds.
        bool stage = false;
        for (const auto &p : phases) {
            const TDecisionEleve *d = decisions->FindByMoment(p.moment);
            if (!d)
                continue;
            Pose(v, QString::fromLatin1(p.decision), d->COMMENTAIRE);
            Pose(v, QString::fromLatin1(p.prolongation), NumDecision(d->TYPE_PROLONGATION));
            if (p.moment == kMomentPhase3)
                Pose(v, QStringLiteral("DecisionJury"), d->DECISION_QUALIFICATION);
            if (p.moment == kMomentPhase2 || p.moment == kMomentPhase3)
                stage = true;
        }
        if (stage) {
            if (etude.STAGE_EFFECTUE == 1)
                Pose(v, QStringLiteral("StageOui"), QStringLiteral("1"));
            else if (etude.STAGE_EFFECTUE == 2)
                Pose(v, QStringLiteral("StageNon"), QStringLiteral("1"));
            else
                Pose(v, QStringLiteral("StageOui"), QStringLiteral("0"));
        }
    }

    // This is a period number, compared below with PERIODE_NUM and not with the loop index or the
    // printed slot.
    const int derniere = bulletin->GetDernierePeriodeRemplie();
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    for (int j = 0; j < periodes->Count(); ++j) {
        TBulletinElevePeriode *periode = periodes->GetItem(j);
        const QString n = NumDecision(debut + j);
        const bool estDerniere = periode->PERIODE_NUM == derniere;
        // Gives 20 line numbers a white background (16777215 = 255 × 65536 + 255 × 256 + 255) and
        // black text, so numbers without a subject still have colours. It must come before the
        // line loop, which poses the real colours under the same names.
        if (modele600)
            for (int k = 1; k <= 20; ++k) {
                const QString m = QStringLiteral("M") + NumDecision(k) + QStringLiteral("P") + n;
                const QString cd = QStringLiteral("CD") + NumDecision(k) + QStringLiteral("P") + n;
                Pose(v, m + QStringLiteral("CPCOLBCK"), QStringLiteral("16777215"));
                Pose(v, m + QStringLiteral("ATCOLBCK"), QStringLiteral("16777215"));
                Pose(v, cd + QStringLiteral("COLBCK"), QStringLiteral("16777215"));
                Pose(v, m + QStringLiteral("CPCOLFNT"), QStringLiteral("0"));
                Pose(v, m + QStringLiteral("ATCOLFNT"), QStringLiteral("0"));
                Pose(v, cd + QStringLiteral("COLFNT"), QStringLiteral("0"));
            }
        Pose(v, QStringLiteral("COTEDUP") + n, periode->GetCoteEducateur());
        Pose(v, QStringLiteral("REMP") + n, periode->REMARQUES_EDUCATEUR);
        Pose(v, QStringLiteral("DATEP") + n, FormatDateShort(periode->GetDateFin()));

        TBulletinEleveMatieres *lignes = periode->GetMatieres();
        // Three independent counters, restarted for each period. Printed lines of types 3, 4 and
        // 0, in that order, become CS1 and M1, then CD1, then M2.
        int cs = 0, cd = 0, m = 0;
        QString remarques, paramedical;
        for (int i = 0; i < lignes->Count(); ++i) {
            TBulletinEleveMatiere *l = lignes->GetItem(i);
            if (TypeSpecialise(l, {3})) {
                ++cs;
                // Periods after the last filled one get no cumulative mark. The counter has
                // already moved on by then, so the numbering does not depend on this test.
                if (derniere >= periode->PERIODE_NUM) {
                    QString cumul;
                    l->GetCumul(periode, cumul);
                    Pose(v,
                         QStringLiteral("CS") + NumDecision(cs) + QStringLiteral("P") + n +
                             QStringLiteral("CM"),
                         cumul);
                }
            }
            if (TypeSpecialise(l, {4})) {
                const QString base = QStringLiteral("CD") + NumDecision(++cd) + QStringLiteral("P") + n;
                Pose(v, base, l->COTE_COMPORTEMENT);
                if (modele600) {
                    Pose(v, base + QStringLiteral("COLBCK"),
                         NumDecision(CouleurAppreciationWindows(l->COTE_COMPORTEMENT)));
                    Pose(v, base + QStringLiteral("COLFNT"), QStringLiteral("0"));
                }
            }
            // Type 3 is in this list too, so such a line carries both a CS number and an M number.
            if (TypeSpecialise(l, {0, 3, 8, 9})) {
                ++m;
                const QString base = QStringLiteral("M") + NumDecision(m) + QStringLiteral("P") + n;
                Pose(v, base + QStringLiteral("CP"), l->COTE_COMPORTEMENT);
                Pose(v, base + QStringLiteral("AT"), l->COTE_AT);
                if (modele600) {
                    Pose(v, base + QStringLiteral("ATCOLBCK"),
                         NumDecision(CouleurAppreciationWindows(l->COTE_AT)));
                    Pose(v, base + QStringLiteral("CPCOLBCK"),
                         NumDecision(CouleurAppreciationWindows(l->COTE_COMPORTEMENT)));
                    Pose(v, base + QStringLiteral("ATCOLFNT"), QStringLiteral("0"));
                    Pose(v, base + QStringLiteral("CPCOLFNT"), QStringLiteral("0"));
                    // REMMAT has no period in its name, so it is taken from the last filled period
                    // alone; otherwise the periods would compete for it.
                    if (estDerniere)
                        Pose(v, QStringLiteral("REMMAT") + NumDecision(m), l->GetRemarques());
                }
            }
            if (TypeSpecialise(l, {0, 3, 4, 8, 9}) && !EstBlanc(l->GetRemarques()))
                remarques += LigneRemarque(l);
            // This test reads TypeMatiere directly and does not go through TypeSpecialise, so
            // MatiereImprimee does not filter these remarks here.
            if (TypeMatiere(l) == 12 && !EstBlanc(l->GetRemarques()))
                paramedical += LigneRemarque(l);
        }
        // Without IMP_TITUL the subject remarks are posed even when empty. If the class teacher
        // wrote a comment, the block below poses REMMATP again in its longer form, so this has to
        // come first.
        if (!imprimeTitulaire)
            Pose(v, QStringLiteral("REMMATP") + n, remarques);
        if (!paramedical.isEmpty())
            Pose(v, QStringLiteral("PARAMEDICAL") + n, paramedical);
        const QString commentaire = periode->GetCommentaireTitulaire();
        if (!EstBlanc(commentaire)) {
            // With IMP_TITUL the comment stands alone; without it, the text is the remarks, the
            // heading, then the comment. SYNTHESE receives the bare comment in both cases.
            const QString texte =
                imprimeTitulaire ? commentaire : remarques + kTitulaireSpecialise + commentaire;
            Pose(v, QStringLiteral("REMMATP") + n, texte);
            Pose(v, QStringLiteral("REMTITULAIRE") + n, texte);
            Pose(v, QStringLiteral("SYNTHESE") + n, commentaire);
        }
        // These names carry no period number, so a single period may supply them. If no period has
        // the number of the last filled one, none of them is posed.
        if (estDerniere) {
            Pose(v, QStringLiteral("LibellePeriode"), periode->GetLibelle());
            const TBulletinClasseCommunication *communication =
                eleve->Classe ? eleve->Classe->GetCommunicationBulletin(periode->PERIODE_NUM) : nullptr;
            // Posed as an empty text when the class or its communication is missing, so the name
            // exists either way.
            Pose(v, QStringLiteral("COMMCLASSE"), communication ? communication->Communication : QString());
            Pose(v, QStringLiteral("COMMELEVE"), periode->REMCOMPETDISCIPLINE);
            // The school is required because its start and end of year bound the count of
            // justified half-days.
            if (TAbsences *absences = Absences(eleve); absences && eleve->Ecole) {
                const TDateTime rentree = eleve->Ecole->GetDateDebutAnnee();
                const TDateTime fin = eleve->Ecole->GetDateFinAnnee();
                Pose(v, QStringLiteral("ABSJUS"),
                     NumDecision(absences->CountHalfDaysJustified(rentree, fin)));
                Pose(v, QStringLiteral("ABSNJUS"), NumDecision(eleve->CountUnjustifiedHalfDays()));
            }
            // Comes after both counts because the absences pointer is used up to there. It also
            // runs when no absences were found.
            LibereAbsences(eleve);
        }
        if (modele == 339) {
            // The previous evaluations come before the current ones, so a current date is posed
            // last for the same number. A zero date is skipped and leaves an earlier one in place.
            TEvaluationsQualifications *sources[] = {eleve->GetEvaluationsQualificationsPrecedentes(),
                                                     eleve->GetEvaluationsQualifications()};
            for (int f = 1; f <= 7; ++f)
                for (TEvaluationsQualifications *s : sources) {
                    const TEvaluationQualification *e = s ? s->FindByNum(f) : nullptr;
                    if (e && e->DATE_OBTENTION.Value() != 0)
                        Pose(v, QStringLiteral("DATEUUA") + NumDecision(f),
                             FormatDateShort(e->DATE_OBTENTION));
                }
        }
    }

    // The previous year's periods, in slots 1, 2, 3, by the current lines.
    if (precedent) {
        TBulletinElevePeriodes *avant = precedent->GetPeriodes();
        for (int i = 0; i < avant->Count(); ++i) {
            TBulletinElevePeriode *periode = avant->GetItem(i);
            const QString n = NumDecision(i + 1);
            Pose(v, QStringLiteral("COTEDUP") + n, periode->GetCoteEducateur());
            Pose(v, QStringLiteral("REMP") + n, periode->REMARQUES_EDUCATEUR);
            Pose(v, QStringLiteral("DATEP") + n, FormatDateShort(periode->GetDateFin()));
            // Line numbers come from the current year's lines, so without a current period just
            // the three values above can be posed.
            if (periodes->Count() == 0)
                continue;
            // Past period i is numbered by current period i, or by the last one there is. With
            // three past periods and one current, i = 2 gives qMin(2, 0) = 0.
            TBulletinElevePeriode *reference = periodes->GetItem(qMin(i, periodes->Count() - 1));
            TBulletinEleveMatieres *lignes = reference->GetMatieres();
            int cs = 0, cd = 0, m = 0;
            QString remarques;
            for (int k = 0; k < lignes->Count(); ++k) {
                TBulletinEleveMatiere *courante = lignes->GetItem(k);
                const bool estCs = TypeSpecialise(courante, {3});
                const bool estCd = TypeSpecialise(courante, {4});
                const bool estM = TypeSpecialise(courante, {0, 3, 8, 9});
                // The counters move before the lookup in the past period. If the second M line has
                // no counterpart there, M2 is left out and the third line is still M3, matching
                // the current year's slots.
                cs += estCs;
                cd += estCd;
                m += estM;
                // Subjects are paired by identifier, not by position, since the two years may list
                // them differently.
                const TBulletinEleveMatiere *l = periode->GetMatieres()->GetByMatiere(MatiereId(courante));
                if (!l)
                    continue;
                if (estCs) {
                    QString cumul;
                    l->GetCumul(periode, cumul);
                    Pose(v,
                         QStringLiteral("CS") + NumDecision(cs) + QStringLiteral("P") + n +
                             QStringLiteral("CM"),
                         cumul);
                }
                if (estCd)
                    Pose(v, QStringLiteral("CD") + NumDecision(cd) + QStringLiteral("P") + n,
                         l->COTE_COMPORTEMENT);
                if (estM) {
                    const QString base = QStringLiteral("M") + NumDecision(m) + QStringLiteral("P") + n;
                    Pose(v, base + QStringLiteral("CP"), l->COTE_COMPORTEMENT);
                    Pose(v, base + QStringLiteral("AT"), l->COTE_AT);
                }
                if (TypeSpecialise(courante, {0, 3, 4, 8, 9}) && !EstBlanc(l->GetRemarques()))
                    remarques += LigneRemarque(l);
            }
            // Same rule for REMMATP as in the current year, but REMTITULAIRE and SYNTHESE are not
            // posed for past periods.
            if (!imprimeTitulaire)
                Pose(v, QStringLiteral("REMMATP") + n, remarques);
            const QString commentaire = periode->GetCommentaireTitulaire();
            if (!EstBlanc(commentaire))
                Pose(v, QStringLiteral("REMMATP") + n,
                     imprimeTitulaire ? commentaire : remarques + kTitulaireSpecialise + commentaire);
        }
        // Last step, because the periods and lines read above belong to the previous bulletin. It
        // is reached only if one was obtained.
        eleve->ReleaseBulletinAnneePrecedente();
    }
}
