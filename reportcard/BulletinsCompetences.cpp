/*
 * Builds in memory the three competence reports of a pupil's card and repeats this over a
 * selection of pupils. Each report pairs a template with a data tree, whose variables and nodes
 * are filled from the card, the pupil and the school. The first period of the card fixes the
 * subjects; the evaluations of each period are then found through the class-subject id. The batch
 * function looks up the pupils, tells the progress and releases their cached cards and absences
 * once the texts are in the trees, except for the pupil on display. The caller receives the
 * documents in selection order.
 */
#include "reportcard/BulletinsCompetences.h"

#include "absences/Class_Absences.h"
#include "core/base/DateRoutines.h"
#include "documents/ReportFields.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/BulletinDocuments.h"
#include "reportcard/MomentsCompetences.h"
#include "reportcard/VariablesOutils.h"

namespace {

QString NumComp(int n)
{
    return QString::number(n);
}

// The window's store is asked only when no callback was given. What the callback returns is kept
// as it is, even if empty, with no second attempt in the store.
TRapportCompetences RapportComp(const QString &modele,
                                const std::function<QByteArray(const QString &)> &gabarit)
{
    TRapportCompetences r;
    r.Modele = modele;
    r.Gabarit = gabarit ? gabarit(modele) : TFrmBulletinDocument::Modele(modele);
    return r;
}

void PoseComp(QStringList &champs, const QString &nom, const QString &valeur)
{
    SetReportField(champs, nom, valeur);
}

// The first period alone decides which subjects are printed and in which order; a subject that
// exists only in a later period does not appear. A card without periods gives an empty list, and
// the three reports are then built without subject nodes.
QList<TBulletinEleveMatiere *> LignesPremierePeriodeComp(TBulletinEleve *bulletin)
{
    QList<TBulletinEleveMatiere *> lignes;
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    if (periodes->Count() == 0)
        return lignes;
    TBulletinEleveMatieres *matieres = periodes->GetItem(0)->GetMatieres();
    for (int i = 0; i < matieres->Count(); ++i)
        lignes << matieres->GetItem(i);
    return lignes;
}

// The pupil's half-days over the period's days, or none without it.
void AbsencesPeriodeComp(QStringList &variables, TAbsences *absences, const TBulletinElevePeriode *periode,
                         int numero)
{
    // Without absences or period the two fields are left unset, which is not the same as a count
    // of "0".
    if (!absences || !periode)
        return;
    const TDateTime debut = periode->GetDateDebut();
    const TDateTime fin = periode->GetDateFin();
    PoseComp(variables, QStringLiteral("ABSNJUSP") + NumComp(numero),
             NumComp(absences->CountHalfDaysUnjustified(debut, fin)));
    PoseComp(variables, QStringLiteral("ABSJUSP") + NumComp(numero),
             NumComp(absences->CountHalfDaysJustified(debut, fin)));
}

} // namespace

QList<TRapportCompetences>
RapportsBulletinCompetences(TEleve *eleve, TBulletinEleve *bulletin,
                            const std::function<QByteArray(const QString &)> &modele)
{
    QList<TRapportCompetences> rapports;
    if (!eleve || !bulletin)
        return rapports;
    TEcole *ecole = eleve->Ecole;
    // The school's year comes first and the pupil's own serves only when he has no school. A year
    // of 2024 gives "2024-2025".
    const int annee = ecole ? ecole->AnneeScolaire : eleve->AnneeScolaire;
    const QString anneeScolaire = NumComp(annee) + QStringLiteral("-") + NumComp(annee + 1);
    const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
    const QString nom = eleve->GetNomMajuscule();
    const QString prenom = eleve->PRENOM;
    const QList<TBulletinEleveMatiere *> lignes = LignesPremierePeriodeComp(bulletin);
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    // The list is attached before the loops below ask each line for its competences, and one that
    // is already set is kept.
    if (bulletin->MatieresClasse && !bulletin->MatieresClasse->Competences && ecole)
        bulletin->MatieresClasse->Competences = ecole->GetCompetences();
    const auto communes = [&](QStringList &variables) {
        PoseComp(variables, QStringLiteral("AnneeScolaire"), anneeScolaire);
        PoseComp(variables, QStringLiteral("ClasseOfficiel"), classe);
    };

    // The subjects and their teachers.
    TRapportCompetences matieres = RapportComp(QStringLiteral("BulletinFullCompetencePart1"), modele);
    // A reference into this report's tree. All its fields must be set before the report is
    // appended to the result, because the list stores a copy that later writes would not reach.
    QStringList &v1 = matieres.Arbre.Variables;
    communes(v1);
    PoseComp(v1, QStringLiteral("Nom"), nom);
    PoseComp(v1, QStringLiteral("Prenom"), prenom);
    PoseComp(v1, QStringLiteral("Degre"), eleve->GetEtude().DEGRE);
    PoseComp(v1, QStringLiteral("Annee"),
             OrdinalWordFeminine(ContexteMomentsEleve(eleve, 0).Niveau) + QStringLiteral("  année"));
    for (TBulletinEleveMatiere *ligne : lignes) {
        TReportDataNode n;
        PoseComp(n.Values, QStringLiteral("Matiere"), ligne->GetLibelleMatiere());
        PoseComp(n.Values, QStringLiteral("NomProf"), VariablesOutils::Professeurs(ligne));
        matieres.Arbre.AddNode(n);
    }
    rapports << matieres;

    // The pupil (the report's variables), his subjects, their competences
    // with one evaluation per period of the card.
    TRapportCompetences competences = RapportComp(QStringLiteral("BulletinFullCompetence"), modele);
    QStringList &v2 = competences.Arbre.Variables;
    communes(v2);
    PoseComp(v2, QStringLiteral("Eleve"), eleve->GetNomPrenom());
    PoseComp(v2, QStringLiteral("Nom"), nom);
    PoseComp(v2, QStringLiteral("Prenom"), prenom);
    for (TBulletinEleveMatiere *ligne : lignes) {
        TReportDataNode matiere;
        PoseComp(matiere.Values, QStringLiteral("Matiere"), ligne->GetLibelleMatiere());
        // A subject without a competence list still gives its node, only without detail lines.
        TMatiereClasseCompetences *liste = ligne->GetCompetencesMatiere();
        for (int k = 0; liste && k < liste->Count(); ++k) {
            const TCompetence *competence = liste->GetItem(k)->Competence;
            if (!competence)
                continue;
            QStringList c;
            PoseComp(c, QStringLiteral("Competence"), competence->Libelle);
            // A line belongs to one period, so the same subject is looked up again in each period
            // by its class-subject id. With three periods the competence gets P1Evaluation to
            // P3Evaluation. Where the subject is missing in a period, or the line has no class
            // subject, the field is still set, but empty.
            for (int p = 0; p < periodes->Count(); ++p) {
                TBulletinEleveMatiere *l =
                    ligne->MatiereClasse
                        ? periodes->GetItem(p)->GetMatieres()->GetByMatiereClasseId(ligne->MatiereClasse->Id)
                        : nullptr;
                QString evaluation;
                if (l)
                    l->GetCompetences()->GetEvaluation(competence, evaluation);
                PoseComp(c, QStringLiteral("P") + NumComp(p + 1) + QStringLiteral("Evaluation"), evaluation);
            }
            matiere.AddLigne(c);
        }
        competences.Arbre.AddNode(matiere);
    }
    rapports << competences;

    // Absences, the communication to the pupil, signatures.
    TRapportCompetences signature = RapportComp(QStringLiteral("BulletinFullCompetencePart2"), modele);
    QStringList &v3 = signature.Arbre.Variables;
    // What this page shows is held in the variables; the single node gives the report one record.
    TReportDataNode noeud;
    PoseComp(noeud.Values, QStringLiteral("Signature"), QStringLiteral("Signature"));
    signature.Arbre.AddNode(noeud);
    communes(v3);
    PoseComp(v3, QStringLiteral("Nom"), nom);
    PoseComp(v3, QStringLiteral("Prenom"), prenom);
    TBulletinElevePeriode *courante = bulletin->GetPeriodeCourante();
    PoseComp(v3, QStringLiteral("Periode"), courante ? courante->GetLibelle() : QString());
    if (TAbsences *absences = VariablesOutils::Absences(eleve)) {
        // Three numbers are tried whatever the card holds. With two periods, the third call
        // receives null and leaves ABSNJUSP3 and ABSJUSP3 unset.
        for (int p = 1; p <= 3; ++p)
            AbsencesPeriodeComp(v3, absences, p <= periodes->Count() ? periodes->GetItem(p - 1) : nullptr, p);
        if (ecole) {
            // The totals run over the school year's own dates and are not the sum of the periods,
            // so days outside the periods count too.
            const TDateTime rentree = ecole->GetDateDebutAnnee();
            const TDateTime fin = ecole->GetDateFinAnnee();
            PoseComp(v3, QStringLiteral("ABSNJUS"),
                     NumComp(absences->CountHalfDaysUnjustified(rentree, fin)));
            PoseComp(v3, QStringLiteral("ABSJUS"), NumComp(absences->CountHalfDaysJustified(rentree, fin)));
        }
    }
    PoseComp(v3, QStringLiteral("COMMELEVE"), courante ? courante->REMCOMPETDISCIPLINE : QString());
    rapports << signature;
    return rapports;
}

QList<TRapportCompetences> ComposeBulletinsCompetences(const TDemandeBulletinsCompetences &d)
{
    QList<TRapportCompetences> documents;
    if (!d.Ecole)
        return documents;
    // An empty selection gives -1 and the loop does not run; three pupils give positions 0 to 2
    // with 2 as the last.
    const int dernier = int(d.Selection.size()) - 1;
    for (int i = 0; i <= dernier; ++i) {
        TEleve *eleve = d.Ecole->GetEleveById(d.Selection.at(i).toInt());
        // Progress is told before the null test, so an id that matches no pupil still moves the
        // position, with an empty name.
        if (d.Progression)
            d.Progression(i, dernier, eleve ? eleve->GetNomPrenom() : QString());
        if (!eleve)
            continue;
        // The displayed pupil keeps his caches, since his window still uses them.
        const bool garde = eleve == d.EleveAffiche;
        // The card's error ends the run; the pupil's caches go all the same.
        try {
            TBulletinEleve *bulletin = eleve->GetBulletin();
            documents << RapportsBulletinCompetences(eleve, bulletin, d.Modele);
        } catch (...) {
            // Reporting the last position ends the progress display before the error leaves. The
            // documents gathered so far are lost with the exception.
            if (d.Progression)
                d.Progression(dernier, dernier, QString());
            if (!garde) {
                eleve->ReleaseAbsences();
                eleve->ReleaseBulletins();
            }
            throw;
        }
        // The release comes after the reports are composed, because composing reads the card and
        // the absences.
        if (!garde) {
            eleve->ReleaseAbsences();
            eleve->ReleaseBulletins();
        }
    }
    return documents;
}
