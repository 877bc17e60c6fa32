/*
 * Keeps the school library in the database: books with their copies and authors, the loans of a
 * pupil, and how far the pupil's library fees are paid. The lists share one scheme, in which
 * SetSQL gives the select, LoadItems turns rows into objects and WriteItem fills the row of one
 * object. A book loads its copies when first asked and points at an author owned by the same
 * TBibliotheque. A loan names its copy by serial number, not by key, and is open while DATE_ENTREE
 * is null. Changes that touch books and copies together run in one transaction, in an order that
 * respects their keys.
 */
#include "library/Class_Bibliotheque.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/Clock.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

// The one right behind this code: the four lists return it from DroitEcriture, and DeleteLivre
// demands it directly.
constexpr TDroitEcriture kBiblioDroit{.Module = ModuleDroit::PretLivre};

// The copies of a book with an open loan, joined by their number.
const char *const kBiblioPretsOuverts = "FROM EXEMPLAIRES, EMPRUNT_LIVRE, BIBLIOTHEQUE "
                                        "WHERE EMPRUNT_LIVRE.DATE_ENTREE IS NULL "
                                        "AND EMPRUNT_LIVRE.EXEMPLAIRE_NUM = EXEMPLAIRES.NUMERO_SERIE "
                                        "AND BIBLIOTHEQUE.LIVRE_ID = EXEMPLAIRES.LIVRE_ID";

QString BiblioSql(const char *text)
{
    return QString::fromLatin1(text);
}

// A null database means the application's main one. The lists keep the result for the queries they
// run besides their own select.
TDatabase *BiblioBase(TDatabase *db)
{
    return db ? db : DataModule1->DBItm;
}

} // namespace

const QString kExemplaireDejaAttribueEleve = QStringLiteral("Cet exemplaire est déjà attribué à cet élève.");
const QString kExemplaireDejaAttribue = QStringLiteral("Cet exemplaire a déjà été attribué à un élève.");

ENomObligatoire::ENomObligatoire()
    : Exception(QStringLiteral("Un livre doit obligatoirement porter un titre."))
{
}

ENbTotalExemplaireFaible::ENbTotalExemplaireFaible()
    : Exception(QStringLiteral("Le nombre total d'exemplaire attribué est inférieur à l'existant. Veuillez "
                               "supprimer manuellement les exemplaires obsolètes."))
{
}

EExemplaireRequis::EExemplaireRequis()
    : Exception(QStringLiteral("Un exemplaire doit être assigné à l'élève."))
{
}

QString LibelleTypeLivre(TTypeLivre type)
{
    switch (type) {
    case TTypeLivre::Manuel:
        return QStringLiteral("Manuel scolaire");
    case TTypeLivre::Bibliotheque:
        return QStringLiteral("Livre de bibliothèque");
    case TTypeLivre::Autre:
        return QStringLiteral("Autre");
    }
    // Reached by a value outside the three enumerators, for instance one cast from a number. The
    // label is then empty.
    return {};
}

// Takes out the first dash alone: "000042-007" gives "000042007", while a reference with a dash of
// its own, as in "A-12-003", gives "A12-003".
QString CodeBarreExemplaire(const QString &numeroSerie)
{
    QString code = numeroSerie;
    const qsizetype tiret = code.indexOf(QLatin1Char('-'));
    if (tiret >= 0)
        code.remove(tiret, 1);
    return code;
}

// The rank is padded to three digits, which is a minimum: rank 7 of "000042" gives "000042-007",
// and rank 1000 gives "000042-1000".
QString NumeroExemplaire(const QString &reference, int rang)
{
    return reference + QLatin1Char('-') + QStringLiteral("%1").arg(rang, 3, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------- authors

TAuteurs::TAuteurs(TDatabase *db) : TDistributor(false, db)
{
    // Called here and not left to the base constructor, where the SetSQL and LoadItems of this
    // class could not yet be reached by virtual call.
    Load();
}

void TAuteurs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM AUTEURS ORDER BY AUTEUR_ID");
    KeyField = QStringLiteral("AUTEUR_ID");
    CounterName = QStringLiteral("AUTEURS");
    Query->SQL().SetText(SelectSQL);
}

void TAuteurs::LoadItems()
{
    TQuery &q = *Query;
    // The fields are looked up by name once. The same references then give the values of whichever
    // row the query stands on.
    TField &id = q.FieldByName(QStringLiteral("AUTEUR_ID"));
    TField &nom = q.FieldByName(QStringLiteral("NOM"));
    for (; !q.Eof(); q.Next()) {
        auto *a = new TAuteur;
        Items.append(a);
        a->Id = id.AsInteger();
        a->Nom = nom.AsString();
    }
}

void TAuteurs::WriteItem(int index)
{
    // Trimmed before it is cut, so surrounding blanks do not use up the 100 characters.
    SetFieldText(Query->FieldByName(QStringLiteral("NOM")), GetItem(index)->Nom.trimmed().left(100));
}

std::optional<TDroitEcriture> TAuteurs::DroitEcriture() const
{
    return kBiblioDroit;
}

TAuteur *TAuteurs::FindById(int id) const
{
    return FindItemById<TAuteur>(Items, id);
}

TAuteur *TAuteurs::Add(TAuteur *auteur)
{
    return static_cast<TAuteur *>(TDistributor::Add(auteur));
}

void TAuteurs::Delete(TAuteur *auteur)
{
    // Decided before the base call, which can change Items. An author with Id -1 has no row to
    // delete, so it is freed here and the caller's pointer is dead afterwards. One that was not in
    // the list is left to the caller.
    const bool jamaisEnregistre = auteur->Id == -1 && Items.contains(auteur);
    TDistributor::Delete(auteur);
    if (jamaisEnregistre)
        delete auteur;
}

// The pairs point at the list's own authors, so they hold only as long as those do.
QList<QPair<QString, TAuteur *>> TAuteurs::FillStrings() const
{
    QList<QPair<QString, TAuteur *>> lignes;
    lignes.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        lignes.append({GetItem(i)->Nom, GetItem(i)});
    return lignes;
}

// ---------------------------------------------------------------- copies

TExemplaires::TExemplaires(TLivre *livre, TDatabase *db) : TDistributor(false, db), Livre(livre)
{
    // The book's key changes at its first save: the select follows it.
    ReloadOnRefresh = true;
    Load();
}

void TExemplaires::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EXEMPLAIRES WHERE LIVRE_ID = :iLivre ORDER BY EXEMPLAIRE_ID");
    KeyField = QStringLiteral("EXEMPLAIRE_ID");
    CounterName = QStringLiteral("EXEMPLAIRE");
    Query->SQL().SetText(SelectSQL);
    // Bound from the book as it is now, so running SetSQL again after the book's first save picks
    // up the new key.
    Query->ParamByName(QStringLiteral("iLivre")).SetAsInteger(Livre->Id);
}

void TExemplaires::LoadItems()
{
    TQuery &q = *Query;
    TField &id = q.FieldByName(QStringLiteral("EXEMPLAIRE_ID"));
    TField &numero = q.FieldByName(QStringLiteral("NUMERO_SERIE"));
    TField &remarques = q.FieldByName(QStringLiteral("REMARQUES"));
    TField &obsolete = q.FieldByName(QStringLiteral("FLG_OBSOLETE"));
    for (; !q.Eof(); q.Next()) {
        auto *e = new TExemplaire;
        Items.append(e);
        e->Id = id.AsInteger();
        // Trimmed on loading, as are the numbers of the loans, because copies and loans are
        // matched by plain equality.
        e->NumeroSerie = numero.AsString().trimmed();
        e->Remarques = remarques.AsString();
        e->Obsolete = FlagIsOne(obsolete);
    }
}

void TExemplaires::WriteItem(int index)
{
    const TExemplaire *e = GetItem(index);
    TQuery &q = *Query;
    // Takes the key the book has at this moment, which is why a new book must be saved before its
    // copies.
    q.FieldByName(QStringLiteral("LIVRE_ID")).SetAsInteger(Livre->Id);
    SetFieldText(q.FieldByName(QStringLiteral("NUMERO_SERIE")), e->NumeroSerie);
    SetFieldText(q.FieldByName(QStringLiteral("REMARQUES")), e->Remarques);
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_OBSOLETE")), e->Obsolete);
}

std::optional<TDroitEcriture> TExemplaires::DroitEcriture() const
{
    return kBiblioDroit;
}

TExemplaire *TExemplaires::FindById(int id) const
{
    return FindItemById<TExemplaire>(Items, id);
}

// An exact, case-sensitive match on the full number. The barcode form "000042007" does not find
// "000042-007". Gives null when no copy matches.
TExemplaire *TExemplaires::FindByNumero(const QString &numero) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->NumeroSerie == numero)
            return GetItem(i);
    return nullptr;
}

TExemplaire *TExemplaires::Add(TExemplaire *exemplaire)
{
    return static_cast<TExemplaire *>(TDistributor::Add(exemplaire));
}

void TExemplaires::Delete(TExemplaire *exemplaire)
{
    const bool jamaisEnregistre = exemplaire->Id == -1 && Items.contains(exemplaire);
    TDistributor::Delete(exemplaire);
    if (jamaisEnregistre)
        delete exemplaire;
}

// Leaves out the withdrawn copies, which CountExemplaires includes.
int TExemplaires::CountActifs() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i)->Obsolete)
            ++n;
    return n;
}

// ---------------------------------------------------------------- books

TLivre::TLivre() = default;
// Defined where TExemplaires is a complete type, as the unique_ptr needs in order to delete it.
TLivre::~TLivre() = default;

// The first call queries the database and later ones return the same list. The pointer holds until
// ReleaseExemplaires or the end of the book.
TExemplaires *TLivre::GetExemplaires()
{
    if (!m_exemplaires)
        m_exemplaires = std::make_unique<TExemplaires>(this);
    return m_exemplaires.get();
}

int TLivre::CountExemplaires()
{
    return GetExemplaires()->Count();
}

// Drops the list with its unsaved changes and makes earlier pointers to it or its copies invalid.
// The next GetExemplaires reads the table again.
void TLivre::ReleaseExemplaires()
{
    m_exemplaires.reset();
}

// A blank reference is replaced on first need by the next value of a global counter, padded to six
// digits: 42 gives "000042". It is kept in the book, so later calls draw no further number.
QString TLivre::GetNumeroReference()
{
    if (NumReference.trimmed().isEmpty())
        NumReference = QStringLiteral("%1").arg(DataModule1->NextGlobalCounter(QStringLiteral("CPT_LIVRE")),
                                                6, 10, QLatin1Char('0'));
    return NumReference;
}

void TLivre::SetNombreExemplaires(int total)
{
    TExemplaires *exemplaires = GetExemplaires();
    const int existants = exemplaires->Count();
    // The total covers withdrawn copies too. It cannot be used to remove copies: going from 5 to 3
    // throws and leaves the list as it was.
    if (total < existants)
        throw ENbTotalExemplaireFaible();
    if (total == existants)
        return;
    // Asked for after the early return, so an unchanged total does not draw a reference number.
    // The copies made below are put in the list and reach the table at the next save.
    const QString reference = GetNumeroReference();
    for (int k = existants + 1; k <= total; ++k) {
        auto *e = new TExemplaire;
        e->NumeroSerie = NumeroExemplaire(reference, k);
        exemplaires->Add(e);
    }
}

TExemplaire *TLivre::FindExemplaire(const QString &numero)
{
    return GetExemplaires()->FindByNumero(numero);
}

TBibliotheque::TBibliotheque(TDatabase *db)
    : TDistributor(false, db), m_auteurs(std::make_unique<TAuteurs>(db)), m_db(BiblioBase(db))
{
    // Comes after m_auteurs is built, since LoadItems looks up each book's author there.
    Load();
}

// The books (and their copies) go before the authors they point at.
TBibliotheque::~TBibliotheque()
{
    // Ends the tie with the save transactions first, before the objects they may be following are
    // freed.
    TSaveTransaction::Forget(this);
    Query.reset();
    // Freed here because m_auteurs, a member of this class, is destroyed before the base
    // destructor runs. Clearing the lists leaves that destructor nothing to free a second time.
    qDeleteAll(Items);
    Items.clear();
    qDeleteAll(Deleted);
    Deleted.clear();
}

void TBibliotheque::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM BIBLIOTHEQUE ORDER BY LIVRE_ID");
    KeyField = QStringLiteral("LIVRE_ID");
    CounterName = QStringLiteral("BIBLIOTHEQUE");
    Query->SQL().SetText(SelectSQL);
}

void TBibliotheque::LoadItems()
{
    TQuery &q = *Query;
    TField &id = q.FieldByName(QStringLiteral("LIVRE_ID"));
    TField &reference = q.FieldByName(QStringLiteral("NUM_REFERENCE"));
    TField &titre = q.FieldByName(QStringLiteral("TITRE"));
    TField &auteur = q.FieldByName(QStringLiteral("AUTEUR_ID"));
    TField &nonRepris = q.FieldByName(QStringLiteral("NON_REPRIS"));
    TField &achat = q.FieldByName(QStringLiteral("FLG_ACHAT"));
    TField &prix = q.FieldByName(QStringLiteral("PRIX"));
    TField &type = q.FieldByName(QStringLiteral("TYPE_LIVRE"));
    TField &obsolete = q.FieldByName(QStringLiteral("FLG_OBSOLETE"));
    for (; !q.Eof(); q.Next()) {
        auto *l = new TLivre;
        Items.append(l);
        l->Id = id.AsInteger();
        l->NumReference = reference.AsString().trimmed();
        l->Titre = titre.AsString();
        // The book borrows the author from m_auteurs and does not own it. Books with the same
        // AUTEUR_ID share one object.
        l->Auteur = auteur.IsNull() ? nullptr : m_auteurs->FindById(auteur.AsInteger());
        // This flag is kept as text, so it is compared with "1" and written by a different helper
        // from the FLG_ columns.
        l->NonRepris = !nonRepris.IsNull() && nonRepris.AsString().trimmed() == QLatin1String("1");
        l->Achat = FlagIsOne(achat);
        l->Prix = prix.IsNull() ? Currency() : prix.AsCurrency();
        // A null type counts as 1, and a number outside 1 to 3, such as 7, becomes Manuel. Writing
        // the book later stores that replacement.
        const int t = type.IsNull() ? 1 : type.AsInteger();
        l->TypeLivre = t >= 1 && t <= 3 ? static_cast<TTypeLivre>(t) : TTypeLivre::Manuel;
        l->Obsolete = FlagIsOne(obsolete);
    }
}

void TBibliotheque::WriteItem(int index)
{
    TLivre *l = GetItem(index);
    TQuery &q = *Query;
    // May draw the reference number at this point, so a book does not reach the table without one.
    SetFieldText(q.FieldByName(QStringLiteral("NUM_REFERENCE")), l->GetNumeroReference());
    SetFieldText(q.FieldByName(QStringLiteral("TITRE")), l->Titre.trimmed().left(250));
    // Writes the Id the author has now. A new author must be saved beforehand, because Save below
    // does not save m_auteurs.
    SetFieldInteger(q.FieldByName(QStringLiteral("AUTEUR_ID")), l->Auteur ? l->Auteur->Id : 0);
    SetFlagTextOneOrNull(q.FieldByName(QStringLiteral("NON_REPRIS")), l->NonRepris);
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_ACHAT")), l->Achat);
    q.FieldByName(QStringLiteral("PRIX")).SetAsCurrency(l->Prix);
    q.FieldByName(QStringLiteral("TYPE_LIVRE")).SetAsInteger(static_cast<int>(l->TypeLivre));
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_OBSOLETE")), l->Obsolete);
}

std::optional<TDroitEcriture> TBibliotheque::DroitEcriture() const
{
    return kBiblioDroit;
}

TLivre *TBibliotheque::FindById(int id) const
{
    return FindItemById<TLivre>(Items, id);
}

// The number is looked up in the table but the book comes from the loaded list. A copy not yet
// saved is therefore not found, and the result is null when no row carries the number.
TLivre *TBibliotheque::FindByNumeroSerie(const QString &numero) const
{
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT LIVRE_ID FROM EXEMPLAIRES WHERE NUMERO_SERIE = :sNumero"));
    q.ParamByName(QStringLiteral("sNumero")).SetAsString(numero);
    q.Open();
    return q.Eof() ? nullptr : FindById(q.Fields(0).AsInteger());
}

// Gives the pupil holding the copy, or -1 when no loan of it is open. Should several be open, the
// lowest loan key decides.
int TBibliotheque::FindEmprunteur(const QString &numero) const
{
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM EMPRUNT_LIVRE WHERE EXEMPLAIRE_NUM = :sNumero "
                               "AND DATE_ENTREE IS NULL ORDER BY EMPRUNT_LIVRE_ID"));
    q.ParamByName(QStringLiteral("sNumero")).SetAsString(numero);
    q.Open();
    return q.Eof() ? -1 : q.Fields(0).AsInteger();
}

TLivre *TBibliotheque::Add(TLivre *livre)
{
    // Checked before the list is touched, so after the exception the book still belongs to the
    // caller.
    if (livre->Titre.trimmed().isEmpty())
        throw ENomObligatoire();
    return static_cast<TLivre *>(TDistributor::Add(livre));
}

// Saves the books, then the copies of those whose copies were loaded, as one transaction.
bool TBibliotheque::Save()
{
    TSaveTransaction tx;
    tx.Track(*this);
    QList<TExemplaires *> copies;
    // Tests the member directly: GetExemplaires would query the copies of every book, while a list
    // that was never loaded has no changes to save.
    for (TBaseObject *o : Items)
        if (auto *l = static_cast<TLivre *>(o); l->m_exemplaires) {
            copies.append(l->m_exemplaires.get());
            tx.Track(*l->m_exemplaires);
        }
    // Books go first because a new one receives its key here, and the copies write that key into
    // LIVRE_ID.
    TDistributor::Save();
    for (TExemplaires *e : copies)
        e->Save();
    // Reached when both levels have been saved. An exception on the way leaves before the commit.
    tx.Commit();
    return true;
}

// Removes a book that was never lent, and withdraws one that was. Loans name copies by serial
// number, so deleting the rows of a lent book would leave its past loans pointing at nothing.
void TBibliotheque::DeleteLivre(TLivre *livre)
{
    // The right is checked before the copies are read or anything is changed.
    ExigeDroit(kBiblioDroit);
    TExemplaires *exemplaires = livre->GetExemplaires();
    TSaveTransaction tx;
    tx.Track(*this);
    tx.Track(*exemplaires);
    if (HasEmprunts(livre)) {
        for (int i = exemplaires->Count() - 1; i >= 0; --i) {
            exemplaires->GetItem(i)->Obsolete = true;
            // The copy is already in the list. Passing it to Add again hands its change to the
            // following Save.
            exemplaires->Add(exemplaires->GetItem(i));
        }
        exemplaires->Save();
        livre->Obsolete = true;
        Add(livre);
        TDistributor::Save();
    } else {
        // Runs backwards because deleting a copy can shorten the list, and the lower indexes stay
        // valid this way.
        for (int i = exemplaires->Count() - 1; i >= 0; --i)
            exemplaires->Delete(exemplaires->GetItem(i));
        // The rows of the copies go before the row of the book they refer to.
        exemplaires->Save();
        TDistributor::Delete(livre);
        TDistributor::Save();
    }
    tx.Commit();
}

// Counts returned loans as well as open ones, as the query does not look at DATE_ENTREE. A book
// without a stored key cannot have been lent and is answered without a query.
bool TBibliotheque::HasEmprunts(const TLivre *livre) const
{
    if (livre->Id <= 0)
        return false;
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE EXISTS (SELECT 1 FROM BIBLIOTHEQUE, "
                               "EXEMPLAIRES WHERE BIBLIOTHEQUE.LIVRE_ID = :iLivre "
                               "AND BIBLIOTHEQUE.LIVRE_ID = EXEMPLAIRES.LIVRE_ID "
                               "AND EMPRUNT_LIVRE.EXEMPLAIRE_NUM = EXEMPLAIRES.NUMERO_SERIE)"));
    q.ParamByName(QStringLiteral("iLivre")).SetAsInteger(livre->Id);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// empruntes counts open loans and disponibles counts copies that can still be lent, so the two
// need not add up to the number of copies. Both are 0 for a book that is not in this list.
void TBibliotheque::CountDisponibles(TLivre *livre, int &disponibles, int &empruntes)
{
    disponibles = 0;
    empruntes = 0;
    if (!Items.contains(livre))
        return;
    QSet<QString> pretes;
    // A new book has no loans to look for, but its copies are still counted below as available.
    if (livre->Id > 0) {
        TQuery q(m_db);
        q.SQL().Add(QStringLiteral("SELECT EMPRUNT_LIVRE.EXEMPLAIRE_NUM ") + BiblioSql(kBiblioPretsOuverts) +
                    QStringLiteral(" AND BIBLIOTHEQUE.LIVRE_ID = :iLivre"));
        q.ParamByName(QStringLiteral("iLivre")).SetAsInteger(livre->Id);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            ++empruntes;
            pretes.insert(q.Fields(0).AsString().trimmed());
        }
    }
    // A withdrawn copy is never lent again: it is not available.
    TExemplaires *exemplaires = livre->GetExemplaires();
    for (int i = 0; i < exemplaires->Count(); ++i) {
        const TExemplaire *e = exemplaires->GetItem(i);
        // With five copies, one of them withdrawn and two others lent, two are left available.
        if (!e->Obsolete && !pretes.contains(e->NumeroSerie))
            ++disponibles;
    }
}

// Adds to ids without clearing it and returns its full size, so the result is the number of lent
// books when the caller passes an empty list.
int TBibliotheque::ListLivresEmpruntesIds(QStringList &ids) const
{
    TQuery q(m_db);
    // The title is selected although only the key is read, because a DISTINCT query sorts on
    // columns it selects.
    q.SQL().Add(QStringLiteral("SELECT DISTINCT BIBLIOTHEQUE.LIVRE_ID, BIBLIOTHEQUE.TITRE ") +
                BiblioSql(kBiblioPretsOuverts) +
                QStringLiteral(" ORDER BY BIBLIOTHEQUE.TITRE, BIBLIOTHEQUE.LIVRE_ID"));
    q.Open();
    for (; !q.Eof(); q.Next())
        ids.append(QString::number(q.Fields(0).AsInteger()));
    return static_cast<int>(ids.size());
}

int TBibliotheque::ListLivresEmpruntes(QList<QPair<QString, TLivre *>> &livres, bool avecNonRepris) const
{
    QStringList ids;
    ListLivresEmpruntesIds(ids);
    // Keeps the order by title from the query. An id with no book in the loaded list is passed
    // over, and books marked NonRepris are kept only on request.
    for (const QString &id : ids)
        if (TLivre *l = FindById(id.toInt()); l && (avecNonRepris || !l->NonRepris))
            livres.append({l->Titre, l});
    return static_cast<int>(livres.size());
}

int TBibliotheque::ListEmprunteurs(QStringList &eleves) const
{
    // Cleared here, so the result is the number of pupils whatever the list held before.
    eleves.clear();
    TQuery q(m_db);
    // NON_REPRIS is written as one or null, so testing for null keeps the unmarked books. A pupil
    // who holds nothing but marked ones is not listed.
    q.SQL().Add(QStringLiteral("SELECT DISTINCT EMPRUNT_LIVRE.ELEVE_ID ") + BiblioSql(kBiblioPretsOuverts) +
                QStringLiteral(" AND BIBLIOTHEQUE.NON_REPRIS IS NULL ORDER BY EMPRUNT_LIVRE.ELEVE_ID"));
    q.Open();
    for (; !q.Eof(); q.Next())
        eleves.append(QString::number(q.Fields(0).AsInteger()));
    return static_cast<int>(eleves.size());
}

// Fills three parallel lists: the same index in each describes one open loan, in the order of the
// loan keys. They are added to, not cleared, so they should start with equal lengths.
void TBibliotheque::ListEmpruntsLivre(QStringList &eleves, QList<TDateTime> &dates, QStringList &numeros,
                                      const TLivre *livre) const
{
    TQuery q(m_db);
    q.SQL().Add(
        QStringLiteral("SELECT EMPRUNT_LIVRE.ELEVE_ID, EMPRUNT_LIVRE.DATE_SORTIE, "
                       "EMPRUNT_LIVRE.EXEMPLAIRE_NUM ") +
        BiblioSql(kBiblioPretsOuverts) +
        QStringLiteral(" AND BIBLIOTHEQUE.LIVRE_ID = :iLivre ORDER BY EMPRUNT_LIVRE.EMPRUNT_LIVRE_ID"));
    q.ParamByName(QStringLiteral("iLivre")).SetAsInteger(livre->Id);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        eleves.append(QString::number(q.Fields(0).AsInteger()));
        dates.append(q.Fields(1).AsDateTime());
        numeros.append(q.Fields(2).AsString().trimmed());
    }
}

// ---------------------------------------------------------------- loans

TEmprunts::TEmprunts(int eleveId, TDatabase *db)
    : TDistributor(false, db), EleveId(eleveId), m_db(BiblioBase(db))
{
    Load();
}

void TEmprunts::SetSQL()
{
    // Past loans are not loaded. One returned while the list is in memory stays in Items, which is
    // why CountEnCours still looks at the return date.
    SelectSQL = QStringLiteral("SELECT * FROM EMPRUNT_LIVRE WHERE ELEVE_ID = :iEleve AND DATE_ENTREE IS NULL "
                               "ORDER BY EMPRUNT_LIVRE_ID");
    KeyField = QStringLiteral("EMPRUNT_LIVRE_ID");
    CounterName = QStringLiteral("EMPRUNT_LIVRE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

void TEmprunts::LoadItems()
{
    TQuery &q = *Query;
    TField &id = q.FieldByName(QStringLiteral("EMPRUNT_LIVRE_ID"));
    TField &numero = q.FieldByName(QStringLiteral("EXEMPLAIRE_NUM"));
    TField &sortie = q.FieldByName(QStringLiteral("DATE_SORTIE"));
    TField &entree = q.FieldByName(QStringLiteral("DATE_ENTREE"));
    for (; !q.Eof(); q.Next()) {
        auto *e = new TEmprunt;
        Items.append(e);
        e->Id = id.AsInteger();
        e->ExemplaireNum = numero.AsString().trimmed();
        e->DateSortie = sortie.AsDateTime();
        e->DateEntree = entree.AsDateTime();
    }
}

// Dates without their time, as every reader of these rows compares them.
void TEmprunts::WriteItem(int index)
{
    const TEmprunt *e = GetItem(index);
    TQuery &q = *Query;
    // The pupil comes from the list and not from the loan, so a loan belongs to the pupil whose
    // list it was added to.
    SetFieldInteger(q.FieldByName(QStringLiteral("ELEVE_ID")), EleveId);
    SetFieldText(q.FieldByName(QStringLiteral("EXEMPLAIRE_NUM")), e->ExemplaireNum);
    SetFieldDate(q.FieldByName(QStringLiteral("DATE_SORTIE")), e->DateSortie);
    SetFieldDate(q.FieldByName(QStringLiteral("DATE_ENTREE")), e->DateEntree);
}

std::optional<TDroitEcriture> TEmprunts::DroitEcriture() const
{
    return kBiblioDroit;
}

TEmprunt *TEmprunts::FindByExemplaire(const QString &numero) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ExemplaireNum == numero)
            return GetItem(i);
    return nullptr;
}

// Asks the table, so it sees the loans of every pupil once they are saved, but not those still
// waiting in memory.
bool TEmprunts::IsExemplaireEmprunte(const QString &numero) const
{
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM EMPRUNT_LIVRE WHERE EXEMPLAIRE_NUM = :sNumero "
                               "AND DATE_ENTREE IS NULL"));
    q.ParamByName(QStringLiteral("sNumero")).SetAsString(numero);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

int TEmprunts::CountEnCours() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->DateEntree.IsZero())
            ++n;
    return n;
}

// Refuses a loan without a number or of a copy already out. The exceptions come before the base
// Add, so a refused loan remains the caller's to free.
TEmprunt *TEmprunts::AddEmprunt(TEmprunt *emprunt)
{
    const QString numero = emprunt->ExemplaireNum.trimmed();
    if (numero.isEmpty())
        throw EExemplaireRequis();
    // The pupil's own list comes first: it gives the more precise message, and it also knows loans
    // not yet saved, which the query below cannot see.
    if (FindByExemplaire(numero))
        throw EExemplaireAttribue(kExemplaireDejaAttribueEleve);
    if (IsExemplaireEmprunte(numero))
        throw EExemplaireAttribue(kExemplaireDejaAttribue);
    // The trimmed number is stored back, so that later comparisons by equality match it.
    emprunt->ExemplaireNum = numero;
    return static_cast<TEmprunt *>(TDistributor::Add(emprunt));
}

// Closes the loan by dating it and keeps its row as history, where Delete removes it.
// IsExemplaireEmprunte reads the table, so the copy counts as lent until this change is saved.
void TEmprunts::Retour(TEmprunt *emprunt)
{
    if (emprunt->ExemplaireNum.trimmed().isEmpty())
        throw EExemplaireRequis();
    emprunt->DateEntree = Clock::Now();
    Update(emprunt);
}

// Goes straight to the base Add. AddEmprunt would find the loan's own number in the list and
// refuse it.
void TEmprunts::Update(TEmprunt *emprunt)
{
    TDistributor::Add(emprunt);
}

void TEmprunts::Delete(TEmprunt *emprunt)
{
    // As in the other lists, a loan that was never saved has no row, so it is freed here instead.
    const bool jamaisEnregistre = emprunt->Id == -1 && Items.contains(emprunt);
    TDistributor::Delete(emprunt);
    if (jamaisEnregistre)
        delete emprunt;
}

// ---------------------------------------------------------------- the pupil

TEmprunts *TEleve::GetEmprunts()
{
    // Built at the first request and then kept in the pupil's cache, so callers share one list and
    // see each other's unsaved changes. Pointers to it are not to be used after ReleaseEmprunts.
    return Cache.Slot(TCacheEleve::Emprunts).GetOrCreate<TEmprunts>([this] {
        return std::make_unique<TEmprunts>(ELEVE_ID);
    });
}

void TEleve::ReleaseEmprunts()
{
    Cache.Release(TCacheEleve::Emprunts);
}

// Over the year's fee rows of the library fees, as the school's fee windows
// show them (the school's cached lists when the pupil has a school).
int TEleve::GetStatutFraisBiblio()
{
    // Declared outside the branch so that lists made for a pupil without a school live until the
    // end of the method, as the plain pointers below need.
    std::unique_ptr<TAllFrais> propresFrais;
    std::unique_ptr<TFraisEleves2> propresLignes;
    std::unique_ptr<TPaiementsEleves> propresPaiements;
    TAllFrais *frais = nullptr;
    TFraisEleves2 *lignes = nullptr;
    TPaiementsEleves *paiements = nullptr;
    if (Ecole) {
        frais = Ecole->GetAllFrais();
        lignes = Ecole->GetFraisEleves();
        paiements = Ecole->GetPaiementsEleves();
    } else {
        propresFrais = std::make_unique<TAllFrais>(AnneeScolaire);
        propresLignes = std::make_unique<TFraisEleves2>(AnneeScolaire);
        propresPaiements = std::make_unique<TPaiementsEleves>(AnneeScolaire);
        frais = propresFrais.get();
        lignes = propresLignes.get();
        paiements = propresPaiements.get();
    }
    Currency du;
    Currency paye;
    for (const TFraisEleve2 *ligne : lignes->RowsOfPupil(ELEVE_ID)) {
        const TFrais *f = frais->GetFraisById(ligne->FRAIS_ID);
        // Rows whose fee is not found, or is not a library fee, count neither as due nor as paid.
        if (!f || !f->FLG_PRETDULIVRE)
            continue;
        du += f->GetAmount();
        paye += paiements->TotalPaid(f, ELEVE_ID);
    }
    // Nothing due gives 0. With 20 due, no payment leaves 20 and gives 1, a payment of 5 leaves 15
    // and gives 2, and a payment of 20 leaves zero and gives 3.
    if (du <= Currency())
        return 0;
    const Currency reste = du - paye;
    if (reste == du)
        return 1;
    return reste.IsZero() ? 3 : 2;
}
