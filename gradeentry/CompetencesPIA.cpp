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

#include <QFile>
#include <QSettings>
#include <algorithm>

namespace {

// Beside the class subjects, a pupil's evaluation keeps a competence too.
constexpr TReferenceCompetence kReferencesPIAWizard[] = {
    {"MATIERES_CLASSES_COMPET_PIA", "COMPETENCE_ID"},
    {"EVALUATION_COMPETENCE_PIA", "COMPETENCE_ID"},
};

bool PiaWizAvant(const QString &a, const QString &b)
{
    return CompareTextLocale(a, b, Qt::CaseInsensitive) < 0;
}

void PiaWizRaiseCounter(TDatabase &db, const QString &counter, const QString &table, const QString &key)
{
    EnsureCounterRow(db, counter);
    TQuery max(&db);
    max.SQL().Add(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(key, table));
    max.Open();
    const int plusHaut = max.Fields(0).AsInteger();
    TQuery q(&db);
    q.SQL().Add(
        QStringLiteral("UPDATE COUNTERS SET VALUE = :iMax WHERE TABLE_NAME = :sCompteur AND VALUE < :iMax"));
    q.ParamByName(QStringLiteral("iMax")).SetAsInteger(plusHaut);
    q.ParamByName(QStringLiteral("sCompteur")).SetAsString(counter);
    q.ExecSQL();
}

int PiaWizCompte(TDatabase &db, const QString &table)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    q.Open();
    return q.Fields(0).AsInteger();
}

bool PiaWizFondamental(int typeEnseignement)
{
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
    if (!competence || !competence->Titre)
        return {};
    return competence->ParentId != 0 ? QColor(217, 217, 217) : QColor(166, 166, 166);
}

QString LotCompetencesPIA2015()
{
    const QString chemin = QSettings().value(QStringLiteral("Deploiement/LotPIA2015")).toString().trimmed();
    QFile f(chemin.isEmpty() ? QStringLiteral(":/gradeentry/lots/PIA2015.sql") : chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString ImporteCompetencesPIA2015(TDatabase *db, const QString &lot)
{
    if (lot.trimmed().isEmpty())
        return QStringLiteral(
            "Le lot des compétences du PIA 2015 est introuvable ou vide : rien n'a été importé.");
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    QString echec;
    db->StartTransaction();
    try {
        if (PiaWizCompte(*db, QStringLiteral("COMPETENCES_PIA")) > 0) {
            db->Rollback();
            return QStringLiteral("Des compétences du PIA existent déjà : l'importation n'a rien ajouté.");
        }
        TDataRepository depot(db);
        depot.SetScript(lot);
        if (depot.Execute() != 0) {
            const TRepositoryFailure &f = depot.Failures().first();
            echec = QStringLiteral("L'importation des compétences du PIA 2015 a échoué (lot commençant à la "
                                   "ligne %1) : %2\nAucune compétence n'a été importée.")
                        .arg(f.line)
                        .arg(f.message);
        } else {
            PiaWizRaiseCounter(*db, QStringLiteral("COMPETENCES_PIA"), QStringLiteral("COMPETENCES_PIA"),
                               QStringLiteral("COMPETENCE_PIA_ID"));
            PiaWizRaiseCounter(*db, QStringLiteral("COMPETENCES_ENGAGEMENTS"),
                               QStringLiteral("COMPETENCES_ENGAGEMENTS"),
                               QStringLiteral("COMPETENCE_ENGAGEMENT_ID"));
        }
    } catch (const Exception &e) {
        echec = QStringLiteral("L'importation des compétences du PIA 2015 a échoué : %1\nAucune compétence "
                               "n'a été importée.")
                    .arg(e.Message());
    }
    if (echec.isEmpty())
        db->Commit();
    else
        db->Rollback();
    return echec;
}

TAssistantCompetencesPIA::TAssistantCompetencesPIA(TEcole *ecole) : Ecole(ecole) {}

TCompetencesPIA *TAssistantCompetencesPIA::Competences() const
{
    return Ecole->GetCompetencesPIA();
}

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
            cours->CompetencesPIA = catalogue;
            for (int j = 0; j < cours->Count(); ++j) {
                TMatiereClasse *mc = cours->GetItem(j);
                const bool sousMatiere = mc->Matiere && mc->Matiere->TYPE_MATIERE == 1;
                if ((mc->Parent == nullptr) != sousMatiere)
                    c.Matieres << mc;
            }
        }
        classes << c;
    }
    std::stable_sort(classes.begin(), classes.end(),
                     [](const TClasseCompetencesPIA &a, const TClasseCompetencesPIA &b) {
                         if (a.ClasseCode != b.ClasseCode)
                             return PiaWizAvant(a.ClasseCode, b.ClasseCode);
                         return PiaWizAvant(a.GrilleCode, b.GrilleCode);
                     });
    return classes;
}

TCompetencePIA *TAssistantCompetencesPIA::Ajoute(const QString &numero, const QString &libelle,
                                                 const QString &famille, bool titre,
                                                 const TCompetencePIA *parent)
{
    auto *c = new TCompetencePIA;
    c->Numero = numero.trimmed();
    c->Libelle = libelle;
    c->Famille = famille.trimmed();
    c->Titre = titre;
    c->ParentId = parent ? parent->Id : 0;
    try {
        Competences()->Add(c);
    } catch (...) {
        delete c;
        throw;
    }
    NoteParent(c, parent);
    Modifie = true;
    return c;
}

QString TAssistantCompetencesPIA::Modification(TCompetencePIA *competence, const QString &numero,
                                               const QString &libelle, const QString &famille, bool titre,
                                               const TCompetencePIA *parent)
{
    if (!competence)
        return {};
    if (Competences()->FindDoublon(libelle.trimmed(), famille.trimmed(), competence))
        return kRefusNomIdentique;
    const TCompetencePIA avant = *competence;
    competence->Numero = numero.trimmed();
    competence->Libelle = libelle;
    competence->Famille = famille.trimmed();
    competence->Titre = titre;
    competence->ParentId = parent && parent != competence ? parent->Id : 0;
    try {
        Competences()->Modify(competence);
    } catch (const ECompetencePIAError &e) {
        competence->Numero = avant.Numero;
        competence->Libelle = avant.Libelle;
        competence->Famille = avant.Famille;
        competence->Titre = avant.Titre;
        competence->ParentId = avant.ParentId;
        return e.Message();
    }
    NoteParent(competence, parent && parent != competence ? parent : nullptr);
    Modifie = true;
    return {};
}

void TAssistantCompetencesPIA::NoteParent(TCompetencePIA *competence, const TCompetencePIA *parent)
{
    if (parent && parent->Id <= 0)
        m_parentsNouveaux.insert(competence, parent);
    else
        m_parentsNouveaux.remove(competence);
}

QString TAssistantCompetencesPIA::Supprime(TCompetencePIA *competence)
{
    if (!competence)
        return {};
    if (competence->Id > 0) {
        TDatabase *db = DataModule1->DBItm;
        if (CompetenceReferencee(db, std::span(kReferencesPIAWizard).first(1), competence->Id))
            return kRefusCompetenceAttribuee;
        if (CompetenceReferencee(db, std::span(kReferencesPIAWizard).subspan(1), competence->Id))
            return kRefusCompetenceEvaluee;
    }
    // A subject list loaded in this session may hold it without a stored row.
    for (const TClasseCompetencesPIA &c : Classes())
        for (TMatiereClasse *mc : c.Matieres)
            if (!mc->CompetencesPIAAbsentes() && mc->GetCompetencesPIA()->Contains(competence))
                return kRefusCompetenceAttribuee;
    TCompetenceEngagements *engagements = Engagements();
    for (int i = engagements->Count() - 1; i >= 0; --i)
        if (engagements->GetItem(i)->Competence == competence)
            OteEngagement(engagements->GetItem(i));
    m_parentsNouveaux.remove(competence);
    for (auto it = m_parentsNouveaux.begin(); it != m_parentsNouveaux.end();) {
        if (it.value() == competence) {
            it.key()->ParentId = 0;
            it = m_parentsNouveaux.erase(it);
        } else {
            ++it;
        }
    }
    // A stored row waits in the list for its delete; one never saved is the
    // wizard's alone once out of the list.
    const bool jamaisEnregistree = competence->Id == -1 && Competences()->Items.contains(competence);
    Competences()->Delete(competence);
    if (jamaisEnregistree)
        delete competence;
    Modifie = true;
    return {};
}

bool TAssistantCompetencesPIA::ImportPossible() const
{
    return Competences()->Count() == 0;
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
    for (int i = 0; i < toutes.size(); ++i)
        if (familleFiltre.isEmpty() || i == 0 ||
            toutes[i]->Famille.compare(familleFiltre, Qt::CaseInsensitive) == 0)
            offre << TexteCompetencePIA(toutes[i]);
    return offre;
}

TCompetencePIA *TAssistantCompetencesPIA::ParTexte(const QString &texte) const
{
    for (int i = 0; i < Competences()->Count(); ++i)
        if (TexteCompetencePIA(Competences()->GetItem(i)) == texte)
            return Competences()->GetItem(i);
    return nullptr;
}

QString TAssistantCompetencesPIA::Attache(TMatiereClasse *matiere, TCompetencePIA *nouvelle, int position,
                                          TCompetencePIA *ancienne)
{
    if (!matiere || !nouvelle || nouvelle == ancienne)
        return {};
    TMatiereClasseCompetencesPIA *liste = matiere->GetCompetencesPIA();
    try {
        liste->AddCompetence(nouvelle, position);
    } catch (const EMatiereClasseCompetencePIAExist &e) {
        return e.Message();
    }
    if (ancienne)
        liste->RemoveCompetence(ancienne);
    Modifie = true;
    return {};
}

void TAssistantCompetencesPIA::Enleve(TMatiereClasse *matiere, TCompetencePIA *competence)
{
    if (!matiere || !competence || !matiere->GetCompetencesPIA()->Contains(competence))
        return;
    matiere->GetCompetencesPIA()->RemoveCompetence(competence);
    Modifie = true;
}

bool TAssistantCompetencesPIA::Monte(TMatiereClasse *matiere, TCompetencePIA *competence)
{
    TMatiereClasseCompetencesPIA *liste = matiere ? matiere->GetCompetencesPIA() : nullptr;
    if (!liste || !liste->Contains(competence) || liste->GetCompetence(0) == competence)
        return false;
    liste->MoveUp(competence);
    Modifie = true;
    return true;
}

bool TAssistantCompetencesPIA::Descend(TMatiereClasse *matiere, TCompetencePIA *competence)
{
    TMatiereClasseCompetencesPIA *liste = matiere ? matiere->GetCompetencesPIA() : nullptr;
    if (!liste || !liste->Contains(competence) || liste->GetCompetence(liste->Count() - 1) == competence)
        return false;
    liste->MoveDown(competence);
    Modifie = true;
    return true;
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
    if (famille.trimmed().isEmpty())
        return kChoisirFamille;
    if (!matiere)
        return kChoisirMatiere;
    TMatiereClasseCompetencesPIA *liste = matiere->GetCompetencesPIA();
    const QList<TCompetencePIA *> competences = Famille(famille.trimmed());
    // Checked whole first: a refusal leaves the subject as it was.
    for (TCompetencePIA *c : competences)
        if (liste->Contains(c))
            return kRefusDejaAttribuee;
    int position = 0;
    for (int i = 0; i < liste->Count(); ++i)
        position = std::max(position, liste->GetItem(i)->POS);
    for (TCompetencePIA *c : competences)
        liste->AddCompetence(c, ++position);
    if (!competences.isEmpty())
        Modifie = true;
    return {};
}

bool TAssistantCompetencesPIA::RecopiePrecedente(const QList<TClasseCompetencesPIA> &classes,
                                                 TMatiereClasse *matiere)
{
    if (!matiere || matiere->GetCompetencesPIA()->Count() > 0)
        return false;
    for (int i = 1; i < classes.size(); ++i) {
        if (!classes[i].Matieres.contains(matiere))
            continue;
        for (TMatiereClasse *autre : classes[i - 1].Matieres) {
            if (autre->Matiere != matiere->Matiere)
                continue;
            TMatiereClasseCompetencesPIA *source = autre->GetCompetencesPIA();
            TMatiereClasseCompetencesPIA *cible = matiere->GetCompetencesPIA();
            for (int k = 0; k < source->Count(); ++k)
                if (TCompetencePIA *c = source->GetCompetence(k))
                    cible->AddCompetence(c, cible->Count() + 1);
            if (cible->Count() > 0)
                Modifie = true;
            return cible->Count() > 0;
        }
        return false;
    }
    return false;
}

QString TAssistantCompetencesPIA::EcritEngagement(TCompetencePIA *competence,
                                                  TCompetenceEngagement *engagement, const QString &texte)
{
    if (!competence || texte.trimmed().isEmpty())
        return {};
    TCompetenceEngagements *engagements = Engagements();
    const bool nouveau = engagement == nullptr;
    TCompetenceEngagement *cible = nouveau ? new TCompetenceEngagement : engagement;
    const QString avant = cible->LIBELLE;
    cible->LIBELLE = texte.trimmed();
    cible->COMPETENCE_ID = competence->Id;
    try {
        engagements->Add(cible, competence);
    } catch (const ECompetenceEngagementExist &e) {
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
    Engagements()->Delete(engagement);
    if (jamaisEnregistre)
        delete engagement;
}

void TAssistantCompetencesPIA::Enregistre(const QList<TClasseCompetencesPIA> &classes)
{
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    QList<TMatiereClasseCompetencesPIA *> listes;
    for (const TClasseCompetencesPIA &c : classes)
        for (TMatiereClasse *mc : c.Matieres)
            if (!mc->CompetencesPIAAbsentes())
                listes << mc->GetCompetencesPIA();
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        tx.Track(*Competences());
        tx.Track(*Engagements());
        for (TMatiereClasseCompetencesPIA *l : listes)
            tx.Track(*l);
        Competences()->Save();
        if (!m_parentsNouveaux.isEmpty()) {
            for (auto it = m_parentsNouveaux.cbegin(); it != m_parentsNouveaux.cend(); ++it) {
                it.key()->ParentId = it.value()->Id;
                Competences()->Modify(it.key());
            }
            Competences()->Save();
        }
        Engagements()->SaveEngagements();
        for (TMatiereClasseCompetencesPIA *l : listes)
            l->Save();
        tx.Commit();
    });
    m_parentsNouveaux.clear();
    Termine = true;
}
