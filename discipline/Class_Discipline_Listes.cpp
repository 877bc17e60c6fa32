/*
 * Holds the sanction kinds, the kinds of facts and the discipline document labels, read from the
 * database into memory. Sanction kinds are edited in a transaction: the label on screen is looked
 * up again in the table, checked, written, committed, and then the lists in memory are read again.
 * Sanctions and facts keep the label of a kind as text, not its identifier, so a rename is carried
 * into their tables and a deletion first searches them. The kinds of facts go through the load and
 * write hooks of TDistributor instead, and form a tree of categories and children.
 */
#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/TextRoutines.h"
#include "discipline/Class_Discipline.h"
#include "platform/TDatabase.h"

namespace {

// An empty family is accepted and means that the kind has none. The comparison is exact, so
// "Retenue" passes and "retenue" does not.
bool ListesFamilleValide(const QString &famille)
{
    return famille.isEmpty() || famille == QLatin1String("Renvoi") || famille == QLatin1String("Retenue") ||
           famille == QLatin1String("Punition");
}

// The labels compared in Qt's upper case: the servers' UPPER differ on
// accented letters.
bool ListesMemeLibelle(const QString &a, const QString &b)
{
    // Spaces at both ends are ignored as well: " Retenue" and "RETENUE" are the same label.
    return a.trimmed().toUpper() == b.trimmed().toUpper();
}

// The identifier of the type with that label, any case; 0 when none.
int ListesTypeParLibelle(const QString &libelle)
{
    // The rows are compared here rather than in a WHERE clause, so that the accent rule above
    // applies. When two rows match, the ORDER BY makes the lowest identifier win.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT TYPE_SANCTION_ID, LIBELLE FROM TYPE_SANCTION ORDER BY TYPE_SANCTION_ID"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        if (ListesMemeLibelle(q.Fields(1).AsString(), libelle))
            return static_cast<int>(q.Fields(0).AsInteger());
    return 0;
}

// Whether a recorded sanction or a proposal carries the label.
bool ListesLibelleUtilise(const QString &libelle)
{
    // Usage is searched by text because these tables hold the label itself. UNION drops the
    // duplicates, so each distinct spelling is compared once.
    TQueryInternal q;
    q.SetRequestLive(false);
    // The closed years' facts keep their proposals too.
    q.SQL().Add(QStringLiteral("SELECT DISTINCT TYPE FROM SANCTION_DISCIPLINE UNION "
                               "SELECT DISTINCT SANCTION_PROPOSEE FROM FAIT_DISCIPLINE UNION "
                               "SELECT DISTINCT SANCTION_PROPOSEE FROM ARCHIVES_FAIT_DISCIPLINE"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        if (ListesMemeLibelle(q.Fields(0).AsString(), libelle))
            return true;
    return false;
}

// Runs one writing statement. The caller's bind fills the parameters between the SQL text and
// ExecSQL, and the returned row count lets Enregistre notice that its target row is no longer as
// it was read.
int ListesExec(const QString &sql, const std::function<void(TQuery &)> &bind)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    bind(q);
    q.ExecSQL();
    return q.RowsAffected();
}

// Used for both ways a rename can lose its target: the label is not found any more, or the UPDATE
// touches no row.
QString ListesTypeModifie(const QString &libelle)
{
    return QStringLiteral("La sanction « %1 » a été modifiée ou supprimée par un autre poste depuis son "
                          "affichage : rien n'a été enregistré.")
        .arg(libelle.trimmed());
}

} // namespace

TTypeSanction::TTypeSanction()
{
    Charge();
}

TTypeSanction::~TTypeSanction() = default;

// Both lists are filled in the same pass, so one index gives the label and the family of the same
// kind. Anything that sorts or removes in one must do the same in the other.
void TTypeSanction::Charge()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT LIBELLE, FAMILLE FROM TYPE_SANCTION ORDER BY LIBELLE, TYPE_SANCTION_ID"));
    q.Open();
    TabTypeSanction.clear();
    TabTypeFamille.clear();
    for (q.First(); !q.Eof(); q.Next()) {
        TabTypeSanction << q.Fields(0).AsString();
        TabTypeFamille << q.Fields(1).AsString();
    }
}

// A blank ancien asks for a new kind, any other value for a change of that kind. The result is
// false with an empty message when the label is blank or the family unknown, and false with a text
// to show when the database contradicts the request.
bool TTypeSanctionEditeur::Enregistre(const QString &ancien, const QString &nouveau, const QString &famille,
                                      QString &message)
{
    message.clear();
    const QString libelle = nouveau.trimmed();
    if (libelle.isEmpty() || !ListesFamilleValide(famille))
        return false;
    ExigeDroit({.Module = ModuleDroit::Discipline});
    // A renamed kind and a new one are written with the same three values.
    const auto lieType = [&](TQuery &q, int id) {
        q.ParamByName(QStringLiteral("sLibelle")).SetAsString(libelle);
        // No family is stored as NULL, not as an empty text.
        if (famille.isEmpty())
            q.ParamByName(QStringLiteral("sFamille")).Clear();
        else
            q.ParamByName(QStringLiteral("sFamille")).SetAsString(famille);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    };
    {
        // The labels are looked up where they are written: one renamed or
        // deleted on another workstation since it was shown must not turn
        // the rename into a new kind.
        TSaveTransaction tx;
        // From here 0 stands for a creation. An old label that is given but not found stops the
        // save.
        const int source = IsBlank(ancien) ? 0 : ListesTypeParLibelle(ancien);
        if (!IsBlank(ancien) && source == 0) {
            message = ListesTypeModifie(ancien);
            return false;
        }
        // Finding the kind itself is allowed, so "retenue" can become "Retenue". The same label
        // under another identifier is a duplicate.
        const int existant = ListesTypeParLibelle(libelle);
        if (existant != 0 && existant != source) {
            message = QStringLiteral("Il existe déjà une sanction portant le même libellé");
            return false;
        }
        if (source != 0) {
            QString avant;
            {
                // The stored spelling is read again because the lookup ignored case and outer
                // spaces, while the statements below compare with the exact text.
                TQueryInternal q;
                q.SetRequestLive(false);
                q.SQL().Add(
                    QStringLiteral("SELECT LIBELLE FROM TYPE_SANCTION WHERE TYPE_SANCTION_ID = :iId"));
                q.ParamByName(QStringLiteral("iId")).SetAsInteger(source);
                q.Open();
                avant = q.Fields(0).AsString();
            }
            // The old label in the WHERE clause is the check against a concurrent change: if the
            // row no longer carries it, zero rows are updated and the save is refused.
            const int mis = ListesExec(QStringLiteral("UPDATE TYPE_SANCTION SET LIBELLE = :sLibelle, "
                                                      "FAMILLE = :sFamille WHERE TYPE_SANCTION_ID = :iId "
                                                      "AND LIBELLE = :sAvant"),
                                       [&](TQuery &q) {
                                           lieType(q, source);
                                           q.ParamByName(QStringLiteral("sAvant")).SetAsString(avant);
                                       });
            if (mis == 0) {
                message = ListesTypeModifie(ancien);
                return false;
            }
            // A change of family alone leaves the label as it was and needs no propagation.
            // Otherwise the recorded sanctions and the proposals follow within the same
            // transaction, or they would name a kind that is no longer in the list.
            if (avant != libelle) {
                ListesExec(
                    QStringLiteral("UPDATE SANCTION_DISCIPLINE SET TYPE = :sNouveau WHERE TYPE = :sAncien"),
                    [&](TQuery &q) {
                        q.ParamByName(QStringLiteral("sNouveau")).SetAsString(libelle);
                        q.ParamByName(QStringLiteral("sAncien")).SetAsString(avant);
                    });
                // A table name cannot be a bound parameter, so it is inserted from this fixed
                // pair; the labels stay bound.
                for (const char *faits : {"FAIT_DISCIPLINE", "ARCHIVES_FAIT_DISCIPLINE"})
                    ListesExec(QStringLiteral("UPDATE %1 SET SANCTION_PROPOSEE = :sNouveau "
                                              "WHERE SANCTION_PROPOSEE = :sAncien")
                                   .arg(QLatin1String(faits)),
                               [&](TQuery &q) {
                                   q.ParamByName(QStringLiteral("sNouveau")).SetAsString(libelle);
                                   q.ParamByName(QStringLiteral("sAncien")).SetAsString(avant);
                               });
            }
        } else {
            const int id = DataModule1->NextCounter(QStringLiteral("TYPE_SANCTION"));
            ListesExec(QStringLiteral("INSERT INTO TYPE_SANCTION (LIBELLE, FAMILLE, TYPE_SANCTION_ID) "
                                      "VALUES (:sLibelle, :sFamille, :iId)"),
                       [&](TQuery &q) { lieType(q, id); });
        }
        tx.Commit();
    }
    // Read again after the transaction's block has ended, so the lists show what was committed.
    Charge();
    return true;
}

// False with an empty message means that the kind was already gone; false with a text means that
// it is still in use. In both cases nothing is deleted and the lists are not read again.
bool TTypeSanctionEditeur::Supprime(const QString &libelle, QString &message)
{
    message.clear();
    ExigeDroit({.Module = ModuleDroit::Discipline});
    {
        // Decided where it is deleted: a sanction of that kind written on
        // another workstation since the list was shown keeps its kind.
        TSaveTransaction tx;
        const int id = ListesTypeParLibelle(libelle);
        if (id == 0)
            return false;
        if (ListesLibelleUtilise(libelle)) {
            message = QStringLiteral(
                "Ce type de sanction est utilisé par des sanctions enregistrées : il ne peut pas "
                "être supprimé.");
            return false;
        }
        ListesExec(QStringLiteral("DELETE FROM TYPE_SANCTION WHERE TYPE_SANCTION_ID = :iId"),
                   [id](TQuery &d) { d.ParamByName(QStringLiteral("iId")).SetAsInteger(id); });
        tx.Commit();
    }
    Charge();
    return true;
}

// ---------------------------------------------------------------- kinds of facts

TListeFaitsCommis::TListeFaitsCommis()
{
    Load();
}

void TListeFaitsCommis::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM FAITS_COMMIS ORDER BY FAIT_ID");
    KeyField = QStringLiteral("FAIT_ID");
    CounterName = QStringLiteral("FAITS_COMMIS");
}

void TListeFaitsCommis::LoadItems()
{
    for (Query->First(); !Query->Eof(); Query->Next()) {
        auto *f = new TFaitCommis;
        Items.append(f);
        f->Id = Query->FieldByName(QStringLiteral("FAIT_ID")).AsInteger();
        f->Libelle = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        f->ParentId = Query->FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
        f->Visible = Query->FieldByName(QStringLiteral("FLG_VISIBLE")).AsInteger() == 1;
    }
    // Parents are linked in a second pass because FindById searches Items: a child may come before
    // its category in the identifier order.
    for (TBaseObject *o : Items) {
        auto *f = static_cast<TFaitCommis *>(o);
        if (f->ParentId != 0)
            f->Parent = FindById(f->ParentId);
    }
}

// A category stores its visibility and no parent, a child stores its parent and no visibility. The
// column that does not apply is cleared, so an item that changes role leaves no old value behind.
void TListeFaitsCommis::WriteItem(int index)
{
    const TFaitCommis *f = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), f->Libelle);
    if (f->IsCategorie()) {
        Query->FieldByName(QStringLiteral("PARENT_ID")).Clear();
        SetFlagOneOrZero(Query->FieldByName(QStringLiteral("FLG_VISIBLE")), f->Visible);
    } else {
        Query->FieldByName(QStringLiteral("PARENT_ID")).SetAsInteger(f->ParentId);
        Query->FieldByName(QStringLiteral("FLG_VISIBLE")).Clear();
    }
}

std::optional<TDroitEcriture> TListeFaitsCommis::DroitEcriture() const
{
    return TDroitEcriture{.Module = ModuleDroit::Discipline};
}

TFaitCommis *TListeFaitsCommis::FindById(int id) const
{
    return FindItemById<TFaitCommis>(Items, id);
}

TFaitCommis *TListeFaitsCommis::FindByLibelle(const QString &libelle) const
{
    const QString cle = libelle.trimmed().toUpper();
    for (TBaseObject *o : Items) {
        auto *f = static_cast<TFaitCommis *>(o);
        if (f->Libelle.trimmed().toUpper() == cle)
            return f;
    }
    return nullptr;
}

// The label must be unique over the whole list, not just within a category: "Bagarre" and "
// bagarre" collide. The exception is thrown before the base Add, and the item is not compared with
// itself, so it may already be in the list.
TFaitCommis *TListeFaitsCommis::Add(TFaitCommis *fait)
{
    const QString cle = fait->Libelle.trimmed().toUpper();
    for (TBaseObject *o : Items) {
        auto *f = static_cast<TFaitCommis *>(o);
        if (f != fait && f->Libelle.trimmed().toUpper() == cle)
            throw EFaitsCommisExist();
    }
    return static_cast<TFaitCommis *>(TDistributor::Add(fait));
}

// Counts direct children. Null or an item that is not a category gives 0.
int TListeFaitsCommis::CountEnfants(const TFaitCommis *fait) const
{
    if (!fait || !fait->IsCategorie())
        return 0;
    int n = 0;
    for (TBaseObject *o : Items)
        if (static_cast<TFaitCommis *>(o)->ParentId == fait->Id)
            ++n;
    return n;
}

TDocDisciplineListe::TDocDisciplineListe()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT * FROM DOCUMENT_DISCIPLINE"));
    q.Open();
    // The label is taken by position, as the second column of the table, so the column order of
    // DOCUMENT_DISCIPLINE matters here.
    for (q.First(); !q.Eof(); q.Next())
        m_libelles << q.Fields(1).AsString();
}

// Replaces the content of the caller's list instead of adding to it.
void TDocDisciplineListe::GetLibelles(QStringList &liste) const
{
    liste = m_libelles;
}
