/*
 * Keeps the report-card definitions of one school year, each tying a class code and a grid code to
 * a model and holding its own copy of that model's periods. The collection loads the definitions
 * with their period lists. Edits only mark items in memory until Save, which writes a definition
 * before its periods because they carry its identifier. Deletion instead writes at once and puts
 * the lists in memory back if it fails. Grids remember the definition they looked up, so a
 * deletion clears those pointers too. The school object holds the collection and uses it to find
 * the pupils of a model.
 */
#include "model/evaluation/Class_ClassesBulletins.h"

#include "core/BulletinModelFamilies.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {
QString DefinitionCol(const char *name)
{
    return QString::fromLatin1(name);
}

// What hangs on a definition's cards, deleted before the cards themselves.
// The comment, competence and module rows of the lines join this list, first,
// when their tables come.
const char *const kSuppressionsCartes[] = {
    "DELETE FROM BULLETIN_ELEVE_MATIERE_COMMENT WHERE BULLETINID IN (SELECT BULLETINID FROM BULLETIN_ELEVE "
    "WHERE BULLETINCLASSEID = :iDefinition)",
    "DELETE FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID IN (SELECT BULLETINID FROM BULLETIN_ELEVE "
    "WHERE BULLETINCLASSEID = :iDefinition)",
    "DELETE FROM BULLETIN_ELEVE_MATIERE_MODUL WHERE BULLETIN_ID IN (SELECT BULLETINID FROM BULLETIN_ELEVE "
    "WHERE BULLETINCLASSEID = :iDefinition)",
    "DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (SELECT BULLETINID FROM BULLETIN_ELEVE WHERE "
    "BULLETINCLASSEID = :iDefinition)",
    "DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID IN (SELECT BULLETINID FROM BULLETIN_ELEVE WHERE "
    "BULLETINCLASSEID = :iDefinition)",
    "DELETE FROM BULLETIN_ELEVE WHERE BULLETINCLASSEID = :iDefinition",
};

// A snapshot of a list taken before a deletion: the order of its items and the state of each. It
// copies pointers, not objects, so it can be put back only while the items themselves still exist.
struct TListeAvant
{
    explicit TListeAvant(TDistributor *l) : liste(l), items(l->Items)
    {
        for (const TBaseObject *item : items)
            etats << item->State;
    }
    TDistributor *liste;
    QList<TBaseObject *> items;
    QList<TObjectState> etats;
};

// After a rolled-back deletion the items whose rows stay are listed again.
void RemetListe(const TListeAvant &avant)
{
    // Each item leaves Deleted and gets its old state back before Items is replaced as a whole,
    // which also restores the order. An item added after the snapshot would drop out of the list.
    for (qsizetype i = 0; i < avant.items.size(); ++i) {
        avant.liste->Deleted.removeOne(avant.items[i]);
        avant.items[i]->State = avant.etats[i];
    }
    avant.liste->Items = avant.items;
}
} // namespace

// --- periods -----------------------------------------------------------------

TClasseBulletinPeriodes::TClasseBulletinPeriodes(TClasseBulletin *classeBulletin, bool vide)
    : ClasseBulletin(classeBulletin)
{
    // An empty list only prepares its statement and opens nothing. Save opens the query later,
    // once the definition has an identifier to filter on.
    if (vide || ClasseBulletin->Id == -1)
        SetSQL();
    else
        Load();
}

void TClasseBulletinPeriodes::SetSQL()
{
    // Remembers which definition the query is bound to, so that Save can tell when the identifier
    // has changed since.
    m_lectureDefinition = ClasseBulletin->Id;
    SelectSQL = QStringLiteral(
        "SELECT * FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID = :iDefinition ORDER BY PERIODENUM");
    KeyField = QStringLiteral("PERIODENUM");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iDefinition")).SetAsInteger(ClasseBulletin->Id);
}

void TClasseBulletinPeriodes::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *p = new TClasseBulletinPeriode;
        Items.append(p);
        p->PERIODENUM = q.FieldByName(KeyField).AsInteger();
        // The number identifies a period only within its definition; two definitions can both have
        // a period 1. That is enough here because the query is limited to one definition.
        p->Id = p->PERIODENUM;
        p->LIBELLE = q.FieldByName(DefinitionCol("LIBELLE")).AsString();
        p->DATE_DEBUT = q.FieldByName(DefinitionCol("DATE_DEBUT")).AsDateTime();
        p->DATE_FIN = q.FieldByName(DefinitionCol("DATE_FIN")).AsDateTime();
        p->COTE_TOTAL = static_cast<float>(q.FieldByName(DefinitionCol("COTE_TOTAL")).AsFloat());
        p->COTE_COMPOR = static_cast<float>(q.FieldByName(DefinitionCol("COTE_COMPOR")).AsFloat());
        p->TYPE_COTE_COMPORT =
            static_cast<std::uint8_t>(q.FieldByName(DefinitionCol("TYPE_COTE_COMPORT")).AsInteger());
        q.Next();
    }
}

void TClasseBulletinPeriodes::WriteItem(int index)
{
    const TClasseBulletinPeriode *p = GetItem(index);
    TQuery &q = *Query;
    // Taken from the owner at the time of writing, so the definition must have been saved before
    // its periods are.
    q.FieldByName(DefinitionCol("BULLETINCLASSEID")).SetAsInteger(ClasseBulletin->Id);
    SetFieldText(q.FieldByName(DefinitionCol("LIBELLE")), p->LIBELLE);
    q.FieldByName(DefinitionCol("PERIODENUM")).SetAsInteger(p->PERIODENUM);
    SetFieldDate(q.FieldByName(DefinitionCol("DATE_DEBUT")), p->DATE_DEBUT);
    SetFieldDate(q.FieldByName(DefinitionCol("DATE_FIN")), p->DATE_FIN);
    q.FieldByName(DefinitionCol("COTE_TOTAL")).SetAsFloat(p->COTE_TOTAL);
    q.FieldByName(DefinitionCol("COTE_COMPOR")).SetAsFloat(p->COTE_COMPOR);
    q.FieldByName(DefinitionCol("TYPE_COTE_COMPORT")).SetAsInteger(p->TYPE_COTE_COMPORT);
}

std::optional<TDroitEcriture> TClasseBulletinPeriodes::DroitEcriture() const
{
    return kDroitReglagesBulletins;
}

// The list of a new definition was bound to -1. If the definition has since been saved as 57, say,
// the two numbers differ and the query is bound again to 57 and opened before the base class
// writes. A list whose query was never opened takes the same path.
bool TClasseBulletinPeriodes::Save()
{
    // A new definition has its identifier only now.
    if (m_lectureDefinition != ClasseBulletin->Id || !Query->Active()) {
        SetSQL();
        OpenQuery();
    }
    return TDistributor::Save();
}

TClasseBulletinPeriode *TClasseBulletinPeriodes::FindByNum(int numero) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->PERIODENUM == numero)
            return GetItem(i);
    return nullptr;
}

// Takes a new period, or one already listed that must be marked as changed, as
// ResynchroniseAvecModele does. PERIODENUM has to be set before the call, since a new period takes
// its Id from it.
TClasseBulletinPeriode *TClasseBulletinPeriodes::Ajoute(TClasseBulletinPeriode *periode)
{
    // Found again by its number from its first save on.
    if (periode->Id == -1)
        periode->Id = periode->PERIODENUM;
    return static_cast<TClasseBulletinPeriode *>(TDistributor::Add(periode));
}

void TClasseBulletinPeriodes::Supprime(TClasseBulletinPeriode *periode)
{
    TDistributor::Delete(periode);
}

// --- definition --------------------------------------------------------------

TClasseBulletin::TClasseBulletin() = default;
TClasseBulletin::~TClasseBulletin() = default;

// Built on first use: an unsaved definition gets an empty list, a saved one reads its periods from
// the database. The definition owns the list, and AjouteDefinition replaces it, so a pointer
// obtained before that call must not be kept.
TClasseBulletinPeriodes *TClasseBulletin::GetPeriodes()
{
    if (!m_periodes)
        m_periodes = std::make_unique<TClasseBulletinPeriodes>(this, Id == -1);
    return m_periodes.get();
}

// --- definitions -------------------------------------------------------------

TClassesBulletins::TClassesBulletins(int anneeScolaire, TModelesBulletins *modeles, TEcole *ecole)
    : AnneeScolaire(anneeScolaire), Modeles(modeles), Ecole(ecole)
{
    // Loading starts in the constructor body because SetSQL needs the year and LoadItems needs the
    // models, both set just above.
    Load();
}

void TClassesBulletins::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM BULLETIN_CLASSE WHERE ANNEESCOLAIRE = ") +
                QString::number(AnneeScolaire);
    KeyField = QStringLiteral("BULLETINCLASSEID");
    CounterName = QStringLiteral("BULLETIN_CLASSE");
}

void TClassesBulletins::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *d = new TClasseBulletin;
        Items.append(d);
        d->CODEETUDE = q.FieldByName(DefinitionCol("CODEETUDE")).AsString();
        d->CODEGRILLE = q.FieldByName(DefinitionCol("CODEGRILLE")).AsString();
        // The Id must be set before GetPeriodes is called on the next line. With the default -1
        // the definition would get an empty list instead of its stored periods.
        d->Id = q.FieldByName(KeyField).AsInteger();
        d->GetPeriodes();
        if (Modeles)
            d->Modele = Modeles->FindById(q.FieldByName(DefinitionCol("MODELEID")).AsInteger());
        q.Next();
    }
}

void TClassesBulletins::WriteItem(int index)
{
    const TClasseBulletin *d = GetItem(index);
    TQuery &q = *Query;
    SetFieldText(q.FieldByName(DefinitionCol("CODEETUDE")), d->CODEETUDE);
    SetFieldText(q.FieldByName(DefinitionCol("CODEGRILLE")), d->CODEGRILLE);
    // The year comes from the collection, not from the definition, so whatever is added here is
    // stored under this year.
    q.FieldByName(DefinitionCol("ANNEESCOLAIRE")).SetAsInteger(AnneeScolaire);
    TField &modele = q.FieldByName(DefinitionCol("MODELEID"));
    if (d->Modele)
        modele.SetAsInteger(d->Modele->Id);
    else
        modele.Clear();
}

// Runs once the definition's own row is written, when a new definition has the identifier its
// periods must carry.
void TClassesBulletins::AfterSaveItem(int index)
{
    GetItem(index)->GetPeriodes()->Save();
}

std::optional<TDroitEcriture> TClassesBulletins::DroitEcriture() const
{
    return kDroitReglagesBulletins;
}

// The period lists are tracked along with the definitions because AfterSaveItem writes them inside
// the same transaction. An exception before Commit leaves nothing stored, neither definitions nor
// periods.
bool TClassesBulletins::Save()
{
    WithDistributorErrors([this] {
        TSaveTransaction tx;
        tx.Track(*this);
        for (int i = 0; i < Count(); ++i)
            tx.Track(*GetItem(i)->GetPeriodes());
        TDistributor::Save();
        tx.Commit();
    });
    return true;
}

TClasseBulletin *TClassesBulletins::FindByEtudeGrille(const QString &classeCode,
                                                      const QString &grilleCode) const
{
    for (int i = 0; i < Count(); ++i) {
        TClasseBulletin *d = GetItem(i);
        if (d->CODEETUDE == classeCode && d->CODEGRILLE.compare(grilleCode, Qt::CaseInsensitive) == 0)
            return d;
    }
    return nullptr;
}

// Searches from the end and compares both codes exactly. With grids "G1" and then "g1" listed for
// one class, a search for "g1" gives the second here, while FindByEtudeGrille gives the first.
TClasseBulletin *TClassesBulletins::DerniereExacte(const QString &classeCode, const QString &grilleCode) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->CODEETUDE == classeCode && GetItem(i)->CODEGRILLE == grilleCode)
            return GetItem(i);
    return nullptr;
}

TClasseBulletin *TClassesBulletins::CreeDepuisModele(const QString &classeCode, const QString &grilleCode,
                                                     TModeleBulletin *modele)
{
    // Only an exact match counts as a duplicate, so a grid code that differs in case alone still
    // gets a definition of its own.
    if (DerniereExacte(classeCode, grilleCode))
        return nullptr;
    auto *d = new TClasseBulletin;
    // Must come before the periods are copied: it gives the definition a fresh empty list and
    // would throw away any period added earlier.
    AjouteDefinition(d);
    d->Modele = modele;
    d->CODEETUDE = classeCode;
    d->CODEGRILLE = grilleCode;
    if (!modele)
        return d;
    TModeleBulletinPeriodes *source = modele->GetPeriodes();
    for (int i = 0; i < source->Count(); ++i) {
        const TModeleBulletinPeriode *mp = source->GetItem(i);
        // The values are copied, so a later change to the model reaches this definition only
        // through ResynchroniseAvecModele.
        auto *p = new TClasseBulletinPeriode;
        p->COTE_TOTAL = mp->COTE_TOTAL;
        p->COTE_COMPOR = mp->COTE_COMPOR;
        p->DATE_DEBUT = mp->DATE_DEBUT;
        p->DATE_FIN = mp->DATE_FIN;
        p->PERIODENUM = mp->PERIODENUM;
        p->LIBELLE = mp->LIBELLE;
        p->TYPE_COTE_COMPORT = mp->TYPE_COTE_COMPORT;
        p->TypeCoteMatiere = mp->TYPE_PERIODE == 7 ? 2 : 1;
        // Comes after PERIODENUM is filled in, because Ajoute derives the Id from it.
        d->GetPeriodes()->Ajoute(p);
    }
    return d;
}

// Periods are compared position by position and none is added or removed. With model periods 1, 2,
// 3 and class periods 1, 3, the first pair matches and is copied, the second (2 against 3) is
// skipped, and the loop ends with the shorter list. A null model only removes the link and leaves
// the periods as they are.
void TClassesBulletins::ResynchroniseAvecModele(const QString &classeCode, const QString &grilleCode,
                                                TModeleBulletin *modele)
{
    TClasseBulletin *d = DerniereExacte(classeCode, grilleCode);
    if (!d)
        return;
    d->Modele = modele;
    if (modele) {
        TModeleBulletinPeriodes *source = modele->GetPeriodes();
        TClasseBulletinPeriodes *periodes = d->GetPeriodes();
        for (int i = 0; i < source->Count() && i < periodes->Count(); ++i) {
            const TModeleBulletinPeriode *mp = source->GetItem(i);
            TClasseBulletinPeriode *p = periodes->GetItem(i);
            if (p->PERIODENUM != mp->PERIODENUM)
                continue;
            p->COTE_TOTAL = mp->COTE_TOTAL;
            p->COTE_COMPOR = mp->COTE_COMPOR;
            p->DATE_DEBUT = mp->DATE_DEBUT;
            p->DATE_FIN = mp->DATE_FIN;
            p->LIBELLE = mp->LIBELLE;
            p->TYPE_COTE_COMPORT = mp->TYPE_COTE_COMPORT;
            periodes->Ajoute(p);
        }
    }
    // Marks the definition as well, since its model link may have changed even when no period did.
    // Nothing is stored until Save.
    Modifie(d);
}

// A null definition, or one that is not in this list, is ignored. The cards, the periods and the
// definition go in that order within one transaction, and the caches that point to the definition
// are cleared only after the commit.
void TClassesBulletins::SupprimeDefinition(TClasseBulletin *definition)
{
    if (!definition || !Items.contains(definition))
        return;
    // Asked before the snapshots and before any change, so a refusal leaves both the lists and the
    // database as they were.
    ExigeDroit(kDroitReglagesBulletins);
    TClasseBulletinPeriodes *periodes = definition->GetPeriodes();
    const TListeAvant definitions(this);
    const TListeAvant periodesAvant(periodes);
    try {
        WithDistributorErrors([&] {
            TSaveTransaction tx;
            tx.Track(*this);
            tx.Track(*periodes);
            // A definition that was never saved has no cards in the database, so only the lists
            // have to change.
            if (definition->Id != -1) {
                // The order of the statements matters: the detail rows are found through
                // BULLETIN_ELEVE, so if the cards went first the subqueries would find nothing and
                // the details would stay behind.
                for (const char *sql : kSuppressionsCartes) {
                    TQueryInternal q;
                    q.SQL().Add(QString::fromLatin1(sql));
                    q.ParamByName(QStringLiteral("iDefinition")).SetAsInteger(definition->Id);
                    q.ExecSQL();
                }
            }
            // Counts down because Supprime takes the period out of the list. Going up, the next
            // period would slide into the freed index and be skipped.
            for (int i = periodes->Count() - 1; i >= 0; --i)
                periodes->Supprime(periodes->GetItem(i));
            // The period rows are deleted while the definition they refer to is still there.
            periodes->Save();
            TDistributor::Delete(definition);
            // The base Save is called directly because the transaction is already open here; the
            // class's own Save would start another one.
            TDistributor::Save();
            tx.Commit();
        });
    } catch (...) {
        // The transaction object is already gone at this point, so the database work has been
        // undone and only the lists in memory remain to be restored. The exception then goes on to
        // the caller.
        RemetListe(periodesAvant);
        RemetListe(definitions);
        throw;
    }
    if (Ecole) {
        // The grids and the pupils' cards no longer point to it.
        for (int i = 0; Ecole->Grilles && i < Ecole->Grilles->Count(); ++i)
            if (TGrille *g = Ecole->Grilles->GetItem(i); g && g->ClasseBulletin == definition)
                g->ClasseBulletin = nullptr;
        Ecole->ReleaseBulletinsEleves();
    }
}

// For new definitions only: the period list is replaced by an empty one, so a definition that
// already has periods would lose them in memory. Modifie is the call for a definition already in
// the list.
TClasseBulletin *TClassesBulletins::AjouteDefinition(TClasseBulletin *definition)
{
    TDistributor::Add(definition);
    definition->m_periodes = std::make_unique<TClasseBulletinPeriodes>(definition, true);
    return definition;
}

TClasseBulletin *TClassesBulletins::Modifie(TClasseBulletin *definition)
{
    return static_cast<TClasseBulletin *>(TDistributor::Add(definition));
}

void TClassesBulletins::ListeModelesNonModulaires(QList<QPair<QString, TModeleBulletin *>> &liste) const
{
    liste.clear();
    QSet<const TModeleBulletin *> vus;
    for (int i = 0; i < Count(); ++i) {
        TModeleBulletin *m = GetItem(i)->Modele;
        // Models are told apart by address, so two models with the same label are both listed. The
        // word is matched with its case: "Bulletin modulaire" is left out, "Modulaire 1" is kept.
        if (!m || vus.contains(m) || m->LIBELLE.contains(QStringLiteral("modulaire")))
            continue;
        vus.insert(m);
        liste.append({m->LIBELLE, m});
    }
}

// Gives -1 both when no definition matches and when the one found has no model, so callers cannot
// tell the two apart.
int TClassesBulletins::ModeleDe(const QString &classeCode, const QString &grilleCode) const
{
    const TClasseBulletin *d = FindByEtudeGrille(classeCode, grilleCode);
    return d && d->Modele ? d->Modele->Id : -1;
}

bool TClassesBulletins::UtiliseModeleSetA(const QString &classeCode, const QString &grilleCode) const
{
    const int m = ModeleDe(classeCode, grilleCode);
    // The -1 is ruled out first so that "no model" is never put to the family test.
    return m != -1 && IsBulletinModelSetA(m);
}

bool TClassesBulletins::UtiliseModeleSetB(const QString &classeCode, const QString &grilleCode) const
{
    const int m = ModeleDe(classeCode, grilleCode);
    return m != -1 && IsBulletinModelSetB(m);
}

bool TClassesBulletins::UsesModele320(const QString &classeCode, const QString &grilleCode) const
{
    return ModeleDe(classeCode, grilleCode) == 320;
}

bool TClassesBulletins::UsesModele322(const QString &classeCode, const QString &grilleCode) const
{
    return ModeleDe(classeCode, grilleCode) == 322;
}

bool TClassesBulletins::UtiliseModeleCommun(const QString &classeCode, const QString &grilleCode) const
{
    const int m = ModeleDe(classeCode, grilleCode);
    return m == 28 || m == 60 || m == 307 || m == 503;
}

// --- the year ----------------------------------------------------------------

TClassesBulletins *TEcole::GetClassesBulletins()
{
    // The models are fetched first because the definitions look up their model in them while
    // loading.
    TModelesBulletins *modeles = GetModelesBulletins();
    return Cache(TCacheEcole::ClassesBulletins).GetOrCreate<TClassesBulletins>([this, modeles] {
        return std::make_unique<TClassesBulletins>(AnneeScolaire, modeles, this);
    });
}

// Only a hit is remembered. After a miss the next call searches again, so a definition created in
// the meantime is found. SupprimeDefinition resets the pointer when its definition goes.
TClasseBulletin *TGrille::GetClasseBulletin()
{
    if (!ClasseBulletin && Ecole)
        ClasseBulletin = Ecole->GetClassesBulletins()->FindByEtudeGrille(ClasseCode, GrilleCode);
    return ClasseBulletin;
}

// Pupils are matched on their own class and grid codes, whichever class lists them. A null model
// gives an empty list and 0.
int TEcole::GetElevesModeleBulletin(const TModeleBulletin *modele, QList<TEleve *> &liste)
{
    liste.clear();
    TClassesBulletins *definitions = GetClassesBulletins();
    for (int i = 0; i < definitions->Count(); ++i) {
        const TClasseBulletin *d = definitions->GetItem(i);
        if (!modele || d->Modele != modele)
            continue;
        for (int c = 0; c < NbClasses(); ++c) {
            TClasse *classe = GetClasse(c);
            for (int e = 0; e < classe->NbEleves(); ++e) {
                TEleve *eleve = classe->GetEleve(e);
                // The last test keeps a pupil from being listed twice, for instance when
                // definitions for "G1" and "g1" share the model and both match the pupil's grid.
                if (eleve->CLASSE_CODE == d->CODEETUDE &&
                    eleve->GRILLE_CODE.compare(d->CODEGRILLE, Qt::CaseInsensitive) == 0 &&
                    !liste.contains(eleve))
                    liste.append(eleve);
            }
        }
    }
    return static_cast<int>(liste.size());
}
