// The meal members of the pupil and of the staff member: their price
// category and their meal balances.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

namespace {

// The archive table is chosen only when the year is a past one and ARCHIV_REP is on. A person
// without a school year attached is read from REPAS_ELEVE.
QString SoldesRepasTable(const TEcole *ecole)
{
    return ecole && ecole->AnneePassee && GlobalParams.ARCHIV_REP ? QStringLiteral("ARCHIVES_REPAS_ELEVE")
                                                                  : QStringLiteral("REPAS_ELEVE");
}

// SUM over no rows gives SQL NULL, so a person without payments or meals counts as zero.
Currency SoldesRepasCurrency(const TField &f)
{
    return f.IsNull() ? Currency() : f.AsCurrency();
}

// The person's payments of the year (when `paiementsSql` is not empty) and
// the cost of his meals of the year, each with its own extra condition.
struct TSoldesRepasSommes
{
    Currency paye;
    Currency consomme;
};

// Two scalar subqueries in one SELECT give exactly one row, even for a person with no rows at all.
// The column, the table and the extra conditions are joined into the SQL text and must stay fixed
// strings of the callers, while the values go through parameters. Without avecPaiements, PAYE is
// NULL, read as zero, and the caller has to bring the payments himself.
TSoldesRepasSommes SoldesRepasLire(const QString &personColumn, int personId, int annee, const QString &table,
                                   bool avecPaiements, const QString &paiementsEnPlus,
                                   const QString &repasEnPlus)
{
    TQuery q(DataModule1->DBItm);
    const QString paye = avecPaiements ? QStringLiteral("(SELECT SUM(MONTANT) FROM REPAS_PAIEMENT WHERE ") +
                                             personColumn +
                                             QStringLiteral(" = :iPersonne AND ANNEE_SCOLAIRE = :iAnnee") +
                                             paiementsEnPlus + QLatin1Char(')')
                                       : QStringLiteral("NULL");
    q.SQL().Add(QStringLiteral("SELECT ") + paye + QStringLiteral(" AS PAYE, (SELECT SUM(COUT) FROM ") +
                table + QStringLiteral(" WHERE ") + personColumn +
                QStringLiteral(" = :iPersonne AND ANNEE_SCOLAIRE = :iAnnee") + repasEnPlus +
                QStringLiteral(") AS CONSOMME"));
    q.ParamByName(QStringLiteral("iPersonne")).SetAsInteger(personId);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    return {SoldesRepasCurrency(q.FieldByName(QStringLiteral("PAYE"))),
            SoldesRepasCurrency(q.FieldByName(QStringLiteral("CONSOMME")))};
}

// The payments of the person held by the year's collection, signed.
Currency SoldesRepasPaiementsTenus(TEcole *ecole, int eleveId, int personnelId)
{
    const TRepasPaiements *paiements = ecole->GetRepasPaiements();
    Currency total;
    // An id of 0 means that kind of person is not asked for. The test against 0 is needed because
    // a pupil's payment can carry PERSONNEL_ID 0 and a staff member's ELEVE_ID 0, which would
    // otherwise match.
    for (int i = 0; i < paiements->Count(); ++i) {
        const TRepasPaiement *p = paiements->GetItem(i);
        if ((eleveId != 0 && p->ELEVE_ID == eleveId) || (personnelId != 0 && p->PERSONNEL_ID == personnelId))
            total += p->MONTANT;
    }
    return total;
}

} // namespace

// Rule 1 is the catalogue's: nursery, primary, the rest. Rules 2 to 4 give
// the first primary years (and under rule 4 the last nursery year) the
// tariff of the level below or above, as schools whose cycles straddle the
// two levels price them.
int TEleve::GetCategorieTarif() const
{
    if (!GlobalParams.FLG_TARIF)
        return kCategorieMontant;
    // The pupil's own class code goes first and the class is asked only when it is blank. The
    // first character gives the level and the second the year: " p1" becomes "P1", primary under
    // rule 1 and nursery under rule 2.
    QString code = CLASSE_CODE.trimmed().toUpper();
    if (code.isEmpty() && Classe)
        code = Classe->ClasseCode.trimmed().toUpper();
    // A missing character stays a null QChar that equals none of the letters or digits tested, so
    // a pupil without any code ends in the secondary category under rules 1 to 4.
    const QChar niveau = code.isEmpty() ? QChar() : code.at(0);
    const QChar annee = code.size() > 1 ? code.at(1) : QChar();
    int categorie = niveau == QLatin1Char('M')   ? kCategorieMaternelle
                    : niveau == QLatin1Char('P') ? kCategoriePrimaire
                                                 : kCategorieSecondaire;
    switch (GlobalParams.REGL_TARIF) {
    case 1:
        break;
    case 2:
        if (niveau == QLatin1Char('P') && annee == QLatin1Char('1'))
            categorie = kCategorieMaternelle;
        break;
    case 3:
        if (niveau == QLatin1Char('P') && (annee == QLatin1Char('1') || annee == QLatin1Char('2')))
            categorie = kCategorieMaternelle;
        break;
    // Under this rule "P1" pays the nursery price and "M3" the primary one, while "P2" and "M2"
    // keep their own level.
    case 4:
        if (niveau == QLatin1Char('P') && annee == QLatin1Char('1'))
            categorie = kCategorieMaternelle;
        else if (niveau == QLatin1Char('M') && annee == QLatin1Char('3'))
            categorie = kCategoriePrimaire;
        break;
    default:
        // No rule chosen: the catalogue's base price.
        return kCategorieMontant;
    }
    return categorie;
}

// For a pupil with an outside body, the part kept apart by GetSoldeRepasCPAS is taken out. With 50
// paid and 80 of meals, 20 of them on the body's account and no payment from it, the balance is
// -30 - (-20) = -10.
Currency TEleve::GetSoldeRepas() const
{
    const TSoldesRepasSommes s = SoldesRepasLire(QStringLiteral("ELEVE_ID"), ELEVE_ID, AnneeScolaire,
                                                 SoldesRepasTable(Ecole), true, {}, {});
    Currency solde = s.paye - s.consomme;
    if (HasOrganisme())
        solde -= GetSoldeRepasCPAS();
    return solde;
}

// The body's part takes payments flagged FLG_CPAS, and meals that are both to be invoiced and of a
// type flagged FLG_CPAS. It is negative while the body owes money.
Currency TEleve::GetSoldeRepasCPAS() const
{
    const TSoldesRepasSommes s = SoldesRepasLire(
        QStringLiteral("ELEVE_ID"), ELEVE_ID, AnneeScolaire, SoldesRepasTable(Ecole), true,
        QStringLiteral(" AND FLG_CPAS = 1"),
        QStringLiteral(
            " AND FLG_FACTURER = 1 AND REPAS_TYPE_ID IN (SELECT REPAS_TYPE_ID FROM REPAS_TYPE WHERE "
            "FLG_CPAS = 1)"));
    return s.paye - s.consomme;
}

// With a school year attached, the payments come from its collection in memory and only the meals
// from the database; otherwise both are read from the database. Unlike GetSoldeRepas, the outside
// body's part stays in.
Currency TEleve::ComputeSoldeRepas() const
{
    const TSoldesRepasSommes s = SoldesRepasLire(QStringLiteral("ELEVE_ID"), ELEVE_ID, AnneeScolaire,
                                                 SoldesRepasTable(Ecole), Ecole == nullptr, {}, {});
    const Currency paye = Ecole ? SoldesRepasPaiementsTenus(Ecole, ELEVE_ID, 0) : s.paye;
    return paye - s.consomme;
}

// REGL_TARIF plays no part for staff: TypeTarif 2 gives the second staff price and other values
// the first.
int TPersonnel::GetCategorieTarif() const
{
    if (!GlobalParams.FLG_TARIF)
        return kCategorieMontant;
    return TypeTarif == 2 ? kCategoriePersonnel2 : kCategoriePersonnel;
}

// The year is that of the attached school, or the current one when there is none.
Currency TPersonnel::GetSoldeRepas() const
{
    const int annee = Ecole ? Ecole->AnneeScolaire : GlobalParams.ANNEE;
    const TSoldesRepasSommes s =
        SoldesRepasLire(QStringLiteral("PERSONNEL_ID"), Id, annee, SoldesRepasTable(Ecole), true, {}, {});
    return s.paye - s.consomme;
}

// Follows the same split as the pupil's method: payments from memory when a school is attached,
// meals from the database.
Currency TPersonnel::ComputeSoldeRepas() const
{
    const int annee = Ecole ? Ecole->AnneeScolaire : GlobalParams.ANNEE;
    const TSoldesRepasSommes s = SoldesRepasLire(QStringLiteral("PERSONNEL_ID"), Id, annee,
                                                 SoldesRepasTable(Ecole), Ecole == nullptr, {}, {});
    const Currency paye = Ecole ? SoldesRepasPaiementsTenus(Ecole, 0, Id) : s.paye;
    return paye - s.consomme;
}
