// The balances of a past year: the list by teaching type and its filters,
// the balance SMS, the carry-over into the current year and the export.

#include "fees/SoldesGlobaux.h"

#include "core/CommLibrary.h"
#include "core/PaymentReference.h"
#include "core/SmsSending.h"
#include "core/base/TextRoutines.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "core/tests/comm/FakeComm.h"
#include "fees/tests/SoldesGlobauxFixture.h"

#include <QMap>
#include <QTemporaryDir>

namespace {

// The SMS tests: the module on, the school's sub-account, the stand-in
// library answering.
class SoldesGlobauxSms : public SoldesGlobaux
{
protected:
    // The parameters are global, so the constructor sets them afresh for each test; the tests that
    // change one do so in their own body. The three letters of "ABC" fix the length at which
    // TexteSmsSolde cuts a first name.
    SoldesGlobauxSms()
    {
        GlobalParams.SMS_ACRECO = QStringLiteral("ABC");
        GlobalParams.VIR_COMPTE = QStringLiteral("BE71 0961 2345 6769");
        GlobalParams.SMS_CPTCLI = QStringLiteral("ecole-4521");
        GlobalParams.CleSmsNouveauModule = QStringLiteral("cle-77");
        GlobalParams.NouveauModuleSmsActif = true;
        fake.Use();
    }
    QList<FakeCall> Envois()
    {
        QList<FakeCall> out;
        for (const FakeCall &c : fake.TakeCalls())
            if (c.call == QLatin1String("EnvoiSmsSpryng"))
                out.append(c);
        return out;
    }
    // Counts every DOCUMENT_ELEVE row of the pupil, whatever its kind. The exact counts expected
    // below hold because the test pupils have no other document.
    static int SmsJournal(int eleveId)
    {
        return FirstValue(
                   QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1").arg(eleveId))
            .toInt();
    }
    FakeCommFolder fake;
};

} // namespace

// Runs BuildBalanceList once per case and compares a map keyed by pupil. The map says nothing of
// the order of the groups, which is why that is checked apart in the loop.
TEST_F(SoldesGlobaux, ListByTeachingTypeAndFilters)
{
    // Expected cells are the group's label, a bar and the amount, so a pupil listed under the
    // wrong teaching type fails even when his balance is right.
    const QString f = kSoldesGroupeFondamental + QLatin1Char('|');
    const QString s = kSoldesGroupeSecondaire + QLatin1Char('|');
    const QString g = GroupeParti() + QLatin1Char('|');
    struct Cas
    {
        const char *nom;
        TFiltreSoldes filtre;
        bool report;
        QMap<int, QString> attendu;
    };
    // The filter holds the positive flag, then the negative one. P shows the effect of the
    // carry-over: his balance is -140 in the current year's view, and the 100 of the spread fee is
    // taken off when the next year is given, which leaves -40. The three others read the same in
    // both views.
    const Cas cas[] = {
        // P's computer asks only this year's 100 of 300: carried over, the
        // spread fee still running asks nothing (enrolled next year); L and
        // the pupil who left are not enrolled: their full balance.
        {"both",
         {true, true},
         true,
         {{p, f + "-40 €"}, {m, s + "30 €"}, {l, s + "-150,5 €"}, {parti, g + "-20 €"}}},
        {"positive only", {true, false}, true, {{m, s + "30 €"}}},
        {"negative only", {false, true}, true, {{p, f + "-40 €"}, {l, s + "-150,5 €"}, {parti, g + "-20 €"}}},
        {"neither", {false, false}, true, {}},
        {"current year's view",
         {true, true},
         false,
         {{p, f + "-140 €"}, {m, s + "30 €"}, {l, s + "-150,5 €"}, {parti, g + "-20 €"}}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The third argument selects the view: with the next year's school the list is the one to
        // carry over, with a null pointer it is the current year's view.
        const QList<TGroupeSoldes> groupes =
            BuildBalanceList(*ecole, c.filtre, c.report ? courante.get() : nullptr);
        EXPECT_EQ(Affiche(groupes), c.attendu);
        // An empty group is left out; the nursery and primary group first.
        for (const TGroupeSoldes &gr : groupes)
            EXPECT_FALSE(gr.Lignes.isEmpty());
        // The order can be checked only when both groups are there. "positive only" leaves M alone
        // in one group and "neither" leaves no group at all.
        if (groupes.size() == 2)
            EXPECT_EQ(groupes[0].Libelle, kSoldesGroupeFondamental);
    }
    // The row also carries what the SMS needs. These two numbers are the ones the sending test
    // finds again in international form.
    const TLigneSolde lp = Ligne(p);
    EXPECT_EQ(lp.Nom, ecole->GetEleveById(p)->GetNomMajuscule() + QStringLiteral(" Guillaume"));
    EXPECT_EQ(lp.Gsm, QStringLiteral("0470111111"));
    EXPECT_EQ(lp.Gsm2, QStringLiteral("0470222222"));
    EXPECT_EQ(lp.Classe, ClassOf(*ecole, p)->GetLibelle());
}

// Each refused case but the last also breaks a later rule, so the text of the box tells which
// check ran first: right to change, library version, something ticked, then the sign of the
// balances.
TEST_F(SoldesGlobauxSms, ChecksBeforeTheEditorInOrder)
{
    const TLigneSolde lp = Ligne(p), lm = Ligne(m), ll = Ligne(l);
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    struct Cas
    {
        const char *nom;
        TUser user;
        QByteArray version;
        QList<TLigneSolde> coches;
        QString boite; // empty: accepted
    };
    const Cas cas[] = {
        {"no change right comes first", lecture, "1.5.0.0", {}, kRefusDroit},
        {"obsolete library before the ticks",
         UtilisateurTousDroits(),
         "1.5.9.9",
         {},
         ObsoleteCommLibraryText()},
        {"nothing ticked", UtilisateurTousDroits(), "1.10.0.0", {}, kSoldesSmsAucunCoche},
        {"a positive balance ticked",
         UtilisateurTousDroits(),
         "1.6.0.0",
         {lp, lm},
         kSoldesSmsSeulementNegatif},
        {"negative balances only", UtilisateurTousDroits(), "1.6.0.0", {lp, ll}, QString()},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        CurrentUser = c.user;
        // Emptied for each case, so that what the previous case left about the library cannot
        // decide this one.
        GlobalVar.InfoCommunication = TQuioCommunicationInfo();
        fake.Set("QUIO_FAKECOMM_VERSION", c.version);
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        // The return value and the box go together: true without a box, false with exactly one.
        EXPECT_EQ(VerifieSmsSoldes(c.coches), c.boite.isEmpty());
        if (c.boite.isEmpty()) {
            EXPECT_TRUE(vues.Shown().isEmpty());
        } else {
            ASSERT_EQ(vues.Shown().size(), 1);
            EXPECT_EQ(vues.Shown()[0].text, c.boite);
        }
    }
    // Looked at after the loop: even the accepted case sends nothing, as VerifieSmsSoldes only
    // decides whether the editor may open.
    EXPECT_TRUE(Envois().isEmpty());
}

// The order of the steps matters here: SMS_ACRECO and SMS_SENDER are changed on the way, and each
// expected text depends on the values in force at that point.
TEST_F(SoldesGlobauxSms, TextOfEachPupil)
{
    const TLigneSolde ll = Ligne(l), lp = Ligne(p);
    // The first part of the structured communication is 18000 plus the year, so 18000 + 2024 =
    // 20024, the figure written out in full for P below.
    const QString comL = GetCommunicationStructuree(18000 + kYear, l);
    // The blank before "eur." is the amount's own.
    EXPECT_EQ(TexteSmsSolde(kSoldesSmsModele, ll, kYear),
              SanitizeSmsText(QStringLiteral("Un solde de 150,5 eur. reste à payer pour les frais de Inès\r\n"
                                             "Merci de régler sur le cpt BE71 0961 2345 6769 avec la "
                                             "communication ") +
                              comL));
    // A first name longer than the short name plus two is cut.
    const QString champs = QStringLiteral("[PrenomEleve]/[Solde]/[Communication]/[CompteBancaire]");
    // With "ABC" the limit is 3 + 2 = 5 letters, hence "Guill". The blank after 40 is the one that
    // stood before the euro sign.
    EXPECT_EQ(TexteSmsSolde(champs, lp, kYear),
              QStringLiteral("Guill/40 /%1/BE71 0961 2345 6769").arg(GetCommunicationStructuree(20024, p)));
    GlobalParams.SMS_ACRECO = QStringLiteral("ATHENEE");
    // Seven letters give a limit of 9, exactly the length of "Guillaume": a name that just fits
    // stays whole.
    EXPECT_TRUE(TexteSmsSolde(champs, lp, kYear).startsWith(QStringLiteral("Guillaume/")));
    // Route 3 wants every "+" encoded.
    GlobalParams.SMS_SENDER = 3;
    // The template has a "+" of its own beside those of the communication. Both must come out
    // encoded, so the encoding has to run after the fields are filled in.
    const QString route3 = TexteSmsSolde(QStringLiteral("[Communication] +"), lp, kYear);
    EXPECT_FALSE(route3.contains(QLatin1Char('+')));
    EXPECT_EQ(route3, QString(GetCommunicationStructuree(20024, p) + QStringLiteral(" +"))
                          .replace(QLatin1Char('+'), QStringLiteral("%2b")));
}

// P has two numbers and L one, so two pupils make three messages. The test keeps the two counts
// apart: Envoyes counts pupils, the journal counts messages.
TEST_F(SoldesGlobauxSms, SendsEachPupilToBothResponsablesAndLogsIt)
{
    const TLigneSolde lp = Ligne(p), ll = Ligne(l);
    // A result of 1 is a message accepted by the gateway; the refusal test scripts 0.
    fake.Script("EnvoiSmsSpryng", 1, QStringLiteral("msg-1"));
    QStringList progression;
    ScriptedMessageResponder vues{MessageAnswer::Ok};
    // The callback runs once per pupil, not per number, with the pupil's index counted from 0 and
    // the size of the list. It returns true each time here, so the run goes to its end.
    const TResultatSmsSoldes r =
        SendBalanceSms(kSoldesSmsModele, {lp, ll}, kYear, [&](const QString &nom, int i, int n) {
            progression << QStringLiteral("%1 %2/%3").arg(nom).arg(i).arg(n);
            return true;
        });
    EXPECT_EQ(r.Envoyes, 2);
    EXPECT_FALSE(r.Arrete);
    EXPECT_EQ(progression, (QStringList{lp.Nom + QStringLiteral(" 0/2"), ll.Nom + QStringLiteral(" 1/2")}));
    const QList<FakeCall> envois = Envois();
    // An ASSERT, because the lines below index the three calls: the first two are P's, the third
    // is L's.
    ASSERT_EQ(envois.size(), 3);
    // Digits only, in the international form: "00" and the country code.
    EXPECT_EQ(envois[0].args[1], QStringLiteral("0032470111111"));
    // 0470222222 loses its leading 0 and gets 0032 in front.
    EXPECT_EQ(envois[1].args[1], QStringLiteral("0032470222222"));
    EXPECT_EQ(envois[2].args[1], QStringLiteral("0032470555555"));
    EXPECT_EQ(envois[0].args[2], envois[1].args[2]);
    // The school's short name and ">" are put before the text, and the escaping is applied to the
    // whole, prefix included.
    EXPECT_EQ(envois[0].args[2],
              EscapeSmsMessage(QStringLiteral("ABC>") + TexteSmsSolde(kSoldesSmsModele, lp, kYear)));
    EXPECT_TRUE(envois[2].args[2].startsWith(QStringLiteral("ABC>Un solde de 150,5 eur.")));
    // One journal row per message sent: two for P's two numbers, one for L's.
    EXPECT_EQ(SmsJournal(p), 2);
    EXPECT_EQ(SmsJournal(l), 1);
    // The fee reminder is not the meal reminder's date.
    EXPECT_TRUE(
        FirstValue(QStringLiteral("SELECT REPAS_SMS FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(p)).isNull());
    ASSERT_EQ(vues.Shown().size(), 1);
    EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("L'envoi des messages pour les élèves est terminé."));
}

// In every case P is valid and comes first. That tells a check made before the first message (no
// call) from a failure met on the way (one call).
TEST_F(SoldesGlobauxSms, RefusalsAndAFailureStopTheRun)
{
    const TLigneSolde lp = Ligne(p), ll = Ligne(l);
    // A copy of L's row, so the other tests' data is untouched. The number is two blanks rather
    // than empty: it must count as missing all the same.
    TLigneSolde sansNumero = ll;
    sansNumero.Gsm = QStringLiteral("  ");
    struct Cas
    {
        const char *nom;
        bool module;
        QList<TLigneSolde> lignes;
        int envois;
        QString boite;
    };
    // The expected calls are 0, 0 and 1. A missing number on the second pupil keeps even the first
    // from getting his message; a refusal by the gateway ends the run at once, before P's second
    // number and before L.
    const Cas cas[] = {
        {"module off", false, {lp, ll}, 0, kSoldesSmsModuleInactif},
        {"a pupil without number", true, {lp, sansNumero}, 0, kSoldesSmsSansNumero},
        {"the gateway refuses", true, {lp, ll}, 1, kSoldesSmsEchec},
    };
    fake.Script("EnvoiSmsSpryng", 0, QStringLiteral("Invalid recipient"));
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        GlobalParams.NouveauModuleSmsActif = c.module;
        ScriptedMessageResponder vues{MessageAnswer::Ok};
        const TResultatSmsSoldes r = SendBalanceSms(kSoldesSmsModele, c.lignes, kYear);
        EXPECT_EQ(r.Envoyes, 0);
        // Refuse or Arrete will do: the test does not fix which of the two a case sets, only that
        // the run does not pass for complete.
        EXPECT_TRUE(r.Refuse || r.Arrete);
        EXPECT_EQ(Envois().size(), c.envois);
        ASSERT_EQ(vues.Shown().size(), 1);
        // Compared by its start, so that the box may add details after the fixed text.
        EXPECT_TRUE(vues.Shown()[0].text.startsWith(c.boite)) << vues.Shown()[0].text.toStdString();
        // A message the gateway refused leaves no journal row, so the journal never claims a
        // reminder that did not go out.
        EXPECT_EQ(SmsJournal(p) + SmsJournal(l), 0);
    }
}

// The carry-over is checked on the rows written to both years, then on both years read again,
// since objects in memory could be right while the tables are not.
TEST_F(SoldesGlobaux, CarryOverWritesBothYearsAndKeepsPupilsNotEnrolled)
{
    ecole->CodeUtilisateur = QStringLiteral("SECRET");
    // P's next year (the spread fee's second part) before the carry-over.
    const Currency soldeSuivantP = Load(kCourante)->GetEleveById(p)->GetSoldeFrais();
    // Grid order; L and the pupil who left are not enrolled next year.
    const TResultatTransfertSoldes r = TransferBalances(*ecole, *courante, {p, l, m, parti});
    // Both lists keep the order of the ids given: P, L, M and the pupil who left are split into
    // two without being sorted.
    EXPECT_EQ(r.Transferes, (QList<int>{p, m}));
    EXPECT_EQ(r.NonInscrits, (QList<int>{l, parti}));
    EXPECT_EQ(
        MessageSoldesNonInscrits(kCourante),
        QStringLiteral("Certains soldes n'ont pas pus être transféré car l'élève n'est pas inscrit dans "
                       "l'année scolaire 2025-2026"));

    // %1 is the year and %2 the remark. The remark lands inside an SQL literal, hence the doubled
    // apostrophe in the texts passed below.
    const QString mouvements = QStringLiteral(
        "SELECT ELEVE_ID, MONTANT, TYPE_PAIEMENT, FLG_REPORT_QUIO, COALESCE(AJOUTER_PAR, ''), "
        "COALESCE(MONTANT_ORIGINEL, 0), COALESCE(FRAIS_ID, 0), FLG_REMBOURSEMENT FROM FRAIS_PAIEMENT "
        "WHERE ANNEE_SCOLAIRE = %1 AND REMARQUE = '%2' ORDER BY ELEVE_ID");
    // Reads every column as a number with two decimals and strips ".00", so that 40 reads the same
    // on each database. A text column cannot go through it, which is why the callers replace
    // AJOUTER_PAR by 0.
    auto lignes = [](const QString &sql) {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList champs;
            for (int i = 0; i < q.FieldCount(); ++i)
                champs << QString::number(q.Fields(i).AsFloat(), 'f', 2).remove(QStringLiteral(".00"));
            out << champs.join(QLatin1Char(' '));
        }
        return out;
    };
    auto texte = [](const QString &sql) { return FirstValue(sql).toString().trimmed(); };
    // The past year gets the opposite of the balance: P at -40 receives +40 and M at 30 receives
    // -30, which brings both to zero. Then come the type 5, the carry-over flag 1 and zeros for
    // user, original amount, fee and refund flag.
    QStringList sorties = {QStringLiteral("%1 40 5 1 0 0 0 0").arg(p),
                           QStringLiteral("%1 -30 5 1 0 0 0 0").arg(m)};
    // The query sorts by pupil id, and the test does not assume which of the two ids is the
    // smaller.
    if (m < p)
        std::swap(sorties[0], sorties[1]);
    // The user's code is a text: compared apart.
    EXPECT_EQ(lignes(mouvements.arg(kYear)
                         .arg(QStringLiteral("Transfert vers l''année suivante"))
                         .replace(QStringLiteral("COALESCE(AJOUTER_PAR, '')"), QStringLiteral("0"))),
              sorties);
    EXPECT_EQ(
        texte(QStringLiteral("SELECT MIN(AJOUTER_PAR) FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE = %1 AND "
                             "TYPE_PAIEMENT = 5")
                  .arg(kYear)),
        QStringLiteral("SECRET"));
    // M alone has a movement in the current year: 30, with the original amount kept beside it. P's
    // debt is not written as a payment but as a fee, checked next.
    EXPECT_EQ(lignes(mouvements.arg(kCourante)
                         .arg(QStringLiteral("Transfert de l''année précédente"))
                         .replace(QStringLiteral("COALESCE(AJOUTER_PAR, '')"), QStringLiteral("0"))),
              QStringList{QStringLiteral("%1 30 5 1 0 30 0 0").arg(m)});
    // The debt on the carry-over item of the current year.
    EXPECT_EQ(
        lignes(QStringLiteral("SELECT ie.ELEVE_ID, ie.COUT_TOTAL, f.ANNEE_SCOLAIRE, f.TYPE_ADAPTATIF FROM "
                              "FRAIS_ITEM_ELEVE ie JOIN FRAIS_ITEM i ON i.FRAIS_ITEM_ID = ie.FRAIS_ITEM_ID "
                              "JOIN FRAIS f ON f.FRAIS_ID = i.FRAIS_PARENT_ID")),
        QStringList{QStringLiteral("%1 -40 2025 3").arg(p)});
    // The item's label names the year the debt comes from, 2024 - 2025, while the fee that holds
    // it belongs to 2025.
    EXPECT_EQ(texte(QStringLiteral("SELECT LIBELLE FROM FRAIS_ITEM")),
              QStringLiteral("Frais impayés 2024 - 2025"));
    EXPECT_EQ(texte(QStringLiteral("SELECT LIBELLE FROM FRAIS WHERE ANNEE_SCOLAIRE = 2025")),
              QStringLiteral("Impayés de l'année scolaire précédente"));

    // Read again, the past year lists only the pupils kept; the current year
    // owes what was carried.
    const auto relue = Load(kYear, true);
    const auto suivante = Load(kCourante);
    // P and M now stand at zero and drop out of the list. The keys of a map come out sorted, hence
    // the smaller id first.
    EXPECT_EQ(Affiche(BuildBalanceList(*relue, {}, suivante.get())).keys(),
              (QList<int>{std::min(l, parti), std::max(l, parti)}));
    // P owes exactly 40 more than before, on top of the second part of his spread fee.
    EXPECT_EQ(suivante->GetEleveById(p)->GetSoldeFrais(), soldeSuivantP - ComptesFraisFixture::Eur(40));
    EXPECT_EQ(suivante->GetEleveById(m)->GetSoldeFrais(), ComptesFraisFixture::Eur(30));
}

// The last write is made to fail after the others have been done. Neither the tables nor the
// collections in memory may keep a trace of the attempt.
TEST_F(SoldesGlobaux, AFaultInsideTheCarryOverLeavesBothYearsAsBefore)
{
    // Packs four row counts into one number, payments weighing 10000, pupils' items 100, items 10
    // and fees 1, so that one comparison covers the four tables.
    const QString compte =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM FRAIS_PAIEMENT) * 10000 + (SELECT COUNT(*) FROM "
                       "FRAIS_ITEM_ELEVE) * 100 "
                       "+ (SELECT COUNT(*) FROM FRAIS_ITEM) * 10 + (SELECT COUNT(*) FROM FRAIS)");
    const int avant = FirstValue(compte).toInt();
    TPaiementsEleves &sorties = *ecole->GetPaiementsEleves();
    const int nbSorties = sorties.Count();

    // The current year's incoming movement, saved last, is refused.
    TDatabase *db = DataModule1->DBItm;
    // The condition spares the past year: its movements are inserted, and it is their removal
    // afterwards that is being tested.
    const QString quand = QStringLiteral("NEW.ANNEE_SCOLAIRE = %1").arg(kCourante);
    // PostgreSQL needs a separate function for a trigger; the other dialect takes the body in the
    // trigger itself.
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_sg() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_sg BEFORE INSERT ON FRAIS_PAIEMENT FOR EACH ROW "
                                   "WHEN (%1) EXECUTE FUNCTION panne_sg()")
                        .arg(quand));
    } else {
        db->Execute(QStringLiteral("CREATE TRIGGER panne_sg BEFORE INSERT ON FRAIS_PAIEMENT WHEN %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                        .arg(quand));
    }
    EXPECT_ANY_THROW(TransferBalances(*ecole, *courante, {p, m}));
    // Dropped before the second attempt, which would otherwise fail on the same insert.
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_sg ON FRAIS_PAIEMENT"));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_sg"));
    EXPECT_EQ(FirstValue(compte).toInt(), avant);
    // The collection the movements were added to must be back at its former size, or the next save
    // would write them again.
    EXPECT_EQ(sorties.Count(), nbSorties);

    // The window's year is left usable: the carry-over then goes through.
    const auto suivante = Load(kCourante);
    const TResultatTransfertSoldes r = TransferBalances(*ecole, *suivante, {p, m});
    EXPECT_EQ(r.Transferes, (QList<int>{p, m}));
    // Three payments (two in the past year, M's in the current one), one pupil's item, one item
    // and one fee: 30111 more than before.
    EXPECT_EQ(FirstValue(compte).toInt(), avant + 3 * 10000 + 100 + 10 + 1);
}

// The export is read back from its bytes, so the encoding, the line ends and the quoting are each
// checked on the file itself.
TEST_F(SoldesGlobaux, ExportReadBackWithASemicolonInAName)
{
    QTemporaryDir dir;
    const QString fichier = dir.filePath(QStringLiteral("Remboursement frais.csv"));
    const TLigneSolde ll = Ligne(l), lp = Ligne(p);
    QString erreur;
    ASSERT_TRUE(EcritExportSoldes(fichier, {ll, lp}, erreur)) << erreur.toStdString();
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray octets = f.readAll();
    // Windows-1252: one byte for "è".
    EXPECT_TRUE(octets.contains(QByteArray("In\xe8s")));
    // 0xC3 is the first byte of "è" in UTF-8; finding it would mean the file was written in that
    // encoding.
    EXPECT_FALSE(octets.contains(QByteArray("\xc3")));
    // Four pieces for three lines: the header, L, P and the empty piece after the last line end.
    const QStringList lignes = DecodeImportedText(octets).split(CRLF);
    ASSERT_EQ(lignes.size(), 4);
    EXPECT_EQ(lignes[3], QString());
    EXPECT_EQ(lignes[0], QStringLiteral("NUMERO MATRICULE WBE;NOM;PRENOM;CLASSE;RESPONSABLE1;SOLDE"));
    // Fields read back as a spreadsheet would: quotes group.
    auto champs = [](const QString &ligne) {
        // Starts with one empty field, so out.last() is valid from the first character on.
        QStringList out{QString()};
        bool cite = false;
        for (int i = 0; i < ligne.size(); ++i) {
            const QChar c = ligne[i];
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote stands for one quote character and the second is
                // skipped; a single one opens or closes the quoting.
                if (cite && i + 1 < ligne.size() && ligne[i + 1] == QLatin1Char('"'))
                    out.last() += c, ++i;
                else
                    cite = !cite;
            } else if (c == QLatin1Char(';') && !cite) {
                out << QString();
            } else {
                out.last() += c;
            }
        }
        return out;
    };
    const TEleve *el = ecole->GetEleveById(l);
    // The amount has two decimals and no euro sign, "-150,50", unlike the list's "-150,5 €".
    EXPECT_EQ(champs(lignes[1]),
              (QStringList{el->GetMatriculeCle(), el->GetNomMajuscule(), QStringLiteral("Inès"), ll.Classe,
                           QStringLiteral("Parent Inès"), QStringLiteral("-150,50")}));
    // Makes sure the case is really tried: without a semicolon in L's name, an export without
    // quotes would pass too.
    EXPECT_TRUE(el->GetNomMajuscule().contains(QLatin1Char(';')));
    EXPECT_EQ(champs(lignes[2]).value(5), QStringLiteral("-40,00"));
    EXPECT_EQ(champs(lignes[2]).size(), 6);

    // A folder that does not exist: a French message, no file.
    EXPECT_FALSE(EcritExportSoldes(dir.filePath(QStringLiteral("absent/x.csv")), {ll}, erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Le fichier")));
}
