/*
 * Prepares a database and a school year for the meal-balance tests, in two fixtures of which the
 * second builds on the first. The first clears reminder dates, paying organisations and free-meal
 * flags, then sorts pupil and staff identifiers into lists the tests pick their persons from.
 * Meals and payments go straight into the tables by SQL, so a test inserts its rows first and
 * loads the year after. The second fixture writes debts and a credit into kYear, enrols two pupils
 * in the next year and keeps both years loaded, the past one with its balances computed.
 */
#pragma once

// A year of meals for the balances window: present pupils of both levels and
// the staff; and a past year whose balances are carried into the current one.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "meals/MealsSchema.h"
#include "meals/SoldesStatistiqueRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/TQuery.h"

#include <QSet>

inline void SchemaSoldesStatistiqueRepas()
{
    RegisterDocumentsSchema();
    RegisterAbsencesSchema();
    RegisterChildcareSchema();
    RegisterFeesSchema();
    RegisterMealsSchema();
}

// Amounts come from decimal text rather than from a double, so a value such as 2.31 is not rounded
// to binary first.
inline Currency SsrtEur(const char *texte)
{
    return Currency::FromString(QLatin1String(texte));
}

class SoldesStatistiqueRepas : public YearDb
{
protected:
    SoldesStatistiqueRepas() : YearDb({60, 0, kYear}, &SchemaSoldesStatistiqueRepas)
    {
        // GlobalParams outlives a single test, so the year and the archive flag are set again for
        // each one.
        GlobalParams.ANNEE = kYear;
        GlobalParams.ARCHIV_REP = false;
        // The server's clock, since the tests date their meals and reminders back from this
        // moment.
        maintenant = DataModule1->GetServerDateTime();
        // A leftover reminder date or organisation would move a pupil from one list to another.
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET REPAS_SMS = NULL, ORGANISME_ID = NULL"));
        Exec(QStringLiteral("UPDATE PERSONNEL SET REPAS_SMS = NULL, FLG_REPAS_GRATUIT = 0"));
        const auto ecole = Load();
        // Present pupils, neither the boarder nor one who changed class,
        // from both levels.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            // Departed pupils are skipped too, so an index into either list gives a present pupil.
            if (!e || e->FlgSortie || id == school.boarderId || id == school.classChangerId)
                continue;
            (e->IsFondamental() ? fondamentaux : secondaires) << id;
        }
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId)
                personnels << id;
    }

    // The year column comes from annee and not from the date, so a test can date a meal yesterday
    // and file it under kYear - 1. One identifier names the person and the other is 0; the time of
    // day is dropped.
    void Mange(int eleveId, int personnelId, const char *cout, TDateTime jour, int annee = kYear)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                           "PERSONNEL_ID, COUT, ANNEE_SCOLAIRE) VALUES (:i, :d, 1, :e, :p, :c, :a)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(++repasId);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(DateOnly(jour));
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(personnelId);
        q.ParamByName(QStringLiteral("c")).SetAsCurrency(SsrtEur(cout));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        q.ExecSQL();
    }
    // High identifiers: the counter's rows of the carry-over stay apart.
    void Paie(int eleveId, int personnelId, const char *montant, int annee = kYear)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
            "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (:i, :e, :p, :m, 0, :d, :a)"));
        // The first payment of a test gets 900001.
        q.ParamByName(QStringLiteral("i")).SetAsInteger(900000 + ++paiementId);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(personnelId);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(SsrtEur(montant));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(kYear, 10, 1));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        q.ExecSQL();
    }
    // The set text becomes part of the statement. The date is bound only when that text names :d,
    // so "ORGANISME_ID = 4" runs without one and jour is ignored.
    static void SetInfo(int eleveId, const char *set, TDateTime jour = TDateTime())
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET %1 WHERE ELEVE_ID = :i").arg(QLatin1String(set)));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(eleveId);
        if (q.FindParam(QStringLiteral("d")))
            q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ExecSQL();
    }
    // The prefix keeps pupil 12 and staff member 12 apart. A row without a pupil must have a staff
    // member, who is dereferenced unchecked.
    static QString Cle(const TLigneSoldeRepas &l)
    {
        return l.Eleve ? QStringLiteral("E%1").arg(l.Eleve->ELEVE_ID)
                       : QStringLiteral("P%1").arg(l.Personnel->Id);
    }
    // Order and repeats are lost in the set; a test about order has to look at the rows
    // themselves.
    static QSet<QString> Cles(const QList<TLigneSoldeRepas> &lignes)
    {
        QSet<QString> s;
        for (const TLigneSoldeRepas &l : lignes)
            s.insert(Cle(l));
        return s;
    }
    static QString E(int id) { return QStringLiteral("E%1").arg(id); }
    static QString P(int id) { return QStringLiteral("P%1").arg(id); }
    static int CountPaiements()
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")).toInt();
    }

    TDateTime maintenant;
    QList<int> fondamentaux, secondaires, personnels;
    int repasId = 0, paiementId = 0;
};

// A past year whose balances are carried into the current one: P owes
// 7.30, M has 12.50 (a name holding a semicolon), N left and is not
// enrolled in the new year, S is a staff member owing 2.50.
class TransfertSoldesRepas : public SoldesStatistiqueRepas
{
protected:
    static constexpr int kCourante = kYear + 1;

    // The base constructor has already set the year to kYear, so moving it on here is what makes
    // kYear the past year.
    TransfertSoldesRepas()
    {
        GlobalParams.ANNEE = kCourante;
        // value() gives 0 instead of asserting when a list is too short.
        p = secondaires.value(0);
        m = secondaires.value(1);
        n = school.leftIds.value(0);
        s = personnels.value(0);
        Mange(p, 0, "7.30", Day(kYear, 10, 3));
        Paie(m, 0, "12.50");
        Mange(n, 0, "3.00", Day(kYear, 10, 3));
        Mange(0, s, "2.50", Day(kYear, 10, 3));
        Exec(QStringLiteral("UPDATE ELEVES SET NOM = 'Lefèvre; Dubois', PRENOM = 'Inès' WHERE ELEVE_ID = %1")
                 .arg(m));
        Exec(
            QStringLiteral("UPDATE ADRESSE SET NOM_RESP = 'Parent', PRENOM_RESP = 'Anne' WHERE ELEVE_ID = %1")
                .arg(m));
        const auto avant = Load(kYear, true);
        for (int id : {p, m})
            AddStudySameClass(*avant, id, kCourante);
        // Loaded again once the new study rows are in. No such row is added for n, whom the
        // transfer has to report as not enrolled.
        ecole = Load(kYear, true);
        // This code comes back in the AJOUTER_PAR column of the carry-over rows.
        ecole->CodeUtilisateur = QStringLiteral("SECR");
        ecole->ChargeSoldesRepas();
        courante = Load(kCourante);
    }

    // Every row of "Solde globaux", ticked.
    QList<TLigneSoldeRepas> Coches()
    {
        QList<TLigneSoldeRepas> lignes;
        for (TGroupeSoldeRepas &g : ListeSoldesGlobauxRepas(*ecole, {}))
            for (TLigneSoldeRepas &l : g.Lignes) {
                // The tick is set on the temporary groups and copied out with the row; the pupil
                // pointers still lead into ecole.
                l.Coche = true;
                lignes << l;
            }
        return lignes;
    }

    // The carry-over rows: "person amount original flag" by year.
    static QStringList Mouvements(int annee, const QString &remarque)
    {
        QStringList out;
        TQuery q(DataModule1->DBItm);
        // Staff rows carry pupil 0, so this order puts them first.
        q.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, MONTANT, MONTANT_ORIGINEL, FLG_REPORT_QUIO, "
                           "FLG_REMBOURSEMENT, AJOUTER_PAR FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = :a "
                           "AND TYPE_PAIEMENT = 6 AND REMARQUE = :r ORDER BY ELEVE_ID, PERSONNEL_ID"));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("r")).SetAsString(remarque);
        q.Open();
        for (; !q.Eof(); q.Next())
            out << QStringLiteral("%1/%2 %3 %4 %5 %6 %7")
                       .arg(q.Fields(0).AsInteger())
                       .arg(q.Fields(1).AsInteger())
                       .arg(FormatMontantCourt(q.Fields(2).AsCurrency()),
                            FormatMontantCourt(q.Fields(3).AsCurrency()))
                       .arg(q.Fields(4).AsInteger())
                       .arg(q.Fields(5).AsInteger())
                       .arg(q.Fields(6).AsString().trimmed());
        return out;
    }

    int p = 0, m = 0, n = 0, s = 0;
    // Held by the fixture so that the rows' pointers stay valid for the whole test.
    std::unique_ptr<TEcole> ecole, courante;
};
