/*
 * Builds the pupil and class lists a teacher picks from, maintains the teacher's competences for a
 * subject and hands them out to pupils. ChargeListes fills both lists, ElevesDesClasses turns
 * chosen classes into pupils already present in the pupil list, and AssignToPupil then handles one
 * pupil per call and saves by itself. No state is kept between calls apart from constant messages;
 * the work is done on the model lists passed in or reached through the pupil. Each writing
 * function changes the list in memory first, then saves, and takes that change back when the save
 * throws.
 */
#include "pedagogy/CompetencesProfesseurs.h"

#include "core/SaveTransaction.h"
#include "model/evaluation/Class_BulletinDASPA.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/Class_CompetencesGenerales.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <memory>

namespace CompetencesProfesseurs {

namespace {

// Shared by both sorted lists so that pupils and classes follow the same Belgian French order, in
// which case makes no difference.
QCollator CollateurCompetences()
{
    QCollator c(QLocale(QLocale::French, QLocale::Belgium));
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

} // namespace

const QString &MessageListeAbsente()
{
    // The static string is built on the first call and lives until the program ends, so the
    // returned reference stays valid for callers.
    static const QString m = QStringLiteral("L'objet Competences n'est pas initialisé.");
    return m;
}

const QString &MessageLibelleVide()
{
    static const QString m = QStringLiteral(
        "Veuillez introduire un libellé de compétence dans la zone \"détail de la compétence\".");
    return m;
}

const QString &MessageChoisirCompetence()
{
    static const QString m = QStringLiteral("Veuillez sélectionner une compétence dans la liste.");
    return m;
}

const QString &QuestionSuppression()
{
    static const QString m = QStringLiteral("Souhaitez-vous supprimer cette compétence définitivement ?");
    return m;
}

QString MessageSuppressionRefusee(int eleves)
{
    // Counts below 2 take the singular, as French requires: 1 gives "1 élève", 2 gives "2 élèves".
    return QStringLiteral("Cette compétence est déjà attribuée à %1 %2 : elle ne peut pas être supprimée.")
        .arg(eleves)
        .arg(eleves < 2 ? QStringLiteral("élève") : QStringLiteral("élèves"));
}

QString ClasseAffichee(const TEleve *eleve)
{
    if (!eleve)
        return {};
    // Integration is tested first, so an integrated pupil shows the DASPA class even when an
    // ordinary class is linked. Trimming removes the trailing space left by an empty sub-class.
    if (eleve->IsIntegre())
        return QString(eleve->CLASSE_CODE_DASPA + QLatin1Char(' ') + eleve->SOUS_CLASSE_DASPA).trimmed();
    return eleve->Classe ? eleve->Classe->GetLibelle() : eleve->CLASSE_CODE;
}

QList<TEleveListe> ElevesListes(const QList<TEleve *> &enseignes)
{
    QList<TEleveListe> liste;
    QSet<const TEleve *> vus;
    for (TEleve *e : enseignes) {
        // The set of seen pointers drops a pupil who is taught through several classes, while the
        // list keeps the order of first appearance for the sort below.
        if (!e || vus.contains(e) || !(e->IsCodeClasseDASPA() || e->IsIntegre()))
            continue;
        vus.insert(e);
        liste.append({e, e->GetNomPrenom(), ClasseAffichee(e)});
    }
    const QCollator c = CollateurCompetences();
    // A stable sort keeps pupils whose names compare equal in the order they were received, so
    // namesakes do not swap places between two loads of the same data.
    std::stable_sort(liste.begin(), liste.end(), [&c](const TEleveListe &a, const TEleveListe &b) {
        return c.compare(a.Nom, b.Nom) < 0;
    });
    return liste;
}

QList<QPair<QString, TClasse *>> ClassesListees(const QList<TClasse *> &classes)
{
    QList<QPair<QString, TClasse *>> liste;
    for (TClasse *classe : classes)
        if (classe && classe->IsCodeDASPA() &&
            std::none_of(liste.cbegin(), liste.cend(),
                         [classe](const auto &p) { return p.second == classe; }))
            liste.append({classe->GetLibelle(), classe});
    const QCollator c = CollateurCompetences();
    std::stable_sort(liste.begin(), liste.end(),
                     [&c](const auto &a, const auto &b) { return c.compare(a.first, b.first) < 0; });
    return liste;
}

void ChargeListes(TEcole &ecole, TProfesseur *professeur, TMatiere *matiere, TMatiere *matiereSecondaire,
                  QList<TEleveListe> &eleves, QList<QPair<QString, TClasse *>> &classes)
{
    eleves.clear();
    classes.clear();
    // Both lists are already cleared here, so a missing teacher or subject leaves them empty
    // instead of showing the previous selection.
    if (!professeur || !matiere)
        return;
    // The secondary subject stands for the subject under a group: the group
    // is passed as the parent, never written into the shared catalogue.
    TMatiere *parent = matiereSecondaire ? matiereSecondaire->MatiereParent : nullptr;
    TProfesseursEffectifs *effectifs = ecole.GetProfesseursEffectifs();
    QList<TEleve *> enseignes;
    effectifs->GetElevesMatiere(enseignes, professeur, matiere, parent);
    QList<TClasse *> lesClasses;
    effectifs->GetClassesMatiere(lesClasses, professeur, matiere, parent);
    eleves = ElevesListes(enseignes);
    classes = ClassesListees(lesClasses);
}

QList<TEleve *> ElevesDesClasses(const TEcole &ecole, const QList<TClasse *> &classes,
                                 const QList<TEleve *> &listes)
{
    QList<TEleve *> resultat;
    QSet<const TEleve *> pris;
    // A set makes the membership test cheap for each pupil of each class; the order of the result
    // comes from the classes, not from this list.
    const QSet<const TEleve *> offerts(listes.cbegin(), listes.cend());
    auto prend = [&](TEleve *e) {
        if (e && !e->FlgSortie && offerts.contains(e) && !pris.contains(e)) {
            pris.insert(e);
            resultat.append(e);
        }
    };
    for (TClasse *classe : classes) {
        if (!classe)
            continue;
        for (int i = 0; i < classe->NbEleves(); ++i)
            prend(classe->GetEleve(i));
        // Integrated pupils are gathered separately from the class's own. One who turns up in both
        // groups, or under two chosen classes, is taken once thanks to the set in the lambda.
        QList<TEleve *> integres;
        ecole.GetElevesDaspaIntegres(classe, &integres);
        for (TEleve *e : integres)
            prend(e);
    }
    return resultat;
}

TCompetenceGenerale *EnregistreCompetence(TCompetencesProfesseurMatiere &liste, TCompetenceGenerale *editee,
                                          const QString &libelle)
{
    const QString texte = libelle.trimmed();
    if (texte.isEmpty())
        throw ECompetenceLibelleVide(MessageLibelleVide());
    std::unique_ptr<TCompetenceGenerale> nouvelle;
    TCompetenceGenerale *c = editee;
    QString ancien;
    if (!c) {
        nouvelle = std::make_unique<TCompetenceGenerale>();
        c = nouvelle.get();
    } else {
        ancien = c->LIBELLE;
    }
    // The label is cut to 255 characters after trimming. It is set before Add, because Add checks
    // the list for the same label and throws on a duplicate.
    c->LIBELLE = texte.left(255);
    try {
        liste.Add(c);
    } catch (...) {
        // Refused before anything changed: the edited one keeps its label.
        if (editee)
            editee->LIBELLE = ancien;
        throw;
    }
    // From here the list holds the new competence, so the smart pointer must give it up or it
    // would be deleted twice. Until this point a throw from Add frees it automatically.
    nouvelle.release();
    try {
        liste.Save();
    } catch (...) {
        if (!editee) {
            // The new competence has to leave the list before it is deleted, otherwise the list
            // would keep a dangling pointer.
            liste.Remove(c);
            delete c;
        } else {
            editee->LIBELLE = ancien;
        }
        throw;
    }
    return c;
}

int NombreElevesAttribues(int competenceId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // DISTINCT counts pupils rather than rows: a pupil holding the competence in DASPA periods 2
    // and 3 has two rows but counts once.
    q.SQL().Add(QStringLiteral(
        "SELECT COUNT(DISTINCT ELEVE_ID) FROM COMPETENCE_ELEVE WHERE COMPETENCE_GENERALE_ID = :iCompetence"));
    q.ParamByName(QStringLiteral("iCompetence")).SetAsInteger(competenceId);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

int SupprimeCompetence(TCompetencesProfesseurMatiere &liste, TCompetenceGenerale *competence)
{
    if (!competence)
        return 0;
    int eleves = 0;
    {
        // Counted and deleted together: a pupil given it meanwhile keeps it.
        TSaveTransaction tx;
        // A competence without a positive id has not been stored yet, so no result row can refer
        // to it and the query is skipped.
        if (competence->Id > 0)
            eleves = NombreElevesAttribues(competence->Id);
        if (eleves > 0)
            return eleves;
        // A failed save gives the list back as it was.
        tx.Track(liste);
        liste.Delete(competence);
        liste.Save();
        tx.Commit();
    }
    return 0;
}

int AssignToPupil(TEleve *eleve, int matiereId, const QList<int> &competenceIds, int annee, int periode)
{
    if (!eleve || periode == 0 || matiereId <= 0)
        return 0;
    // The school year and period are translated to the pupil's own DASPA period number, so the
    // same call can land on different numbers for different pupils; 0 means none.
    const int numDaspa = eleve->GetBulletinDASPA()->GetNumPeriodeDaspa(annee, periode);
    if (numDaspa == 0)
        return 0;
    TCompetencesEleve *resultats = eleve->GetCompetencesEleve();
    QList<TCompetenceEleve *> nouveaux;
    for (int id : competenceIds) {
        // A result already held for this subject, competence and period is left untouched, which
        // makes a repeated call harmless: giving ids 4, 7 and 9 to a pupil who holds 7 adds two
        // rows and returns 2.
        if (resultats->Find(matiereId, id, numDaspa))
            continue;
        auto *r = new TCompetenceEleve;
        r->ANNEE_SCOLAIRE = annee;
        r->MATIERE_ID = matiereId;
        r->COMPETENCE_GENERALE_ID = id;
        r->PERIODE_NUM = numDaspa;
        resultats->Add(r);
        nouveaux << r;
    }
    if (nouveaux.isEmpty())
        return 0;
    try {
        resultats->Save();
    } catch (...) {
        // Nothing of it was stored: the rows are not left pending.
        for (TCompetenceEleve *r : nouveaux) {
            resultats->Remove(r);
            delete r;
        }
        throw;
    }
    return int(nouveaux.size());
}

} // namespace CompetencesProfesseurs
