/*
 * Builds the sandwich preparation list of a meal service: one line per pupil or staff member, with
 * a number, a name and an X under each sandwich or supplement ordered. ConstruitListePreparation
 * first has the columns laid out, then picks the rows that belong on the list, numbers those
 * without a number in one transaction, and only then writes the text lines. Numbering changes both
 * REPAS_ELEVE and the caller's rows in memory, and a failure puts the latter back. The letter of
 * the service and the number together identify a row.
 */
#include "kiosks/mealkiosk/ListePreparation.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/NumerosServices.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <algorithm>

namespace {

constexpr int kListePrepLargeurNumero = 25;
constexpr int kListePrepLargeurNom = 185;
constexpr int kListePrepLargeurType = 40;
// The family of the sandwiches and their supplements.
constexpr int kListePrepFamilleSandwich = 2;

// A row of the day to list: its meal row and who ate it.
struct TListePrepEntree
{
    // Points into the caller's TRepasEleves, so a number given through it shows there at once;
    // that collection must outlive the entry.
    TRepasEleve *Repas = nullptr;
    QString Nom;
};

// The record's number is taken among the day's rows in memory.
bool ListePrepRangeePrise(const TRepasEleves &repas, const QString &lettre, int numero)
{
    // Looks at every row of the collection, not just the listed ones. Numbers run separately for
    // each letter: A 4 does not block B 4.
    for (int i = 0; i < repas.Count(); ++i) {
        const TRepasEleve *r = repas.GetItem(i);
        if (r->NUMERO == numero && r->CODE_RANGEE == lettre)
            return true;
    }
    return false;
}

// Numbers one row: the first free number from `n` on. The update is
// conditioned on the row having none yet: a row another workstation numbered
// meanwhile keeps its number, read back. A number another workstation gave
// meanwhile breaks the unique index: rolled back to the savepoint, the next
// one is tried. `n` is left at the number given. True when this run wrote it.
bool ListePrepNumerote(TDatabase &db, const TRepasEleves &repas, TRepasEleve &r, const QString &lettre,
                       int &n)
{
    while (ListePrepRangeePrise(repas, lettre, n))
        ++n;
    TQuery maj(&db);
    maj.SQL().Add(QStringLiteral("UPDATE REPAS_ELEVE SET CODE_RANGEE = :sLettre, NUMERO = :iNumero "
                                 "WHERE REPAS_ELEVE_ID = :iId AND COALESCE(NUMERO, 0) = 0"));
    for (;;) {
        // The savepoint confines a refused number to this one UPDATE, so the numbers already given
        // in the same transaction survive the retry.
        db.Execute(QStringLiteral("SAVEPOINT quio_rangee"));
        try {
            if (lettre.isEmpty())
                maj.ParamByName(QStringLiteral("sLettre")).Clear();
            else
                maj.ParamByName(QStringLiteral("sLettre")).SetAsString(lettre);
            maj.ParamByName(QStringLiteral("iNumero")).SetAsInteger(n);
            maj.ParamByName(QStringLiteral("iId")).SetAsInteger(r.Id);
            maj.ExecSQL();
        } catch (const EDatabaseError &e) {
            db.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT quio_rangee"));
            // Rolling back to a savepoint leaves it in place; it is released here because the next
            // pass creates one of the same name.
            db.Execute(QStringLiteral("RELEASE SAVEPOINT quio_rangee"));
            // Only a duplicate key is worth another number. Any other error goes up to the caller,
            // which abandons the whole run.
            if (e.Kind() != DbErrorKind::KeyViolation)
                throw;
            do
                ++n;
            while (ListePrepRangeePrise(repas, lettre, n));
            continue;
        }
        db.Execute(QStringLiteral("RELEASE SAVEPOINT quio_rangee"));
        break;
    }
    if (maj.RowsAffected() > 0) {
        r.CODE_RANGEE = lettre;
        r.NUMERO = n;
        return true;
    }
    // No row matched the condition. If the row has been deleted meanwhile, the query finds nothing
    // and the row in memory stays as it was.
    TQuery relu(&db);
    relu.SQL().Add(QStringLiteral("SELECT CODE_RANGEE, NUMERO FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = :iId"));
    relu.ParamByName(QStringLiteral("iId")).SetAsInteger(r.Id);
    relu.Open();
    if (!relu.Eof()) {
        r.CODE_RANGEE = relu.FieldByName(QStringLiteral("CODE_RANGEE")).AsString();
        r.NUMERO = relu.FieldByName(QStringLiteral("NUMERO")).AsInteger();
    }
    return false;
}

} // namespace

// Service 2 gives 'A' + 2 - 1, so B, and so on up to kServicesSansTable. The two staff services
// count back from Z. An unknown service gives an empty text, which is stored as NULL.
QString LettreRangeeService(int service)
{
    if (service == kServiceAucun || service == 1)
        return QStringLiteral("A");
    if (service >= 2 && service <= kServicesSansTable)
        return QString(QChar(u'A' + service - 1));
    if (service == kServicePersonnel1)
        return QStringLiteral("Z");
    if (service == kServicePersonnel2)
        return QStringLiteral("Y");
    return QString();
}

// The three lists run in parallel: index c is the same column in each. The number and name columns
// come first and have type id 0, so the loops over meal types start at 2.
void ColonnesListePreparation(const TTypesRepas &types, int largeurMax, QStringList &titres,
                              QList<int> &largeurs, QList<int> &typeIds)
{
    titres = {QString(), QString()};
    largeurs = {kListePrepLargeurNumero, kListePrepLargeurNom};
    typeIds = {0, 0};
    // This sets the column order: the sandwiches (0) first, then the supplements by kind, each
    // kind in the order of `types`.
    for (int genre : {0, 3, 4, 5, 1, 2}) {
        for (int i = 0; i < types.Count(); ++i) {
            const TTypeRepas *t = types.GetItem(i);
            // Only the sandwiches themselves leave out the obsolete ones.
            if (t->TYPE_REPAS != kListePrepFamilleSandwich || t->TYPE_SUPPLEMENT != genre ||
                (genre == 0 && t->FLG_OBSOLETE))
                continue;
            titres << t->LIBELLE;
            largeurs << kListePrepLargeurType;
            typeIds << t->Id;
        }
    }
    int somme = 0;
    for (qsizetype c = 2; c < largeurs.size(); ++c)
        somme += largeurs[c];
    if (somme > largeurMax) {
        // The divisor counts the two fixed columns as well. With ten types, 400 / 12 - 2 gives 31
        // after truncation. The number and name columns keep their width.
        const int partage = int(double(somme) / double(largeurs.size()) - 2);
        for (qsizetype c = 2; c < largeurs.size(); ++c)
            largeurs[c] = partage;
    }
}

TListePreparation ConstruitListePreparation(TEcole &ecole, TRepasEleves &repas, const TTypesRepas &types,
                                            const TOptionsListePreparation &options)
{
    TListePreparation liste;
    QList<int> typeIds;
    ColonnesListePreparation(types, options.LargeurMax, liste.Titres, liste.Largeurs, typeIds);
    liste.Lettre = LettreRangeeService(options.Service);

    // Who is listed, in the rows' order.
    QList<TListePrepEntree> entrees;
    for (int i = 0; i < repas.Count(); ++i) {
        TRepasEleve *r = repas.GetItem(i);
        TListePrepEntree e{r, {}};
        if (TEleve *eleve = r->ELEVE_ID > 0 ? ecole.GetEleveById(r->ELEVE_ID) : nullptr) {
            if (options.NbServices > 0) {
                // A pupil without a class counts as having no service, so he is listed only when
                // that is the service asked for.
                const int service = eleve->Classe ? eleve->Classe->GetNumeroServiceRepas() : kServiceAucun;
                if (service != options.Service)
                    continue;
            }
            e.Nom = eleve->GetNomPrenom();
        } else if (TPersonnel *p =
                       r->PERSONNEL_ID > 0 ? ecole.GetPersonnels()->GetById(r->PERSONNEL_ID) : nullptr) {
            if (options.NbServices > 0 && ServiceRepasPersonnel(p->NumService) != options.Service)
                continue;
            e.Nom = p->GetNomPrenom();
        } else {
            continue;
        }
        const TTypeRepas *type = types.FindById(r->REPAS_TYPE_ID);
        if (!type || type->TYPE_REPAS != kListePrepFamilleSandwich)
            continue;
        entrees << e;
    }

    // The numbers, in one transaction: n counts the listed rows, a row
    // numbered already included.
    const bool aNumeroter = std::any_of(entrees.cbegin(), entrees.cend(),
                                        [](const TListePrepEntree &e) { return e.Repas->NUMERO == 0; });
    // A list whose rows are all numbered needs neither the write right nor a transaction.
    if (aNumeroter) {
        ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Repas});
        // Noted before the run, since ListePrepNumerote changes the rows in memory before the
        // commit.
        QList<std::pair<TRepasEleve *, QString>> avant;
        for (const TListePrepEntree &e : std::as_const(entrees))
            if (e.Repas->NUMERO == 0)
                avant.append({e.Repas, e.Repas->CODE_RANGEE});
        try {
            TSaveTransaction tx;
            TDatabase &db = *DataModule1->DBItm;
            int n = 0;
            for (const TListePrepEntree &e : std::as_const(entrees)) {
                // Example with rows unnumbered, numbered 7, unnumbered: the first tries 1, the
                // second is skipped but counted, the third tries 3. If 3 is taken it gets 4, and
                // the next row starts at 5.
                ++n;
                if (e.Repas->NUMERO != 0)
                    continue;
                if (ListePrepNumerote(db, repas, *e.Repas, liste.Lettre, n))
                    ++liste.Numerotes;
            }
            tx.Commit();
        } catch (...) {
            // Rolled back: the rows show again what is stored.
            for (const auto &[r, lettre] : avant) {
                // Zero is the right value for all of them, because only rows without a number were
                // noted.
                r->NUMERO = 0;
                r->CODE_RANGEE = lettre;
            }
            liste.Numerotes = 0;
            throw;
        }
    }

    for (const TListePrepEntree &e : std::as_const(entrees)) {
        QStringList ligne{QString::number(e.Repas->NUMERO), e.Nom};
        for (qsizetype c = 2; c < typeIds.size(); ++c) {
            const TTypeRepas *colonne = types.FindById(typeIds[c]);
            // A sandwich column compares the row's own meal type; a supplement column looks for
            // the supplement within the meal.
            const bool coche = colonne->TYPE_SUPPLEMENT == 0 ? e.Repas->REPAS_TYPE_ID == typeIds[c]
                                                             : RepasContientSupplement(e.Repas, typeIds[c]);
            ligne << (coche ? QStringLiteral("X") : QStringLiteral(" "));
        }
        liste.Lignes << ligne;
    }
    // Rows with equal numbers keep the order in which they were read.
    if (options.SortPreparationList)
        std::stable_sort(liste.Lignes.begin(), liste.Lignes.end(), ComparePreparationNumbers);
    return liste;
}

bool ComparePreparationNumbers(const QStringList &a, const QStringList &b)
{
    // Compared as numbers, since as text "10" would come before "9". A missing or unreadable first
    // cell counts as 0 and sorts ahead of the positive numbers.
    return a.value(0).toDouble() < b.value(0).toDouble();
}
