// The platform's meal reservations and cancellations brought into a meal
// collection of the school year.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/TraceLogs.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "meals/ReservationsLmv.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// One line of the platform's text, read.
struct LmvReservation
{
    int eleveId = 0;
    TDateTime jour;
    int typeId = 0;
    TDateTime dateInsert; // 0 when unreadable
    bool active = false;
    int idLmv = 0;
};

// A supplement whose main meal was not in the collection when it came.
struct LmvSupplementEnAttente
{
    int eleveId;
    int typeId;
    TDateTime jour;
};

const QStringList &LmvEntete()
{
    static const QStringList names = {QStringLiteral("id_eleve"),      QStringLiteral("date_repas"),
                                      QStringLiteral("type_repas_id"), QStringLiteral("date_insert"),
                                      QStringLiteral("statut"),        QStringLiteral("id")};
    return names;
}

[[noreturn]] void LmvRefuse(int ligne, const QString &raison)
{
    throw EConvertError(QStringLiteral("Les réservations de la plateforme sont refusées, ligne %1 : %2. "
                                       "Aucune réservation n'a été importée.")
                            .arg(ligne)
                            .arg(raison));
}

int LmvEntier(int ligne, const QString &champ, const char *quoi)
{
    bool ok = false;
    const int value = champ.toInt(&ok);
    if (!ok)
        LmvRefuse(ligne, QStringLiteral("%1 « %2 » n'est pas un nombre entier").arg(QLatin1String(quoi), champ));
    return value;
}

// "yyyy-mm-dd", each part trimmed.
bool LmvJour(const QString &texte, TDateTime &jour)
{
    const QStringList parts = texte.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return false;
    int n[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    return TryEncodeDate(n[0], n[1], n[2], jour);
}

// "yyyy-mm-dd hh:nn:ss"; anything else leaves the zero date.
void LmvMoment(const QString &texte, TDateTime &moment)
{
    const qsizetype blanc = texte.indexOf(QLatin1Char(' '));
    TDateTime jour;
    if (blanc < 0 || !LmvJour(texte.left(blanc), jour))
        return;
    const QStringList h = texte.mid(blanc + 1).split(QLatin1Char(':'));
    if (h.size() != 3)
        return;
    int n[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        n[i] = h[i].trimmed().toInt(&ok);
        if (!ok)
            return;
    }
    const QDate d = jour.ToDate();
    TDateTime lu;
    if (TryEncodeDateTime(d.year(), d.month(), d.day(), n[0], n[1], n[2], 0, lu))
        moment = lu;
}

// The whole text is read before anything changes: a line that is not six
// fields with integer identifiers and a readable meal day refuses it all, so
// that no line can shift the fields of the lines after it.
std::vector<LmvReservation> LmvLitTexte(QString texte)
{
    texte.remove(QLatin1Char('='));
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texte.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    std::vector<LmvReservation> result;
    result.reserve(lignes.size());
    for (int i = 0; i < lignes.size(); ++i) {
        const int numero = i + 1;
        const QString ligne = lignes[i].trimmed();
        if (ligne.isEmpty())
            continue;
        QStringList champs = ligne.split(QLatin1Char(';'));
        // The platform's older export ended each line with the separator.
        if (champs.size() == 7 && champs.last().trimmed().isEmpty())
            champs.removeLast();
        for (QString &c : champs)
            c = c.trimmed();
        if (champs.size() == 6 && champs.join(QLatin1Char(';')).toLower() == LmvEntete().join(QLatin1Char(';')))
            continue;
        if (champs.size() != 6)
            LmvRefuse(numero, QStringLiteral("%1 champ(s) au lieu de 6 (« %2 »)").arg(champs.size()).arg(ligne));
        LmvReservation r;
        r.eleveId = LmvEntier(numero, champs[0], "l'identifiant de l'élève");
        if (!LmvJour(champs[1], r.jour))
            LmvRefuse(numero, QStringLiteral("la date du repas « %1 » n'est pas une date aaaa-mm-jj").arg(champs[1]));
        r.typeId = LmvEntier(numero, champs[2], "le type de repas");
        LmvMoment(champs[3], r.dateInsert);
        r.active = champs[4] == QLatin1String("1");
        r.idLmv = LmvEntier(numero, champs[5], "l'identifiant de la réservation");
        result.push_back(r);
    }
    return result;
}

TTypeRepas *LmvSupplement(TTypesRepas *types, int typeId)
{
    TTypeRepas *type = types->FindById(typeId);
    return type && type->TYPE_SUPPLEMENT != 0 ? type : nullptr;
}

// Writes the supplement into the first empty slot of the main meal, once.
void LmvAjouteSupplement(TRepasEleves *repas, TRepasEleve *principal, int typeId)
{
    if (principal->HasSupplement(typeId))
        return;
    const auto avant = principal->TYPE_SUPPLEMENT;
    principal->AjouteSupplement(typeId);
    if (principal->TYPE_SUPPLEMENT != avant)
        repas->Add(principal);
}

// A meal of a pupil and day, with its type (0 for the main-meal index).
struct LmvCle
{
    int typeId;
    int eleveId;
    double jour;
    bool operator==(const LmvCle &o) const { return typeId == o.typeId && eleveId == o.eleveId && jour == o.jour; }
};

size_t qHash(const LmvCle &k, size_t seed = 0)
{
    return qHashMulti(seed, k.typeId, k.eleveId, k.jour);
}

// The collection's lookups the import repeats for every line, kept as
// indexes in collection order: the reservations by type, pupil and day (as
// GetReservation finds them), the sandwiches by pupil and day (as
// GetRepasPrincipal finds them). A text of thousands of lines would
// otherwise scan the collection once per line.
class LmvIndex
{
public:
    LmvIndex(const TRepasEleves &repas, const TTypesRepas *types) : m_types(types)
    {
        for (int i = 0; i < repas.Count(); ++i)
            Ajoute(repas.GetItem(i));
    }

    void Ajoute(TRepasEleve *r)
    {
        if (r->FLG_RESERVATION)
            m_reservations[{r->REPAS_TYPE_ID, r->ELEVE_ID, r->DATE_REPAS.Value()}].append(r);
        const TTypeRepas *type = m_types->FindById(r->REPAS_TYPE_ID);
        if (type && type->TYPE_REPAS == kTypeRepasSandwich)
            m_principaux[{0, r->ELEVE_ID, r->DATE_REPAS.Value()}].append(r);
    }
    void Retire(TRepasEleve *r)
    {
        m_reservations[{r->REPAS_TYPE_ID, r->ELEVE_ID, r->DATE_REPAS.Value()}].removeOne(r);
        m_principaux[{0, r->ELEVE_ID, r->DATE_REPAS.Value()}].removeOne(r);
    }
    TRepasEleve *Reservation(int typeId, int eleveId, TDateTime jour) const
    {
        return Premier(m_reservations, {typeId, eleveId, jour.Value()});
    }
    TRepasEleve *Principal(int eleveId, TDateTime jour) const
    {
        return Premier(m_principaux, {0, eleveId, jour.Value()});
    }

private:
    using Table = QHash<LmvCle, QList<TRepasEleve *>>;
    static TRepasEleve *Premier(const Table &t, const LmvCle &k)
    {
        const auto it = t.constFind(k);
        return it == t.cend() || it->isEmpty() ? nullptr : it->first();
    }
    const TTypesRepas *m_types;
    Table m_reservations;
    Table m_principaux;
};

// The reserved rows stored in REPAS_ELEVE on the days of the text (the
// test of ExisteReservationStockee, in one statement for the whole text).
QSet<LmvCle> LmvReservationsStockees(const std::vector<LmvReservation> &reservations)
{
    QSet<LmvCle> stockees;
    if (reservations.empty())
        return stockees;
    TDateTime premier = reservations.front().jour, dernier = premier;
    for (const LmvReservation &r : reservations) {
        premier = std::min(premier, r.jour);
        dernier = std::max(dernier, r.jour);
    }
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT REPAS_TYPE_ID, ELEVE_ID, DATE_REPAS FROM REPAS_ELEVE WHERE FLG_RESERVATION = 1 "
                               "AND DATE_REPAS >= :dPremier AND DATE_REPAS <= :dDernier"));
    q.ParamByName(QStringLiteral("dPremier")).SetAsDateTime(premier);
    q.ParamByName(QStringLiteral("dDernier")).SetAsDateTime(dernier);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        stockees.insert({q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsDateTime().Value()});
    return stockees;
}

// The deletions not delivered to the platform yet on the days of the text,
// with their rows' identifiers: the platform still lists them as reserved.
QHash<LmvCle, QList<int>> LmvSuppressionsEnAttente(const std::vector<LmvReservation> &reservations)
{
    QHash<LmvCle, QList<int>> attente;
    if (reservations.empty())
        return attente;
    TDateTime premier = reservations.front().jour, dernier = premier;
    for (const LmvReservation &r : reservations) {
        premier = std::min(premier, r.jour);
        dernier = std::max(dernier, r.jour);
    }
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT REPAS_TYPE_ID, ELEVE_ID, DATE_REPAS, REPAS_LMV_SUPPRESSION_ID "
                               "FROM REPAS_LMV_SUPPRESSION WHERE DATE_REPAS >= :dPremier AND DATE_REPAS <= :dDernier"));
    q.ParamByName(QStringLiteral("dPremier")).SetAsDateTime(premier);
    q.ParamByName(QStringLiteral("dDernier")).SetAsDateTime(dernier);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        attente[{q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsDateTime().Value()}].append(
            q.Fields(3).AsInteger());
    return attente;
}

// The platform cancelled it too: the deletion has nothing left to deliver.
void LmvSuppressionLivree(const QList<int> &ids)
{
    for (int id : ids) {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("DELETE FROM REPAS_LMV_SUPPRESSION WHERE REPAS_LMV_SUPPRESSION_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
    }
}

void LmvTraceConflit(const TRepasEleve &repas, int idLmv)
{
    try {
        WriteTraceLog(QStringLiteral("Lumeval : annulation refusée d'un repas déjà pris (élève %1, type %2, "
                                     "repas du %3, réservation %4)")
                          .arg(repas.ELEVE_ID)
                          .arg(repas.REPAS_TYPE_ID)
                          .arg(FormatDateShort(repas.DATE_REPAS))
                          .arg(idLmv));
    } catch (...) {
        // A trace that cannot be written never stops the import.
    }
}

// The columns of a new meal row, as the collection writes them (flags 1 or
// 0, a zero date NULL).
const QStringList &LmvColonnes()
{
    static const QStringList colonnes = [] {
        QStringList c = {QStringLiteral("REPAS_ELEVE_ID"), QStringLiteral("DATE_REPAS"),
                         QStringLiteral("HEURE_REPAS"),    QStringLiteral("REPAS_TYPE_ID"),
                         QStringLiteral("ELEVE_ID"),       QStringLiteral("COUT"),
                         QStringLiteral("FLG_REPAS_PRIS")};
        for (int i = 1; i <= kSupplementsRepas; ++i)
            c << QStringLiteral("TYPE_SUPPLEMENT_%1").arg(i);
        c << QStringLiteral("PERSONNEL_ID") << QStringLiteral("FLG_FACTURER") << QStringLiteral("FLG_RESERVATION")
          << QStringLiteral("ANNEE_SCOLAIRE") << QStringLiteral("BORNE_ID") << QStringLiteral("CODE_RANGEE")
          << QStringLiteral("NUMERO") << QStringLiteral("ACHAT_BY_ID") << QStringLiteral("CODE_USER")
          << QStringLiteral("DATE_ENREGISTREMENT") << QStringLiteral("FLG_FAIL_LMV")
          << QStringLiteral("DATE_RESERVATION") << QStringLiteral("DATE_REPAS_PRIS")
          << QStringLiteral("TYPE_REPAS_PRIS") << QStringLiteral("TYPE_RESERVATION") << QStringLiteral("PROF_ID")
          << QStringLiteral("VERSION_QUIO") << QStringLiteral("MACHINE_PRIS") << QStringLiteral("MACHINE_RESERVATION")
          << QStringLiteral("ID_LMV") << QStringLiteral("IMPORTER_PAR") << QStringLiteral("NUMERO_TICKET")
          << QStringLiteral("NUMERO_COMMANDE") << QStringLiteral("LIGNE_COMMANDE")
          << QStringLiteral("RESERVATION_FOR_RESTO_ID");
        return c;
    }();
    return colonnes;
}

// The row's values into the parameters from `premier` on, in column order.
void LmvLieValeurs(TQuery &q, int premier, const TRepasEleve &r)
{
    int colonne = premier;
    auto p = [&]() -> TParam & { return q.Params(colonne++); };
    auto date = [&](TDateTime d) {
        TParam &param = p();
        if (d.IsZero())
            param.Clear();
        else
            param.SetAsDateTime(d);
    };
    auto texte = [&](const QString &t) {
        TParam &param = p();
        if (t.isEmpty())
            param.Clear();
        else
            param.SetAsString(t);
    };
    p().SetAsInteger(r.Id);
    date(r.DATE_REPAS);
    date(r.HEURE_REPAS);
    p().SetAsInteger(r.REPAS_TYPE_ID);
    p().SetAsInteger(r.ELEVE_ID);
    p().SetAsCurrency(r.COUT);
    p().SetAsInteger(r.FLG_REPAS_PRIS ? 1 : 0);
    for (int s : r.TYPE_SUPPLEMENT)
        p().SetAsInteger(s);
    p().SetAsInteger(r.PERSONNEL_ID);
    p().SetAsInteger(r.FLG_FACTURER ? 1 : 0);
    p().SetAsInteger(r.FLG_RESERVATION ? 1 : 0);
    p().SetAsInteger(r.ANNEE_SCOLAIRE);
    p().SetAsInteger(r.BORNE_ID);
    texte(r.CODE_RANGEE);
    p().SetAsInteger(r.NUMERO);
    p().SetAsInteger(r.ACHAT_BY_ID);
    texte(r.CODE_USER);
    date(r.DATE_ENREGISTREMENT);
    p().SetAsInteger(r.FLG_FAIL_LMV ? 1 : 0);
    date(r.DATE_RESERVATION);
    date(r.DATE_REPAS_PRIS);
    p().SetAsInteger(r.TYPE_REPAS_PRIS);
    p().SetAsInteger(r.TYPE_RESERVATION);
    p().SetAsInteger(r.PROF_ID);
    texte(r.VERSION_QUIO);
    texte(r.MACHINE_PRIS);
    texte(r.MACHINE_RESERVATION);
    p().SetAsInteger(r.ID_LMV);
    texte(r.IMPORTER_PAR);
    p().SetAsInteger(r.NUMERO_TICKET);
    p().SetAsInteger(r.NUMERO_COMMANDE);
    p().SetAsInteger(r.LIGNE_COMMANDE);
    p().SetAsInteger(r.RESERVATION_FOR_RESTO_ID);
}

// The new meals written by one insert statement prepared once, instead of
// one post and one counter draw each: a platform text brings thousands of
// rows, and on the embedded database preparing the statement cost more than
// running it. The values are the parameters' own (as any statement of the
// program binds them). Afterwards they are saved rows of the collection
// (identifier set, nothing pending), which reads its rows again at its next
// use.
void LmvInsereNouveaux(TRepasEleves *repas, const QList<TRepasEleve *> &nouveaux)
{
    if (nouveaux.isEmpty())
        return;
    const int premier = DataModule1->NextCounters(QStringLiteral("REPAS_ELEVE"), int(nouveaux.size()));
    for (int i = 0; i < nouveaux.size(); ++i)
        nouveaux[i]->Id = premier + i;
    const QStringList &colonnes = LmvColonnes();
    QStringList noms;
    for (int c = 0; c < colonnes.size(); ++c)
        noms << QStringLiteral(":p%1").arg(c);
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(repas->TableName(), colonnes.join(u", "), noms.join(u", ")));
    q.SetKeepPrepared(true);
    for (TRepasEleve *r : nouveaux) {
        LmvLieValeurs(q, 0, *r);
        q.ExecSQL();
    }
    for (TRepasEleve *r : nouveaux)
        r->State = osNoChange;
    repas->Refresh();
}

// The window's collection as the import found it. The import adds rows,
// deletes some and changes the supplements of others, and its save stamps
// the rows it writes: a refused write must give all of that back, or the
// window's next save would write the refused import after all.
class LmvCopieCollection
{
public:
    explicit LmvCopieCollection(TRepasEleves &repas) : m_repas(repas), m_dernier(repas.LastIndex)
    {
        for (TBaseObject *o : repas.Items)
            m_items.push_back({static_cast<TRepasEleve *>(o), *static_cast<TRepasEleve *>(o)});
        for (TBaseObject *o : repas.Deleted)
            m_supprimes.push_back({static_cast<TRepasEleve *>(o), *static_cast<TRepasEleve *>(o)});
    }

    void Cree(TRepasEleve *r) { m_crees.insert(r); }
    // Freed by the collection's Delete (a row it never saved).
    void Libere(TRepasEleve *r) { m_crees.remove(r); }

    // After the rollback, which has put the rows the save deleted back
    // among the collection's deletions. An item of the collection that is
    // no longer in it was freed (a row never saved that a cancellation
    // took out): a copy takes its place.
    void Restaure() noexcept
    {
        QSet<TBaseObject *> presents(m_repas.Items.cbegin(), m_repas.Items.cend());
        presents.unite(QSet<TBaseObject *>(m_repas.Deleted.cbegin(), m_repas.Deleted.cend()));
        const auto rend = [&](const Copie &c) -> TBaseObject * {
            if (!presents.contains(c.item) || m_crees.contains(c.item))
                return new TRepasEleve(c.valeur);
            *c.item = c.valeur;
            return c.item;
        };
        QList<TBaseObject *> items, supprimes;
        for (const Copie &c : m_items)
            items.append(rend(c));
        for (const Copie &c : m_supprimes)
            supprimes.append(rend(c));
        for (TRepasEleve *r : std::as_const(m_crees))
            delete r;
        m_crees.clear();
        m_repas.Items = items;
        m_repas.Deleted = supprimes;
        m_repas.LastIndex = m_dernier;
    }

private:
    struct Copie
    {
        TRepasEleve *item;
        TRepasEleve valeur;
    };

    TRepasEleves &m_repas;
    int m_dernier;
    std::vector<Copie> m_items;
    std::vector<Copie> m_supprimes;
    QSet<TRepasEleve *> m_crees;
};

QString LmvMotif(int n, const char *un, const char *plusieurs)
{
    return QString::fromUtf8(n == 1 ? un : plusieurs);
}

} // namespace

QString TBilanReservationsLmv::Texte() const
{
    const int total = Total();
    if (total == 0)
        return QString();
    struct Motif
    {
        int n;
        QString texte;
    };
    const Motif motifs[] = {
        {HorsAnnees, LmvMotif(HorsAnnees, "hors de l'année scolaire en cours et de la suivante",
                              "hors de l'année scolaire en cours et de la suivante")},
        {ElevesInconnus, LmvMotif(ElevesInconnus, "pour un élève inconnu de l'année scolaire",
                                  "pour des élèves inconnus de l'année scolaire")},
        {TypesInconnus, LmvMotif(TypesInconnus, "d'un type de repas inconnu", "de types de repas inconnus")},
    };
    QStringList details;
    for (const Motif &m : motifs)
        if (m.n > 0)
            details << m.texte;
    QString debut = total == 1 ? QStringLiteral("1 réservation non importée")
                               : QStringLiteral("%1 réservations non importées").arg(total);
    if (details.size() == 1)
        return debut + QStringLiteral(" : ") + details.first() + QLatin1Char('.');
    details.clear();
    for (const Motif &m : motifs)
        if (m.n > 0)
            details << QStringLiteral("%1 %2").arg(m.n).arg(m.texte);
    return debut + QStringLiteral(" : ") + details.join(QStringLiteral(", ")) + QLatin1Char('.');
}

int TEcole::ImporteReservationsRepasLmv(const QString &texte, int eleveId, TTypesRepas *typesRepas,
                                        TRepasEleves *repasEleves)
{
    Q_UNUSED(eleveId); // the caller's pupil: every record of the text counts
    return ImporteReservationsLmv(*this, texte, typesRepas, repasEleves).TypesInconnus;
}

TBilanReservationsLmv ImporteReservationsLmv(TEcole &ecole, const QString &texte, TTypesRepas *typesRepas,
                                             TRepasEleves *repasEleves)
{
    const std::vector<LmvReservation> lues = LmvLitTexte(texte);
    TBilanReservationsLmv bilan;
    if (!repasEleves)
        return bilan;
    // The platform reserves for the days to come: a day outside the current
    // and the next school year is an error of its own, and a pupil the year
    // does not hold has no account to charge.
    const int anneeCourante = SchoolYearOf(Clock::Today());
    std::vector<LmvReservation> reservations;
    reservations.reserve(lues.size());
    for (const LmvReservation &r : lues) {
        const int annee = SchoolYearOf(r.jour);
        if (annee != anneeCourante && annee != anneeCourante + 1)
            ++bilan.HorsAnnees;
        else if (!ecole.GetEleveById(r.eleveId))
            ++bilan.ElevesInconnus;
        else
            reservations.push_back(r);
    }
    // The new meals are written before the collection's save, which checks
    // too late for them. An empty answer (offline) changes nothing: the
    // windows' refresh of a user who may not write runs on.
    if (!reservations.empty())
        ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    TTypesRepas *types = typesRepas ? typesRepas : ecole.GetTypesRepas();
    const QString version = GetVersionApplication().left(40);
    const QString machine = GetComputerNameStr().left(250);
    const QString importePar = CurrentUser.NomUtilisateur.left(10);
    const QString lmv = QStringLiteral("LMV");
    LmvCopieCollection avant(*repasEleves);

    try {
        // A save transaction rather than a bare one: the rows the save
        // deletes keep their items until the commit, so that a rollback can
        // give them back to the collection.
        TSaveTransaction transaction;
        transaction.Track(*repasEleves);
        QList<TRepasEleve *> nouveaux;
        LmvIndex index(*repasEleves, types);
        QSet<LmvCle> stockees = LmvReservationsStockees(reservations);
        QHash<LmvCle, QList<int>> suppressions = LmvSuppressionsEnAttente(reservations);
        std::vector<LmvSupplementEnAttente> enAttente;
        for (const LmvReservation &r : reservations) {
            const LmvCle cle{r.typeId, r.eleveId, r.jour.Value()};
            if (r.active) {
                // Deleted here, the platform not told yet: it stays deleted.
                if (suppressions.contains(cle))
                    continue;
                // Stored already, or added earlier (this text or before) and not saved yet.
                if (stockees.contains(cle) || index.Reservation(r.typeId, r.eleveId, r.jour))
                    continue;
                TTypeRepas *type = types->FindById(r.typeId);
                if (!type) {
                    ++bilan.TypesInconnus;
                    continue;
                }
                if (type->TYPE_SUPPLEMENT != 0) {
                    if (TRepasEleve *principal = index.Principal(r.eleveId, r.jour))
                        LmvAjouteSupplement(repasEleves, principal, r.typeId);
                    else
                        enAttente.push_back({r.eleveId, r.typeId, r.jour});
                    continue;
                }
                TEleve *eleve = ecole.GetEleveById(r.eleveId);
                auto *repas = new TRepasEleve;
                avant.Cree(repas);
                repas->ELEVE_ID = r.eleveId;
                repas->REPAS_TYPE_ID = r.typeId;
                repas->DATE_REPAS = r.jour;
                repas->FLG_RESERVATION = true;
                repas->VERSION_QUIO = version;
                repas->MACHINE_RESERVATION = machine;
                repas->IMPORTER_PAR = importePar;
                repas->ID_LMV = r.idLmv;
                if (GlobalParams.FLG_TARIF) {
                    const int categorie = eleve->GetCategorieTarif();
                    if (categorie >= kCategorieMaternelle && categorie <= kCategorieSecondaire)
                        repas->COUT = GetTarifRepas(type, categorie);
                } else {
                    repas->COUT = type->MONTANT;
                }
                repas->FLG_FACTURER = type->FLG_CPAS && eleve->HasOrganisme();
                repas->ANNEE_SCOLAIRE = SchoolYearOf(r.jour);
                repas->DATE_RESERVATION = r.dateInsert;
                repas->DATE_ENREGISTREMENT = Clock::Now();
                repas->CODE_USER = lmv;
                repasEleves->Add(repas);
                index.Ajoute(repas);
                nouveaux.append(repas);
                continue;
            }
            // A cancellation.
            if (const auto attente = suppressions.find(cle); attente != suppressions.end()) {
                LmvSuppressionLivree(*attente);
                suppressions.erase(attente);
            }
            TRepasEleve *reservation = index.Reservation(r.typeId, r.eleveId, r.jour);
            if (reservation && reservation->FLG_REPAS_PRIS) {
                // Eaten already: the meal stays charged, the conflict is traced.
                LmvTraceConflit(*reservation, r.idLmv);
                reservation = nullptr;
            }
            if (reservation) {
                index.Retire(reservation);
                if (reservation->State == osNew) {
                    // A meal of this very text never had a row: nothing to log.
                    nouveaux.removeOne(reservation);
                } else {
                    ecole.GetRepasSupprimer()->LogDeletion(*reservation, lmv, Clock::Now(),
                                                           QStringLiteral("Lumeval"), 0);
                }
                if (reservation->Id == -1)
                    avant.Libere(reservation);
                repasEleves->Delete(reservation);
                // Read before the text: a later line reserving it again must add it back.
                stockees.remove(cle);
            }
            if (LmvSupplement(types, r.typeId)) {
                if (TRepasEleve *principal = index.Principal(r.eleveId, r.jour);
                    principal && principal->HasSupplement(r.typeId)) {
                    principal->RetireSupplement(r.typeId);
                    repasEleves->Add(principal);
                }
                // Cancelled before its main meal came: it waits no longer.
                std::erase_if(enAttente, [&](const LmvSupplementEnAttente &s) {
                    return s.eleveId == r.eleveId && s.typeId == r.typeId && s.jour == r.jour;
                });
            }
        }
        // Supplements whose main meal came later in the text.
        for (const LmvSupplementEnAttente &s : enAttente)
            if (TRepasEleve *principal = index.Principal(s.eleveId, s.jour))
                LmvAjouteSupplement(repasEleves, principal, s.typeId);
        LmvInsereNouveaux(repasEleves, nouveaux);
        repasEleves->Save();
        transaction.Commit();
    } catch (...) {
        // Rolled back (the transaction is gone): the collection as it was.
        avant.Restaure();
        throw;
    }
    return bilan;
}
