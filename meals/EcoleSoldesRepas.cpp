// The year's meal balances in one pass, and the clean-up of the duplicate
// platform reservations.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "model/school/Class_Personnel.h"
#include "model/school/EcritureEleves.h"
#include "model/school/NettoyageAnnee.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"

#include <QHash>

namespace {

Currency SoldesAnneeMontant(const TField &f)
{
    return f.IsNull() ? Currency() : f.AsCurrency();
}

// What one person paid and ate in the year, and the part an outside body
// paid and was billed. The sums stay apart so that the balance is computed
// in money, never by the server's floating sums.
struct TSoldesAnneeSommes
{
    Currency paye, payeOrganisme, consomme, consommeOrganisme;
};

struct TSoldesAnnee
{
    QHash<int, TSoldesAnneeSommes> eleves, personnels;
};

// One grouped pass over a table's rows of the year, pupils and staff
// together: a row of both counts for both, as each one's own reader counts it.
void SoldesAnneeLit(TSoldesAnnee &soldes, const QString &select, int annee, bool repas)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(select);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    TField &eleve = q.Fields(0);
    TField &personnel = q.Fields(1);
    TField &somme = q.Fields(2);
    TField &sommeOrganisme = q.Fields(3);
    for (; !q.Eof(); q.Next()) {
        const Currency montant = SoldesAnneeMontant(somme);
        const Currency montantOrganisme = SoldesAnneeMontant(sommeOrganisme);
        auto ajoute = [&](TSoldesAnneeSommes &s) {
            (repas ? s.consomme : s.paye) += montant;
            (repas ? s.consommeOrganisme : s.payeOrganisme) += montantOrganisme;
        };
        if (const int id = eleve.AsInteger(); id != 0)
            ajoute(soldes.eleves[id]);
        if (const int id = personnel.AsInteger(); id != 0)
            ajoute(soldes.personnels[id]);
    }
}

// The meal columns of the technical copy (all but the moment of removal).
QString DoublonsColonnesRepas()
{
    QStringList colonnes;
    if (const TableDef *t = Schema::FindTable(QStringLiteral("TECH_REPAS_ELEVE")))
        for (const ColumnDef &c : t->columns)
            if (c.name != QLatin1String("DATE_SUPPRESSION"))
                colonnes << c.name;
    return colonnes.join(QStringLiteral(", "));
}

// A platform reservation of the year (from its first day) that repeats an
// older row of the same pupil, day and meal type, whatever that row's kind.
// The platform's rows are those of the reservation kind 3 and those the
// import writes (user "LMV").
const char *const kConditionDoublons = "WHERE RE.DATE_REPAS >= :dDebut"
                                       " AND RE.ELEVE_ID <> 0"
                                       " AND RE.FLG_RESERVATION = 1"
                                       " AND (RE.TYPE_RESERVATION = 3 OR RE.CODE_USER = :sPlateforme)"
                                       " AND EXISTS (SELECT 1 FROM REPAS_ELEVE R2"
                                       "  WHERE R2.ELEVE_ID = RE.ELEVE_ID"
                                       "  AND R2.DATE_REPAS = RE.DATE_REPAS"
                                       "  AND R2.REPAS_TYPE_ID = RE.REPAS_TYPE_ID"
                                       "  AND R2.REPAS_ELEVE_ID < RE.REPAS_ELEVE_ID)";

void DoublonsParametres(TQuery &q, TDateTime debut)
{
    EcritureEleves::Date(q, "dDebut", debut);
    EcritureEleves::Texte(q, "sPlateforme", QStringLiteral("LMV"));
}

} // namespace

void TEcole::ChargeSoldesRepas()
{
    const QString tableRepas = AnneePassee && GlobalParams.ARCHIV_REP ? QStringLiteral("ARCHIVES_REPAS_ELEVE")
                                                                      : QStringLiteral("REPAS_ELEVE");
    TSoldesAnnee soldes;
    SoldesAnneeLit(soldes,
                   QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(MONTANT), SUM(CASE WHEN FLG_CPAS = 1 THEN "
                                  "MONTANT END) FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee "
                                  "GROUP BY ELEVE_ID, PERSONNEL_ID"),
                   AnneeScolaire, false);
    // The outside body is billed the billed meals of its meal types, as
    // TEleve::GetSoldeRepasCPAS counts them.
    SoldesAnneeLit(soldes,
                   QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(COUT), SUM(CASE WHEN FLG_FACTURER = 1 AND "
                                  "REPAS_TYPE_ID IN (SELECT REPAS_TYPE_ID FROM REPAS_TYPE WHERE FLG_CPAS = 1) "
                                  "THEN COUT END) FROM ") +
                       tableRepas +
                       QStringLiteral(" WHERE ANNEE_SCOLAIRE = :iAnnee GROUP BY ELEVE_ID, PERSONNEL_ID"),
                   AnneeScolaire, true);
    for (auto it = soldes.eleves.cbegin(); it != soldes.eleves.cend(); ++it) {
        TEleve *eleve = GetEleveById(it.key());
        if (!eleve)
            continue;
        Currency solde = it->paye - it->consomme;
        if (eleve->HasOrganisme())
            solde -= it->payeOrganisme - it->consommeOrganisme;
        eleve->SoldeRepasCache = solde;
    }
    TPersonnels *personnels = GetPersonnels();
    for (auto it = soldes.personnels.cbegin(); it != soldes.personnels.cend(); ++it)
        if (TPersonnel *p = personnels ? personnels->GetById(it.key()) : nullptr)
            p->SoldeRepasCache = it->paye - it->consomme;
}

int TEcole::SupprimeDoublonsReservationsRepas()
{
    // The duplicates were charged: removing them changes the meal balances.
    ExigeDroit({.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas});
    const QString colonnes = DoublonsColonnesRepas();
    const QString condition = QLatin1String(kConditionDoublons);
    const TDateTime debut = GetDateDebutAnnee();
    int supprimees = 0;
    EcritureEleves::EnTransaction([&] {
        TQueryInternal copie;
        copie.SQL().Add(
            QStringLiteral("INSERT INTO TECH_REPAS_ELEVE (%1, DATE_SUPPRESSION) SELECT RE.%2, getdate() "
                           "FROM REPAS_ELEVE RE ")
                .arg(colonnes, QString(colonnes).replace(QStringLiteral(", "), QStringLiteral(", RE."))) +
            condition);
        DoublonsParametres(copie, debut);
        copie.ExecSQL();
        supprimees = 0;
        if (copie.RowsAffected() == 0)
            return true;
        NettoyageAnnee::Etape("doublons-reservations");
        TQueryInternal suppression;
        suppression.SQL().Add(
            QStringLiteral("DELETE FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID IN (SELECT RE.REPAS_ELEVE_ID "
                           "FROM REPAS_ELEVE RE ") +
            condition +
            QStringLiteral(" AND EXISTS (SELECT 1 FROM TECH_REPAS_ELEVE T WHERE T.REPAS_ELEVE_ID = "
                           "RE.REPAS_ELEVE_ID))"));
        DoublonsParametres(suppression, debut);
        suppression.ExecSQL();
        supprimees = suppression.RowsAffected();
        return true;
    });
    return supprimees;
}
