// The childcare balances window's rules: the list by the two toggles, the
// totals, the cells and their order, the transfer button, and the carry-over
// of a past year's balances into the current one (both years or none).

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/SoldesGarderie.h"
#include "core/base/CurrencyFormat.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/FeesSchema.h"
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Garderies.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QSet>

namespace {

// Passed by address to YearDb's constructor, so the fixture base gets the fees and childcare
// tables through this one function instead of each test registering them.
void SgtSchema()
{
    RegisterFeesSchema();
    RegisterChildcareSchema();
}

// Takes the amount with a dot, as in "-12.50", whatever the window shows; going through text keeps
// cents out of floating point.
Currency SgtEur(const char *texte)
{
    return Currency::FromString(QLatin1String(texte));
}

// Puts payments and presences straight into the tables by SQL, so the balance rules are tested
// against stored rows and not against objects the test filled itself.
class SoldesGarderieDb : public YearDb
{
protected:
    // The year after the one under test. The carry-over goes from kYear to kCourante, which the
    // expected texts show as 2024-2025 to 2025-2026.
    static constexpr int kCourante = kYear + 1;

    // ANNEE is set before the first Load, so that year is read with kYear as the current one.
    // Derived fixtures and tests may move ANNEE afterwards.
    SoldesGarderieDb() : YearDb({60, 0, kYear}, &SgtSchema)
    {
        GlobalParams.ANNEE = kYear;
        const auto ecole = Load();
        // Keeps the pupils found in the loaded year who have not left and did not change class.
        // The order is that of school.studentIds, and tests pick their pupils from it by position.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && id != school.classChangerId)
                presents << id;
        }
    }

    // High identifiers: the rows the counter draws stay apart.
    void Paie(int eleveId, const char *montant, int annee = kYear, int type = 0)
    {
        // REMARQUE is left out of the insert, so Mouvements, which selects on that column, picks
        // up the rows of a carry-over and not these.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, "
            "EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "MODULE_TYPE_TRANSFERT) VALUES (:i, :e, :m, :t, :d, 0, :a, 0, 0, 0, 0)"));
        // The counter is shared with Presence: a payment followed by a presence takes 900001 and
        // then 900002.
        q.ParamByName(QStringLiteral("i")).SetAsInteger(900000 + ++m_id);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(SgtEur(montant));
        q.ParamByName(QStringLiteral("t")).SetAsInteger(type);
        // The first of October of the given year, so the date and ANNEE_SCOLAIRE agree even when a
        // test pays into an earlier year.
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(annee, 10, 1));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        q.ExecSQL();
    }
    // The amount is stored as given and not worked out from the hours. The default day lies inside
    // kYear; tests pass another one to fall outside the year or to add a second day.
    void Presence(int eleveId, const char *montant, TDateTime jour = Day(kYear, 10, 3))
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, HEURE_ENTREE, HEURE_SORTIE, "
            "MONTANT) VALUES (:i, :e, 1, :d, :h1, :h2, :m)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(900000 + ++m_id);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("h1")).SetAsDateTime(TDateTime::EncodeTime(16, 0, 0));
        // The minute follows the counter, already raised for the identifier, so nearby rows differ
        // in their leaving time: row 900001 leaves at 17:01, row 900002 at 17:02.
        q.ParamByName(QStringLiteral("h2")).SetAsDateTime(TDateTime::EncodeTime(17, m_id % 60, 0));
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(SgtEur(montant));
        q.ExecSQL();
    }
    // Counts the stored rows of every year. Taken before and after an operation, it shows that
    // nothing was written, whatever the loaded objects say.
    static int CountPaiements()
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM GARDERIE_PAIEMENT")).toInt();
    }
    // A set hides both order and repeats, so a caller that cares about a pupil listed twice must
    // also compare sizes.
    static QSet<int> Ids(const QList<TLigneSoldeGarderie> &lignes)
    {
        QSet<int> ids;
        for (const TLigneSoldeGarderie &l : lignes)
            ids.insert(l.Eleve->ELEVE_ID);
        return ids;
    }

    // Filled once by the constructor and read by position, so a test must check its size or use
    // value() before relying on an entry.
    QList<int> presents;

private:
    int m_id = 0;
};

} // namespace

// Needs no database: these functions work on amounts and cell texts alone.
TEST(SoldesGarderieTextes, AmountsTotalsAndOrder)
{
    // A cell drops trailing zeros, so -12.50 reads "-12,5 €", while a total keeps two decimals,
    // groups thousands and puts two spaces before the sign.
    EXPECT_EQ(MontantSoldeGarderie(SgtEur("-12.50")), QStringLiteral("-12,5 €"));
    EXPECT_EQ(MontantSoldeGarderie(SgtEur("20")), QStringLiteral("20 €"));
    EXPECT_EQ(TotalSoldeGarderie(SgtEur("-1234.5")), QStringLiteral("-1\u00A0234,50  €"));
    EXPECT_EQ(TotalSoldeGarderie(Currency()), QStringLiteral("0,00  €"));

    // The flag montant selects comparison by value. For "12,5 €" and "3 €" it gives 1, since 12.5
    // is above 3, but as text "1" sorts before "3" and gives -1. The flag descendant turns the
    // sign round.
    const struct
    {
        const char *a, *b;
        bool montant, descendant;
        int signe; // of the result
    } cas[] = {
        {"12,5 €", "3 €", true, false, 1},     // by value, not by text
        {"12,5 €", "3 €", true, true, -1},     // reversed
        {"-12,5 €", "-3 €", true, false, -1},  // negative amounts
        {"abc €", "3 €", true, false, 0},      // not a number: equal
        {"12,5 €", "3 €", false, false, -1},   // another column: text
        {"dupont", "DURAND", false, false, -1}, // without regard to case
        {"Durand", "durand", false, false, 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int r = CompareCellulesSoldesGarderie(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.montant,
                                                    c.descendant);
        // Reduces the result to -1, 0 or 1, so only the sign counts and not the size a text
        // comparison happens to return.
        EXPECT_EQ((r > 0) - (r < 0), c.signe);
    }
}

// The balances are 25 - 5 = 20 for avance, -6.50 for doit, 5 - 3 - 2 = 0 for zero, 0 for
// autreAnnee, whose payment belongs to the year before, and -1.25 for sorti.
TEST_F(SoldesGarderieDb, ListByTheTogglesTotalsOverEveryPupil)
{
    // Stops the test before presents[3] or leftIds[0] would read past the end of a list.
    ASSERT_GE(presents.size(), 4);
    ASSERT_FALSE(school.leftIds.isEmpty());
    const int avance = presents[0], doit = presents[1], zero = presents[2], autreAnnee = presents[3];
    const int sorti = school.leftIds[0];
    Paie(avance, "25.00");
    Presence(avance, "5.00");
    Presence(doit, "6.50");
    Paie(zero, "5.00");
    Presence(zero, "3.00");
    Presence(zero, "2.00", Day(kYear, 11, 4));
    Paie(autreAnnee, "40.00", kYear - 1);
    Presence(sorti, "1.25");
    // A presence of the summer before belongs to no balance of this year.
    Presence(doit, "9.00", Day(kYear, 7, 15));

    const auto ecole = Load();
    // The flags say which signs are shown. The pupils whose balance is 0 appear in no case, even
    // with both flags set.
    const struct
    {
        const char *nom;
        bool positifs, negatifs;
        QSet<int> attendus;
    } cas[] = {
        {"both down", true, true, {avance, doit, sorti}},
        {"positive only", true, false, {avance}},
        {"negative only", false, true, {doit, sorti}},
        {"both up", false, false, {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const QList<TLigneSoldeGarderie> lignes = ListeSoldesGarderie(*ecole, {c.positifs, c.negatifs});
        EXPECT_EQ(Ids(lignes), c.attendus);
        EXPECT_EQ(lignes.size(), c.attendus.size()); // each pupil once
    }

    // A row as shown; the balance is the pupil's own.
    for (const TLigneSoldeGarderie &l : ListeSoldesGarderie(*ecole, {})) {
        EXPECT_EQ(l.Solde, l.Eleve->GetSoldeGarderie());
        if (l.Eleve->ELEVE_ID != doit)
            continue;
        // Fixes the column order: name, class, balance, then the two phone numbers. value() gives
        // an empty text for a missing cell, so a short row fails the comparison instead of reading
        // out of range.
        EXPECT_EQ(l.Cellules.value(0), l.Eleve->GetNomMajuscule() + QLatin1Char(' ') + l.Eleve->PRENOM);
        EXPECT_EQ(l.Cellules.value(1), l.Eleve->Classe->GetLibelle());
        EXPECT_EQ(l.Cellules.value(2), QStringLiteral("-6,5 €"));
        EXPECT_EQ(l.Cellules.value(3), l.Eleve->GetAdresse().TEL_SMS);
        EXPECT_EQ(l.Cellules.value(4), l.Eleve->GetTelSmsResponsable2());
    }

    // The totals whatever the toggles, the pupil who left included.
    const TTotauxSoldesGarderie t = TotauxSoldesGarderie(*ecole);
    // Only avance is in credit, hence 20. The debts are -6.50 and -1.25, together -7.75. No
    // toggles are passed, so the list shown cannot change these sums.
    EXPECT_EQ(t.Positif, SgtEur("20"));
    EXPECT_EQ(t.Negatif, SgtEur("-7.75"));
}

// The button is active when three things hold together: the balances page is shown, the year was
// opened as past, and ANNEE is exactly one year later. Each inactive case breaks at least one of
// them; two years back, kYear + 1 is not kYear + 2.
TEST_F(SoldesGarderieDb, TransferButtonFollowsTheYearShown)
{
    const struct
    {
        const char *nom;
        int annee;
        bool passee;
        int anneeCourante; // ANNEE
        bool pageSoldes;
        bool actif;
    } cas[] = {
        {"last year, past", kYear, true, kCourante, true, true},
        {"last year, another page", kYear, true, kCourante, false, false},
        {"the current year", kYear, false, kYear, true, false},
        {"the current year opened as past", kYear, true, kYear, true, false},
        {"two years back", kYear, true, kYear + 2, true, false},
        {"last year not opened as past", kYear, false, kCourante, true, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Set before Load, and again for each case, because ANNEE is global and keeps the value of
        // the previous one.
        GlobalParams.ANNEE = c.anneeCourante;
        const auto ecole = Load(c.annee, c.passee);
        EXPECT_EQ(TransfertSoldesGarderiePossible(*ecole, c.pageSoldes), c.actif);
    }
}

namespace {

// Last year's balances carried into this year: P owes 7.30, M has 12.50,
// both enrolled this year; N, who left, owes 3.00 and is not.
class TransfertSoldesGarderie : public SoldesGarderieDb
{
protected:
    // The base constructor has already filled presents with ANNEE at kYear; only then does the
    // current year move on. P ends at 2.70 - 10.00 = -7.30.
    TransfertSoldesGarderie()
    {
        GlobalParams.ANNEE = kCourante;
        // value() gives 0 when there is no such pupil. A constructor cannot use the ASSERT macros,
        // so the first test checks the three identifiers instead.
        p = presents.value(0);
        m = presents.value(1);
        n = school.leftIds.value(0);
        Paie(p, "2.70");
        Presence(p, "10.00");
        Paie(m, "12.50");
        Presence(n, "3.00");
        {
            // A temporary year object, used only to enrol P and M in the new year. N gets no study
            // there, which makes him the pupil who cannot be carried over.
            const auto avant = Load(kYear, true);
            for (int id : {p, m})
                AddStudySameClass(*avant, id, kCourante);
        }
        // Both years are loaded after the payments, presences and enrolments are stored, so the
        // objects the tests use start from the finished data.
        ecole = Load(kYear, true);
        courante = Load(kCourante);
    }

    // The default toggles list debts and credits alike. Every row is then ticked, since the
    // transfer takes ticked rows only.
    QList<TLigneSoldeGarderie> Coches()
    {
        QList<TLigneSoldeGarderie> lignes = ListeSoldesGarderie(*ecole, {});
        for (TLigneSoldeGarderie &l : lignes)
            l.Coche = true;
        return lignes;
    }

    // "pupil amount date type refund" of the rows of a year with a remark.
    static QStringList Mouvements(int annee, const QString &remarque)
    {
        // Reads the table and not the year objects, so it proves what was really stored. The
        // remark tells incoming rows from outgoing ones.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, MONTANT, DATE_PAIEMENT, TYPE_PAIEMENT, FLG_REMBOURSEMENT FROM "
                                   "GARDERIE_PAIEMENT WHERE ANNEE_SCOLAIRE = :a AND REMARQUE = :r ORDER BY ELEVE_ID"));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("r")).SetAsString(remarque);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.Fields(0).AsInteger())
                       .arg(FormatMontantCourt(q.Fields(1).AsCurrency()))
                       .arg(q.Fields(2).AsDateTime().ToDate().toString(Qt::ISODate))
                       .arg(q.Fields(3).AsInteger())
                       .arg(q.Fields(4).AsInteger());
        return out;
    }
    // Builds the same text as Mouvements. The final 5 and 0 are the payment type and the refund
    // flag expected on each carried row, even a negative one.
    QStringList Attendus(const char *montantP, const char *montantM, const char *jour) const
    {
        QStringList l{QStringLiteral("%1 %2 %3 5 0").arg(p).arg(QLatin1String(montantP), QLatin1String(jour)),
                      QStringLiteral("%1 %2 %3 5 0").arg(m).arg(QLatin1String(montantM), QLatin1String(jour))};
        // Mouvements sorts by pupil identifier, while P and M come in the order of presents, so
        // the higher identifier may come first here.
        if (m < p)
            l.swapItemsAt(0, 1);
        return l;
    }

    // 0 stands for a pupil not found.
    int p = 0, m = 0, n = 0;
    // The old year, opened as past, and the year that receives the balances.
    std::unique_ptr<TEcole> ecole, courante;
};

} // namespace

TEST_F(TransfertSoldesGarderie, BothYearsRowsOfOppositeSigns)
{
    ASSERT_TRUE(p && m && n);
    EXPECT_EQ(VerifieTransfertSoldesGarderie(*ecole), QString());
    EXPECT_EQ(QuestionTransfertSoldesGarderie(*ecole),
              QStringLiteral("Confirmez-vous le transfert des soldes garderies de l'année scolaire 2024-2025 vers "
                             "l'année scolaire 2025-2026 ?"));
    const QList<TLigneSoldeGarderie> lignes = Coches();
    ASSERT_EQ(Ids(lignes), (QSet<int>{p, m, n}));

    const TResultatTransfertSoldesGarderie r = TransfererSoldesGarderie(*ecole, *courante, lignes);
    // Counts pupils, not rows: two moved balances make four payment rows.
    EXPECT_EQ(r.Deplaces, 2);
    EXPECT_EQ(r.NonInscrits, 1);
    EXPECT_EQ(r.DejaTransferes, 0);
    // Retires holds positions in the list passed in, not pupil identifiers, so the expected value
    // is rebuilt from the index of each row other than N's.
    QList<int> retires;
    for (int i = 0; i < lignes.size(); ++i)
        if (lignes[i].Eleve->ELEVE_ID != n)
            retires << i;
    EXPECT_EQ(r.Retires, retires);

    // The new year's first day and the old year's last day; a debt carried
    // as a debt.
    EXPECT_EQ(Mouvements(kCourante, kSoldesGarderieRemarqueEntree), Attendus("-7,3", "12,5", "2025-08-25"));
    // The outgoing row is the opposite of the balance: +7.30 brings P from -7.30 to 0, and -12.50
    // does the same for M.
    EXPECT_EQ(Mouvements(kYear, kSoldesGarderieRemarqueSortie), Attendus("7,3", "-12,5", "2025-07-04"));

    // The old year's balances are zero, the new year starts with them; N kept his.
    EXPECT_EQ(ecole->GetEleveById(p)->GetSoldeGarderie(), Currency());
    // Asked of the same object that was loaded before the transfer, so its balances must follow
    // the new rows without a reload.
    EXPECT_EQ(ecole->GetEleveById(m)->GetSoldeGarderie(), Currency());
    EXPECT_EQ(ecole->GetEleveById(n)->GetSoldeGarderie(), SgtEur("-3"));
    // A fresh load shows that the opening balances come from the stored rows and not from what the
    // transfer left in courante.
    const auto suivante = Load(kCourante);
    EXPECT_EQ(suivante->GetEleveById(p)->GetSoldeGarderie(), SgtEur("-7.30"));
    EXPECT_EQ(suivante->GetEleveById(m)->GetSoldeGarderie(), SgtEur("12.50"));
    EXPECT_EQ(Ids(ListeSoldesGarderie(*ecole, {})), QSet<int>{n});
    EXPECT_EQ(TotauxSoldesGarderie(*ecole).Negatif, SgtEur("-3"));

    // The same rows again (another workstation's list): nothing written twice.
    const int avant = CountPaiements();
    // The list still carries the old amounts and ticks, but P and M now stand at 0, so they count
    // as already transferred and no opposite pair is written again.
    const TResultatTransfertSoldesGarderie deux = TransfererSoldesGarderie(*ecole, *courante, lignes);
    EXPECT_EQ(deux.Deplaces, 0);
    EXPECT_EQ(deux.DejaTransferes, 2);
    EXPECT_EQ(CountPaiements(), avant);
    EXPECT_NE(MessageFinTransfertSoldesGarderie(deux).indexOf(QStringLiteral("2 soldes avaient déjà")), -1);
    // A pupil who is not enrolled does not alter the closing message; that case has its own text,
    // checked next.
    EXPECT_EQ(MessageFinTransfertSoldesGarderie(r), kSoldesGarderieTermine);
    EXPECT_EQ(MessageSoldesGarderieNonInscrits(),
              QStringLiteral("Certains soldes n'ont pas été transférés car les élèves concernés ne sont pas inscrits "
                             "dans la nouvelle année scolaire 2025-2026"));
}

TEST_F(TransfertSoldesGarderie, OnlyTheTickedRowsAndTheBalanceAsStored)
{
    QList<TLigneSoldeGarderie> lignes = Coches();
    for (TLigneSoldeGarderie &l : lignes)
        l.Coche = l.Eleve->ELEVE_ID == p;
    // Paid at another desk since the list was built: the stored balance moves.
    Paie(p, "1.30");
    // The row still holds -7.30, but the stored balance is now -7.30 + 1.30 = -6, and that is the
    // amount carried.
    const TResultatTransfertSoldesGarderie r = TransfererSoldesGarderie(*ecole, *courante, lignes);
    EXPECT_EQ(r.Deplaces, 1);
    EXPECT_EQ(Mouvements(kCourante, kSoldesGarderieRemarqueEntree),
              QStringList{QStringLiteral("%1 -6 2025-08-25 5 0").arg(p)});
    // P has dropped to 0 and leaves the list; M, enrolled but not ticked, keeps his balance.
    EXPECT_EQ(Ids(ListeSoldesGarderie(*ecole, {})), (QSet<int>{m, n}));
}

// A trigger makes the database itself refuse the second half of the carry-over, which shows that
// both halves stand or fall together.
TEST_F(TransfertSoldesGarderie, AFaultInTheNewYearLeavesBothYears)
{
    const int avant = CountPaiements();
    // The payments held in memory are counted too: undoing the database work alone would leave the
    // objects showing rows that do not exist.
    const int nbSorties = ecole->GetGarderies()->GetPaiements()->Count();
    const int nbEntrees = courante->GetGarderies()->GetPaiements()->Count();
    TDatabase *db = DataModule1->DBItm;
    // Only rows of the new year fail, so the old year's inserts succeed first and there is
    // something to undo.
    const QString quand = QStringLiteral("NEW.ANNEE_SCOLAIRE = %1").arg(kCourante);
    // PostgreSQL needs a separate trigger function and brackets round the condition; SQLite puts
    // the failing statement in the trigger body.
    const bool pg = db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL;
    if (pg) {
        // OR REPLACE matters because the cleanup below drops the trigger but leaves the function
        // in place.
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_sgt() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_sgt BEFORE INSERT ON GARDERIE_PAIEMENT FOR EACH ROW "
                                   "WHEN (%1) EXECUTE FUNCTION panne_sgt()")
                        .arg(quand));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_sgt BEFORE INSERT ON GARDERIE_PAIEMENT WHEN %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                        .arg(quand));
    }
    EXPECT_ANY_THROW(TransfererSoldesGarderie(*ecole, *courante, Coches()));
    // Must go before the second attempt, which would fail in the same way. PostgreSQL wants the
    // table named, SQLite does not.
    db->Execute(pg ? QStringLiteral("DROP TRIGGER panne_sgt ON GARDERIE_PAIEMENT")
                   : QStringLiteral("DROP TRIGGER panne_sgt"));
    // Neither the old year's rows, written first, nor the new year's.
    EXPECT_EQ(CountPaiements(), avant);
    EXPECT_EQ(ecole->GetGarderies()->GetPaiements()->Count(), nbSorties);
    EXPECT_EQ(courante->GetGarderies()->GetPaiements()->Count(), nbEntrees);
    EXPECT_EQ(ecole->GetEleveById(p)->GetSoldeGarderie(), SgtEur("-7.30"));

    // The objects stay usable: the carry-over then goes through.
    EXPECT_EQ(TransfererSoldesGarderie(*ecole, *courante, Coches()).Deplaces, 2);
    // Two pupils with one row in each year make four new rows, so nothing from the failed attempt
    // was kept or counted twice.
    EXPECT_EQ(CountPaiements(), avant + 4);
}

// The check function returns a message for the window, while the transfer makes the same check
// itself and throws, so calling it directly does not get round a missing right.
TEST_F(TransfertSoldesGarderie, RightsAndYearCheckedBeforeAnything)
{
    const int avant = CountPaiements();
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        if (u.manque == TManqueDroit::Rien)
            continue;
        // Lives for one turn of the loop, so each user is tried in a session of his own.
        SessionDroits session(u.user);
        // Works out whether the right this user lacks is one the transfer needs, here the money
        // and module ones. A user lacking something else must get the empty answer, and the
        // transfer is not run for him.
        const bool refuse = RefuseAttendu(u.manque, {.argent = true, .module = true});
        EXPECT_EQ(VerifieTransfertSoldesGarderie(*ecole), refuse ? kRefusDroit : QString());
        if (refuse)
            EXPECT_THROW(TransfererSoldesGarderie(*ecole, *courante, Coches()), EDroitRefuse);
    }
    EXPECT_EQ(CountPaiements(), avant);

    // Asked from the current year: refused, nothing written.
    EXPECT_EQ(VerifieTransfertSoldesGarderie(*courante), kSoldesGarderieAnneeIncorrecte);
    // The list is empty, so the exception can only come from the check on the year and not from a
    // row.
    EXPECT_ANY_THROW(TransfererSoldesGarderie(*courante, *courante, {}));
    EXPECT_EQ(CountPaiements(), avant);
}
