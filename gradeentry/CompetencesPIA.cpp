/*
 * Imports the PIA 2015 batch into an empty catalogue and carries out the wizard's edits on
 * competences, class subjects and commitments. The import writes to the database at once, in its
 * own transaction, and Recharge then makes the wizard drop the collections it had read. The edits
 * stay in memory: Classes builds the nodes that the page methods work on, and Enregistre passes
 * their subjects to the base class, which calls back SuitAussi and EnregistreAussi so that the
 * commitments are saved along with them.
 */
#include "gradeentry/CompetencesPIA.h"

#include "core/Class_DataRepository.h"
#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/Collation.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <algorithm>

namespace {

// Beside the class subjects, a pupil's evaluation keeps a competence too.
constexpr TReferenceCompetence kReferencesPIAWizard[] = {
    {"MATIERES_CLASSES_COMPET_PIA", "COMPETENCE_ID"},
    {"EVALUATION_COMPETENCE_PIA", "COMPETENCE_ID"},
};

bool PiaWizAvant(const QString &a, const QString &b)
{
    // Class codes, grid codes and competence texts all sort through this comparison, which ignores
    // case and follows the locale.
    return CompareTextLocale(a, b, Qt::CaseInsensitive) < 0;
}

bool PiaWizFondamental(int typeEnseignement)
{
    // Classes leaves out the grids of these two teaching types, so the wizard shows only the
    // secondary.
    return typeEnseignement == 10 || typeEnseignement == 11;
}

} // namespace

QString TexteCompetencePIA(const TCompetenceCommune *competence)
{
    if (!competence)
        return {};
    return competence->Numero.isEmpty() ? competence->Libelle
                                        : competence->Numero + QLatin1Char(' ') + competence->Libelle;
}

QColor CouleurCompetencePIA(const TCompetenceCommune *competence)
{
    return CouleurRubriqueListe(competence);
}

QString LotCompetencesPIA2015()
{
    return LitLotCompetences(QStringLiteral("Deploiement/LotPIA2015"),
                             QStringLiteral(":/gradeentry/lots/PIA2015.sql"));
}

QString QuestionImportPIA2015()
{
    return LotCompetencesFictif(QStringLiteral("Deploiement/LotPIA2015")) ? kQuestionImportPIA2015
                                                                          : kQuestionImportPIA2015Officiel;
}

QString ImporteCompetencesPIA2015(TDatabase *db, const QString &lot)
{
    if (lot.trimmed().isEmpty())
        return QStringLiteral(
            "Le lot des compétences du PIA 2015 est introuvable ou vide : rien n'a été importé.");
    // The right is demanded before the transaction opens and outside the try, so a refusal reaches
    // the caller as an exception, not as a returned message, and leaves nothing to roll back.
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    QString echec;
    db->StartTransaction();
    try {
        // The batch brings its own identifiers, so it runs only on an empty catalogue. This early
        // return must roll back itself, since it bypasses the common ending below.
        if (CompteLignesTable(*db, QStringLiteral("COMPETENCES_PIA")) > 0) {
            db->Rollback();
            return QStringLiteral("Des compétences du PIA existent déjà : l'importation n'a rien ajouté.");
        }
        TDataRepository depot(db);
        depot.SetScript(lot);
        // Only the first failure is reported; a single one is enough to roll the whole batch back.
        if (depot.Execute() != 0) {
            const TRepositoryFailure &f = depot.Failures().first();
            echec = QStringLiteral("L'importation des compétences du PIA 2015 a échoué (lot commençant à la "
                                   "ligne %1) : %2\nAucune compétence n'a été importée.")
                        .arg(f.line)
                        .arg(f.message);
        } else {
            // Rows written with given identifiers don't move the counters; without this step the
            // next competence or commitment created could receive an identifier already taken.
            RemonteCompteurTable(*db, QStringLiteral("COMPETENCES_PIA"), QStringLiteral("COMPETENCES_PIA"),
                                 QStringLiteral("COMPETENCE_PIA_ID"));
            RemonteCompteurTable(*db, QStringLiteral("COMPETENCES_ENGAGEMENTS"),
                                 QStringLiteral("COMPETENCES_ENGAGEMENTS"),
                                 QStringLiteral("COMPETENCE_ENGAGEMENT_ID"));
        }
    } catch (const Exception &e) {
        echec = QStringLiteral("L'importation des compétences du PIA 2015 a échoué : %1\nAucune compétence "
                               "n'a été importée.")
                    .arg(e.Message());
    }
    // An empty message is the sign of success, so each failure above must set echec or its partial
    // work would be committed.
    if (echec.isEmpty())
        db->Commit();
    else
        db->Rollback();
    return echec;
}

TAssistantCompetencesPIA::TAssistantCompetencesPIA(TEcole *ecole) : TAssistantCompetences(ecole) {}

TCompetenceEngagements *TAssistantCompetencesPIA::Engagements() const
{
    return Ecole->GetCompetenceEngagements();
}

QList<TClasseCompetencesPIA> TAssistantCompetencesPIA::Classes() const
{
    QList<TClasseCompetencesPIA> classes;
    TCompetencesPIA *catalogue = Competences();
    for (int i = 0; i < Ecole->Grilles->Count(); ++i) {
        TGrille *g = Ecole->Grilles->GetItem(i);
        if (g->GrilleCode.isEmpty() || PiaWizFondamental(g->GetTypeEnseignement()))
            continue;
        TClasseCompetencesPIA c{g->ClasseCode, g->GrilleCode, g, {}};
        if (TMatieresClasse *cours = g->GetMatieresClasse()) {
            // The subject list gets the catalogue before its subjects are gathered, so that their
            // competences refer to the same objects as the wizard's.
            cours->CompetencesPIA = catalogue;
            c.Matieres = MatieresACompetences(cours);
        }
        classes << c;
    }
    // Two nodes may share a class code, so the grid code settles their order. RecopiePrecedente
    // depends on this order, as it copies from a node above.
    std::stable_sort(classes.begin(), classes.end(),
                     [](const TClasseCompetencesPIA &a, const TClasseCompetencesPIA &b) {
                         if (a.ClasseCode != b.ClasseCode)
                             return PiaWizAvant(a.ClasseCode, b.ClasseCode);
                         return PiaWizAvant(a.GrilleCode, b.GrilleCode);
                     });
    return classes;
}

QString TAssistantCompetencesPIA::Supprime(TCompetencePIA *competence)
{
    if (!competence)
        return {};
    // A competence never saved has no identifier that a stored row could name, so the database is
    // asked only about stored ones.
    if (competence->Id > 0) {
        TDatabase *db = DataModule1->DBItm;
        // The reference table is split by position: its first entry is the class subjects, the
        // rest the evaluations. Reordering it would swap the two refusal messages.
        if (CompetenceReferencee(db, std::span(kReferencesPIAWizard).first(1), competence->Id))
            return kRefusCompetenceAttribuee;
        if (CompetenceReferencee(db, std::span(kReferencesPIAWizard).subspan(1), competence->Id))
            return kRefusCompetenceEvaluee;
    }
    // A subject list loaded in this session may hold it without a stored row.
    if (AttacheeEnSession(MatieresDesNoeuds(Classes()), competence))
        return kRefusCompetenceAttribuee;
    TCompetenceEngagements *engagements = Engagements();
    // Backwards, because each removal shortens the list and shifts the items after it.
    for (int i = engagements->Count() - 1; i >= 0; --i)
        if (engagements->GetItem(i)->Competence == competence)
            OteEngagement(engagements->GetItem(i));
    Retire(competence);
    return {};
}

void TAssistantCompetencesPIA::Recharge()
{
    Ecole->ReleaseCompetences();
}

QStringList TAssistantCompetencesPIA::Offre(const QString &familleFiltre) const
{
    QList<TCompetencePIA *> toutes;
    for (int i = 0; i < Competences()->Count(); ++i)
        toutes << Competences()->GetItem(i);
    std::stable_sort(toutes.begin(), toutes.end(), [](const TCompetencePIA *a, const TCompetencePIA *b) {
        return PiaWizAvant(TexteCompetencePIA(a), TexteCompetencePIA(b));
    });
    QStringList offre;
    // Index 0 is the first entry after sorting, kept whatever its family. With A (Lire), B
    // (Parler) and C (Lire), the filter "parler" offers A and B.
    for (int i = 0; i < toutes.size(); ++i)
        if (familleFiltre.isEmpty() || i == 0 ||
            toutes[i]->Famille.compare(familleFiltre, Qt::CaseInsensitive) == 0)
            offre << TexteCompetencePIA(toutes[i]);
    return offre;
}

TCompetencePIA *TAssistantCompetencesPIA::ParTexte(const QString &texte) const
{
    // The match is exact, case included, on the text Offre gives. If two competences show the same
    // text, the first in catalogue order is returned.
    for (int i = 0; i < Competences()->Count(); ++i)
        if (TexteCompetencePIA(Competences()->GetItem(i)) == texte)
            return Competences()->GetItem(i);
    return nullptr;
}

QList<TCompetencePIA *> TAssistantCompetencesPIA::Famille(const QString &famille) const
{
    QList<TCompetencePIA *> liste;
    for (int i = 0; i < Competences()->Count(); ++i)
        if (Competences()->GetItem(i)->Famille.compare(famille, Qt::CaseInsensitive) == 0)
            liste << Competences()->GetItem(i);
    return liste;
}

QString TAssistantCompetencesPIA::AjouteFamille(TMatiereClasse *matiere, const QString &famille)
{
    // Blanks around the name are dropped for the search only; the base class receives the name as
    // given.
    return AjouteCompetences(matiere, famille, Famille(famille.trimmed()));
}

bool TAssistantCompetencesPIA::RecopiePrecedente(const QList<TClasseCompetencesPIA> &classes,
                                                 TMatiereClasse *matiere)
{
    return RecopieDe(MatieresNoeudPrecedent(classes, matiere), matiere);
}

QString TAssistantCompetencesPIA::EcritEngagement(TCompetencePIA *competence,
                                                  TCompetenceEngagement *engagement, const QString &texte)
{
    if (!competence || texte.trimmed().isEmpty())
        return {};
    TCompetenceEngagements *engagements = Engagements();
    const bool nouveau = engagement == nullptr;
    TCompetenceEngagement *cible = nouveau ? new TCompetenceEngagement : engagement;
    // The former label is kept because the new text goes into the commitment before Add can refuse
    // it.
    const QString avant = cible->LIBELLE;
    cible->LIBELLE = texte.trimmed();
    cible->COMPETENCE_ID = competence->Id;
    try {
        engagements->Add(cible, competence);
    } catch (const ECompetenceEngagementExist &e) {
        // A refused new commitment is freed here, as no one else holds it; an existing one stays
        // in the list with its old label. Other exceptions pass through to the caller.
        if (nouveau)
            delete cible;
        else
            cible->LIBELLE = avant;
        return e.Message();
    }
    Modifie = true;
    return {};
}

void TAssistantCompetencesPIA::SupprimeEngagement(TCompetenceEngagement *engagement)
{
    if (!engagement)
        return;
    OteEngagement(engagement);
    Modifie = true;
}

void TAssistantCompetencesPIA::OteEngagement(TCompetenceEngagement *engagement)
{
    // The list keeps a stored row for its delete at the save; a row never
    // saved leaves the list alone and is freed here.
    const bool jamaisEnregistre = engagement->Id == -1 && Engagements()->Items.contains(engagement);
    // Whether the row was ever saved had to be worked out before this call, which takes it out of
    // Items. A stored row must not be freed here, since the list still needs it to delete it in
    // the database.
    Engagements()->Delete(engagement);
    if (jamaisEnregistre)
        delete engagement;
}

void TAssistantCompetencesPIA::Enregistre(const QList<TClasseCompetencesPIA> &classes)
{
    EnregistreTout(MatieresDesNoeuds(classes));
}

void TAssistantCompetencesPIA::SuitAussi(TSaveTransaction &tx)
{
    // Tracking the commitments in the base class's transaction ties them to the same outcome as
    // the competences and the subject lists.
    tx.Track(*Engagements());
}

void TAssistantCompetencesPIA::EnregistreAussi()
{
    Engagements()->SaveEngagements();
}
