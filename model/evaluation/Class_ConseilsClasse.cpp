/*
 * Holds the class councils of a student for a school year and, under each council, its follow-ups
 * by subject and its remediations, with one list class per table. A council creates its two detail
 * lists on first use and passes them its identifier, so it must be saved before they can be.
 * Remediations point at types owned by a separate type list, which keeps types retired during its
 * life. Merging and copying councils span the councils and their details and run inside a
 * transaction. A list of a whole year's councils, a listing by date and the cached accessors of
 * school and student complete it.
 */
#include "model/evaluation/Class_ConseilsClasse.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QDate>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {
QString ConseilCol(const char *name)
{
    return QString::fromLatin1(name);
}

// What a remediation stores once added: a type that records nothing else
// keeps neither teacher, subject nor text.
void ConseilNormaliseRemediation(TRemediation *remediation)
{
    // Without the type object its TYPE_CHAMPS is unknown, so the remediation is left as it is,
    // with the identifier it already has.
    if (!remediation->Type)
        return;
    remediation->TYPE_REMEDIATION_ID = remediation->Type->Id;
    if (remediation->Type->TYPE_CHAMPS == 0) {
        remediation->PROFESSEUR_ID = 0;
        remediation->MATIERE_ID = 0;
        remediation->TEXTE.clear();
    }
}

int ConseilTypeStocke(const TRemediation *remediation)
{
    // The type object comes first, because a remediation that has not been added yet may carry the
    // object without the identifier.
    return remediation->Type ? remediation->Type->Id : remediation->TYPE_REMEDIATION_ID;
}

bool ConseilMemeRemediation(const TRemediation *a, const TRemediation *b)
{
    // Types are compared by identifier and not by pointer, since one side may have been read while
    // its type was retired and so have no type object.
    return ConseilTypeStocke(a) == ConseilTypeStocke(b) && a->PROFESSEUR_ID == b->PROFESSEUR_ID &&
           a->MATIERE_ID == b->MATIERE_ID && a->TEXTE == b->TEXTE;
}

// A remediation read with a type retired since has no type object: it is of
// the type by its stored identifier.
bool ConseilDuType(const TRemediation *remediation, const TRemediationType *type)
{
    if (!type)
        return false;
    // A type never saved has no positive identifier and is matched by its pointer alone.
    return remediation->Type == type || (type->Id > 0 && ConseilTypeStocke(remediation) == type->Id);
}

// Out of the list: an item never saved is not kept for a deletion, so it is
// freed here.
void ConseilRetire(TDistributor &liste, TBaseObject *item)
{
    // Read before Delete, so that the choice does not depend on what Delete does to the item.
    const bool jamaisEnregistre = item->Id == -1;
    liste.Delete(item);
    if (jamaisEnregistre)
        delete item;
}

// Who is offered a type of each DEGRE: years of study (0: any) and teaching
// types (0: any).
struct TOffreDegre
{
    int degre;
    int anneeMin;
    int anneeMax;
    unsigned types; // bit t: teaching type t
};

constexpr unsigned ConseilTypes(std::initializer_list<int> types)
{
    // {8, 9} gives 256 + 512 = 768, that is bits 8 and 9. The numbers must lie between 0 and 31 to
    // fit the shift.
    unsigned bits = 0;
    for (const int t : types)
        bits |= 1U << t;
    return bits;
}

// Each row reads DEGRE, first year, last year, teaching types: DEGRE 3 is for years 3 to 6 of
// types 1 and 4, DEGRE 6 for type 5 in any year. EstOffert stops at the first row of a DEGRE, so a
// second row for the same one would never be used.
constexpr TOffreDegre kOffresDegres[] = {
    {0, 0, 0, 0},
    {1, 1, 2, ConseilTypes({1, 6, 7})},
    {2, 1, 2, ConseilTypes({8, 9})},
    {3, 3, 6, ConseilTypes({1, 4})},
    {4, 3, 4, ConseilTypes({2, 3})},
    {5, 5, 6, ConseilTypes({2, 3})},
    {6, 0, 0, ConseilTypes({5})},
};
} // namespace

// --- remediation types -------------------------------------------------------

TRemediationsTypes::TRemediationsTypes()
{
    Load();
}

void TRemediationsTypes::SetSQL()
{
    // The retired types come in the same read and are set apart.
    SelectSQL = QStringLiteral("SELECT * FROM TYPE_REMEDIATION ORDER BY TYPE_REMEDIATION_ID");
    KeyField = QStringLiteral("TYPE_REMEDIATION_ID");
    CounterName = QStringLiteral("TYPE_REMEDIATION");
}

void TRemediationsTypes::LoadItems()
{
    // The retired types are read again below, so the earlier ones are freed here. A pointer to one
    // of them does not outlive a reload.
    m_retires.clear();
    while (!Query->Eof()) {
        auto t = std::make_unique<TRemediationType>();
        t->Id = Query->FieldByName(KeyField).AsInteger();
        t->LIBELLE = Query->FieldByName(ConseilCol("LIBELLE")).AsString();
        t->TYPE_CHAMPS = Query->FieldByName(ConseilCol("TYPE_CHAMPS")).AsInteger();
        t->DEGRE = Query->FieldByName(ConseilCol("DEGRE")).AsInteger();
        t->OBSOLETE = !Query->FieldByName(ConseilCol("OBSOLETE")).IsNull();
        // The row's type belongs to the unique_ptr until this choice: m_retires takes over the
        // pointer itself, while Items receives a released raw pointer.
        if (t->OBSOLETE)
            m_retires.push_back(std::move(t));
        else
            Items.append(t.release());
        Query->Next();
    }
}

void TRemediationsTypes::WriteItem(int index)
{
    const TRemediationType *t = GetItem(index);
    SetFieldText(Query->FieldByName(ConseilCol("LIBELLE")), t->LIBELLE);
    Query->FieldByName(ConseilCol("TYPE_CHAMPS")).SetAsInteger(t->TYPE_CHAMPS);
    Query->FieldByName(ConseilCol("DEGRE")).SetAsInteger(t->DEGRE);
    // Any value retires the type when read: a type in use is NULL, not '0'.
    TField &obsolete = Query->FieldByName(ConseilCol("OBSOLETE"));
    if (t->OBSOLETE)
        obsolete.SetAsString(QStringLiteral("1"));
    else
        obsolete.Clear();
}

TRemediationType *TRemediationsTypes::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

// FindById knows the types still offered and nothing else. This search goes on to the retired
// ones, so that an old remediation can still show the label of its type.
TRemediationType *TRemediationsTypes::FindByIdAvecRetires(int id) const
{
    if (TRemediationType *offert = FindById(id))
        return offert;
    for (const auto &retire : m_retires)
        if (retire->Id == id)
            return retire.get();
    return nullptr;
}

QString TRemediationsTypes::Libelle(int typeId) const
{
    const TRemediationType *type = FindByIdAvecRetires(typeId);
    // An unknown identifier gives an empty label instead of an error.
    return type ? type->LIBELLE : QString();
}

TRemediationType *TRemediationsTypes::FindByLibelle(const QString &libelle) const
{
    const QString cherche = libelle.trimmed().toUpper();
    // Retired types are not searched, so their label can be given to a new type.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->LIBELLE.toUpper() == cherche)
            return GetItem(i);
    return nullptr;
}

TRemediationType *TRemediationsTypes::Add(TRemediationType *type)
{
    const TRemediationType *meme = FindByLibelle(type->LIBELLE);
    // Finding the type itself is no duplicate: it may be added again after a change.
    if (meme && meme != type)
        throw ERemediationTypeExist(
            QStringLiteral("Une remédiation avec un nom identique existe déjà dans le système"));
    return static_cast<TRemediationType *>(TDistributor::Add(type));
}

bool TRemediationsTypes::IsUtilise(const TRemediationType *type)
{
    // A type without a stored key cannot be referenced by a row, so no query is needed.
    if (!type || type->Id <= 0)
        return false;
    TQuery q(Query->Database());
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REMEDIATION WHERE TYPE_REMEDIATION_ID = :iType"));
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(type->Id);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

void TRemediationsTypes::Delete(TRemediationType *type)
{
    if (!type || !Items.contains(type))
        return;
    if (!IsUtilise(type)) {
        // Nothing is written here: a stored type waits for the next Save, while one never saved is
        // freed at once and its pointer becomes invalid.
        ConseilRetire(*this, type);
        return;
    }
    // Written at once, outside Save: refused before anything changes.
    ExigeDroit(*DroitEcriture());
    TQuery q(Query->Database());
    q.SQL().Add(QStringLiteral(
        "UPDATE TYPE_REMEDIATION SET OBSOLETE = :sObsolete WHERE TYPE_REMEDIATION_ID = :iType"));
    q.ParamByName(QStringLiteral("sObsolete")).SetAsString(QStringLiteral("1"));
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(type->Id);
    // Runs before the list is touched: if the statement throws, the type is still listed and still
    // in use in memory.
    q.ExecSQL();
    // Kept alive: the remediations loaded with it still point at it.
    Items.removeOne(type);
    type->OBSOLETE = true;
    // The row has just been written by the statement above, so no pending change is left on the
    // object.
    type->State = osNoChange;
    // Ownership passes from Items to m_retires, which frees the type at the next load or together
    // with this list.
    m_retires.emplace_back(type);
}

bool TRemediationsTypes::EstOffert(int degre, int annee, int typeEnseignement)
{
    for (const TOffreDegre &o : kOffresDegres) {
        if (o.degre != degre)
            continue;
        // A first year of 0 switches the year test off altogether; otherwise both bounds are
        // included.
        const bool anneeOk = o.anneeMin == 0 || (annee >= o.anneeMin && annee <= o.anneeMax);
        // The range is tested before the shift, because shifting by a negative number or by 32 and
        // more is undefined. With DEGRE 1 the mask is 2 + 64 + 128 = 194: type 6 in year 2 finds
        // bit 64 set and is offered, type 5 is not, and type 6 in year 3 fails on the year.
        const bool typeOk = o.types == 0 || (typeEnseignement >= 0 && typeEnseignement < 32 &&
                                             (o.types & (1U << typeEnseignement)) != 0);
        return anneeOk && typeOk;
    }
    // A DEGRE without a row in the table is offered to nobody.
    return false;
}

// The lines point at types this list owns, so they must not be kept beyond it.
TRemediationTypeLines TRemediationsTypes::ListeParNiveau(int annee, int typeEnseignement) const
{
    TRemediationTypeLines lignes;
    for (int i = 0; i < Count(); ++i) {
        TRemediationType *t = GetItem(i);
        if (EstOffert(t->DEGRE, annee, typeEnseignement))
            lignes.append({t->LIBELLE, t});
    }
    return lignes;
}

// Remediations keep raw pointers to this list and to its types, so it has to outlive the council
// lists built with it.
TRemediationsTypes *TEcole::GetRemediationsTypes()
{
    return Cache(TCacheEcole::RemediationsTypes).GetOrCreate<TRemediationsTypes>([] {
        return std::make_unique<TRemediationsTypes>();
    });
}

// --- follow-ups --------------------------------------------------------------

TSuivisScolaires::TSuivisScolaires(int conseilId) : ConseilId(conseilId)
{
    Load();
}

void TSuivisScolaires::SetSQL()
{
    SelectSQL = QStringLiteral(
        "SELECT * FROM SUIVI_SCOLAIRE WHERE CONSEIL_CLASSE_ID = :iConseil ORDER BY SUIVI_SCOLAIRE_ID");
    KeyField = QStringLiteral("SUIVI_SCOLAIRE_ID");
    CounterName = QStringLiteral("SUIVI_SCOLAIRE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iConseil")).SetAsInteger(ConseilId);
}

// Throws away the items, the pending changes and the pending deletions, then reads the rows again.
// The items are freed by hand because LoadItems only appends. Pointers to earlier items are
// invalid afterwards.
void TSuivisScolaires::Recharge()
{
    qDeleteAll(Items);
    Items.clear();
    qDeleteAll(Deleted);
    Deleted.clear();
    Load();
}

void TSuivisScolaires::LoadItems()
{
    while (!Query->Eof()) {
        auto *s = new TSuiviScolaire;
        Items.append(s);
        s->Id = Query->FieldByName(KeyField).AsInteger();
        s->MATIERE_ID = Query->FieldByName(ConseilCol("MATIERE_ID")).AsInteger();
        s->OBSERVATION = Query->FieldByName(ConseilCol("OBSERVATION")).AsString();
        Query->Next();
    }
}

void TSuivisScolaires::WriteItem(int index)
{
    // Without a stored council the row would have no parent to refer to. GetSuivis renews
    // ConseilId at each call, so calling it after the council's save is enough to pass this test.
    if (ConseilId <= 0)
        throw EDistributor(
            QStringLiteral("Le conseil de classe doit être enregistré avant ses observations."));
    const TSuiviScolaire *s = GetItem(index);
    Query->FieldByName(ConseilCol("CONSEIL_CLASSE_ID")).SetAsInteger(ConseilId);
    Query->FieldByName(ConseilCol("MATIERE_ID")).SetAsInteger(s->MATIERE_ID);
    SetFieldText(Query->FieldByName(ConseilCol("OBSERVATION")), s->OBSERVATION);
}

// Gives the first follow-up of the subject. There may be more than one, for instance once two
// councils have been merged.
TSuiviScolaire *TSuivisScolaires::FindByMatiere(int matiereId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MATIERE_ID == matiereId)
            return GetItem(i);
    return nullptr;
}

// --- remediations ------------------------------------------------------------

TRemediations::TRemediations(int conseilId, int eleveId, TRemediationsTypes *types)
    : ConseilId(conseilId), EleveId(eleveId), m_types(types)
{
    Load();
}

void TRemediations::SetSQL()
{
    SelectSQL = QStringLiteral(
        "SELECT * FROM REMEDIATION WHERE CONSEIL_CLASSE_ID = :iConseil ORDER BY REMEDIATION_ID");
    KeyField = QStringLiteral("REMEDIATION_ID");
    CounterName = QStringLiteral("REMEDIATION");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iConseil")).SetAsInteger(ConseilId);
}

void TRemediations::Recharge()
{
    qDeleteAll(Items);
    Items.clear();
    qDeleteAll(Deleted);
    Deleted.clear();
    Load();
}

void TRemediations::LoadItems()
{
    while (!Query->Eof()) {
        auto *r = new TRemediation;
        Items.append(r);
        r->Id = Query->FieldByName(KeyField).AsInteger();
        r->TYPE_REMEDIATION_ID = Query->FieldByName(ConseilCol("TYPE_REMEDIATION_ID")).AsInteger();
        // FindById leaves retired types out, so such a remediation gets a null Type and keeps its
        // identifier. ConseilDuType and WriteItem rely on that identifier.
        r->Type = m_types ? m_types->FindById(r->TYPE_REMEDIATION_ID) : nullptr;
        r->PROFESSEUR_ID = Query->FieldByName(ConseilCol("PROFESSEUR_ID")).AsInteger();
        r->MATIERE_ID = Query->FieldByName(ConseilCol("MATIERE_ID")).AsInteger();
        r->TEXTE = Query->FieldByName(ConseilCol("TEXTE")).AsString();
        // Taken from the list, because the row is not asked for the student.
        r->EleveId = EleveId;
        Query->Next();
    }
}

void TRemediations::WriteItem(int index)
{
    if (ConseilId <= 0)
        throw EDistributor(
            QStringLiteral("Le conseil de classe doit être enregistré avant ses remédiations."));
    TRemediation *r = GetItem(index);
    // A type made obsolete since the load is no longer listed: the row keeps
    // the identifier it was read with.
    const int typeId = r->Type ? r->Type->Id : r->TYPE_REMEDIATION_ID;
    // A new type that has not been saved has no positive identifier yet, so types must be saved
    // before the remediations that use them.
    if (typeId <= 0)
        throw EDistributor(QStringLiteral("Le type de la remédiation est manquant."));
    // Written back so that the item still names its type when it has no type object later.
    r->TYPE_REMEDIATION_ID = typeId;
    r->EleveId = EleveId;
    Query->FieldByName(ConseilCol("CONSEIL_CLASSE_ID")).SetAsInteger(ConseilId);
    Query->FieldByName(ConseilCol("TYPE_REMEDIATION_ID")).SetAsInteger(typeId);
    Query->FieldByName(ConseilCol("PROFESSEUR_ID")).SetAsInteger(r->PROFESSEUR_ID);
    Query->FieldByName(ConseilCol("MATIERE_ID")).SetAsInteger(r->MATIERE_ID);
    SetFieldText(Query->FieldByName(ConseilCol("TEXTE")), r->TEXTE);
    Query->FieldByName(ConseilCol("OBSOLETE")).Clear();
}

TRemediation *TRemediations::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

// Compares pointers, unlike ConseilDuType: a remediation read with a retired type is not found by
// that type, and a null argument finds the first remediation without a type object.
TRemediation *TRemediations::FindByType(const TRemediationType *type) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Type == type)
            return GetItem(i);
    return nullptr;
}

TRemediation *TRemediations::Add(TRemediation *remediation)
{
    if (!remediation->Type && remediation->TYPE_REMEDIATION_ID <= 0)
        throw EDistributor(QStringLiteral("Le type de la remédiation est manquant."));
    // This changes the caller's object: when the type has TYPE_CHAMPS 0, a teacher, subject or
    // text set beforehand is gone after the call.
    ConseilNormaliseRemediation(remediation);
    remediation->EleveId = EleveId;
    return static_cast<TRemediation *>(TDistributor::Add(remediation));
}

// --- councils ----------------------------------------------------------------

TConseilClasse::TConseilClasse(TConseilsClasse *owner) : Owner(owner) {}

TConseilClasse::~TConseilClasse() = default;

TSuivisScolaires *TConseilClasse::GetSuivis()
{
    if (!m_suivis)
        m_suivis = std::make_unique<TSuivisScolaires>(Id);
    // Renewed at each call: the list may have been created while the council was unsaved, and
    // WriteItem would go on refusing it with the old identifier.
    m_suivis->ConseilId = Id;
    return m_suivis.get();
}

TRemediations *TConseilClasse::GetRemediations()
{
    // The student comes from the owning list when that list is for one student. In a list of the
    // whole year, whose EleveId is 0, the council's own ELEVE_ID is used. Without types from the
    // owner, remediations are told apart by stored identifier.
    if (!m_remediations)
        m_remediations = std::make_unique<TRemediations>(
            Id, Owner && Owner->EleveId > 0 ? Owner->EleveId : ELEVE_ID, Owner ? Owner->Types : nullptr);
    m_remediations->ConseilId = Id;
    return m_remediations.get();
}

QStringList TConseilClasse::GetMatieresSuivies()
{
    QStringList matieres;
    TSuivisScolaires *suivis = GetSuivis();
    for (int i = 0; i < suivis->Count(); ++i)
        matieres << QString::number(suivis->GetItem(i)->MATIERE_ID);
    return matieres;
}

namespace {
// A teacher or subject (`champ`) recorded once for the type.
void ConseilAjouteDetail(TRemediations *remediations, TRemediationType *type, int valeur,
                         int TRemediation::*champ)
{
    TRemediation *libre = nullptr;
    for (int i = 0; i < remediations->Count(); ++i) {
        TRemediation *r = remediations->GetItem(i);
        if (!ConseilDuType(r, type))
            continue;
        // Already recorded for this type: nothing to add and nothing to save.
        if (r->*champ == valeur)
            return;
        // The first remediation of the type with an empty field is remembered, but the search goes
        // on, since a later one may already hold the value. With teachers 0 and 5 recorded, adding
        // 5 changes nothing, while adding 8 fills the 0 instead of creating a third remediation.
        if (!libre && r->*champ == 0)
            libre = r;
    }
    if (libre) {
        libre->*champ = valeur;
        remediations->Add(libre);
    } else {
        // Owned here until the list has accepted it: if Add throws, the object is freed, and
        // release comes after Add so that it is not freed twice.
        auto nouvelle = std::make_unique<TRemediation>();
        nouvelle->Type = type;
        nouvelle.get()->*champ = valeur;
        remediations->Add(nouvelle.get());
        nouvelle.release();
    }
    // Written at once, so the council must already have its row: WriteItem refuses a remediation
    // whose council has no identifier.
    remediations->Save();
}

void ConseilRetireDetail(TRemediations *remediations, const TRemediationType *type, int valeur,
                         int TRemediation::*champ)
{
    for (int i = 0; i < remediations->Count(); ++i) {
        TRemediation *r = remediations->GetItem(i);
        if (ConseilDuType(r, type) && r->*champ == valeur) {
            // The whole remediation goes, with its text and its other field, not just the matching
            // value.
            ConseilRetire(*remediations, r);
            remediations->Save();
            // Stops at the first match. `r` may have been freed and the positions have moved, so
            // the loop must not go on from here.
            return;
        }
    }
}

bool ConseilADetail(TRemediations *remediations, const TRemediationType *type, int valeur,
                    int TRemediation::*champ)
{
    for (int i = 0; i < remediations->Count(); ++i) {
        const TRemediation *r = remediations->GetItem(i);
        if (ConseilDuType(r, type) && r->*champ == valeur)
            return true;
    }
    return false;
}
} // namespace

void TConseilClasse::AjouteProfesseur(TRemediationType *type, int professeurId)
{
    // The pointer to member chooses the field, so that teachers and subjects share the same
    // search, filling and saving.
    ConseilAjouteDetail(GetRemediations(), type, professeurId, &TRemediation::PROFESSEUR_ID);
}

void TConseilClasse::AjouteMatiere(TRemediationType *type, int matiereId)
{
    ConseilAjouteDetail(GetRemediations(), type, matiereId, &TRemediation::MATIERE_ID);
}

void TConseilClasse::SetTexte(TRemediationType *type, const QString &texte)
{
    TRemediations *remediations = GetRemediations();
    TRemediation *premiere = nullptr;
    TRemediation *vide = nullptr;
    for (int i = 0; i < remediations->Count(); ++i) {
        TRemediation *r = remediations->GetItem(i);
        if (!ConseilDuType(r, type))
            continue;
        // A remediation of the type that already has this text ends the call without a write.
        if (r->TEXTE == texte)
            return;
        if (!premiere)
            premiere = r;
        if (!vide && r->TEXTE.isEmpty())
            vide = r;
    }
    // A remediation without text is filled first; failing that, the first one's text is replaced,
    // and a new one is made only when the type has none. With texts "A" and "", setting "D" fills
    // the second; with "A" and "C", it replaces "A".
    if (TRemediation *r = vide ? vide : premiere) {
        r->TEXTE = texte;
        remediations->Add(r);
    } else {
        auto nouvelle = std::make_unique<TRemediation>();
        nouvelle->Type = type;
        nouvelle->TEXTE = texte;
        // Add may throw, and until release the unique_ptr still frees the new remediation.
        remediations->Add(nouvelle.get());
        nouvelle.release();
    }
    remediations->Save();
}

void TConseilClasse::RetireProfesseur(const TRemediationType *type, int professeurId)
{
    ConseilRetireDetail(GetRemediations(), type, professeurId, &TRemediation::PROFESSEUR_ID);
}

void TConseilClasse::RetireMatiere(const TRemediationType *type, int matiereId)
{
    ConseilRetireDetail(GetRemediations(), type, matiereId, &TRemediation::MATIERE_ID);
}

void TConseilClasse::RetireType(const TRemediationType *type)
{
    TRemediations *remediations = GetRemediations();
    // Runs backwards because each removal shifts the items after it. Unlike RetireProfesseur and
    // RetireMatiere, this does not save: the removal waits for a later save of the remediations,
    // such as SaveDetails.
    for (int i = remediations->Count() - 1; i >= 0; --i)
        if (ConseilDuType(remediations->GetItem(i), type))
            ConseilRetire(*remediations, remediations->GetItem(i));
}

bool TConseilClasse::HasProfesseur(const TRemediationType *type, int professeurId)
{
    return ConseilADetail(GetRemediations(), type, professeurId, &TRemediation::PROFESSEUR_ID);
}

bool TConseilClasse::HasMatiere(const TRemediationType *type, int matiereId)
{
    return ConseilADetail(GetRemediations(), type, matiereId, &TRemediation::MATIERE_ID);
}

QString TConseilClasse::GetTexte(const TRemediationType *type)
{
    TRemediations *remediations = GetRemediations();
    for (int i = remediations->Count() - 1; i >= 0; --i)
        if (ConseilDuType(remediations->GetItem(i), type))
            return remediations->GetItem(i)->TEXTE;
    return QString();
}

void TConseilClasse::RechargeDetails()
{
    // A list never created is left alone, as it will read the current rows on first use. The
    // identifier is set before the reload because SetSQL binds it to the query.
    if (m_suivis) {
        m_suivis->ConseilId = Id;
        m_suivis->Recharge();
    }
    if (m_remediations) {
        m_remediations->ConseilId = Id;
        m_remediations->Recharge();
    }
}

void TConseilClasse::SaveDetails()
{
    for (TDistributor *liste :
         {static_cast<TDistributor *>(m_suivis.get()), static_cast<TDistributor *>(m_remediations.get())}) {
        // A list that was never created, or has no change, has nothing to write.
        if (!liste || !liste->IsModified())
            continue;
        // Inside a transaction, a later failure gives the items back their states.
        if (TSaveTransaction *tx = TSaveTransaction::Covering(liste->Query->Database()))
            tx->Track(*liste);
        liste->Save();
    }
}

TConseilsClasse::TConseilsClasse(int eleveId, int anneeScolaire, TRemediationsTypes *types)
    : TConseilsClasse(eleveId, anneeScolaire, types, TDateTime(), SansChargement{})
{
    // The delegated constructor has set the student, year and types, which SetSQL binds. It does
    // not load by itself, so that CreateDate and the whole-year list can choose when to.
    Load();
}

TConseilsClasse::TConseilsClasse(int eleveId, int anneeScolaire, TRemediationsTypes *types,
                                 TDateTime dateConseil, SansChargement)
    : EleveId(eleveId), AnneeScolaire(anneeScolaire), Types(types), DateConseil(dateConseil)
{
}

std::unique_ptr<TConseilsClasse> TConseilsClasse::CreateDate(int eleveId, int anneeScolaire,
                                                             TRemediationsTypes *types, TDateTime dateConseil)
{
    // The loading constructor would leave the date at zero and read the whole year. Here the date
    // is in place before Load builds the query.
    std::unique_ptr<TConseilsClasse> conseils(
        new TConseilsClasse(eleveId, anneeScolaire, types, dateConseil, SansChargement{}));
    conseils->Load();
    return conseils;
}

void TConseilsClasse::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM CONSEIL_CLASSE WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee");
    // The same test decides below whether dConseil is bound; both must agree, or the text and its
    // parameters no longer match. The comparison includes the time of day.
    if (!DateConseil.IsZero())
        SelectSQL += QStringLiteral(" AND DATE_CONSEIL = :dConseil");
    SelectSQL += QStringLiteral(" ORDER BY DATE_CONSEIL, CONSEIL_CLASSE_ID");
    KeyField = QStringLiteral("CONSEIL_CLASSE_ID");
    CounterName = QStringLiteral("CONSEIL_CLASSE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    if (!DateConseil.IsZero())
        Query->ParamByName(QStringLiteral("dConseil")).SetAsDateTime(DateConseil);
}

void TConseilsClasse::LoadItems()
{
    while (!Query->Eof()) {
        // The council keeps its list as owner, from which its remediations later take the student
        // and the types.
        auto *c = new TConseilClasse(this);
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->ELEVE_ID = Query->FieldByName(ConseilCol("ELEVE_ID")).AsInteger();
        c->DATE_CONSEIL = Query->FieldByName(ConseilCol("DATE_CONSEIL")).AsDateTime();
        c->SYNTHESE = Query->FieldByName(ConseilCol("SYNTHESE")).AsString();
        c->COMMUNICATION_PARENT = Query->FieldByName(ConseilCol("COMMUNICATION_PARENT")).AsString();
        c->SUIVI_EDUCATEUR = Query->FieldByName(ConseilCol("SUIVI_EDUCATEUR")).AsString();
        c->PERIODE_BULLETIN = Query->FieldByName(ConseilCol("PERIODE_BULLETIN")).AsInteger();
        Query->Next();
    }
}

void TConseilsClasse::WriteItem(int index)
{
    TConseilClasse *c = GetItem(index);
    // A list of the whole year writes each council's own student.
    if (EleveId > 0)
        c->ELEVE_ID = EleveId;
    Query->FieldByName(ConseilCol("ELEVE_ID")).SetAsInteger(c->ELEVE_ID);
    // The year comes from the list and not from the council, so a council saved through a list
    // takes that list's year.
    Query->FieldByName(ConseilCol("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    // Kept with its time: two councils of one day are two rows.
    TField &date = Query->FieldByName(ConseilCol("DATE_CONSEIL"));
    if (c->DATE_CONSEIL.IsZero())
        date.Clear();
    else
        date.SetAsDateTime(c->DATE_CONSEIL);
    SetFieldText(Query->FieldByName(ConseilCol("SYNTHESE")), c->SYNTHESE);
    SetFieldText(Query->FieldByName(ConseilCol("COMMUNICATION_PARENT")), c->COMMUNICATION_PARENT);
    SetFieldText(Query->FieldByName(ConseilCol("SUIVI_EDUCATEUR")), c->SUIVI_EDUCATEUR);
    Query->FieldByName(ConseilCol("PERIODE_BULLETIN")).SetAsInteger(c->PERIODE_BULLETIN);
}

TConseilClasse *TConseilsClasse::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

// The time counts too: a council at 14:00 is not found by the same day at midnight.
TConseilClasse *TConseilsClasse::FindByDate(TDateTime date) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->DATE_CONSEIL == date)
            return GetItem(i);
    return nullptr;
}

TConseilClasse *TConseilsClasse::Add(TConseilClasse *conseil)
{
    // In a list of the whole year, one council per date and student.
    const auto eleve = [this](const TConseilClasse *c) { return EleveId > 0 ? EleveId : c->ELEVE_ID; };
    for (int i = 0; i < Count(); ++i) {
        TConseilClasse *liste = GetItem(i);
        // The council already listed wins: it is marked for writing and returned, and its values
        // are not replaced by those of `conseil`, which the list has not taken. The caller must go
        // on with the returned pointer. In a whole-year list, students 7 and 9 may share a date;
        // in one student's list the date alone decides.
        if (liste != conseil && liste->DATE_CONSEIL == conseil->DATE_CONSEIL &&
            eleve(liste) == eleve(conseil))
            return static_cast<TConseilClasse *>(TDistributor::Add(liste));
    }
    return static_cast<TConseilClasse *>(TDistributor::Add(conseil));
}

void TConseilsClasse::DeleteByDate(TDateTime date)
{
    // Backwards, so that a removal does not make the loop skip the next council.
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->DATE_CONSEIL == date)
            ConseilRetire(*this, GetItem(i));
}

void TConseilsClasse::FusionneConseils(TConseilClasse *source, TConseilClasse *cible)
{
    // Both councils need a stored row, as the moves work by key, and the source must be in this
    // list. Otherwise the call does nothing and reports nothing.
    if (!source || !cible || source == cible || source->Id <= 0 || cible->Id <= 0 || !Items.contains(source))
        return;
    // The place, the state and the target's texts are noted before any change, because the catch
    // block puts them back.
    const qsizetype position = Items.indexOf(source);
    const TObjectState etatSource = source->State;
    const QString textesCible[] = {cible->SYNTHESE, cible->COMMUNICATION_PARENT, cible->SUIVI_EDUCATEUR};
    try {
        TSaveTransaction tx;
        // Tracked so that a failed transaction gives the councils back their states; list
        // membership and texts are restored by hand in the catch block.
        tx.Track(*this);
        // What was typed under either council is written before the moves.
        source->SaveDetails();
        cible->SaveDetails();
        TQuery q(Query->Database());
        // Both detail tables are moved before the council row is deleted, so that no detail is
        // left pointing at a row that is gone.
        for (const char *sql :
             {"UPDATE REMEDIATION SET CONSEIL_CLASSE_ID = :iCible WHERE CONSEIL_CLASSE_ID = :iSource",
              "UPDATE SUIVI_SCOLAIRE SET CONSEIL_CLASSE_ID = :iCible WHERE CONSEIL_CLASSE_ID = :iSource"}) {
            q.SQL().Clear();
            q.SQL().Add(QString::fromLatin1(sql));
            q.ParamByName(QStringLiteral("iCible")).SetAsInteger(cible->Id);
            q.ParamByName(QStringLiteral("iSource")).SetAsInteger(source->Id);
            q.ExecSQL();
        }
        q.SQL().Clear();
        q.SQL().Add(QStringLiteral("DELETE FROM CONSEIL_CLASSE WHERE CONSEIL_CLASSE_ID = :iSource"));
        q.ParamByName(QStringLiteral("iSource")).SetAsInteger(source->Id);
        q.ExecSQL();
        // Out of the list before its save: its row is gone.
        Items.removeAt(position);
        // The earlier council's texts would go with its row.
        bool texteAjoute = false;
        for (const auto &[depuis, vers] :
             {std::pair{&source->SYNTHESE, &cible->SYNTHESE},
              std::pair{&source->COMMUNICATION_PARENT, &cible->COMMUNICATION_PARENT},
              std::pair{&source->SUIVI_EDUCATEUR, &cible->SUIVI_EDUCATEUR}}) {
            // A blank text adds nothing. Otherwise "Bon travail" in the target and "À suivre" in
            // the source give both on two lines, the target's first, and an empty target takes the
            // source's text alone.
            if (depuis->trimmed().isEmpty())
                continue;
            *vers = vers->isEmpty() ? *depuis : *vers + QLatin1Char('\n') + *depuis;
            texteAjoute = true;
        }
        // Uses the base Add, as this class's own could mark another council of the same date and
        // student in its place.
        if (texteAjoute)
            TDistributor::Add(cible);
        // Writes the whole list, so other councils' pending changes go into the same transaction.
        Save();
        // The source object is still alive here although it has left the list: if the commit
        // throws, the catch block puts it back.
        tx.Commit();
    } catch (...) {
        cible->SYNTHESE = textesCible[0];
        cible->COMMUNICATION_PARENT = textesCible[1];
        cible->SUIVI_EDUCATEUR = textesCible[2];
        // The failure may have come before or after the removal, so the source is put back only if
        // it is missing. The position is capped at the present size to stay within the list.
        if (!Items.contains(source)) {
            Items.insert(std::min(position, Items.size()), source);
            source->State = etatSource;
        }
        throw;
    }
    // The rows moved: the details in memory would write them back under the
    // deleted council, or miss them under the kept one.
    delete source;
    // Reached only after the commit; from here on, pointers to the source council are invalid.
    // Detail lists the target has already created are read again and now include the moved rows.
    cible->RechargeDetails();
    Refresh();
}

// Asks the database directly and needs no loaded list. Each year comes once, in ascending order,
// and a student without councils gives an empty list.
QList<int> TConseilsClasse::AnneesEleve(int eleveId)
{
    QList<int> annees;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ANNEE_SCOLAIRE FROM CONSEIL_CLASSE WHERE ELEVE_ID = :iEleve "
                               "ORDER BY ANNEE_SCOLAIRE"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.Open();
    for (; !q.Eof(); q.Next())
        annees << q.Fields(0).AsInteger();
    return annees;
}

// Copies the councils of another student's list into this one, matching them by date and time, in
// two passes: councils first, then their details. Matches are updated and not doubled, so a
// repeated copy creates nothing new. The result counts the councils created, not those updated.
int TConseilsClasse::CopieDe(TConseilsClasse &source)
{
    // Copying a list onto itself, or between two lists of the same student, is refused quietly
    // with 0.
    if (&source == this || source.EleveId == EleveId)
        return 0;
    // The lists are not tracked: they are often a caller's locals, gone
    // before its transaction ends.
    TSaveTransaction tx;
    int crees = 0;
    QList<std::pair<TConseilClasse *, TConseilClasse *>> paires; // source, destination
    for (int i = 0; i < source.Count(); ++i) {
        TConseilClasse *s = source.GetItem(i);
        // Also finds a council created earlier in this loop: two source councils of the same date
        // end up in one destination, which then appears in two pairs.
        TConseilClasse *cible = FindByDate(s->DATE_CONSEIL);
        if (!cible) {
            cible = new TConseilClasse(this);
            cible->DATE_CONSEIL = s->DATE_CONSEIL;
            cible->SYNTHESE = s->SYNTHESE;
            cible->COMMUNICATION_PARENT = s->COMMUNICATION_PARENT;
            cible->SUIVI_EDUCATEUR = s->SUIVI_EDUCATEUR;
            cible->PERIODE_BULLETIN = s->PERIODE_BULLETIN;
            // FindByDate has just shown that the date is free, so the base Add is enough.
            TDistributor::Add(cible);
            ++crees;
        } else {
            // Unlike the merge, which joins texts, a filled source text replaces the target's. An
            // empty one leaves it alone, and the council is marked for writing only if something
            // differs.
            bool change = false;
            for (const auto &[depuis, vers] :
                 {std::pair{&s->SYNTHESE, &cible->SYNTHESE},
                  std::pair{&s->COMMUNICATION_PARENT, &cible->COMMUNICATION_PARENT},
                  std::pair{&s->SUIVI_EDUCATEUR, &cible->SUIVI_EDUCATEUR}})
                if (!depuis->isEmpty() && *depuis != *vers) {
                    *vers = *depuis;
                    change = true;
                }
            if (change)
                TDistributor::Add(cible);
        }
        // Paired even when the council itself is unchanged, since its follow-ups and remediations
        // may still differ.
        paires.append(std::make_pair(s, cible));
    }
    // Must come before the details: it gives the new councils their identifiers, which GetSuivis
    // and GetRemediations pass on to their lists.
    Save();

    QList<TConseilClasse *> cibles;
    for (const auto &[s, cible] : paires) {
        // A destination shared by two pairs is listed once, so its details are saved once, after
        // both sources have been copied into it.
        if (!cibles.contains(cible))
            cibles << cible;
        TSuivisScolaires *suivis = cible->GetSuivis();
        TSuivisScolaires *suivisSource = s->GetSuivis();
        for (int i = 0; i < suivisSource->Count(); ++i) {
            const TSuiviScolaire *o = suivisSource->GetItem(i);
            // Follow-ups are matched by subject, and a missing one is created even when its
            // observation is empty.
            if (!suivis->FindByMatiere(o->MATIERE_ID)) {
                auto *n = new TSuiviScolaire;
                n->MATIERE_ID = o->MATIERE_ID;
                n->OBSERVATION = o->OBSERVATION;
                suivis->Add(n);
            } else if (!o->OBSERVATION.isEmpty()) {
                // Goes through the whole list and not just to FindByMatiere's first match, so that
                // several follow-ups of one subject receive the same observation.
                for (int j = 0; j < suivis->Count(); ++j) {
                    TSuiviScolaire *d = suivis->GetItem(j);
                    if (d->MATIERE_ID == o->MATIERE_ID && d->OBSERVATION != o->OBSERVATION) {
                        d->OBSERVATION = o->OBSERVATION;
                        suivis->Add(d);
                    }
                }
            }
        }
        TRemediations *remediations = cible->GetRemediations();
        TRemediations *remediationsSource = s->GetRemediations();
        for (int i = 0; i < remediationsSource->Count(); ++i) {
            const TRemediation *o = remediationsSource->GetItem(i);
            // WriteItem would refuse a remediation without a type, and that would stop the whole
            // copy.
            if (ConseilTypeStocke(o) <= 0)
                continue;
            auto n = std::make_unique<TRemediation>();
            n->TYPE_REMEDIATION_ID = ConseilTypeStocke(o);
            // Looked up in this list's own types. A retired type gives null, and the copy then
            // keeps the identifier and its fields as they are.
            n->Type = Types ? Types->FindById(n->TYPE_REMEDIATION_ID) : nullptr;
            n->PROFESSEUR_ID = o->PROFESSEUR_ID;
            n->MATIERE_ID = o->MATIERE_ID;
            n->TEXTE = o->TEXTE;
            // Done before the comparison, since Add would do it anyway. For a type with
            // TYPE_CHAMPS 0, a source with teacher 5 becomes teacher 0 and is recognised as equal
            // to the copy made earlier; compared as read, it would be added again.
            ConseilNormaliseRemediation(n.get());
            bool present = false;
            for (int j = 0; j < remediations->Count() && !present; ++j)
                present = ConseilMemeRemediation(remediations->GetItem(j), n.get());
            if (!present)
                remediations->Add(n.release());
        }
    }
    // Saved once the copying is finished and before the commit, so councils and details succeed or
    // fail together.
    for (TConseilClasse *cible : cibles) {
        cible->GetSuivis()->Save();
        cible->GetRemediations()->Save();
    }
    tx.Commit();
    return crees;
}

// --- all councils of a year ---------------------------------------------------

TAllConseilsClasse::TAllConseilsClasse(int anneeScolaire)
    : TConseilsClasse(0, anneeScolaire, nullptr, TDateTime(), SansChargement{})
{
    // The student is 0 and no types are given: WriteItem then keeps each council's own student,
    // and Add compares the students as well as the dates.
    Load();
}

void TAllConseilsClasse::SetSQL()
{
    // Replaces the parent's SetSQL without calling it, because that one filters by student and
    // binds iEleve. The key and counter names therefore have to be set here too.
    SelectSQL = QStringLiteral("SELECT * FROM CONSEIL_CLASSE WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY "
                               "DATE_CONSEIL, ELEVE_ID, CONSEIL_CLASSE_ID");
    KeyField = QStringLiteral("CONSEIL_CLASSE_ID");
    CounterName = QStringLiteral("CONSEIL_CLASSE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

// --- remediations by council date ---------------------------------------------

int TConseilRemediation::ListeRemediations(QStringList &liste, TDateTime dateDebut, TDateTime dateFin) const
{
    liste.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT CONSEIL_CLASSE.ELEVE_ID, REMEDIATION.CONSEIL_CLASSE_ID, REMEDIATION.REMEDIATION_ID"));
    // The join leaves out councils without remediations; a council with three gives three lines.
    q.SQL().Add(QStringLiteral("FROM CONSEIL_CLASSE, REMEDIATION"));
    // Whole days: a council of the end day counts whatever its time.
    q.SQL().Add(QStringLiteral("WHERE DATE_CONSEIL < :dLendemain AND DATE_CONSEIL >= :dDebut"));
    q.SQL().Add(QStringLiteral("AND CONSEIL_CLASSE.CONSEIL_CLASSE_ID = REMEDIATION.CONSEIL_CLASSE_ID"));
    q.SQL().Add(QStringLiteral("ORDER BY DATE_CONSEIL, CONSEIL_CLASSE.ELEVE_ID, REMEDIATION.REMEDIATION_ID"));
    // From 3 May to 5 May, the query takes dates from 3 May at 00:00 up to, but not including, 6
    // May at 00:00. The times in the two arguments are dropped.
    q.ParamByName(QStringLiteral("dLendemain"))
        .SetAsDateTime(TDateTime::FromDate(dateFin.ToDate().addDays(1)));
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(TDateTime::FromDate(dateDebut.ToDate()));
    q.Open();
    // Each line is student, council and remediation, in that order: student 12, council 40 and
    // remediation 77 give "12,40,77". Code that splits the lines depends on this order.
    for (; !q.Eof(); q.Next())
        liste << QStringList{QString::number(q.Fields(0).AsInteger()),
                             QString::number(q.Fields(1).AsInteger()),
                             QString::number(q.Fields(2).AsInteger())}
                     .join(QLatin1Char(','));
    return static_cast<int>(liste.size());
}

TConseilRemediation *TEcole::GetConseilRemediation()
{
    return Cache(TCacheEcole::ConseilRemediation).GetOrCreate<TConseilRemediation>([] {
        return std::make_unique<TConseilRemediation>();
    });
}

TConseilsClasse *TEleve::GetConseilsClasse()
{
    // Built on first use with the student's year as it is then; a later change of year does not
    // alter a list already created. Without a school the list has no types, and remediations are
    // matched by stored identifier.
    return Cache.Slot(TCacheEleve::ConseilsClasse).GetOrCreate<TConseilsClasse>([this] {
        return std::make_unique<TConseilsClasse>(ELEVE_ID, AnneeScolaire,
                                                 Ecole ? Ecole->GetRemediationsTypes() : nullptr);
    });
}

// Pointers to the list, its councils or their details must not be used after this. The next
// GetConseilsClasse reads the councils again.
void TEleve::ReleaseConseilsClasse()
{
    Cache.Release(TCacheEleve::ConseilsClasse);
}
