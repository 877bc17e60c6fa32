// The ApSchool balance export: profiles and fields read from our sample
// file, persons matched to the year, counts, the transfer of card numbers
// and balances (once, whole or not at all) and the lists of unknown persons.

#include "fees/FeesSchema.h"
#include "fees/ImportApSchool.h"
#include "meals/MealsSchema.h"
#include "model/school/Class_Personnel.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/TDatabase.h"

#include <QFile>
#include <random>

namespace {

void SchemaImportApSchool()
{
    RegisterFeesSchema();
    RegisterMealsSchema();
}

// Gives the raw bytes undecoded, because the tests below patch the file at byte level, for example
// the euro sign as the single byte 0x80. A file that can't be opened records a failure and gives
// an empty array.
QByteArray Echantillon()
{
    QFile f(QStringLiteral(QUIO_FEES_TESTS_DIR "/apschool_export.csv"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Stores four pupils and four members of staff whose numbers and names are chosen to exercise the
// different ways of matching a line. Changing one of them here changes the counts and lists
// expected further down.
class ImportApSchool : public YearDb
{
protected:
    ImportApSchool() : YearDb({60, 0, kYear}, &SchemaImportApSchool)
    {
        // This first load only supplies the codes of class 0 for the study rows; the new pupils
        // don't exist in it yet.
        const auto avant = Load();
        const TClasse *c = avant->GetClasse(0);
        Etude etude;
        etude.classe = c->ClasseCode;
        etude.grille = c->GrilleCode;
        etude.sousClasse = c->SousClasse;
        etude.site = c->CodeImplantation;
        // This matricule equals the one in the file. The next pupil's is stored as 4100002 while
        // the file says 4100002-6, so she is found only if the suffix is ignored.
        lambotte = AddPupil(QStringLiteral("Lambotte"), QStringLiteral("Arnaud"), QStringLiteral("4100001"));
        delvaux = AddPupil(QStringLiteral("Delvaux"), QStringLiteral("Chloé"), QStringLiteral("4100002"));
        // No matricule here: the file gives this pupil's national number, 00503120123, where
        // others have a matricule.
        fontaine = AddPupil(QStringLiteral("Fontaine"), QStringLiteral("Noé"), QString(), QStringLiteral("M"),
                            QStringLiteral("00503120123"));
        // With neither number she can be found by name only, and the file writes her as "léa"
        // "WAUTERS", so the comparison has to ignore case.
        wauters = AddPupil(QStringLiteral("Wauters"), QStringLiteral("Léa"));
        for (int id : {lambotte, delvaux, fontaine, wauters})
            AddStudy(id, etude);
        // The old card number shows both that a transfer replaces it and that a failed one leaves
        // it as it was.
        Exec(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = 'OLD-1' WHERE ELEVE_ID = %1").arg(lambotte));
        masson = AddStaff("Masson", "Hélène", "7123456", "");
        renard = AddStaff("Renard", "Paul", "7200002", "");
        collard = AddStaff("Collard", "Anne", "", "");
        // Her line in the file has an empty card number, so S-OLD must survive a transfer.
        servais = AddStaff("Servais", "Eva", "7300003", "S-OLD");
        // Loaded last, so that the model holds the rows and card numbers written above.
        ecole = Load();
    }

    // Writes the row by SQL, with an identifier from the PERSONNEL counter that is returned for
    // later lookups. The texts are converted from UTF-8, which keeps the accents of "Hélène".
    static int AddStaff(const char *nom, const char *prenom, const char *matricule, const char *carte)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("PERSONNEL"));
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, PRENOM, MATRICULE, CODE_CARTE) VALUES "
                                   "(:iId, :sNom, :sPrenom, :sMatricule, :sCarte)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sNom")).SetAsString(QString::fromUtf8(nom));
        q.ParamByName(QStringLiteral("sPrenom")).SetAsString(QString::fromUtf8(prenom));
        q.ParamByName(QStringLiteral("sMatricule")).SetAsString(QString::fromUtf8(matricule));
        q.ParamByName(QStringLiteral("sCarte")).SetAsString(QString::fromUtf8(carte));
        q.ExecSQL();
        return id;
    }

    // Each line as "name:pupil id or P staff id or ?".
    static QStringList Personnes(const std::vector<TLigneApSchool> &lignes)
    {
        QStringList out;
        for (const TLigneApSchool &l : lignes)
            out << QStringLiteral("%1:%2").arg(l.Nom, l.Eleve     ? QString::number(l.Eleve->ELEVE_ID)
                                                      : l.Membre ? QStringLiteral("P%1").arg(l.Membre->Id)
                                                                 : l.Remarques);
        return out;
    }

    static QString Carte(const char *table, const char *cle, int id)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(CODE_CARTE, '') FROM %1 WHERE %2 = %3")
                          .arg(QLatin1String(table), QLatin1String(cle))
                          .arg(id))
            .toString();
    }

    // Payments as "pupil/staff=amount", in identifier order.
    static QString Paiements()
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, MONTANT, TYPE_PAIEMENT, REMARQUE, DATE_PAIEMENT, "
                                   "ANNEE_SCOLAIRE, FLG_REMBOURSEMENT FROM REPAS_PAIEMENT ORDER BY REPAS_PAIEMENT_ID"));
        q.Open();
        QStringList out;
        // Columns with a fixed expected value are checked on each row here, so the returned text
        // carries just what differs. The date must be the DateMouvement set in Options.
        for (; !q.Eof(); q.Next()) {
            EXPECT_EQ(q.Fields(3).AsInteger(), 5);
            EXPECT_EQ(q.Fields(4).AsString(), kRemarqueTransfertApSchool);
            EXPECT_EQ(DateOnly(q.Fields(5).AsDateTime()), Day(2025, 6, 30));
            EXPECT_EQ(q.Fields(6).AsInteger(), kYear);
            EXPECT_EQ(q.Fields(7).AsInteger(), 0);
            out << QStringLiteral("%1/%2=%3")
                       .arg(q.Fields(0).AsInteger())
                       .arg(q.Fields(1).AsInteger())
                       .arg(q.Fields(2).AsCurrency().ToDouble());
        }
        return out.join(u' ');
    }

    // SoldesNegatifs isn't set here, and the transfer tests expect -3,20 and -5,00 to be written
    // with these options, so they rely on its default being true.
    TOptionsApSchool Options(bool parNom) const
    {
        TOptionsApSchool o;
        o.DateMouvement = Day(2025, 6, 30);
        o.TransfertEleves = true;
        o.TransfertPersonnel = true;
        o.RechercheNom = parNom;
        return o;
    }

    // Matching links the lines to pupils and staff of this model, and the transfer updates card
    // numbers in it, so it has to live as long as the lines in use.
    std::unique_ptr<TEcole> ecole;
    int lambotte = 0, delvaux = 0, fontaine = 0, wauters = 0;
    int masson = 0, renard = 0, collard = 0, servais = 0;
};

} // namespace

TEST_F(ImportApSchool, ReadsProfilesFieldsAndBalancesOfTheSample)
{
    const std::vector<TLigneApSchool> lignes = ReadApSchoolExport(Echantillon(), false);
    QStringList lues;
    for (const TLigneApSchool &l : lignes)
        lues << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                    .arg(l.Ligne)
                    .arg(l.Prenom, l.Profil(), l.MatriculeNiss, l.Solde, l.NumeroCarte)
                    .arg(l.Montant.ToDouble());
    EXPECT_EQ(lues, QStringList({
                        QStringLiteral("2|Arnaud|Eleve|4100001|12,50 €|C-1001|12.5"),
                        QStringLiteral("3|Chloé|Eleve|4100002-6|-3,20 €|C-1002|-3.2"),
                        QStringLiteral("4|Noé|Eleve|00503120123|0,00 €|C-1003|0"),
                        QStringLiteral("5|léa|Eleve| |7|C-1004|7"),
                        QStringLiteral("6|Pierre|Eleve|4199999|4,00 €||4"),
                        QStringLiteral("7|Marc|Eleve| |0||0"),
                        QStringLiteral("8|Tom|Eleve| |2,00 €||2"),
                        QStringLiteral("9|Hélène|Personnel|7 123 456|25,00 €|S-2001|25"),
                        QStringLiteral("10|Paul|Personnel|7200002|-5,00 €|S-2002|-5"),
                        QStringLiteral("11|anne|Personnel| |3,00 €|S-2003|3"),
                        QStringLiteral("12|Luc|Personnel|7999999|9,99 €||9.99"),
                        QStringLiteral("13|Eva|Personnel|7300003|1,00 €||1"),
                    }));

    // Every balance that reads as zero is left out, whatever its form.
    QStringList restantes;
    for (const TLigneApSchool &l : ReadApSchoolExport(Echantillon(), true))
        restantes << l.Nom;
    EXPECT_FALSE(restantes.contains(QStringLiteral("Fontaine")));
    EXPECT_FALSE(restantes.contains(QStringLiteral("Ghiot")));
    // Of the 12 persons, Fontaine ("0,00 €") and Ghiot ("0") go, which leaves 10.
    EXPECT_EQ(restantes.size(), 10);
}

TEST_F(ImportApSchool, AnUnreadableBalanceRefusesTheFileNamingItsLine)
{
    const QByteArray modele = Echantillon();
    // A decimal point, a thousands separator, letters, nothing, text after the amount and a lone
    // currency sign: each must be refused rather than read as some amount.
    for (const char *solde : {"12.50", "1.250,00 €", "abc", "", "12,50 € 3", "€"}) {
        QByteArray fichier = modele;
        fichier.replace(QByteArray("-3,20 \x80"), QByteArray(solde));
        try {
            ReadApSchoolExport(fichier, false);
            ADD_FAILURE() << solde << " was read";
        } catch (const EFichierApSchool &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ligne 3 "))) << solde << ": " << e.Message().toStdString();
        }
    }
    // A card number wider than the card's column would fail at the transfer.
    QByteArray carte = modele;
    // 31 characters is one too many and 30 still fits, so the pair fixes the limit on both sides.
    carte.replace(QByteArray("C-1002"), QByteArray(31, '7'));
    EXPECT_THROW(ReadApSchoolExport(carte, false), EFichierApSchool);
    carte = modele;
    carte.replace(QByteArray("C-1002"), QByteArray(30, '7'));
    EXPECT_EQ(ReadApSchoolExport(carte, false)[1].NumeroCarte, QString(30, QLatin1Char('7')));
    Currency m;
    for (const char *solde : {"0", "0,00 €", " 12,5\xc2\xa0€ ", "-0,01", "1250"})
        EXPECT_TRUE(LitSoldeApSchool(QString::fromUtf8(solde), m)) << solde;
}

// Whatever the bytes around the sample's lines (mangled, stray separators,
// high bytes, huge fields), the file is refused naming a line, or listed
// with every balance, card and number as the reader gives them alone.
TEST(ImportApSchoolHasard, AnyBytesAreRefusedNamingALineOrListedConsistently)
{
    const QByteArray modele = Echantillon();
    const QList<QByteArray> lignesModele = modele.split('\n');
    // Five of these 32 bytes are ';', so the draws often shift the fields of a row; commas, dashes
    // and digits disturb the balances.
    const QByteArray alphabet = QByteArrayLiteral(";;;;;,,,--0123456789 \r\n\t\x80\xE9\xA0\xFF\"abc");
    // The fixed seed makes runs of one build draw the same files, so a failure can be repeated.
    std::mt19937 hasard(20261216);
    // n must be above zero, which is why the callers add 1 to a length that may be zero; the
    // result lies from 0 to n - 1.
    const auto tirage = [&](int n) { return int(hasard() % unsigned(n)); };
    int refuses = 0, listes = 0;
    for (int tour = 0; tour < 300; ++tour) {
        QByteArray octets = lignesModele[0] + '\n';
        const int nombre = 1 + tirage(12);
        for (int i = 0; i < nombre; ++i) {
            QByteArray ligne = lignesModele[1 + tirage(int(lignesModele.size()) - 1)];
            // Draws 4 and 5 fall to the default and leave the row as it is, so about a third of
            // the rows stay as in the sample and some files can be accepted.
            switch (tirage(6)) {
            case 0: // cut anywhere
                ligne.truncate(tirage(int(ligne.size()) + 1));
                break;
            case 1: // a stray separator
                ligne.insert(tirage(int(ligne.size()) + 1), ';');
                break;
            case 2: // random bytes, high ones included
                // Up to 39 bytes are inserted, about one in three from the full range 0 to 255 and
                // the others from the alphabet. A '\n' among them cuts the row in two.
                for (int k = tirage(40); k > 0; --k)
                    ligne.insert(tirage(int(ligne.size()) + 1),
                                 tirage(3) == 0 ? char(tirage(256)) : alphabet[tirage(int(alphabet.size()))]);
                break;
            case 3: // a huge field
                ligne.insert(tirage(int(ligne.size()) + 1), QByteArray(1000 + tirage(20000), char('0' + tirage(10))));
                break;
            default:
                break;
            }
            octets += ligne + (tirage(2) ? "\r\n" : "\n");
        }
        const bool sansZero = tirage(2) == 0;
        std::vector<TLigneApSchool> lignes;
        // Only the reader's own refusal is caught; an exception of another type would leave the
        // test and fail it.
        try {
            lignes = ReadApSchoolExport(octets, sansZero);
        } catch (const EFichierApSchool &e) {
            ++refuses;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Ligne ")));
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Aucune ligne n'a été chargée.")));
            continue;
        }
        ++listes;
        int precedente = 1;
        for (const TLigneApSchool &l : lignes) {
            EXPECT_GT(l.Ligne, precedente);
            EXPECT_LE(l.Ligne, nombre + 1);
            precedente = l.Ligne;
            Currency relu;
            ASSERT_TRUE(LitSoldeApSchool(l.Solde, relu)) << l.Solde.toStdString();
            EXPECT_EQ(relu, l.Montant);
            EXPECT_FALSE(sansZero && l.Montant.IsZero());
            EXPECT_LE(l.NumeroCarte.size(), 30);
            for (const QString &t : {l.NumeroCarte, l.Matricule, l.Niss})
                EXPECT_FALSE(t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n')) ||
                             t.contains(QLatin1Char('\t')));
            EXPECT_FALSE(l.MatriculeNiss.isEmpty());
        }
    }
    // Both outcomes were met: the draws reach the refusals and the lists.
    EXPECT_GT(refuses, 20);
    EXPECT_GT(listes, 20);
}

struct AppariementCase
{
    const char *name;
    bool parNom;
    bool negatifs;
    int inconnues, positifs, negatifsComptes;
};

TEST_F(ImportApSchool, MatchesByMatriculeSuffixNationalNumberAndNames)
{
    const QString p = QStringLiteral("P%1");
    // Without names, Wauters, Inconnu, Ghiot, Petit, collard and Dufour are unknown (6), Lambotte,
    // Masson and Servais are positive (3), Delvaux and Renard negative (2). Fontaine is known with
    // a zero balance and counts in neither, which makes 12. The name search moves Wauters and
    // collard from unknown to positive.
    const std::vector<AppariementCase> cases = {
        {"without the name search", false, true, 6, 3, 2},
        {"with the name search", true, true, 4, 5, 2},
        {"negative balances left", true, false, 4, 5, 0},
    };
    for (const AppariementCase &c : cases) {
        // Read again for each case, since matching writes its result into the lines.
        std::vector<TLigneApSchool> lignes = ReadApSchoolExport(Echantillon(), false);
        TOptionsApSchool o = Options(c.parNom);
        o.SoldesNegatifs = c.negatifs;
        const TComptesApSchool n = MatchApSchoolPersons(*ecole, lignes, o);
        EXPECT_EQ(n.Personnes, 12) << c.name;
        EXPECT_EQ(n.Inconnues, c.inconnues) << c.name;
        EXPECT_EQ(n.Positifs, c.positifs) << c.name;
        EXPECT_EQ(n.Negatifs, c.negatifsComptes) << c.name;
        const QString eleveInconnu = kEleveInconnu, personnelInconnu = kPersonnelInconnu;
        EXPECT_EQ(Personnes(lignes),
                  QStringList({QStringLiteral("Lambotte:%1").arg(lambotte),
                               QStringLiteral("Delvaux:%1").arg(delvaux),
                               QStringLiteral("Fontaine:%1").arg(fontaine),
                               QStringLiteral("WAUTERS:") + (c.parNom ? QString::number(wauters) : eleveInconnu),
                               QStringLiteral("Inconnu:") + eleveInconnu, QStringLiteral("Ghiot:") + eleveInconnu,
                               QStringLiteral("Petit:") + eleveInconnu, QStringLiteral("Masson:") + p.arg(masson),
                               QStringLiteral("Renard:") + p.arg(renard),
                               QStringLiteral("collard:") + (c.parNom ? p.arg(collard) : personnelInconnu),
                               QStringLiteral("Dufour:") + personnelInconnu,
                               QStringLiteral("Servais:") + p.arg(servais)}))
            << c.name;

        // The printed lists: unknown persons whose balance is not zero.
        QStringList eleves, personnel;
        // The flag chooses staff (true) or pupils (false). Ghiot is unknown too but absent from
        // the lists because the balance is zero.
        for (const TLigneApSchool *l : NonIdentifiesApSchool(lignes, false))
            eleves << l->Nom;
        for (const TLigneApSchool *l : NonIdentifiesApSchool(lignes, true))
            personnel << l->Nom;
        EXPECT_EQ(eleves, c.parNom ? QStringList({QStringLiteral("Inconnu"), QStringLiteral("Petit")})
                                   : QStringList({QStringLiteral("WAUTERS"), QStringLiteral("Inconnu"),
                                                  QStringLiteral("Petit")}))
            << c.name;
        EXPECT_EQ(personnel, c.parNom ? QStringList({QStringLiteral("Dufour")})
                                      : QStringList({QStringLiteral("collard"), QStringLiteral("Dufour")}))
            << c.name;
    }
}

// Started twice, the transfer writes each balance once; an empty card number
// in the file leaves the stored one; only the chosen recipients are written.
TEST_F(ImportApSchool, TransferWritesCardsAndBalancesOnce)
{
    std::vector<TLigneApSchool> lignes = ReadApSchoolExport(Echantillon(), false);
    // Pupils only and no negative balance: Lambotte's 12,50 and Wauters's 7 remain, so the call
    // below returns 2.
    TOptionsApSchool eleves = Options(true);
    eleves.TransfertPersonnel = false;
    eleves.SoldesNegatifs = false;
    MatchApSchoolPersons(*ecole, lignes, eleves);
    EXPECT_EQ(TransferApSchoolBalances(*ecole, lignes, eleves), 2);
    EXPECT_EQ(Paiements(), QStringLiteral("%1/0=12.5 %2/0=7").arg(lambotte).arg(wauters));
    EXPECT_EQ(Carte("PERSONNEL", "PERSONNEL_ID", masson), QString());
    // Her card number is written although her negative balance is left out, so the one doesn't
    // depend on the other.
    EXPECT_EQ(Carte("ELEVES", "ELEVE_ID", delvaux), QStringLiteral("C-1002"));

    const TOptionsApSchool tous = Options(true);
    // The lines aren't matched again: the first match had already found the staff, though they
    // weren't recipients. The five new payments are for Delvaux, Masson, Renard, Collard and
    // Servais; the two already written are skipped.
    EXPECT_EQ(TransferApSchoolBalances(*ecole, lignes, tous), 5);
    EXPECT_EQ(TransferApSchoolBalances(*ecole, lignes, tous), 0);
    // The first call's two payments come first by identifier, then the second call's in the order
    // of the file.
    EXPECT_EQ(Paiements(), QStringLiteral("%1/0=12.5 %2/0=7 %3/0=-3.2 0/%4=25 0/%5=-5 0/%6=3 0/%7=1")
                               .arg(lambotte)
                               .arg(wauters)
                               .arg(delvaux)
                               .arg(masson)
                               .arg(renard)
                               .arg(collard)
                               .arg(servais));
    // Fontaine gets a card in spite of a zero balance, and Servais keeps S-OLD because her line
    // has none.
    const QList<std::tuple<const char *, const char *, int, QString>> cartes = {
        {"ELEVES", "ELEVE_ID", lambotte, QStringLiteral("C-1001")},
        {"ELEVES", "ELEVE_ID", fontaine, QStringLiteral("C-1003")},
        {"ELEVES", "ELEVE_ID", wauters, QStringLiteral("C-1004")},
        {"PERSONNEL", "PERSONNEL_ID", masson, QStringLiteral("S-2001")},
        {"PERSONNEL", "PERSONNEL_ID", collard, QStringLiteral("S-2003")},
        {"PERSONNEL", "PERSONNEL_ID", servais, QStringLiteral("S-OLD")},
    };
    for (const auto &[table, cle, id, carte] : cartes)
        EXPECT_EQ(Carte(table, cle, id), carte) << table << " " << id;
    EXPECT_EQ(ecole->GetEleveById(lambotte)->CODE_CARTE, QStringLiteral("C-1001"));
}

// A payment that cannot be written leaves no payment and every card number
// as it was, in the database and in memory; the same call then succeeds.
TEST_F(ImportApSchool, AFaultInsideTheTransferLeavesAllAsBefore)
{
    std::vector<TLigneApSchool> lignes = ReadApSchoolExport(Echantillon(), false);
    const TOptionsApSchool tous = Options(true);
    MatchApSchoolPersons(*ecole, lignes, tous);
    TDatabase *db = DataModule1->DBItm;
    // Renard is the fifth of the seven payments in file order, so there are earlier writes to undo
    // when this one fails.
    const QString quand = QStringLiteral("NEW.PERSONNEL_ID = %1").arg(renard);
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(QStringLiteral("CREATE OR REPLACE FUNCTION panne_ap() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_ap BEFORE INSERT ON REPAS_PAIEMENT FOR EACH ROW "
                                   "WHEN (%1) EXECUTE FUNCTION panne_ap()")
                        .arg(quand));
    } else {
        // In SQLite, RAISE(ABORT) undoes the failing statement and leaves the transaction open, so
        // the earlier rows disappear only if the transfer itself rolls back.
        db->Execute(QStringLiteral("CREATE TRIGGER panne_ap BEFORE INSERT ON REPAS_PAIEMENT WHEN %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END")
                        .arg(quand));
    }
    EXPECT_THROW(TransferApSchoolBalances(*ecole, lignes, tous), EDistributor);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")).toInt(), 0);
    EXPECT_EQ(Carte("ELEVES", "ELEVE_ID", lambotte), QStringLiteral("OLD-1"));
    EXPECT_EQ(Carte("PERSONNEL", "PERSONNEL_ID", masson), QString());
    // Memory is checked as well as the tables, since a rollback in the database doesn't restore
    // the loaded objects.
    EXPECT_EQ(ecole->GetEleveById(lambotte)->CODE_CARTE, QStringLiteral("OLD-1"));
    EXPECT_EQ(ecole->GetPersonnels()->FindByMatricule(QStringLiteral("7123456"))->CodeCarte, QString());

    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_ap ON REPAS_PAIEMENT"));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_ap"));
    // Of 12 lines, 4 are unknown and Fontaine's balance is zero, so 7 payments are written. The
    // lines aren't matched again, so the failed call must leave their links usable and not count
    // them as done.
    EXPECT_EQ(TransferApSchoolBalances(*ecole, lignes, tous), 7);
    EXPECT_EQ(Carte("ELEVES", "ELEVE_ID", lambotte), QStringLiteral("C-1001"));
}
