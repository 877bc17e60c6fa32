/*
 * Manages the integrated tests of a class and grid for one year, with their subjects, and one
 * pupil's results in them. The definitions load their subject lists along with themselves and save
 * them in the same transaction, handing each new identifier down to its subjects. A pupil's
 * results point to definitions they do not own, so the definition list must outlive them, and rows
 * whose definition is not in that list are left out at loading. Results can also be started from
 * those of the preceding year, matched by test number. TGrille and TEleve cache both lists.
 */
#include "model/evaluation/Class_EpreuvesIntegrees.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <utility>
#include <vector>

namespace {
QString EiCol(const char *name)
{
    return QString::fromLatin1(name);
}

// Columns count from 1 while ResultatsMoments counts from 0, so callers pass m + 1: index 0 goes
// with RESULTAT_MOMENT1.
QString EiMomentCol(int moment)
{
    return QStringLiteral("RESULTAT_MOMENT%1").arg(moment);
}

// The partial marks, in the order of their columns.
struct TCoteEi
{
    const char *colonne;
    // A pointer to member: it names a field of the class, and r->*champ reaches that field in a
    // given result.
    QString TEpreuveIntegree::*champ;
};
// Loading, writing and the copy from the preceding year all loop over this table, so an entry
// added here takes part in all three.
constexpr TCoteEi kCotesEi[] = {
    {"COTE_PRODUCTION", &TEpreuveIntegree::CoteProduction},
    {"COTE_DOSSIER", &TEpreuveIntegree::CoteDossier},
    {"COTE_ORALE", &TEpreuveIntegree::CoteOrale},
    {"COTE_STAGE", &TEpreuveIntegree::CoteStage},
    {"COTE_DIVERS", &TEpreuveIntegree::CoteDivers},
    {"COTE_PRESTATION", &TEpreuveIntegree::CotePrestation},
};
} // namespace

// --- subjects of a definition --------------------------------------------------

TEIMatieresClasse::TEIMatieresClasse(int eiClasseId) : EiClasseId(eiClasseId)
{
    // Zero or less stands for a definition not yet stored: there is nothing to read and the query
    // stays closed.
    if (EiClasseId > 0)
        Load();
}

void TEIMatieresClasse::SetSQL()
{
    SelectSQL = QStringLiteral(
        "SELECT * FROM EI_MATIERES_CLASSE WHERE EI_CLASSE_ID = :iDefinition ORDER BY EI_MATIERE_CLASSE_ID");
    KeyField = QStringLiteral("EI_MATIERE_CLASSE_ID");
    CounterName = QStringLiteral("EI_MATIERES_CLASSE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iDefinition")).SetAsInteger(EiClasseId);
}

void TEIMatieresClasse::LoadItems()
{
    while (!Query->Eof()) {
        auto *m = new TEIMatiereClasse;
        Items.append(m);
        m->Id = Query->FieldByName(KeyField).AsInteger();
        m->MatiereId = Query->FieldByName(EiCol("MATIERE_ID")).AsInteger();
        Query->Next();
    }
}

void TEIMatieresClasse::WriteItem(int index)
{
    // AfterSaveItem sets the identifier before saving this list, so the refusal concerns a list
    // saved directly while its definition is still new.
    if (EiClasseId <= 0)
        throw EDistributor(QStringLiteral("L'épreuve doit être enregistrée avant ses matières."));
    Query->FieldByName(EiCol("EI_CLASSE_ID")).SetAsInteger(EiClasseId);
    Query->FieldByName(EiCol("MATIERE_ID")).SetAsInteger(GetItem(index)->MatiereId);
}

bool TEIMatieresClasse::Save()
{
    // Closed means that the list was built without an identifier. With no change there is nothing
    // to store; otherwise SetSQL runs again to bind the identifier received since, without which
    // the query would still look for the old value.
    if (!Query->Active()) {
        if (!IsModified())
            return true;
        SetSQL();
        OpenQuery();
    }
    return TDistributor::Save();
}

TEIMatiereClasse *TEIMatieresClasse::Add(TEIMatiereClasse *item)
{
    return static_cast<TEIMatiereClasse *>(TDistributor::Add(item));
}

void TEIMatieresClasse::Delete(TEIMatiereClasse *item)
{
    // Both conditions are read before the base Delete alters the list. A stored item is not freed
    // here, because its row has still to be deleted at the save.
    const bool jamaisEnregistre = item->Id == -1 && Items.contains(item);
    TDistributor::Delete(item);
    if (jamaisEnregistre)
        delete item;
}

// --- one definition ------------------------------------------------------------

TEpreuveIntegreeClasse::TEpreuveIntegreeClasse() = default;
TEpreuveIntegreeClasse::~TEpreuveIntegreeClasse() = default;

TEIMatieresClasse *TEpreuveIntegreeClasse::GetMatieres()
{
    if (!m_matieres)
        m_matieres = std::make_unique<TEIMatieresClasse>(Id);
    // Id is copied at this moment. For a new definition it is not yet valid, and AfterSaveItem of
    // the definition list replaces the copy once the row exists.
    return m_matieres.get();
}

void TEpreuveIntegreeClasse::AddMatiere(const TMatiere *matiere)
{
    if (!matiere)
        return;
    auto *m = new TEIMatiereClasse;
    // Only the subject's identifier is kept, so the TMatiere given need not outlive this call.
    // Nothing is stored before the next save.
    m->MatiereId = matiere->Id;
    GetMatieres()->Add(m);
}

void TEpreuveIntegreeClasse::RetireMatiere(const TMatiere *matiere)
{
    // Without a subject list there is nothing to remove. Definitions read from the database have
    // theirs, since LoadItems creates it.
    if (!matiere || !m_matieres)
        return;
    for (int i = 0; i < m_matieres->Count(); ++i)
        if (m_matieres->GetItem(i)->MatiereId == matiere->Id) {
            // Returns straight after the deletion: the item may have been freed and the count has
            // changed, so the loop must not go on.
            m_matieres->Delete(m_matieres->GetItem(i));
            return;
        }
}

bool TEpreuveIntegreeClasse::HasMatiere(const TMatiere *matiere)
{
    return matiere && HasMatiereId(matiere->Id);
}

bool TEpreuveIntegreeClasse::HasMatiereId(int matiereId)
{
    // Goes through GetMatieres, so a definition without a subject list gets one here, read from
    // the database if the definition is stored.
    TEIMatieresClasse *matieres = GetMatieres();
    for (int i = 0; i < matieres->Count(); ++i)
        if (matieres->GetItem(i)->MatiereId == matiereId)
            return true;
    return false;
}

// --- definitions of a grid ------------------------------------------------------

TEpreuvesIntegreesClasse::TEpreuvesIntegreesClasse(const QString &codeClasse, const QString &codeGrille,
                                                   int annee)
    : CodeClasse(codeClasse), CodeGrille(codeGrille), Annee(annee)
{
    Load();
}

void TEpreuvesIntegreesClasse::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EI_CLASSE WHERE ANNEE = :iAnnee AND CODE_CLASSE = :sClasse AND "
                               "CODE_GRILLE = :sGrille ORDER BY EI_CLASSE_ID");
    KeyField = QStringLiteral("EI_CLASSE_ID");
    CounterName = QStringLiteral("EI_CLASSE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
    Query->ParamByName(QStringLiteral("sClasse")).SetAsString(CodeClasse);
    Query->ParamByName(QStringLiteral("sGrille")).SetAsString(CodeGrille);
}

void TEpreuvesIntegreesClasse::LoadItems()
{
    while (!Query->Eof()) {
        auto *d = new TEpreuveIntegreeClasse;
        Items.append(d);
        d->Id = Query->FieldByName(KeyField).AsInteger();
        d->NumEpreuve = Query->FieldByName(EiCol("NUM_EPREUVE")).AsInteger();
        d->DateEpreuve = Query->FieldByName(EiCol("DATE_EPREUVE")).AsDateTime();
        // Taken from the list and not from the row: the query filters on these two codes, so they
        // are the same.
        d->CodeClasse = CodeClasse;
        d->CodeGrille = CodeGrille;
        d->TypeEvaluation = Query->FieldByName(EiCol("TYPE_EVALUATION")).AsInteger();
        // Only the value 1 reads as open. WriteItem puts back 1 or 0, so another stored value
        // becomes 0 when the row is next written.
        d->Ouvert = Query->FieldByName(EiCol("OUVERT")).AsInteger() == 1;
        d->CodeClassePrec = Query->FieldByName(EiCol("CODE_CLASSE_PREC")).AsString();
        d->CodeGrillePrec = Query->FieldByName(EiCol("CODE_GRILLE_PREC")).AsString();
        Query->Next();
    }
    // Creates the subject lists now, because ListeMatieres, Save and AfterSaveItem go through
    // Matieres() and pass over a definition for which it returns null. It waits until the rows are
    // all read, as each list runs a query of its own.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->GetMatieres();
}

void TEpreuvesIntegreesClasse::WriteItem(int index)
{
    const TEpreuveIntegreeClasse *d = GetItem(index);
    Query->FieldByName(EiCol("ANNEE")).SetAsInteger(Annee);
    Query->FieldByName(EiCol("CODE_CLASSE")).SetAsString(d->CodeClasse);
    Query->FieldByName(EiCol("CODE_GRILLE")).SetAsString(d->CodeGrille);
    Query->FieldByName(EiCol("NUM_EPREUVE")).SetAsInteger(d->NumEpreuve);
    SetFieldDateTime(Query->FieldByName(EiCol("DATE_EPREUVE")), d->DateEpreuve);
    Query->FieldByName(EiCol("TYPE_EVALUATION")).SetAsInteger(d->TypeEvaluation);
    Query->FieldByName(EiCol("OUVERT")).SetAsInteger(d->Ouvert ? 1 : 0);
    SetFieldText(Query->FieldByName(EiCol("CODE_CLASSE_PREC")), d->CodeClassePrec);
    SetFieldText(Query->FieldByName(EiCol("CODE_GRILLE_PREC")), d->CodeGrillePrec);
}

void TEpreuvesIntegreesClasse::AfterSaveItem(int index)
{
    TEpreuveIntegreeClasse *d = GetItem(index);
    TEIMatieresClasse *matieres = d->Matieres();
    if (!matieres)
        return;
    // The subject list of a new definition still holds the identifier copied before the save. If
    // the definition has just been stored as 42, EiClasseId goes from -1 to 42 and the subject
    // rows are written under 42.
    if (matieres->EiClasseId <= 0)
        matieres->EiClasseId = d->Id;
    matieres->Save();
}

bool TEpreuvesIntegreesClasse::Save()
{
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        // Remembers each EiClasseId as it was, since AfterSaveItem changes it during the save.
        // Left in place after a failure, the new value would pass the test for a missing
        // identifier, and the next attempt would write the subjects under a row that was never
        // kept.
        std::vector<std::pair<TEIMatieresClasse *, int>> identifiants;
        for (int i = 0; i < Count(); ++i)
            if (TEIMatieresClasse *matieres = GetItem(i)->Matieres()) {
                tx.Track(*matieres);
                identifiants.emplace_back(matieres, matieres->EiClasseId);
            }
        try {
            // The callback removes the subject rows of a deleted definition, whose identifier it
            // receives.
            SaveDansTransaction(*this, [](int id) {
                TQueryInternal q;
                q.SQL().Add(QStringLiteral("DELETE FROM EI_MATIERES_CLASSE WHERE EI_CLASSE_ID = :iId"));
                q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
                q.ExecSQL();
            });
            // Inside the try, so that a commit that fails also puts the identifiers back.
            tx.Commit();
        } catch (...) {
            // A new definition's subjects wait again for its identifier.
            for (const auto &[matieres, id] : identifiants)
                matieres->EiClasseId = id;
            throw;
        }
    });
    return true;
}

TEpreuveIntegreeClasse *TEpreuvesIntegreesClasse::FindByNum(int num) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->NumEpreuve == num)
            return GetItem(i);
    return nullptr;
}

TEpreuveIntegreeClasse *TEpreuvesIntegreesClasse::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

TEpreuveIntegreeClasse *TEpreuvesIntegreesClasse::Add(TEpreuveIntegreeClasse *definition)
{
    // The definition itself is left out of the comparison, so one already listed can be passed
    // again after a change. Renumbering test 2 as 3 while another test 3 is listed throws, and the
    // list is not changed.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i) != definition && GetItem(i)->NumEpreuve == definition->NumEpreuve)
            throw EEpreuveIntegreeClasseExist(
                QStringLiteral("Une épreuve avec un numéro identique existe déjà dans Quio."));
    // The list imposes its own codes, since WriteItem stores those of the item: under other codes,
    // the row would not come back when this list is loaded again.
    definition->CodeClasse = CodeClasse;
    definition->CodeGrille = CodeGrille;
    return static_cast<TEpreuveIntegreeClasse *>(TDistributor::Add(definition));
}

void TEpreuvesIntegreesClasse::Delete(TEpreuveIntegreeClasse *definition)
{
    if (!definition || !Items.contains(definition))
        return;
    // Never stored: the definition leaves the list and is freed at once, with no question to the
    // database and no save.
    if (definition->Id == -1) {
        TDistributor::Delete(definition);
        delete definition;
        return;
    }
    // Asked of the database at each deletion, as pupils' results are not held by this list.
    if (IsUtilisee(definition))
        throw EEpreuveIntegreeClasseUtilisee(
            QStringLiteral(
                "L'épreuve n° %1 ne peut pas être supprimée : des résultats d'élèves y sont encodés.")
                .arg(definition->NumEpreuve));
    // Asked before the list changes: a refusal leaves the definition listed.
    ExigeDroit(*DroitEcriture());
    // Noted before the removal, so that a failed save can put the definition back in the same
    // place.
    const int position = static_cast<int>(Items.indexOf(definition));
    TDistributor::Delete(definition);
    try {
        // The deletion is saved at once, along with whatever other changes are pending in the
        // list.
        Save();
    } catch (...) {
        // Listed again as it was; its row is still there.
        Deleted.removeOne(definition);
        if (definition->State == osDeleted)
            definition->State = osNoChange;
        Items.insert(position, definition);
        throw;
    }
}

void TEpreuvesIntegreesClasse::ListeMatieres(QStringList &liste)
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        const TEIMatieresClasse *matieres = GetItem(i)->Matieres();
        if (!matieres)
            continue;
        for (int m = 0; m < matieres->Count(); ++m) {
            const QString id = QString::number(matieres->GetItem(m)->MatiereId);
            // Each subject appears once, in the order in which it is first met: definitions
            // holding 4 and 9, then 9 and 2, give "4", "9", "2".
            if (!liste.contains(id))
                liste.append(id);
        }
    }
}

bool TEpreuvesIntegreesClasse::IsUtilisee(const TEpreuveIntegreeClasse *definition)
{
    // A definition without a row cannot be referred to by a result, so the database is not asked.
    if (!definition || definition->Id <= 0)
        return false;
    bool utilisee = false;
    WithDistributorErrors([&] {
        // A separate query on the same database leaves the list's own query where it is.
        TQuery q(Query->Database());
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM EI_ELEVE WHERE EI_CLASSE_ID = :iDefinition"));
        q.ParamByName(QStringLiteral("iDefinition")).SetAsInteger(definition->Id);
        q.Open();
        // COUNT(*) without grouping returns one row even when nothing matches, so the field can be
        // read without testing for the end.
        utilisee = q.Fields(0).AsInteger() > 0;
    });
    return utilisee;
}

// --- a pupil's results ------------------------------------------------------------

TEpreuvesIntegrees::TEpreuvesIntegrees(TEleve *eleve, TEpreuvesIntegreesClasse *definitions)
    : Eleve(eleve),
      Definitions(
          definitions
              ? definitions
              : (eleve && eleve->GetGrille() ? eleve->GetGrille()->GetEpreuvesIntegreesClasse() : nullptr))
{
    // When no definitions are given, those of the pupil's grid are used; without a grid there are
    // none and the list stays empty. The pupil must not be null, as SetSQL reads its identifier.
    Load();
}

void TEpreuvesIntegrees::SetSQL()
{
    // Selects the pupil's results of all years and grids; LoadItems then keeps those whose
    // definition is in Definitions.
    SelectSQL = QStringLiteral("SELECT * FROM EI_ELEVE WHERE ELEVE_ID = :iEleve ORDER BY EI_ELEVE_ID");
    KeyField = QStringLiteral("EI_ELEVE_ID");
    CounterName = QStringLiteral("EI_ELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(Eleve->ELEVE_ID);
}

void TEpreuvesIntegrees::LoadItems()
{
    if (!Definitions)
        return;
    while (!Query->Eof()) {
        TEpreuveIntegreeClasse *definition =
            Definitions->FindById(Query->FieldByName(EiCol("EI_CLASSE_ID")).AsInteger());
        if (definition) {
            // Definitions given to the constructor can match a row even though the pupil has no
            // grid; loading then stops with ENoGrille. Without a matching row the question is not
            // asked.
            if (!Eleve->GetGrille())
                throw ENoGrille(QStringLiteral("Aucune grille n'est assignée à l'élève"));
            auto *r = new TEpreuveIntegree;
            Items.append(r);
            r->Id = Query->FieldByName(KeyField).AsInteger();
            r->Definition = definition;
            for (const TCoteEi &c : kCotesEi)
                r->*c.champ = Query->FieldByName(EiCol(c.colonne)).AsString();
            const TField &resultat = Query->FieldByName(EiCol("RESULTAT"));
            // -1 stands for no result, kept apart from a result of 0; WriteItem turns it back into
            // a null column.
            r->Resultat = resultat.IsNull() ? -1 : resultat.AsInteger();
            for (int m = 0; m < TEpreuveIntegree::kMoments; ++m)
                r->ResultatsMoments[m] = Query->FieldByName(EiMomentCol(m + 1)).AsString();
            r->Commentaire = Query->FieldByName(EiCol("COMMENTAIRE")).AsString();
        }
        Query->Next();
    }
}

void TEpreuvesIntegrees::WriteItem(int index)
{
    const TEpreuveIntegree *r = GetItem(index);
    Query->FieldByName(EiCol("ELEVE_ID")).SetAsInteger(Eleve->ELEVE_ID);
    // Definition is used without a test because Add refuses a result that has none and LoadItems
    // always sets it.
    Query->FieldByName(EiCol("EI_CLASSE_ID")).SetAsInteger(r->Definition->Id);
    for (const TCoteEi &c : kCotesEi)
        SetFieldText(Query->FieldByName(EiCol(c.colonne)), r->*c.champ);
    if (r->Resultat == -1)
        Query->FieldByName(EiCol("RESULTAT")).Clear();
    else
        Query->FieldByName(EiCol("RESULTAT")).SetAsInteger(r->Resultat);
    for (int m = 0; m < TEpreuveIntegree::kMoments; ++m)
        SetFieldText(Query->FieldByName(EiMomentCol(m + 1)), r->ResultatsMoments[m]);
    SetFieldText(Query->FieldByName(EiCol("COMMENTAIRE")), r->Commentaire);
}

std::optional<TDroitEcriture> TEpreuvesIntegrees::DroitEcriture() const
{
    // While copies from the preceding year are being saved, no right is asked; RecuperePrecedents
    // sets this flag around that save only.
    if (m_reprise)
        return std::nullopt;
    return TDroitEcriture{.Module = ModuleDroit::Bulletins};
}

TEpreuveIntegree *TEpreuvesIntegrees::FindByDefinition(const TEpreuveIntegreeClasse *definition) const
{
    if (!definition)
        return nullptr;
    // The same stored definition may come from another list of the grid.
    for (int i = 0; i < Count(); ++i) {
        const TEpreuveIntegreeClasse *d = GetItem(i)->Definition;
        // The pointer comparison covers definitions not yet stored. Identifiers count only when
        // positive, otherwise two new definitions, both at -1, would be taken for the same one.
        if (d == definition || (definition->Id > 0 && d->Id == definition->Id))
            return GetItem(i);
    }
    return nullptr;
}

TEpreuveIntegree *TEpreuvesIntegrees::Add(TEpreuveIntegree *resultat)
{
    // Refused before the list changes, so the caller still owns the result it passed.
    if (!resultat->Definition)
        throw ENoParentEpreuveClasse(
            QStringLiteral("Aucune référence à la définition des épreuves de la grille n'est précisée."));
    return static_cast<TEpreuveIntegree *>(TDistributor::Add(resultat));
}

void TEpreuvesIntegrees::RecupereCotesPrecedentes(TEpreuvesIntegreesClasse *definitions)
{
    RecuperePrecedents(definitions, Reprise::Cotes);
}

void TEpreuvesIntegrees::RecupereMomentsPrecedents(TEpreuvesIntegreesClasse *definitions)
{
    RecuperePrecedents(definitions, Reprise::Moments);
}

// Creates results in this list from those of the year before. Cotes copies the partial marks and
// the overall result, Moments the results of the moments, and both copy the comment. A definition
// is passed over when it names no preceding class and grid, or when no earlier test or result is
// found.
void TEpreuvesIntegrees::RecuperePrecedents(TEpreuvesIntegreesClasse *definitions, Reprise reprise)
{
    if (!definitions)
        return;
    // The user's own pending changes are saved with the copies: they keep
    // their right.
    const bool changementsEnAttente = IsModified();
    // The results made here, so that a failed save can take out these and no others.
    QList<TEpreuveIntegree *> reprises;
    for (int d = 0; d < definitions->Count(); ++d) {
        TEpreuveIntegreeClasse *definition = definitions->GetItem(d);
        if (definition->CodeClassePrec.isEmpty() || definition->CodeGrillePrec.isEmpty())
            continue;
        // An existing result is never overwritten. This also means that a definition filled by one
        // of the two kinds of copy is skipped by the other.
        if (FindByDefinition(definition))
            continue;
        // Definitions of 2024 look among those of 2023, under the class and grid codes that each
        // definition names for itself.
        TEpreuvesIntegreesClasse precedentes(definition->CodeClassePrec, definition->CodeGrillePrec,
                                             definitions->Annee - 1);
        const TEpreuveIntegreeClasse *anterieure = precedentes.FindByNum(definition->NumEpreuve);
        if (!anterieure)
            continue;
        // The earlier definitions are passed explicitly: by default the pupil's current grid would
        // be used, and the old rows would not match it. This object points into precedentes, so it
        // must be declared after it and destroyed before it.
        TEpreuvesIntegrees resultatsPrecedents(Eleve, &precedentes);
        const TEpreuveIntegree *ancien = resultatsPrecedents.FindByDefinition(anterieure);
        if (!ancien)
            continue;
        auto *r = new TEpreuveIntegree;
        // Attached to this year's definition. The values are copied, so nothing refers to the
        // earlier lists when they are destroyed at the end of the turn.
        r->Definition = definition;
        if (reprise == Reprise::Cotes) {
            for (const TCoteEi &c : kCotesEi)
                r->*c.champ = ancien->*c.champ;
            r->Resultat = ancien->Resultat;
        } else {
            // Only the first kMomentsRepris moments are carried over; any later one stays as in a
            // new result.
            for (int m = 0; m < TEpreuveIntegree::kMomentsRepris; ++m)
                r->ResultatsMoments[m] = ancien->ResultatsMoments[m];
        }
        r->Commentaire = ancien->Commentaire;
        Add(r);
        reprises.append(r);
    }
    if (reprises.isEmpty())
        return;
    // The right is waived only when the copies are the sole changes to save. If the list was
    // already modified, the flag stays false and the whole save asks for it.
    m_reprise = !changementsEnAttente;
    try {
        SaveDansTransaction(*this);
    } catch (...) {
        m_reprise = false;
        // Nothing was carried: the copies leave the list, to be made again.
        for (TEpreuveIntegree *r : reprises) {
            // Taken out of the list before being freed, so that no dangling pointer stays in
            // Items.
            Items.removeOne(r);
            delete r;
        }
        throw;
    }
    // Lowered here as on the failure path, so that later saves ask for the right again.
    m_reprise = false;
}

// --- the grid's and the pupil's getters ------------------------------------------

TEpreuvesIntegreesClasse *TGrille::GetEpreuvesIntegreesClasse()
{
    // Without a school the year is 0. The codes and the year are fixed when the list is built, and
    // later calls get the same cached list.
    return Cache.Slot(TCacheGrille::EpreuvesIntegreesClasse).GetOrCreate<TEpreuvesIntegreesClasse>([this] {
        return std::make_unique<TEpreuvesIntegreesClasse>(ClasseCode, GrilleCode,
                                                          Ecole ? Ecole->AnneeScolaire : 0);
    });
}

void TGrille::GetMatieresEpreuves(TMatiereLines &liste)
{
    liste.clear();
    QStringList ids;
    GetEpreuvesIntegreesClasse()->ListeMatieres(ids);
    TMatieres *matieres = Ecole ? Ecole->GetMatieres() : nullptr;
    // An identifier that is not found, or a grid without a school, gives a line with a null
    // subject, so callers must test the pointer.
    for (const QString &id : ids)
        liste.append({id, matieres ? matieres->FindById(id.toInt()) : nullptr});
}

void TGrille::GetEpreuvesMatiere(QList<TEpreuveIntegreeClasse *> &epreuves, TMatiere *matiere)
{
    epreuves.clear();
    TEpreuvesIntegreesClasse *definitions = GetEpreuvesIntegreesClasse();
    // HasMatiere answers false for a null subject, so the result is then an empty list.
    for (int i = 0; i < definitions->Count(); ++i)
        if (definitions->GetItem(i)->HasMatiere(matiere))
            epreuves.append(definitions->GetItem(i));
}

TEpreuvesIntegrees *TEleve::GetEpreuvesIntegrees()
{
    // Index 1 keeps this list apart from the one GetEpreuves stores under the same cache key. The
    // null argument makes the constructor take the definitions of the pupil's grid.
    return Cache.Slot(TCacheEleve::Epreuves, 1).GetOrCreate<TEpreuvesIntegrees>([this] {
        return std::make_unique<TEpreuvesIntegrees>(this, nullptr);
    });
}
