#include "pedagogy/Referentiel.h"

#include "core/Class_DataRepository.h"
#include "core/CoreSchema.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/Collation.h"
#include "model/evaluation/Class_Competences.h"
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

// The rows of the base's first batch, the only content the second one
// completes.
constexpr int kLignesPremierLot = 81;

int ReferentielCompte(TDatabase &db)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES"));
    q.Open();
    return q.Fields(0).AsInteger();
}

void ReferentielRaiseCounter(TDatabase &db)
{
    const QString compteur = QStringLiteral("COMPETENCES");
    EnsureCounterRow(db, compteur);
    TQuery max(&db);
    max.SQL().Add(QStringLiteral("SELECT COALESCE(MAX(COMPETENCE_ID), 0) FROM COMPETENCES"));
    max.Open();
    TQuery q(&db);
    q.SQL().Add(
        QStringLiteral("UPDATE COUNTERS SET VALUE = :iMax WHERE TABLE_NAME = :sCompteur AND VALUE < :iMax"));
    q.ParamByName(QStringLiteral("iMax")).SetAsInteger(max.Fields(0).AsInteger());
    q.ParamByName(QStringLiteral("sCompteur")).SetAsString(compteur);
    q.ExecSQL();
}

} // namespace

bool SourceSansNumeros(const QString &srcInfEleve)
{
    return srcInfEleve == QLatin1String("ProEco");
}

QString TexteChoixCompetence(const TCompetence *competence, bool sansNumeros)
{
    if (!competence)
        return {};
    if (sansNumeros || competence->Numero.trimmed().isEmpty())
        return competence->Libelle;
    return competence->Numero + QLatin1Char(' ') + competence->Libelle;
}

QString LibelleSurUneLigneCompetence(const QString &libelle)
{
    QString l = libelle;
    l.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    l.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    l.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return l;
}

QColor CouleurReferentiel(const TCompetence *competence)
{
    if (!competence || !competence->Titre)
        return {};
    return competence->ParentId != 0 ? QColor(0xF9, 0xF9, 0xF9) : QColor(0xD9, 0xD9, 0xD9);
}

QColor CouleurListeMatiere(const TCompetence *competence)
{
    if (!competence || !competence->Titre)
        return {};
    return competence->ParentId != 0 ? QColor(0xD9, 0xD9, 0xD9) : QColor(0xA6, 0xA6, 0xA6);
}

QString LotSoclesCompetences()
{
    const QString chemin =
        QSettings().value(QStringLiteral("Deploiement/LotSoclesCompetences")).toString().trimmed();
    QFile f(chemin.isEmpty() ? QStringLiteral(":/pedagogy/lots/SoclesCompetences.sql") : chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TResultatImportSocles ImporteSoclesCompetences(TDatabase *db, const QString &lot)
{
    TResultatImportSocles r;
    if (lot.trimmed().isEmpty()) {
        r.Message = QStringLiteral(
            "Le lot des socles de compétences est introuvable ou vide : rien n'a été importé.");
        return r;
    }
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    const QString dejaRempli =
        QStringLiteral("Le référentiel contient déjà des compétences : l'importation n'a rien ajouté.");
    try {
        const int avant = ReferentielCompte(*db);
        // The batches' own guards say the same; a school's file without
        // them must not add a second base to a referential in use.
        if (avant != 0 && avant != kLignesPremierLot) {
            r.Message = dejaRempli;
            return r;
        }
        TDataRepository depot(db);
        depot.SetScript(lot);
        const int echecs = depot.Execute();
        r.Ajoutees = ReferentielCompte(*db) - avant;
        if (r.Ajoutees > 0) {
            db->StartTransaction();
            try {
                ReferentielRaiseCounter(*db);
                db->Commit();
            } catch (...) {
                db->Rollback();
                throw;
            }
        }
        if (echecs > 0) {
            const TRepositoryFailure &f = depot.Failures().first();
            r.Message =
                QStringLiteral("L'importation des socles de compétences a échoué (lot commençant à la "
                               "ligne %1) : %2\n%3")
                    .arg(f.line)
                    .arg(f.message, r.Ajoutees > 0
                                        ? QStringLiteral("Seules les compétences des lots précédents ont été "
                                                         "importées.")
                                        : QStringLiteral("Aucune compétence n'a été importée."));
        } else if (r.Ajoutees == 0) {
            r.Message = dejaRempli;
        }
    } catch (const Exception &e) {
        r.Message = QStringLiteral("L'importation des socles de compétences a échoué : %1").arg(e.Message());
    }
    return r;
}

TReferentielCompetences::TReferentielCompetences(TEcole *ecole) : Ecole(ecole) {}

TCompetences *TReferentielCompetences::Competences() const
{
    return Ecole->GetCompetences();
}

QList<TClasseReferentiel> TReferentielCompetences::Classes() const
{
    QList<TClasseReferentiel> classes;
    TCompetences *catalogue = Competences();
    for (int i = 0; i < Ecole->NbClasses(); ++i) {
        TClasse *classe = Ecole->GetClasse(i);
        if (classe->NbElevesPresents == 0 || classe->GrilleCode.trimmed().isEmpty())
            continue;
        TClasseReferentiel c{classe->Libelle1, classe->ClasseCode, classe->GrilleCode, nullptr, {}};
        c.Grille =
            Ecole->Grilles ? Ecole->Grilles->GetGrille(classe->ClasseCode, classe->GrilleCode) : nullptr;
        if (TMatieresClasse *cours = c.Grille ? c.Grille->GetMatieresClasse() : nullptr) {
            if (cours->Competences != catalogue) {
                // Lists read over no catalogue hold no competence objects.
                cours->ReleaseCompetences();
                cours->Competences = catalogue;
            }
            for (int j = 0; j < cours->Count(); ++j) {
                TMatiereClasse *mc = cours->GetItem(j);
                const bool sousMatiere = mc->Matiere && mc->Matiere->TYPE_MATIERE == 1;
                if ((mc->Parent == nullptr) != sousMatiere)
                    c.Matieres << mc;
            }
        }
        classes << c;
    }
    return classes;
}

TCompetence *TReferentielCompetences::Ajoute(const QString &numero, const QString &libelle,
                                             const QString &famille, bool titre, const TCompetence *parent)
{
    auto *c = new TCompetence;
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

QString TReferentielCompetences::Modification(TCompetence *competence, const QString &numero,
                                              const QString &libelle, const QString &famille, bool titre,
                                              const TCompetence *parent)
{
    if (!competence)
        return {};
    Modifie = true;
    if (Competences()->FindDoublon(libelle.trimmed(), famille.trimmed(), competence))
        return kRefusReferentielNom;
    const TCompetence avant = *competence;
    // A competence is never its own heading.
    const TCompetence *heading = parent != competence ? parent : nullptr;
    competence->Numero = numero.trimmed();
    competence->Libelle = libelle;
    competence->Famille = famille.trimmed();
    competence->Titre = titre;
    competence->ParentId = heading ? heading->Id : 0;
    try {
        Competences()->Modify(competence);
    } catch (const ECompetenceError &e) {
        competence->Numero = avant.Numero;
        competence->Libelle = avant.Libelle;
        competence->Famille = avant.Famille;
        competence->Titre = avant.Titre;
        competence->ParentId = avant.ParentId;
        return e.Message();
    }
    NoteParent(competence, heading);
    return {};
}

void TReferentielCompetences::NoteParent(TCompetence *competence, const TCompetence *parent)
{
    if (parent && parent->Id <= 0)
        m_parentsNouveaux.insert(competence, parent);
    else
        m_parentsNouveaux.remove(competence);
}

QString TReferentielCompetences::Supprime(TCompetence *competence, const QList<TClasseReferentiel> &classes)
{
    if (!competence)
        return {};
    Modifie = true;
    // The catalogue asks the grid subjects, then the pupils' cards.
    if (Competences()->IsUtilisee(competence))
        return kRefusReferentielUtilisee;
    // A list loaded in this session may hold it without a stored row.
    for (const TClasseReferentiel &c : classes)
        for (TMatiereClasse *mc : c.Matieres)
            if (!mc->CompetencesAbsentes() && mc->GetCompetences()->Contains(competence))
                return kRefusReferentielUtilisee;
    m_parentsNouveaux.remove(competence);
    for (auto it = m_parentsNouveaux.begin(); it != m_parentsNouveaux.end();) {
        if (it.value() == competence) {
            it.key()->ParentId = 0;
            it = m_parentsNouveaux.erase(it);
        } else {
            ++it;
        }
    }
    // Competences under it lose their heading rather than point at nothing.
    for (int i = 0; i < Competences()->Count(); ++i) {
        TCompetence *enfant = Competences()->GetItem(i);
        if (competence->Id > 0 && enfant->ParentId == competence->Id) {
            enfant->ParentId = 0;
            Competences()->Modify(enfant);
        }
    }
    // A stored row waits in the list for its delete; one never saved is
    // ours alone once out of the list.
    const bool jamaisEnregistree = competence->Id == -1;
    Competences()->Delete(competence);
    if (jamaisEnregistree)
        delete competence;
    return {};
}

QList<TCompetence *> TReferentielCompetences::ParFamille(const QString &famille) const
{
    QList<TCompetence *> liste;
    for (int i = 0; i < Competences()->Count(); ++i) {
        TCompetence *c = Competences()->GetItem(i);
        if (c->State == osDeleted)
            continue;
        if (famille.isEmpty() || c->Famille == famille)
            liste << c;
    }
    return liste;
}

bool TReferentielCompetences::ImportPossible() const
{
    return Competences()->Count() == 0;
}

void TReferentielCompetences::Recharge(const QList<TClasseReferentiel> &classes)
{
    // The subject lists point into the referential that goes.
    for (const TClasseReferentiel &c : classes)
        if (TMatieresClasse *cours = c.Grille ? c.Grille->GetMatieresClasse() : nullptr) {
            cours->ReleaseCompetences();
            cours->Competences = nullptr;
        }
    Ecole->ReleaseCompetences();
    m_parentsNouveaux.clear();
}

TChoixCompetences TReferentielCompetences::Choix(const QList<TCompetence *> &ordre,
                                                 const QString &familleFiltre, bool sansNumeros) const
{
    TChoixCompetences choix;
    for (TCompetence *c : ordre)
        if (familleFiltre.isEmpty() || c->Famille == familleFiltre)
            choix.append({TexteChoixCompetence(c, sansNumeros), c});
    if (!sansNumeros)
        std::stable_sort(choix.begin(), choix.end(), [](const auto &a, const auto &b) {
            return CompareTextLocale(a.first, b.first, Qt::CaseInsensitive) < 0;
        });
    return choix;
}

QString TReferentielCompetences::Attache(TMatiereClasse *matiere, TCompetence *nouvelle, int position,
                                         TCompetence *ancienne)
{
    if (!matiere || !nouvelle || nouvelle == ancienne)
        return {};
    TMatiereClasseCompetences *liste = matiere->GetCompetences();
    try {
        liste->AddCompetence(nouvelle, position);
    } catch (const EMatiereClasseCompetenceExist &e) {
        return e.Message();
    }
    if (ancienne)
        liste->RemoveCompetence(ancienne);
    // The list keeps its rows in POS order, as it is read again.
    std::stable_sort(liste->Items.begin(), liste->Items.end(),
                     [](const TBaseObject *a, const TBaseObject *b) {
                         return static_cast<const TMatiereClasseCompetence *>(a)->POS <
                                static_cast<const TMatiereClasseCompetence *>(b)->POS;
                     });
    Modifie = true;
    return {};
}

void TReferentielCompetences::Enleve(TMatiereClasse *matiere, TCompetence *competence)
{
    if (!matiere || !competence || !matiere->GetCompetences()->Contains(competence))
        return;
    matiere->GetCompetences()->RemoveCompetence(competence);
    Modifie = true;
}

bool TReferentielCompetences::Monte(TMatiereClasse *matiere, TCompetence *competence)
{
    TMatiereClasseCompetences *liste = matiere ? matiere->GetCompetences() : nullptr;
    if (!liste || !liste->Contains(competence) || liste->GetCompetence(0) == competence)
        return false;
    liste->MoveUp(competence);
    Modifie = true;
    return true;
}

bool TReferentielCompetences::Descend(TMatiereClasse *matiere, TCompetence *competence)
{
    TMatiereClasseCompetences *liste = matiere ? matiere->GetCompetences() : nullptr;
    if (!liste || !liste->Contains(competence) || liste->GetCompetence(liste->Count() - 1) == competence)
        return false;
    liste->MoveDown(competence);
    Modifie = true;
    return true;
}

QString TReferentielCompetences::AjouteFamille(TMatiereClasse *matiere, const QString &famille,
                                               const QList<TCompetence *> &ordre)
{
    if (famille.trimmed().isEmpty())
        return kReferentielChoisirFamille;
    if (!matiere)
        return kReferentielChoisirMatiere;
    TMatiereClasseCompetences *liste = matiere->GetCompetences();
    int position = 0;
    for (int i = 0; i < liste->Count(); ++i)
        position = std::max(position, liste->GetItem(i)->POS);
    for (TCompetence *c : ordre) {
        if (c->Famille != famille)
            continue;
        try {
            liste->AddCompetence(c, ++position);
        } catch (const EMatiereClasseCompetenceExist &e) {
            return e.Message();
        }
        Modifie = true;
    }
    return {};
}

bool TReferentielCompetences::RecopiePrecedente(const QList<TClasseReferentiel> &classes,
                                                TMatiereClasse *matiere)
{
    if (!matiere || matiere->GetCompetences()->Count() > 0)
        return false;
    for (int i = 1; i < classes.size(); ++i) {
        if (!classes[i].Matieres.contains(matiere))
            continue;
        for (TMatiereClasse *autre : classes[i - 1].Matieres) {
            if (autre == matiere || autre->Matiere != matiere->Matiere)
                continue;
            TMatiereClasseCompetences *source = autre->GetCompetences();
            TMatiereClasseCompetences *cible = matiere->GetCompetences();
            for (int k = 0; k < source->Count(); ++k)
                if (TCompetence *c = source->GetCompetence(k))
                    cible->AddCompetence(c, cible->Count() + 1);
            if (cible->Count() > 0)
                Modifie = true;
            return cible->Count() > 0;
        }
        return false;
    }
    return false;
}

void TReferentielCompetences::Enregistre(const QList<TClasseReferentiel> &classes)
{
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    QList<TMatiereClasseCompetences *> listes;
    for (const TClasseReferentiel &c : classes)
        for (TMatiereClasse *mc : c.Matieres)
            if (!mc->CompetencesAbsentes() && !listes.contains(mc->GetCompetences()))
                listes << mc->GetCompetences();
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        tx.Track(*Competences());
        for (TMatiereClasseCompetences *l : listes)
            tx.Track(*l);
        Competences()->Save();
        if (!m_parentsNouveaux.isEmpty()) {
            for (auto it = m_parentsNouveaux.cbegin(); it != m_parentsNouveaux.cend(); ++it) {
                it.key()->ParentId = it.value()->Id;
                Competences()->Modify(it.key());
            }
            Competences()->Save();
        }
        for (TMatiereClasseCompetences *l : listes)
            l->Save();
        tx.Commit();
    });
    m_parentsNouveaux.clear();
    Termine = true;
}
