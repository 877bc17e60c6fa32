// The meal balances window's data: the five lists over the cached balances
// with their thresholds and rules, the totals, the carry-over into the
// current year, the refund file and the recap.

#include "meals/tests/SoldesRepasFixture.h"

#include "core/base/NumberRoutines.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "meals/Class_RepasPaiements.h"
#include "platform/SqlDialect.h"

#include <QFile>
#include <QTemporaryDir>

// Text functions only, with no database. A threshold takes a comma or a point, a sign, outer
// blanks and at most two decimals; a third decimal, a bare trailing comma or no text is refused.
TEST(SoldesStatistiqueRepasTextes, ThresholdAmountsAndOrder)
{
    const struct
    {
        const char *texte;
        bool ok;
        const char *valeur;
    } seuils[] = {
        {"2,3", true, "2.30"}, {"2.30", true, "2.30"}, {"-2,3", true, "-2.30"}, {" 15 ", true, "15"},
        {"abc", false, "0"},   {"2,345", false, "0"}, {"", false, "0"},        {"2,", false, "0"},
    };
    for (const auto &s : seuils) {
        SCOPED_TRACE(s.texte);
        Currency lu;
        EXPECT_EQ(LitSeuilSoldesRepas(QString::fromUtf8(s.texte), lu), s.ok);
        // The amount is compared only when the text was accepted, so the "0" of the refused rows
        // is just a filler.
        if (s.ok)
            EXPECT_EQ(lu, SsrtEur(s.valeur));
    }
    EXPECT_EQ(TexteSeuilSoldesRepas(2.3), QStringLiteral("2,3"));
    EXPECT_EQ(TexteSeuilSoldesRepas(-5), QStringLiteral("-5"));
    // A cell drops the trailing zero of -12.50, while a total keeps two decimals, groups thousands
    // with a no-break space and has two spaces before the euro sign.
    EXPECT_EQ(MontantSoldeRepas(SsrtEur("-12.50")), QStringLiteral("-12,5 €"));
    EXPECT_EQ(TotalSoldeRepas(SsrtEur("-1234.5")), QStringLiteral("-1\u00A0234,50  €"));
    EXPECT_EQ(TotalSoldeRepas(Currency()), QStringLiteral("0,00  €"));

    // Amounts sort by value, not by their text; other cells as text.
    EXPECT_GT(CompareCellulesSoldesRepas(QStringLiteral("12,5 €"), QStringLiteral("3 €"), true, false), 0);
    // The last argument reverses the order: 12.5 against 3 is positive above and negative here.
    EXPECT_LT(CompareCellulesSoldesRepas(QStringLiteral("12,5 €"), QStringLiteral("3 €"), true, true), 0);
    EXPECT_LT(CompareCellulesSoldesRepas(QStringLiteral("-12,5 €"), QStringLiteral("-3 €"), true, false), 0);
    // With the amount flag off the same cells compare as text, where "1" comes before "3".
    EXPECT_LT(CompareCellulesSoldesRepas(QStringLiteral("12,5 €"), QStringLiteral("3 €"), false, false), 0);
    // Neither cell is an amount, so the text decides, and without regard to case: by character
    // code "a" would come after "A".
    EXPECT_LT(CompareCellulesSoldesRepas(QStringLiteral("abc"), QStringLiteral("ABD"), true, false), 0);
}

TEST_F(SoldesStatistiqueRepas, ListsPerPageFollowTheirRules)
{
    // Fatal checks, because the indexes below would run past a shorter list.
    ASSERT_GE(fondamentaux.size(), 4);
    ASSERT_GE(secondaires.size(), 6);
    ASSERT_GE(personnels.size(), 2);
    ASSERT_TRUE(school.boarderId && !school.leftIds.isEmpty() && school.archivedStaffId);
    const TDateTime hier = maintenant - 1;
    // Each pupil is named after the one rule he tests. With a threshold of -2.30, egal sits
    // exactly on it and moinsUn one cent below.
    const int a = fondamentaux[0], egal = fondamentaux[1], positif = fondamentaux[2], zero = fondamentaux[3];
    const int moinsUn = secondaires[0], rappele = secondaires[1], ancienRappel = secondaires[2],
              vieuxRepas = secondaires[3], organisme = secondaires[4];
    const int interne = school.boarderId, sorti = school.leftIds[0];
    const int s1 = personnels[0], gratuit = personnels[1], archive = school.archivedStaffId;
    Mange(a, 0, "5.00", hier);
    Mange(egal, 0, "2.30", hier);
    Mange(moinsUn, 0, "2.31", hier);
    Mange(rappele, 0, "6.00", hier);
    // Three days is inside the seven-day reminder window and eight days, for ancienRappel, outside
    // it; both owe the same 6.00.
    SetInfo(rappele, "REPAS_SMS = :d", maintenant - 3);
    Mange(ancienRappel, 0, "6.00", hier);
    SetInfo(ancienRappel, "REPAS_SMS = :d", maintenant - 8);
    // Well below the threshold, but the meal is too old for the seven-day list.
    Mange(vieuxRepas, 0, "7.00", maintenant - 10);
    Mange(interne, 0, "10.00", hier);
    Mange(sorti, 0, "3.00", hier);
    Mange(organisme, 0, "4.00", hier);
    SetInfo(organisme, "ORGANISME_ID = 4");
    // 3.00 paid and 3.00 eaten leave exactly zero, which tests the boundary between the two signs.
    Paie(zero, 0, "3.00");
    Mange(zero, 0, "3.00", hier);
    Paie(positif, 0, "20.00");
    // A meal of another year is not this year's balance nor its week.
    Mange(positif, 0, "50.00", hier, kYear - 1);
    for (int id : {s1, gratuit, archive})
        Mange(0, id, "2.50", hier);
    // The flag does not wipe the cost of the meal: this person's 2.50 still counts in the totals
    // below.
    Exec(QStringLiteral("UPDATE PERSONNEL SET FLG_REPAS_GRATUIT = 1 WHERE PERSONNEL_ID = %1").arg(gratuit));

    // Loaded only now, after the last insert and update.
    const auto ecole = Load();
    TFiltreSoldesRepas filtre;
    ASSERT_TRUE(LitSeuilSoldesRepas(QStringLiteral("-2,3"), filtre.Seuil));
    // The list functions called directly further down work on this same ecole, and the test makes
    // no ChargeSoldesRepas call of its own.
    const TDonneesSoldesRepas d = PrepareSoldesRepas(*ecole, filtre);

    // Missing on purpose are egal, since the threshold itself does not count as below it, rappele
    // for his recent reminder, vieuxRepas for his old meal, and the boarder, the departed pupil
    // and the one with an organisation. Of the staff, the free-meal and the archived members are
    // left out.
    EXPECT_EQ(Cles(d.SeptJours), (QSet<QString>{E(a), E(moinsUn), E(ancienRappel), P(s1)}));
    // Staff rows come after the pupils.
    ASSERT_FALSE(d.SeptJours.isEmpty());
    EXPECT_EQ(Cle(d.SeptJours.last()), P(s1));
    // Meal and reminder dates play no part in this list, so rappele and vieuxRepas come back; the
    // departed pupil stays out although he owes 3.00.
    EXPECT_EQ(Cles(d.TousEleves), (QSet<QString>{E(a), E(moinsUn), E(rappele), E(ancienRappel), E(vieuxRepas)}));
    // The staff page keeps the free-meal and archived members that the seven-day list drops.
    EXPECT_EQ(Cles(d.Personnel), (QSet<QString>{P(s1), P(gratuit), P(archive)}));
    // A pupil with an organisation is listed here and in neither of the other pupil lists.
    EXPECT_EQ(Cles(d.Factures), QSet<QString>{E(organisme)});

    // The boarders' filter opens the three pupil lists to the boarder.
    filtre.Internes = true;
    // Only the boarder is added, with his debt of 10.00 from yesterday; the other rules still
    // hold.
    EXPECT_EQ(Cles(ListeSeptJoursRepas(*ecole, filtre)),
              (QSet<QString>{E(a), E(moinsUn), E(ancienRappel), E(interne), P(s1)}));
    EXPECT_TRUE(Cles(ListeElevesSoldesRepas(*ecole, filtre, false)).contains(E(interne)));
    filtre.Internes = false;

    // A pupil's row, as shown.
    const TEleve *ea = ecole->GetEleveById(a);
    // The loop checks nothing if the row is absent; the set comparison on TousEleves covers that.
    for (const TLigneSoldeRepas &l : d.TousEleves)
        if (l.Eleve == ea) {
            EXPECT_EQ(l.Cellules.value(0), ea->GetNomMajuscule() + QLatin1Char(' ') + ea->PRENOM);
            EXPECT_EQ(l.Cellules.value(1), ea->Classe->GetLibelle());
            EXPECT_EQ(l.Cellules.value(2), QStringLiteral("-5 €"));
        }
    // A staff row shows its balance in the fourth cell, a pupil's row in the third.
    for (const TLigneSoldeRepas &l : d.Personnel)
        if (l.Personnel->Id == s1)
            EXPECT_EQ(l.Cellules.value(3), QStringLiteral("-2,5 €"));

    // Global balances by the two toggles, with their groups.
    const struct
    {
        const char *nom;
        bool positifs, negatifs;
        QStringList groupes;
        QSet<QString> membres;
    } globaux[] = {
        {"both",
         true,
         true,
         {kSoldesRepasGroupeFondamental, kSoldesRepasGroupeSecondaire, kSoldesRepasGroupePersonnel},
         {E(a), E(egal), E(positif), E(moinsUn), E(rappele), E(ancienRappel), E(vieuxRepas), E(organisme),
          E(interne), E(sorti), P(s1), P(gratuit), P(archive)}},
        {"positive", true, false, {kSoldesRepasGroupeFondamental, kSoldesRepasGroupePersonnel}, {E(positif)}},
        {"none", false, false, {kSoldesRepasGroupePersonnel}, {}},
    };
    // The threshold does not apply here: egal is listed. The pupil at zero is in no case, not even
    // with both toggles on. A pupil group without rows disappears, as the secondary one does for
    // "positive", while the staff group stays even when empty.
    for (const auto &g : globaux) {
        SCOPED_TRACE(g.nom);
        filtre.Positifs = g.positifs;
        filtre.Negatifs = g.negatifs;
        const QList<TGroupeSoldeRepas> groupes = ListeSoldesGlobauxRepas(*ecole, filtre);
        QStringList libelles;
        QSet<QString> membres;
        for (const TGroupeSoldeRepas &gr : groupes) {
            libelles << gr.Libelle;
            for (const TLigneSoldeRepas &l : gr.Lignes) {
                membres.insert(Cle(l));
                // A row has to sit in the group of its own level, which the set of members alone
                // would not show.
                if (l.Eleve)
                    EXPECT_EQ(gr.Libelle == kSoldesRepasGroupeFondamental, l.Eleve->IsFondamental());
                else
                    EXPECT_EQ(gr.Libelle, kSoldesRepasGroupePersonnel);
            }
        }
        EXPECT_EQ(libelles, g.groupes);
        EXPECT_EQ(membres, g.membres);
    }

    // Totals: the zero balance is on the positive side.
    EXPECT_EQ(d.Totaux.Negatif, Currency() - SsrtEur("5") - SsrtEur("2.30") - SsrtEur("2.31") - SsrtEur("6") -
                                    SsrtEur("6") - SsrtEur("7") - SsrtEur("10") - SsrtEur("3") - SsrtEur("4") -
                                    SsrtEur("7.50"));
    // Only positif has credit; his 50.00 meal filed under kYear - 1 would otherwise leave him at
    // -30.00. The debts above come to 53.11 and include the boarder, the departed pupil and the
    // one with an organisation, whatever the filter.
    EXPECT_EQ(d.Totaux.Positif, SsrtEur("20"));
}

// The same pupil goes through the cases one after the other, always owing 4.00, so the dates alone
// decide. Six days is still recent and eight days is past; exactly seven is not tried.
TEST_F(SoldesStatistiqueRepas, SevenDayRuleFollowsTheMealAndTheSmsDates)
{
    ASSERT_FALSE(secondaires.isEmpty());
    const int id = secondaires[0];
    const struct
    {
        const char *nom;
        int repasIlYa; // days
        int smsIlYa;   // days; -1 none
        bool liste;
    } cas[] = {
        {"meal yesterday, no SMS", 1, -1, true},
        {"meal yesterday, SMS three days ago", 1, 3, false},
        {"meal yesterday, SMS eight days ago", 1, 8, true},
        {"meal six days ago", 6, -1, true},
        {"meal ten days ago", 10, -1, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Without this the meals of earlier cases would add up and keep a recent date in play.
        Exec(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        Mange(id, 0, "4.00", maintenant - c.repasIlYa);
        // The reminder set by the previous case has to be cleared explicitly.
        if (c.smsIlYa < 0)
            SetInfo(id, "REPAS_SMS = NULL");
        else
            SetInfo(id, "REPAS_SMS = :d", maintenant - c.smsIlYa);
        const auto ecole = Load();
        // The list works on cached balances, so they are computed after each fresh load.
        ecole->ChargeSoldesRepas();
        EXPECT_EQ(Cles(ListeSeptJoursRepas(*ecole, {})).contains(E(id)), c.liste);
    }
}

// The transfer is open only from the year just before the current one: kYear passes against kYear
// + 1, while the current year itself and a gap of two years are refused.
TEST_F(TransfertSoldesRepas, TheButtonsYearAndTheArchive)
{
    EXPECT_TRUE(TransfertSoldesRepasPossible(*ecole));
    EXPECT_EQ(VerifieTransfertSoldesRepas(*ecole), QString());
    EXPECT_FALSE(TransfertSoldesRepasPossible(*courante));
    GlobalParams.ANNEE = kYear + 2;
    EXPECT_FALSE(TransfertSoldesRepasPossible(*ecole));
    // The transfer makes its own check and throws, even when the caller has not asked first
    // whether it is possible.
    EXPECT_ANY_THROW(TransferBalances(*ecole, *courante, Coches()));
    // Put back before the archive check, so that the refusal there comes from the archive flag and
    // not from the year.
    GlobalParams.ANNEE = kCourante;
    // Archived meals not moved yet: nothing to carry.
    GlobalParams.ARCHIV_REP = true;
    EXPECT_EQ(VerifieTransfertSoldesRepas(*ecole), kSoldesRepasArchivage);
    GlobalParams.ARCHIV_REP = false;
    EXPECT_EQ(QuestionTransfertSoldesRepas(*ecole),
              QStringLiteral("Confirmez-vous le transfert des soldes des repas de l'année scolaire 2024-2025 vers "
                             "l'année scolaire 2025-2026 ?"));
}

TEST_F(TransfertSoldesRepas, BalancesMoveOnceIntoBothYears)
{
    const QList<TLigneSoldeRepas> lignes = Coches();
    // All four persons have a non-zero balance, so each appears once and is ticked.
    ASSERT_EQ(Cles(lignes), (QSet<QString>{E(p), E(m), E(n), P(s)}));
    const TResultatTransfertSoldesRepas r = TransferBalances(*ecole, *courante, lignes);
    EXPECT_EQ(r.Deplaces, 3);
    EXPECT_EQ(r.NonInscrits, 1);
    QList<int> attendus;
    // Retires holds positions in the list passed in, in ascending order. The row of n keeps its
    // place because nothing was moved for him.
    for (int i = 0; i < lignes.size(); ++i)
        if (lignes[i].Eleve == nullptr || lignes[i].Eleve->ELEVE_ID != n)
            attendus << i;
    EXPECT_EQ(r.Retires, attendus);

    // In the new year the balance arrives with its own sign, and the original amount equals it: p,
    // who owed 7.30, gets -7,3 twice. The two figures after it are the carry-over flag, 1, and the
    // refund flag, 0.
    QStringList entrees{QStringLiteral("0/%1 -2,5 -2,5 1 0 SECR").arg(s),
                        QStringLiteral("%1/0 -7,3 -7,3 1 0 SECR").arg(p),
                        QStringLiteral("%1/0 12,5 12,5 1 0 SECR").arg(m)};
    // The past year gets the opposite amount, which brings the balance to zero: -7.30 + 7.30 for
    // p. The original amount is 0 on this side.
    QStringList sorties{QStringLiteral("0/%1 2,5 0 1 0 SECR").arg(s), QStringLiteral("%1/0 7,3 0 1 0 SECR").arg(p),
                        QStringLiteral("%1/0 -12,5 0 1 0 SECR").arg(m)};
    // The query sorts by pupil identifier, so the expected rows of p and m change places when m is
    // the smaller; the staff row stays first.
    if (m < p) {
        entrees.swapItemsAt(1, 2);
        sorties.swapItemsAt(1, 2);
    }
    EXPECT_EQ(Mouvements(kCourante, kSoldesRepasRemarqueEntree), entrees);
    EXPECT_EQ(Mouvements(kYear, kSoldesRepasRemarqueSortie), sorties);

    // The past year's balances are computed again: only N is left.
    EXPECT_EQ(Cles(Coches()), QSet<QString>{E(n)});
    // A new load reads what was stored, independently of the courante object the transfer worked
    // on.
    const auto suivante = Load(kCourante);
    suivante->ChargeSoldesRepas();
    EXPECT_EQ(suivante->GetEleveById(p)->SoldeRepasCache, SsrtEur("-7.30"));
    EXPECT_EQ(suivante->GetEleveById(m)->SoldeRepasCache, SsrtEur("12.50"));

    // A second run with the same rows moves nothing.
    const int avant = CountPaiements();
    // These rows were taken before the first run and still show the old balances and ticks.
    const TResultatTransfertSoldesRepas deux = TransferBalances(*ecole, *courante, lignes);
    EXPECT_EQ(deux.Deplaces, 0);
    EXPECT_EQ(CountPaiements(), avant);
}

// Makes the second half of the transfer fail and checks that the first half is undone, in the
// table as well as in the loaded objects.
TEST_F(TransfertSoldesRepas, AFaultBetweenTheTwoYearsLeavesBoth)
{
    const int avant = CountPaiements();
    const int nbSorties = ecole->GetRepasPaiements()->Count();
    const int nbEntrees = courante->GetRepasPaiements()->Count();
    TDatabase *db = DataModule1->DBItm;
    // The trigger fires on the new year's rows alone, so the past year's rows can still be
    // inserted before the failure.
    const QString quand = QStringLiteral("NEW.ANNEE_SCOLAIRE = %1").arg(kCourante);
    const bool pg = db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL;
    // PostgreSQL needs a function behind the trigger. OR REPLACE lets this run when the function
    // is already there, since only the trigger is dropped below.
    if (pg) {
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_ssr() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_ssr BEFORE INSERT ON REPAS_PAIEMENT FOR EACH ROW "
                                   "WHEN (%1) EXECUTE FUNCTION panne_ssr()")
                        .arg(quand));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_ssr BEFORE INSERT ON REPAS_PAIEMENT WHEN %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                        .arg(quand));
    }
    EXPECT_ANY_THROW(TransferBalances(*ecole, *courante, Coches()));
    // PostgreSQL wants the table named when a trigger is dropped. The trigger must be gone before
    // the second transfer, which inserts the same rows.
    db->Execute(pg ? QStringLiteral("DROP TRIGGER panne_ssr ON REPAS_PAIEMENT") : QStringLiteral("DROP TRIGGER panne_ssr"));
    EXPECT_EQ(CountPaiements(), avant);
    // The lists in memory must match the rolled-back table; a payment left in one of them would
    // falsify later balances.
    EXPECT_EQ(ecole->GetRepasPaiements()->Count(), nbSorties);
    EXPECT_EQ(courante->GetRepasPaiements()->Count(), nbEntrees);
    EXPECT_EQ(ecole->GetEleveById(p)->SoldeRepasCache, SsrtEur("-7.30"));

    // The objects stay usable: the carry-over then goes through.
    EXPECT_EQ(TransferBalances(*ecole, *courante, Coches()).Deplaces, 3);
    // Three persons with two rows each, one per year.
    EXPECT_EQ(CountPaiements(), avant + 6);
}

TEST_F(TransfertSoldesRepas, RefundFileHoldsThePositiveBalancesOnly)
{
    QTemporaryDir dir;
    const QString fichier = dir.filePath(kSoldesRepasFichier);
    TResultatRemboursementRepas r;
    QString erreur;
    ASSERT_TRUE(ExportRefundCsv(fichier, Coches(), r, erreur)) << erreur.toStdString();
    // Only m is in credit, with 12.50; p, n and s owe money and are counted as set aside.
    EXPECT_EQ(r.Ecrits, 1);
    EXPECT_EQ(r.Ecartes, 3);
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const TEleve *em = ecole->GetEleveById(m);
    // The file is Latin-1 with CRLF line ends, hence the escapes for the accented letters. The
    // semicolon in the surname would split the column, so it becomes a space; with the space that
    // followed it, that makes two.
    const QByteArray attendu = "NUMERO MATRICULE WBE;NOM;PRENOM;CLASSE;RESPONSABLE1;SOLDE\r\n" +
                               em->GetMatriculeCle().toLatin1() + ";LEF\xc8VRE  DUBOIS;In\xe8s;" +
                               em->Classe->GetLibelle().toLatin1() + ";Parent Anne;12,5\r\n";
    EXPECT_EQ(f.readAll(), attendu);
    EXPECT_NE(MessageRemboursementRepas(r).indexOf(QStringLiteral("3 personne(s)")), -1);

    // Only staff ticked: the header alone.
    QList<TLigneSoldeRepas> personnel;
    for (const TLigneSoldeRepas &l : Coches())
        if (l.Personnel)
            personnel << l;
    // The staff member is left out of the text, and the header is written all the same.
    EXPECT_EQ(TexteRemboursementRepas(personnel, r),
              QStringLiteral("NUMERO MATRICULE WBE;NOM;PRENOM;CLASSE;RESPONSABLE1;SOLDE\r\n"));

    // A folder that does not exist: a message, no file.
    const QString ailleurs = dir.filePath(QStringLiteral("absent/") + kSoldesRepasFichier);
    // The export does not create the missing folder.
    EXPECT_FALSE(ExportRefundCsv(ailleurs, Coches(), r, erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(QFile::exists(ailleurs));
}

TEST_F(TransfertSoldesRepas, RecapTakesTheTickedRows)
{
    QList<TGroupeSoldeRepas> groupes = ListeSoldesGlobauxRepas(*ecole, {});
    ASSERT_GE(groupes.size(), 2);
    // References into groupes, so the ticks below change the list that is handed to the recap.
    TGroupeSoldeRepas &eleves = groupes.first();
    TGroupeSoldeRepas &personnel = groupes.last();
    ASSERT_EQ(personnel.Libelle, kSoldesRepasGroupePersonnel);
    ASSERT_FALSE(eleves.Lignes.isEmpty());
    ASSERT_FALSE(personnel.Lignes.isEmpty());
    // The row is ticked but not its group, whereas for the staff both are: this shows whether a
    // group's title follows its own tick.
    eleves.Lignes.last().Coche = true;
    personnel.Coche = true;
    personnel.Lignes.first().Coche = true;
    const TRecapSoldesRepas recap = RecapSoldesRepas(*ecole, groupes, Day(2025, 2, 3));
    EXPECT_EQ(recap.NomRapport, QStringLiteral("Récapitulatif solde repas du lundi 3 février 2025"));
    EXPECT_EQ(recap.AnneeScolaire, ecole->GetLibelleAnneeScolaire());
    EXPECT_EQ(recap.Titres, ColonnesSoldesRepas(TPageSoldesRepas::Globaux));
    // A ticked group gives a row with its title as the single cell, followed by its ticked rows.
    // The pupil's row comes without a title, because his group was not ticked.
    EXPECT_EQ(recap.Lignes, (QList<QStringList>{eleves.Lignes.last().Cellules, {kSoldesRepasGroupePersonnel},
                                                 personnel.Lignes.first().Cellules}));
}
