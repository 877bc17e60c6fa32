/*
 * Holds the logic shared by two competence wizards, written once as a template and instantiated at
 * the end for two traits types. Edits change the catalogue and the subjects' lists in memory and
 * raise Modifie; EnregistreTout then saves the catalogue and after it the lists, in one
 * transaction, and raises Termine. In between, m_parentsNouveaux remembers which competences stand
 * under a heading without identifier yet, so adding, modifying, removing and saving must all keep
 * it up to date. The free functions at the top choose the subjects, colour the headings and read
 * the batch text.
 */
#include "gradeentry/AssistantCompetences.h"

#include "core/CoreSchema.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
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
#include <type_traits>

QList<TMatiereClasse *> MatieresACompetences(TMatieresClasse *cours)
{
    QList<TMatiereClasse *> matieres;
    if (!cours)
        return matieres;
    for (int j = 0; j < cours->Count(); ++j) {
        TMatiereClasse *mc = cours->GetItem(j);
        const bool sousMatiere = mc->Matiere && mc->Matiere->TYPE_MATIERE == 1;
        // Exactly one of the two conditions must hold: a subject without parent and not of type 1
        // is kept (true != false), as is a type 1 under a parent (false != true); a type 1 without
        // parent and a child of another type are dropped. An entry without Matiere counts as not
        // of type 1.
        if ((mc->Parent == nullptr) != sousMatiere)
            matieres << mc;
    }
    return matieres;
}

QColor CouleurRubriqueListe(const TCompetenceCommune *competence)
{
    if (!competence || !competence->Titre)
        return {};
    return competence->ParentId != 0 ? QColor(0xD9, 0xD9, 0xD9) : QColor(0xA6, 0xA6, 0xA6);
}

QString LitLotCompetences(const QString &reglage, const QString &ressource)
{
    const QString chemin = QSettings().value(reglage).toString().trimmed();
    // A setting made of blanks counts as none, here as in LotCompetencesFictif, so both agree on
    // which batch runs. A named file that cannot be opened gives an empty text, without falling
    // back on the resource.
    QFile f(chemin.isEmpty() ? ressource : chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool LotCompetencesFictif(const QString &reglage)
{
    return QSettings().value(reglage).toString().trimmed().isEmpty();
}

int CompteLignesTable(TDatabase &db, const QString &table)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    q.Open();
    return q.Fields(0).AsInteger();
}

// The traits only declare these accessors; each catalogue defines its own here, ahead of the
// template code that calls them, since a specialisation must be known before its first use.
template <> TCompetences *TTraitsCompetences::CatalogueDe(TEcole *ecole)
{
    return ecole->GetCompetences();
}

template <> TMatiereClasseCompetences *TTraitsCompetences::ListeDe(TMatiereClasse *matiere)
{
    return matiere->GetCompetences();
}

template <> bool TTraitsCompetences::ListeAbsente(const TMatiereClasse *matiere)
{
    return matiere->CompetencesAbsentes();
}

template <> TCompetencesPIA *TTraitsCompetencesPIA::CatalogueDe(TEcole *ecole)
{
    return ecole->GetCompetencesPIA();
}

template <> TMatiereClasseCompetencesPIA *TTraitsCompetencesPIA::ListeDe(TMatiereClasse *matiere)
{
    return matiere->GetCompetencesPIA();
}

template <> bool TTraitsCompetencesPIA::ListeAbsente(const TMatiereClasse *matiere)
{
    return matiere->CompetencesPIAAbsentes();
}

template <class TTraits> typename TTraits::Catalogue *TAssistantCompetences<TTraits>::Competences() const
{
    return TTraits::CatalogueDe(Ecole);
}

template <class TTraits>
typename TTraits::Competence *
TAssistantCompetences<TTraits>::Ajoute(const QString &numero, const QString &libelle, const QString &famille,
                                       bool titre, const TComp *parent)
{
    auto *c = new TComp;
    c->Numero = numero.trimmed();
    c->Libelle = libelle;
    c->Famille = famille.trimmed();
    c->Titre = titre;
    c->ParentId = parent ? parent->Id : 0;
    // The new object belongs to this method until the catalogue accepts it, so a refusal frees it.
    // The parent is noted and Modifie raised only afterwards: a refused addition leaves no trace.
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

template <class TTraits>
QString TAssistantCompetences<TTraits>::Modification(TComp *competence, const QString &numero,
                                                     const QString &libelle, const QString &famille,
                                                     bool titre, const TComp *parent)
{
    if (!competence)
        return {};
    if (TTraits::Regles.ModifieAvantControle)
        Modifie = true;
    if (Competences()->FindDoublon(libelle.trimmed(), famille.trimmed(), competence))
        return kRefusNomIdentique;
    // Kept to undo the five fields below when the catalogue refuses: Modify works on the object
    // itself, which must carry its new values by then.
    const TComp avant = *competence;
    const TComp *rubrique = parent != competence ? parent : nullptr;
    competence->Numero = numero.trimmed();
    competence->Libelle = libelle;
    competence->Famille = famille.trimmed();
    competence->Titre = titre;
    competence->ParentId = rubrique ? rubrique->Id : 0;
    try {
        Competences()->Modify(competence);
    } catch (const typename TTraits::RefusCatalogue &e) {
        competence->Numero = avant.Numero;
        competence->Libelle = avant.Libelle;
        competence->Famille = avant.Famille;
        competence->Titre = avant.Titre;
        competence->ParentId = avant.ParentId;
        return e.Message();
    }
    NoteParent(competence, rubrique);
    Modifie = true;
    return {};
}

template <class TTraits>
void TAssistantCompetences<TTraits>::NoteParent(TComp *competence, const TComp *parent)
{
    // A heading still to be saved has Id -1, which is no use as a ParentId, so the pair is kept
    // until EnregistreTout can copy the real identifier. With a stored heading, or none, an older
    // pair must go, or the save would put the former heading back.
    if (parent && parent->Id <= 0)
        m_parentsNouveaux.insert(competence, parent);
    else
        m_parentsNouveaux.remove(competence);
}

template <class TTraits> bool TAssistantCompetences<TTraits>::ImportPossible() const
{
    return Competences()->Count() == 0;
}

template <class TTraits>
bool TAssistantCompetences<TTraits>::AttacheeEnSession(const QList<TMatiereClasse *> &matieres,
                                                       const TComp *competence) const
{
    for (TMatiereClasse *mc : matieres)
        if (!TTraits::ListeAbsente(mc) && TTraits::ListeDe(mc)->Contains(competence))
            return true;
    return false;
}

template <class TTraits> void TAssistantCompetences<TTraits>::Retire(TComp *competence)
{
    m_parentsNouveaux.remove(competence);
    // Competences waiting for this heading are detached first; their pair would otherwise point to
    // an object that may be deleted below.
    for (auto it = m_parentsNouveaux.begin(); it != m_parentsNouveaux.end();) {
        if (it.value() == competence) {
            it.key()->ParentId = 0;
            it = m_parentsNouveaux.erase(it);
        } else {
            ++it;
        }
    }
    if (TTraits::Regles.EnfantsDetaches)
        for (int i = 0; i < Competences()->Count(); ++i) {
            TComp *enfant = Competences()->GetItem(i);
            // Headings never saved share the Id -1, so matching on it would also detach the
            // children of other new headings; this one's were dealt with above through the pairs.
            if (competence->Id > 0 && enfant->ParentId == competence->Id) {
                enfant->ParentId = 0;
                Competences()->Modify(enfant);
            }
        }
    // A stored row waits in the list for its delete; one never saved is the
    // wizard's alone once out of the list.
    const bool jamaisEnregistree = competence->Id == -1 && Competences()->Items.contains(competence);
    Competences()->Delete(competence);
    if (jamaisEnregistree)
        delete competence;
    Modifie = true;
}

template <class TTraits>
QString TAssistantCompetences<TTraits>::Attache(TMatiereClasse *matiere, TComp *nouvelle, int position,
                                                TComp *ancienne)
{
    if (!matiere || !nouvelle || nouvelle == ancienne)
        return {};
    typename TTraits::Liste *liste = TTraits::ListeDe(matiere);
    // The new competence goes in before the old one comes out: if the list refuses it, the cell
    // still holds what it had.
    try {
        liste->AddCompetence(nouvelle, position);
    } catch (const typename TTraits::RefusListe &e) {
        return e.Message();
    }
    if (ancienne)
        liste->RemoveCompetence(ancienne);
    if (TTraits::Regles.TrieApresAttache) {
        // The list keeps its rows in POS order, as it is read again.
        using TItem = std::remove_pointer_t<decltype(liste->GetItem(0))>;
        std::stable_sort(liste->Items.begin(), liste->Items.end(),
                         [](const TBaseObject *a, const TBaseObject *b) {
                             return static_cast<const TItem *>(a)->POS < static_cast<const TItem *>(b)->POS;
                         });
    }
    Modifie = true;
    return {};
}

template <class TTraits>
void TAssistantCompetences<TTraits>::Enleve(TMatiereClasse *matiere, TComp *competence)
{
    if (!matiere || !competence || !TTraits::ListeDe(matiere)->Contains(competence))
        return;
    TTraits::ListeDe(matiere)->RemoveCompetence(competence);
    Modifie = true;
}

template <class TTraits>
bool TAssistantCompetences<TTraits>::Monte(TMatiereClasse *matiere, TComp *competence)
{
    typename TTraits::Liste *liste = matiere ? TTraits::ListeDe(matiere) : nullptr;
    if (!liste || !liste->Contains(competence) || liste->GetCompetence(0) == competence)
        return false;
    liste->MoveUp(competence);
    Modifie = true;
    return true;
}

template <class TTraits>
bool TAssistantCompetences<TTraits>::Descend(TMatiereClasse *matiere, TComp *competence)
{
    typename TTraits::Liste *liste = matiere ? TTraits::ListeDe(matiere) : nullptr;
    if (!liste || !liste->Contains(competence) || liste->GetCompetence(liste->Count() - 1) == competence)
        return false;
    liste->MoveDown(competence);
    Modifie = true;
    return true;
}

template <class TTraits>
QString TAssistantCompetences<TTraits>::AjouteCompetences(TMatiereClasse *matiere, const QString &famille,
                                                          const QList<TComp *> &competences)
{
    if (famille.trimmed().isEmpty())
        return kChoisirFamille;
    if (!matiere)
        return kChoisirMatiere;
    typename TTraits::Liste *liste = TTraits::ListeDe(matiere);
    QString refus;
    // Checked whole first: a refusal leaves the subject as it was.
    if (!TTraits::Regles.FamilleJusquAuDoublon)
        for (TComp *c : competences)
            if (liste->Contains(c))
                return kRefusDejaAttribuee;
    // New rows follow the highest POS, not the count: with positions 1, 2 and 5 the next ones get
    // 6 and 7, and an empty list starts at 1.
    int position = 0;
    for (int i = 0; i < liste->Count(); ++i)
        position = std::max(position, liste->GetItem(i)->POS);
    for (TComp *c : competences) {
        try {
            liste->AddCompetence(c, ++position);
        } catch (const typename TTraits::RefusListe &e) {
            refus = e.Message();
            break;
        }
        Modifie = true;
    }
    return refus;
}

template <class TTraits>
bool TAssistantCompetences<TTraits>::RecopieDe(const QList<TMatiereClasse *> &precedentes,
                                               TMatiereClasse *matiere)
{
    if (!matiere || TTraits::ListeDe(matiere)->Count() > 0)
        return false;
    for (TMatiereClasse *autre : precedentes) {
        if (autre == matiere || autre->Matiere != matiere->Matiere)
            continue;
        typename TTraits::Liste *source = TTraits::ListeDe(autre);
        typename TTraits::Liste *cible = TTraits::ListeDe(matiere);
        // Positions are dealt again from the target's count, so a source numbered 1, 3, 4 arrives
        // as 1, 2, 3. The search ends with this first match, even when its list is empty.
        for (int k = 0; k < source->Count(); ++k)
            if (TComp *c = source->GetCompetence(k))
                cible->AddCompetence(c, cible->Count() + 1);
        if (cible->Count() > 0)
            Modifie = true;
        return cible->Count() > 0;
    }
    return false;
}

template <class TTraits>
void TAssistantCompetences<TTraits>::EnregistreTout(const QList<TMatiereClasse *> &matieres)
{
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    // Lists not loaded have nothing to save and are left alone; one shared by two entries is saved
    // once.
    QList<typename TTraits::Liste *> listes;
    for (TMatiereClasse *mc : matieres)
        if (!TTraits::ListeAbsente(mc) && !listes.contains(TTraits::ListeDe(mc)))
            listes << TTraits::ListeDe(mc);
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        // Everything is tracked before the first Save, so that a rollback finds the state from
        // before it.
        tx.Track(*Competences());
        SuitAussi(tx);
        for (auto *l : listes)
            tx.Track(*l);
        Competences()->Save();
        // The first Save has given the new headings their identifiers: a child noted under a
        // heading at -1 that was stored as 57 now takes ParentId 57 and is written by a second
        // Save. The subjects' lists follow, once the catalogue's rows exist.
        if (!m_parentsNouveaux.isEmpty()) {
            for (auto it = m_parentsNouveaux.cbegin(); it != m_parentsNouveaux.cend(); ++it) {
                it.key()->ParentId = it.value()->Id;
                Competences()->Modify(it.key());
            }
            Competences()->Save();
        }
        EnregistreAussi();
        for (auto *l : listes)
            l->Save();
        tx.Commit();
    });
    // Reached only when the transaction went through: after an exception the pairs are intact for
    // another attempt and FermetureLibre does not yet count the work as finished.
    m_parentsNouveaux.clear();
    Termine = true;
}

// The template bodies live in this unit and the header declares both instantiations extern:
// another traits type needs its own line here, or its methods will not link.
template class TAssistantCompetences<TTraitsCompetences>;
template class TAssistantCompetences<TTraitsCompetencesPIA>;
