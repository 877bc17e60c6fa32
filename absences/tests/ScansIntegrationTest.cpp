// Scan files read into review rows, and those rows integrated into the
// registers: what each kind of scan leaves in the tables.
#include "absences/tests/AbsencesFixture.h"

#include "absences/EchangeScans.h"
#include "core/base/TextRoutines.h"
#include "absences/IntegrationScans.h"
#include "absences/TerminalScanner.h"
#include "model/school/Class_Personnel.h"
#include "students/TelephoneScanner.h"
#include "absences/RepasScans.h"
#include "absences/ScanFichier.h"
#include "core/base/TextRoutines.h"
#include "core/base/DateRoutines.h"
#include "model/student/Class_Eleve.h"

#include <QTemporaryDir>
#include <QTextStream>

namespace {

// 7 October 2024 is a Monday; the fixture's clock says 15 January 2025.
const TDateTime kLundiScan = TDateTime::EncodeDate(2024, 10, 7);

// The meals as a fake: counts the meals asked, refuses a second one a day.
class RepasScansFake : public TRepasScans
{
public:
    // One key for each accepted meal, made of the pupil's id and the short date. Its size is
    // therefore the number of meals recorded.
    QStringList repas;
    bool EnregistreRepasScan(TEcole *, TEleve *eleve, TDateTime date) override
    {
        const QString cle = QString::number(eleve->ELEVE_ID) + FormatDateShort(date);
        if (repas.contains(cle))
            return false;
        repas << cle;
        return true;
    }
    Currency SoldeRepas(TEleve *) override { return {}; }
    int CategorieTarif(TEleve *) override { return 1; }
    Currency SoldeRepasPersonnel(TPersonnel *) override { return {}; }
    void PresencesRepas(TEcole *, QList<TEleve *> &, TDateTime) override {}
    void SupprimePresenceRepas(TEcole *, TEleve *, TDateTime) override {}
};

// Gives the tests a loaded year, its first two pupils, a day of eight periods and a fake for the
// meals. Most tests decode text lines into rows, integrate them and then read the tables back with
// SQL, so what they check is what was stored and not what the objects remember.
class Scans : public AbsencesDb
{
protected:
    Scans()
    {
        ecole = LoadYear();
        ecole->CodeUtilisateur = QStringLiteral("SECR");
        eleve = ecole->GetEleveById(school.studentIds.at(0));
        autre = ecole->GetEleveById(school.studentIds.at(1));
        // These settings are global and outlive a test, so they are set again for each one;
        // HalfDaysAndJustifiedLateWithoutModel, for instance, switches SCANALLPER on. The morning
        // ends at period 5 and the afternoon starts at 6.
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.ABS_AM_FIN = 5;
        GlobalParams.ABS_PM_DEB = 6;
        GlobalParams.SCANALLPER = false;
        GlobalParams.NEW_SCAN = false;
        auto fake = std::make_unique<RepasScansFake>();
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        // It does not own the fake and must not be used once SetRepasScans has received another
        // one.
        repas = fake.get();
        SetRepasScans(std::move(fake));
    }
    // Takes the fake out again so that it does not stay installed after the test.
    ~Scans() override { SetRepasScans(nullptr); }

    // Writes the bytes untouched, line ends and byte-order mark included, since the file is not
    // opened in text mode. The name is fixed, so a second call in a test replaces the first file.
    // The QFile closes on return, before the caller reads the path.
    QString Fichier(const QByteArray &contenu)
    {
        const QString chemin = dir.filePath(QStringLiteral("scan.txt"));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
        return chemin;
    }

    // The day as the table holds it: a token a period, "." no row, else the
    // kind and the model code of its justification.
    static QString Jour(int eleveId, TDateTime day)
    {
        QStringList tokens(8, QStringLiteral("."));
        TQueryInternal q;
        // The left joins keep absences that have no justification; for those the code stays empty
        // and the token is the bare kind, such as "1".
        q.SQL().Add(QStringLiteral(
            "SELECT A.HEURE, A.TYPE_ABSENCE, T.CODE_JUSTIF, T.TYPE_JUSTIF_ID FROM ABSENCES A "
            "LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
            "LEFT JOIN TYPE_JUSTIF T ON T.TYPE_JUSTIF_ID = J.TYPE_JUSTIF_ID "
            "WHERE A.ELEVE_ID = :iEleve AND A.DATE_ABS >= :dJour AND A.DATE_ABS < :dFin"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
        // The range runs up to the next midnight, excluded, so a row still belongs to the day if
        // its date carries a time.
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(day + 1.0);
        for (q.Open(); !q.Eof(); q.Next()) {
            const int p = q.Fields(0).AsInteger();
            QString code = q.Fields(2).AsString();
            // The presence model gets the fixed letter P whatever its own code is, so a recorded
            // presence shows as "0P".
            if (q.Fields(3).AsInteger() == kModelePresent)
                code = QStringLiteral("P");
            // Periods are numbered from 1 and the tokens from 0. A row outside 1 to 8 would not
            // appear in the text.
            if (p >= 1 && p <= 8)
                tokens[p - 1] = QString::number(q.Fields(1).AsInteger()) + code;
        }
        return tokens.join(QLatin1Char(' '));
    }
    // Runs a query that must have a single parameter, iEleve, and return its count in the first
    // column.
    static int Compte(const QString &sql, int eleveId)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Saves a valid model that is the default either for late arrivals or for exits. Its code, R
    // or L, is what Jour then prints after the kind, as in "2R" or "0L". A year loaded earlier has
    // to be loaded again, as EachKindOfRowLeavesItsRecord does.
    int DefaultModel(const QString &libelle, bool retard)
    {
        TModeleJustificatifs models;
        auto *m = new TModeleJustificatif;
        m->Libelle = libelle;
        m->Code = retard ? QStringLiteral("R") : QStringLiteral("L");
        m->Valide = true;
        m->DefautRetard = retard;
        m->DefautLicenciement = !retard;
        models.Add(m);
        models.Save();
        return m->Id;
    }

    QTemporaryDir dir;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    TEleve *autre = nullptr;
    RepasScansFake *repas = nullptr;
};

TEST_F(Scans, LinesBecomeReviewRows)
{
    const QString mat = eleve->GetMatricule();
    struct Cas
    {
        const char *nom;
        QString ligne;
        // False means the line gives no row at all, as with a missing field or code -1. That
        // differs from a refused row, which is still shown to the user with state 8 and no pupil.
        bool row;
        QString date, type, heure;
        int etat;
        bool remarque;
    };
    // A line is code;date;matricule;time. Some codes carry a period: 603 is an exit at period 3
    // and 5 is a presence in period 5. Lunch and meal presences put a word in the time column, so
    // their 12:10 is not displayed.
    const Cas cas[] = {
        {"eight-digit date", "20;20241007;" + mat + ";08:47", true, "07/10/2024", "Retard injustifié", "08:47", -1,
         false},
        {"slashed date kept, seconds dropped", "21;7/10/2024;" + mat + ";08:47:59", true, "7/10/2024",
         "Retard justifié", "08:47", -1, false},
        {"byte-order mark", QString(QChar(0xFEFF)) + "40;20241007;" + mat + ";07:55", true, "07/10/2024", "Entrée",
         "07:55", -1, false},
        {"collapsed separators", "60;;20241007;;" + mat + ";15:10", true, "07/10/2024", "Sortie", "15:10", -1, false},
        {"three fields", "20;20241007;" + mat, false, {}, {}, {}, 0, false},
        {"cancelled", "-1;20241007;" + mat + ";08:00", false, {}, {}, {}, 0, false},
        {"lunch", "0;20241007;" + mat + ";12:10", true, "07/10/2024", "Présence", "Midi", -1, false},
        {"meal", "30;20241007;" + mat + ";12:10", true, "07/10/2024", "Présence", "Repas", -1, false},
        {"period", "5;20241007;" + mat + ";12:10", true, "07/10/2024", "Présence", "5", -1, false},
        {"absence", "50;20241007;" + mat + ";09:30", true, "07/10/2024", "Absence", "09:30", -1, false},
        {"exit at a period", "603;20241007;" + mat + ";10:30", true, "07/10/2024", "Sortie H3", "10:30", -1, false},
        {"lunch exit", "70;20241007;" + mat + ";12:05", true, "07/10/2024", "Sortie Midi", "12:05", -1, false},
        {"lunch return", "71;20241007;" + mat + ";13:05", true, "07/10/2024", "Entrée Midi", "13:05", -1, false},
        {"unknown pupil", "20;20241007;ZZ999;08:47", true, "07/10/2024", "Retard injustifié", "08:47", 8, false},
        {"date unreadable", "20;20241345;" + mat + ";08:47", true, "20241345", "Retard injustifié", "08:47", 8, true},
        {"slashed date with a long year", "20;7/10/2024603;" + mat + ";08:47", true, "7/10/2024603",
         "Retard injustifié", "08:47", 8, true},
        {"time unreadable", "20;20241007;" + mat + ";8h47", true, "07/10/2024", "Retard injustifié", "", 8, true},
        {"code not a number", "2A;20241007;" + mat + ";08:47", true, "07/10/2024", "2A", "", 8, true},
        {"matricule in lower case", "40;20241007;" + mat.toLower() + ";07:55", true, "07/10/2024", "Entrée", "07:55",
         -1, false},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TLigneScan row;
        // The row is fresh for each case, and the fields are compared only when a row is expected.
        ASSERT_EQ(DecodeLigneScan(ecole.get(), c.ligne, row), c.row);
        if (!c.row)
            continue;
        EXPECT_EQ(row.Date, c.date);
        EXPECT_EQ(row.Type, c.type);
        EXPECT_EQ(row.Heure, c.heure);
        EXPECT_EQ(row.Etat, c.etat);
        // A remark is expected for unreadable values, not for an unknown pupil, whose row is
        // refused without one. The text is printed if the check fails.
        EXPECT_EQ(!row.Remarque.isEmpty(), c.remarque) << row.Remarque.toStdString();
        if (c.etat == -1) {
            EXPECT_EQ(row.Eleve, eleve);
            EXPECT_EQ(row.Nom, eleve->GetNomPrenom());
            // The slashed date keeps its spelling in the Date column, yet the day behind it must
            // be the same Monday as for the eight-digit form.
            EXPECT_EQ(row.Jour, kLundiScan);
        } else {
            EXPECT_EQ(row.Eleve, nullptr); // never integrated
        }
    }
}

// Feeds 6000 made-up lines to the decoder and checks one rule: a row either has a pupil, and then
// a usable day, a label and a state other than refused, or it has no pupil and is refused. Lines
// that give no row are passed over.
TEST_F(Scans, RandomLinesNeverGiveAnIntegrableRowThatIsNotValid)
{
    const QString mat = eleve->GetMatricule();
    const QStringList morceaux{"20", "21", "0", "30", "40", "50", "60", "603", "612", "70", "71", "-1", "9", "x",
                               "20241007", "7/10/2024", "31/02/2024", "2024100", "08:47", "8:5", "25:00", "",
                               ";", ";;", mat, mat.toLower(), QString(QChar(0xFEFF)), "\r", "é"};
    // Days of the year and its neighbours, the calendar's ends, and years
    // QDate takes but the register cannot hold.
    const QStringList dates{"20241007", "7/10/2024", "7/10/24", "20230901", "20260731", "20260801", "20230731",
                            "00010101", "99991231", "1/1/-999", "31/12/9999", "1/1/0001", "1/1/+999",
                            "29/02/2100", "31/02/2024", "1/1/", "00000101", "31/12/10000"};
    const QStringList codes{"20", "21", "0", "30", "40", "50", "603", "70", "9", "-1"};
    int acceptees = 0, refuseesHorsAnnees = 0;
    // A fixed seed makes a failing line come back on the next run with the same C library.
    std::srand(1130);
    for (int i = 0; i < 6000; ++i) {
        QString ligne;
        // One draw a statement, in the order GCC took them: the same lines
        // under every compiler.
        if (i % 2 == 0) {
            // Pieces put together anyhow.
            const int n = std::rand() % 9;
            for (int k = 0; k < n; ++k) {
                // Two draws in three add a separator; otherwise two pieces run together, such as a
                // code glued to a date.
                const bool separateur = std::rand() % 3 != 0;
                const int morceau = std::rand() % int(morceaux.size());
                ligne += morceaux[morceau] + (separateur ? QStringLiteral(";") : QString());
            }
        } else {
            // A line of the right shape, its date often damaged: a digit
            // changed, a piece glued to it.
            const int code = std::rand() % int(codes.size());
            QString date = dates[std::rand() % int(dates.size())];
            // Of the four values, 0 overwrites one character with a digit, possibly a slash, 1
            // appends a piece, and 2 and 3 leave the date as it is. About half of these lines
            // therefore keep their date.
            const int abime = std::rand() % 4;
            if (abime == 0 && !date.isEmpty()) {
                const int position = std::rand() % int(date.size());
                date[position] = QLatin1Char(char('0' + std::rand() % 10));
            } else if (abime == 1) {
                date += morceaux[std::rand() % int(morceaux.size())];
            }
            // About one line in five names a pupil the year does not know, so it must be refused
            // whatever its date.
            const QString matricule = std::rand() % 5 == 0 ? QStringLiteral("ZZ999") : mat;
            ligne = codes[code] + ";" + date + ";" + matricule + ";08:47";
        }
        TLigneScan row;
        if (!DecodeLigneScan(ecole.get(), ligne, row))
            continue;
        SCOPED_TRACE(ligne.toStdString());
        // A row the integration would take has a day of the displayed year or
        // a neighbour, a known pupil and labels it can read.
        if (row.Eleve) {
            ++acceptees;
            EXPECT_FALSE(row.Jour.IsZero());
            // An assertion, because the school year is worked out from this day just below.
            ASSERT_TRUE(row.Jour.InRange());
            const int annee = SchoolYearOf(row.Jour);
            // The displayed year is 2024, so the bounds are that year and one on either side.
            EXPECT_GE(annee, 2023);
            EXPECT_LE(annee, 2025);
            EXPECT_NE(row.Etat, kEtatScanRefuse);
            EXPECT_FALSE(row.Type.isEmpty());
        } else {
            EXPECT_EQ(row.Etat, kEtatScanRefuse);
            // Counts refusals for this reason alone. Without the minimum checked at the end, the
            // test could pass while hardly touching the bounds.
            if (row.Remarque.contains(QStringLiteral("en dehors de l'année scolaire")))
                ++refuseesHorsAnnees;
        }
    }
    // The draws reach both sides of the bounds.
    EXPECT_GT(acceptees, 300);
    EXPECT_GT(refuseesHorsAnnees, 300);
}

TEST_F(Scans, DaysOutsideTheYearAndItsNeighboursAreRefusedWithTheirLine)
{
    // The days in the table assume this year. The accepted range then runs from 1 August 2023 to
    // 31 July 2026, and the table takes the day just outside each end.
    ASSERT_EQ(ecole->AnneeScolaire, 2024);
    const QString mat = eleve->GetMatricule();
    const QString hors = QStringLiteral("Date en dehors de l'année scolaire affichée et de ses voisines "
                                        "(2023-2024 à 2025-2026) : ");
    struct Cas
    {
        QString date;
        TDateTime jour;   // the row's day; 0 for a refused row
        QString remarque; // without its "Ligne n : "
    };
    const Cas cas[] = {
        {"20241007", kLundiScan, {}},
        {"7/10/24", kLundiScan, {}},
        {"20230901", TDateTime::EncodeDate(2023, 9, 1), {}}, // the year before: the integration asks
        {"31/07/2026", TDateTime::EncodeDate(2026, 7, 31), {}},
        {"20260801", {}, hors + "01/08/2026"},
        {"20230731", {}, hors + "31/07/2023"},
        {"01/01/0001", {}, hors + "01/01/0001"},
        {"00010101", {}, hors + "01/01/0001"},
        {"31/12/9999", {}, hors + "31/12/9999"},
        {"99991231", {}, hors + "31/12/9999"},
        // Dates QDate takes beyond the calendar of the register: never day 0.
        {"1/1/-999", {}, "Date illisible : 1/1/-999"},
        {"31/12/10000", {}, "Date illisible : 31/12/10000"},
        {"00000101", {}, "Date illisible : 00000101"},
    };
    // Because the blank line counts, case i stands on line i + 2 of the file: the first refused
    // date, 20260801, is case 4 and must be reported as "Ligne 6".
    QByteArray contenu = "\r\n"; // the first line is empty: numbers are the file's own
    for (const Cas &c : cas)
        contenu += ("20;" + c.date + ";" + mat + ";08:47\r\n").toUtf8();
    std::vector<TLigneScan> rows;
    bool inconnu = false;
    ASSERT_TRUE(LoadScanFile(ecole.get(), Fichier(contenu), rows, false, inconnu));
    // Refused dates still produce rows, so there is one for each case and rows and cases can be
    // compared by index.
    ASSERT_EQ(rows.size(), std::size(cas));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Cas &c = cas[i];
        SCOPED_TRACE(c.date.toStdString());
        EXPECT_EQ(rows[i].Jour, c.jour);
        if (c.remarque.isEmpty()) {
            EXPECT_EQ(rows[i].Eleve, eleve);
            EXPECT_EQ(rows[i].Etat, kEtatScanAucun);
            EXPECT_TRUE(rows[i].Remarque.isEmpty());
        } else {
            EXPECT_EQ(rows[i].Eleve, nullptr);
            EXPECT_EQ(rows[i].Etat, kEtatScanRefuse);
            EXPECT_EQ(rows[i].Remarque.toStdString(),
                      QString(QStringLiteral("Ligne %1 : ").arg(i + 2) + c.remarque).toStdString());
        }
    }
    // A refused date also leaves the row without a pupil, but it must not raise the flag for
    // unknown matricules.
    EXPECT_FALSE(inconnu);

    // The whole file integrated: the refused lines write nothing and ask
    // nothing; the neighbours' two days ask their question.
    ScriptedMessageResponder script({MessageAnswer::Yes, MessageAnswer::Yes});
    TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
    EXPECT_TRUE(integration.IntegrateScans(rows));
    EXPECT_EQ(script.Shown().size(), 2);
    EXPECT_NE(Jour(eleve->ELEVE_ID, kLundiScan), QStringLiteral(". . . . . . . ."));
    TQueryInternal q;
    // Looks for rows outside the three years, the upper limit being 1 August 2026, excluded. A
    // refused day that had slipped through as day 0 or as 9999 would be counted here.
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = :iEleve AND "
                               "(DATE_ABS < :dDebut OR DATE_ABS >= :dFin)"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(TDateTime::EncodeDate(2023, 8, 1));
    q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(TDateTime::EncodeDate(2026, 8, 1));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

TEST_F(Scans, ARowWithoutADayIsNeverWrittenNorAskedAbout)
{
    // Rows made otherwise than by the reader meet the same bounds.
    std::vector<TLigneScan> rows(2);
    // Starts from a valid row so that the pupil and the labels are right and the day, replaced
    // below, is the sole reason for a refusal.
    ASSERT_TRUE(DecodeLigneScan(ecole.get(), "20;20241007;" + eleve->GetMatricule() + ";08:47", rows[0]));
    rows[1] = rows[0];
    rows[0].Jour = TDateTime();
    rows[1].Jour = TDateTime::EncodeDate(9999, 12, 31);
    ScriptedMessageResponder script; // any box fails the test
    TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
    // Refused rows do not end the run: the result is still true.
    EXPECT_TRUE(integration.IntegrateScans(rows));
    EXPECT_TRUE(script.Shown().isEmpty());
    EXPECT_EQ(rows[0].Etat, kEtatScanRefuse);
    // No "Ligne n" in front here: the line number comes from reading a file, and these rows were
    // refused by the integration itself.
    EXPECT_EQ(rows[0].Remarque, QStringLiteral("Date illisible"));
    EXPECT_EQ(rows[1].Etat, kEtatScanRefuse);
    EXPECT_TRUE(rows[1].Remarque.startsWith(QStringLiteral("Date en dehors de l'année scolaire")));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = :iEleve"), eleve->ELEVE_ID), 0);
}

TEST_F(Scans, FileReadToItsEndWithOneWarningForUnknownCodes)
{
    const QByteArray mat = eleve->GetMatricule().toUtf8();
    // The string is cut after the byte-order mark because a hexadecimal escape takes in all the
    // hex digits that follow; joined, "\xBF20" would be one escape. The last line has no line end
    // and must still be read.
    const QString f = Fichier("\xEF\xBB\xBF" "20;20241007;" + mat + ";08:47\r\n"
                              "99;20241007;INCONNU1;08:00\r\n"
                              "12;31129999;" + mat + ";08:00\r\n"
                              "-1;20241007;" + mat + ";08:00\r\n"
                              "20;20241007\r\n"
                              "40;20241007;INCONNU2;08:00");
    std::vector<TLigneScan> rows;
    bool inconnu = false;
    ASSERT_TRUE(LoadScanFile(ecole.get(), f, rows, false, inconnu));
    // Six lines give four rows: the cancelled one and the one with two fields leave none. The two
    // unknown pupils and the refused date keep theirs.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Type, QStringLiteral("Retard injustifié"));
    EXPECT_EQ(rows[1].Nom, kEleveInconnuScan);
    EXPECT_EQ(rows[2].Etat, kEtatScanRefuse); // the refused date, reading went on
    EXPECT_TRUE(inconnu);
    // The fourth argument decides between adding and replacing: with true the same file is read on
    // top of the first four rows, which makes 8.
    ASSERT_TRUE(LoadScanFile(ecole.get(), f, rows, true, inconnu));
    EXPECT_EQ(rows.size(), 8u);

    bool averti = false;
    ScriptedMessageResponder script({MessageAnswer::Ok});
    // The first call shows the box and notes it in averti, so the second stays silent. The script
    // holds a single answer to match.
    AvertitMatriculesInconnus(inconnu, averti);
    AvertitMatriculesInconnus(inconnu, averti);
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, kAvertissementMatriculesInconnus);
    // A file that does not exist makes the read return false.
    EXPECT_FALSE(LoadScanFile(ecole.get(), dir.filePath(QStringLiteral("absent.txt")), rows, false, inconnu));
}

TEST_F(Scans, EachKindOfRowLeavesItsRecord)
{
    const int retardModel = DefaultModel(QStringLiteral("Retard justifié"), true);
    (void)retardModel;
    DefaultModel(QStringLiteral("Licenciement"), false);
    // The models were saved after the fixture loaded its year, so the year is loaded again to know
    // them. The user code and the pupil have to be set again as well, since they belonged to the
    // year just replaced; autre is not, and must not be used in this test.
    ecole = LoadYear();
    ecole->CodeUtilisateur = QStringLiteral("SECR");
    eleve = ecole->GetEleveById(school.studentIds.at(0));
    const QString mat = eleve->GetMatricule();
    const int id = eleve->ELEVE_ID;
    struct Cas
    {
        const char *nom;
        std::function<void()> avant;
        QString ligne;
        QString jour;
        int etat;
        QString remarque;
        QList<MessageAnswer> boites;
    };
    const QString libre = QStringLiteral(". . . . . . . .");
    // In these cases 08:47 falls in period 1, 09:20 and 09:30 in period 2, 10:00 and 10:30 in
    // period 3. A row with nothing to change still ends in state 5: a late arrival on a justified
    // absence is passed over, not refused. Before the first period the two kinds differ: a late at
    // 07:50 is refused with a box, while an absence at 07:30 ends in state 5 and writes nothing.
    const Cas cas[] = {
        {"late at 08:47 marks period 1", {}, "20;20241007;" + mat + ";08:47", "2 . . . . . . .", 5, {}, {}},
        {"justified late takes the default model", {}, "21;20241007;" + mat + ";09:20", ". 2R . . . . . .", 5, {},
         {}},
        {"late before the first period is refused", {}, "20;20241007;" + mat + ";07:50", libre, 8,
         kMessageRetardHorsPeriodes, {MessageAnswer::Ok}},
        {"late on an unjustified absence", [&] { AddPeriods(id, kLundiScan, {1}, kAbsent); },
         "20;20241007;" + mat + ";08:47", "2 . . . . . . .", 5, {}, {}},
        {"late on a justified absence is skipped",
         [&] { AddPeriods(id, kLundiScan, {1}, kAbsent, AddJustification(medical)); },
         "20;20241007;" + mat + ";08:47", "1M . . . . . . .", 5, {}, {}},
        {"late on a late period is skipped", [&] { AddPeriods(id, kLundiScan, {1}, kRetard); },
         "20;20241007;" + mat + ";09:00", "2 . . . . . . .", 5, {}, {}},
        {"presence of a period", {}, "3;20241007;" + mat + ";10:00", ". . 0P . . . . .", 5, {}, {}},
        {"period above TOTPERIODE", {}, "9;20241007;" + mat + ";10:00", libre, 8,
         "La période encodée est supérieure à la 8e heure", {}},
        {"absence of the scan's period", {}, "50;20241007;" + mat + ";09:30", ". 1 . . . . . .", 5, {}, {}},
        {"absence before the first period", {}, "50;20241007;" + mat + ";07:30", libre, 5, {}, {}},
        {"exit marks its period only", {}, "60;20241007;" + mat + ";10:30", ". . 0L . . . . .", 5, {}, {}},
        {"exit at period 6", {}, "606;20241007;" + mat + ";13:00", ". . . . . 0L . .", 5, {}, {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Empties the table first, so the day read at the end holds what this case prepared and
        // integrated and nothing from the one before.
        TQueryInternal del;
        del.SQL().Add(QStringLiteral("DELETE FROM ABSENCES"));
        del.ExecSQL();
        if (c.avant)
            c.avant();
        // Must come after the preparation: the pupil's register is dropped so that the integration
        // reads the rows just put in the table.
        eleve->ReleaseAbsences();
        // Starts without answers and receives one for each box the case expects. The count
        // compared at the end also catches a box that failed to appear.
        ScriptedMessageResponder script(std::initializer_list<MessageAnswer>{});
        for (MessageAnswer a : c.boites)
            script.Script(a);
        std::vector<TLigneScan> rows(1);
        ASSERT_TRUE(DecodeLigneScan(ecole.get(), c.ligne, rows[0]));
        TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
        EXPECT_TRUE(integration.IntegrateScans(rows));
        EXPECT_EQ(Jour(id, kLundiScan).toStdString(), c.jour.toStdString());
        EXPECT_EQ(rows[0].Etat, c.etat);
        EXPECT_EQ(rows[0].Remarque.toStdString(), c.remarque.toStdString());
        EXPECT_EQ(script.Shown().size(), c.boites.size());
    }
    // The late arrival keeps its time.
    std::vector<TLigneScan> rows(1);
    // The last case left a row in period 6 only, so the query on period 1 finds just the row of
    // this new day.
    ASSERT_TRUE(DecodeLigneScan(ecole.get(), "20;20241008;" + mat + ";08:47", rows[0]));
    TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
    ASSERT_TRUE(integration.IntegrateScans(rows));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT HEURE_RETARD FROM ABSENCES WHERE ELEVE_ID = :iEleve AND HEURE = 1"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(id);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(FormatTimeShort(q.Fields(0).AsDateTime()).toStdString(), "08:47");
}

TEST_F(Scans, HalfDaysAndJustifiedLateWithoutModel)
{
    const QString mat = eleve->GetMatricule();
    const int id = eleve->ELEVE_ID;
    // With this setting an absence scan covers the whole half day of its time and not just its
    // period.
    GlobalParams.SCANALLPER = true;
    AddPeriods(id, kLundiScan, {2}, kAbsent, AddJustification(medical));
    std::vector<TLigneScan> rows(2);
    ASSERT_TRUE(DecodeLigneScan(ecole.get(), "50;20241007;" + mat + ";09:30", rows[0]));
    // No default model for late arrivals was created in this test, so the justified late cannot be
    // recorded: the row is refused with a box, and the run goes on to return true.
    ASSERT_TRUE(DecodeLigneScan(ecole.get(), "21;20241007;" + mat + ";13:00", rows[1]));
    ScriptedMessageResponder script({MessageAnswer::Ok});
    TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
    EXPECT_TRUE(integration.IntegrateScans(rows));
    // The justified period stays; the morning's other periods become absent.
    EXPECT_EQ(Jour(id, kLundiScan).toStdString(), "1 1M 1 1 1 . . .");
    EXPECT_EQ(rows[1].Etat, kEtatScanRefuse);
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text, kMessageRetardSansJustificatif);

    // A day without rows takes the whole afternoon at once.
    std::vector<TLigneScan> apresMidi(1);
    // At 14:00 the half day is the afternoon, periods 6 to 8, which follows from ABS_PM_DEB = 6
    // and TOTPERIODE = 8.
    ASSERT_TRUE(DecodeLigneScan(ecole.get(), "50;20241008;" + mat + ";14:00", apresMidi[0]));
    EXPECT_TRUE(integration.IntegrateScans(apresMidi));
    EXPECT_EQ(Jour(id, TDateTime::EncodeDate(2024, 10, 8)).toStdString(), ". . . . . 1 1 1");
}

TEST_F(Scans, MovementsLunchRowsAndMeals)
{
    const QString mat = eleve->GetMatricule();
    const int id = eleve->ELEVE_ID;
    std::vector<TLigneScan> rows;
    // Two entries and two meals of the same pupil are there on purpose: the repeats must change
    // nothing yet still end as done.
    for (const QString &l : QStringList{"40;20241007;" + mat + ";07:55", "40;20241007;" + mat + ";08:05",
                             "70;20241007;" + mat + ";12:05", "71;20241007;" + mat + ";13:10",
                             "0;20241007;" + mat + ";12:10", "30;20241007;" + mat + ";12:11",
                             "30;20241007;" + mat + ";12:12", "40;20241007;" + autre->GetMatricule() + ";09:00"}) {
        rows.emplace_back();
        ASSERT_TRUE(DecodeLigneScan(ecole.get(), l, rows.back()));
    }
    TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
    ASSERT_TRUE(integration.IntegrateScans(rows));
    for (const TLigneScan &r : rows)
        EXPECT_EQ(r.Etat, kEtatScanFait) << r.Type.toStdString();
    // Entries go to today (the clock's 15 January), the first one stays.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT DATE_JOUR, HEURE_ENTREE, MIDI_SORTIE, MIDI_ENTREE FROM ENTREE_SORTIE "
                               "WHERE ELEVE_ID = :iEleve ORDER BY DATE_JOUR"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(id);
    q.Open();
    // Lunch movements go to the day of the scan and entries to today, hence one row for 7 October
    // and one for 15 January. The lunch exit and return share the first.
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(DateOnly(q.Fields(0).AsDateTime()), kLundiScan);
    EXPECT_EQ(FormatTimeShort(q.Fields(2).AsDateTime()), QStringLiteral("12:05"));
    EXPECT_EQ(FormatTimeShort(q.Fields(3).AsDateTime()), QStringLiteral("13:10"));
    q.Next();
    EXPECT_EQ(DateOnly(q.Fields(0).AsDateTime()), TDateTime::EncodeDate(2025, 1, 15));
    // The entry of 07:55 came first; the later 08:05 does not replace it.
    EXPECT_EQ(FormatTimeShort(q.Fields(1).AsDateTime()), QStringLiteral("07:55"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES_MIDI WHERE ELEVE_ID = :iEleve"), id), 1);
    // The fake refused the second meal of the day, so a single key was kept.
    EXPECT_EQ(repas->repas.size(), 1);
}

TEST_F(Scans, OutOfYearQuestionAndErrorsEndTheRun)
{
    const QString mat = eleve->GetMatricule();
    // The middle scan is dated 5 January 2024, which belongs to the school year before the
    // displayed one, so it raises the question between two ordinary rows.
    const QStringList lignes{"3;20241007;" + mat + ";09:00", "4;20240105;" + mat + ";09:00",
                             "5;20241007;" + mat + ";09:00"};
    struct Cas
    {
        const char *nom;
        MessageAnswer reponse;
        bool resultat;
        QString jour;
    };
    // The answer decides about the rest of the file, not about the row itself: period 5 is written
    // after Yes and missing after No, while the row of January ends refused both ways.
    const Cas cas[] = {
        {"yes goes on", MessageAnswer::Yes, true, ". . 0P . 0P . . ."},
        {"no ends the run, earlier rows stay", MessageAnswer::No, false, ". . 0P . . . . ."},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TQueryInternal del;
        del.SQL().Add(QStringLiteral("DELETE FROM ABSENCES"));
        del.ExecSQL();
        std::vector<TLigneScan> rows(3);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(DecodeLigneScan(ecole.get(), lignes[i], rows[size_t(i)]));
        ScriptedMessageResponder script({c.reponse});
        int selection = -1;
        TSuiviIntegration suivi;
        // Keeps the last row number the integration reported. It is 1 in both cases, although row
        // 2 is integrated after Yes, so the callback points at the row the question is about.
        suivi.selectionne = [&](int r) { selection = r; };
        TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
        EXPECT_EQ(integration.IntegrateScans(rows, suivi), c.resultat);
        EXPECT_EQ(Jour(eleve->ELEVE_ID, kLundiScan).toStdString(), c.jour.toStdString());
        EXPECT_EQ(rows[1].Etat, kEtatScanRefuse);
        EXPECT_EQ(selection, 1);
    }

    // A meal without a default type reaches the error box and stops.
    class RepasEnErreur : public RepasScansFake
    {
    public:
        // Throws for any meal, which stands for a failure in the middle of a batch. The text of
        // the exception must appear inside the error box.
        bool EnregistreRepasScan(TEcole *, TEleve *, TDateTime) override
        {
            throw Exception(QStringLiteral("Aucun type de repas par défaut n'est attribué au scanner."));
        }
    };
    // From here on the fixture's repas pointer must not be used, as its fake has been replaced.
    SetRepasScans(std::make_unique<RepasEnErreur>());
    TQueryInternal del;
    del.SQL().Add(QStringLiteral("DELETE FROM ABSENCES"));
    del.ExecSQL();
    eleve->ReleaseAbsences();
    // The batch is rolled back and written again up to the failing row: the
    // row before it stays recorded, once.
    std::vector<TLigneScan> rows(3);
    // A good row, a failing one and a good one. The first must end as done and recorded, while the
    // failing row and the one never reached keep their starting state, so they can be told from
    // refused ones.
    ASSERT_TRUE(DecodeLigneScan(ecole.get(), "3;20241007;" + mat + ";09:00", rows[0]));
    ASSERT_TRUE(DecodeLigneScan(ecole.get(), "30;20241007;" + mat + ";12:00", rows[1]));
    ASSERT_TRUE(DecodeLigneScan(ecole.get(), "7;20241007;" + mat + ";12:00", rows[2]));
    ScriptedMessageResponder script({MessageAnswer::Ok});
    TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
    EXPECT_FALSE(integration.IntegrateScans(rows));
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_EQ(script.Shown()[0].text,
              QStringLiteral("Une erreur s'est produite durant l'intégration dans Quio.\r\nAucun type de repas par "
                             "défaut n'est attribué au scanner.\r\nVeuillez contacter le support Quio."));
    EXPECT_EQ(rows[0].Etat, kEtatScanFait);
    EXPECT_EQ(rows[1].Etat, kEtatScanAucun);
    EXPECT_EQ(rows[2].Etat, kEtatScanAucun);
    EXPECT_EQ(Jour(eleve->ELEVE_ID, kLundiScan).toStdString(), ". . 0P . . . . .");
    // Counts the justifications of this type that an absence of the pupil refers to. Two would
    // mean that writing the batch again had recorded the first row a second time.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM JUSTIFICATIFS J WHERE J.TYPE_JUSTIF_ID = 19 AND EXISTS "
                                    "(SELECT 1 FROM ABSENCES A WHERE A.JUSTIF_ID = J.JUSTIF_ID AND A.ELEVE_ID = "
                                    ":iEleve)"),
                     eleve->ELEVE_ID),
              1);
}

TEST_F(Scans, RegistersReleasedEveryFortyPupils)
{
    // Forty pupils fill the list and one more is needed to make it start over.
    ASSERT_GE(school.studentIds.size(), 41);
    TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
    const TDateTime mardi = TDateTime::EncodeDate(2024, 10, 8);
    // Forty calls for the same pupil count him once: the limit is on distinct pupils, not on rows.
    for (int i = 0; i < 40; ++i)
        integration.AddPresencePeriode(1, eleve, mardi);
    EXPECT_EQ(integration.ElevesTouches().size(), 1);
    // Starts at 1 because pupil 0 is already in the list; 39 more make 40, which is still allowed.
    for (int i = 1; i < 40; ++i)
        integration.AddPresencePeriode(1, ecole->GetEleveById(school.studentIds.at(i)), mardi);
    EXPECT_EQ(integration.ElevesTouches().size(), 40);
    TEleve *quarante = ecole->GetEleveById(school.studentIds.at(40));
    // The forty-first pupil empties the list before he is added, so he is the one left in it.
    // Clearing afterwards would drop the register being worked on.
    EXPECT_EQ(integration.AddRetard(quarante, false, TDateTime::EncodeTime(9, 0, 0), mardi), kRetardEnregistre);
    ASSERT_EQ(integration.ElevesTouches().size(), 1);
    EXPECT_EQ(integration.ElevesTouches().at(0), quarante);
    // Releasing the registers loses nothing: the forty others each keep one presence, including
    // pupil 0, who was sent forty times.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE TYPE_ABSENCE = 0 AND ELEVE_ID <> :iEleve"),
                     quarante->ELEVE_ID),
              40);
}

// A pupil's later rows see what his earlier ones wrote, whether his register
// was released in between (40 other pupils late) or not, and the absences
// that follow the releases read their registers too.
TEST_F(Scans, LaterRowsOfAPupilSeeHisEarlierOnesAcrossReleases)
{
    const int n = static_cast<int>(school.studentIds.size());
    // Counts the pupils other than the first. With 39 there are 40 in all and the list just fills;
    // 40 and 41 pass the limit by one and two; 58 goes well beyond it.
    for (const int autres : {39, 40, 41, 58}) {
        SCOPED_TRACE(autres);
        ASSERT_GT(n, autres);
        TQueryInternal del;
        del.SQL().Add(QStringLiteral("DELETE FROM ABSENCES"));
        del.ExecSQL();
        // The table was emptied behind the loaded registers, so they are released to keep the
        // previous pass out of this one.
        ecole->ReleaseAbsencesEleves();
        QStringList lignes{"20;20241007;" + eleve->GetMatricule() + ";08:47"};
        for (int i = 1; i <= autres; ++i)
            lignes << "20;20241007;" + ecole->GetEleveById(school.studentIds.at(i))->GetMatricule() + ";08:47";
        // Period 1 is late already: the absence leaves it, marks period 2.
        lignes << "50;20241007;" + eleve->GetMatricule() + ";08:47"
               << "50;20241007;" + eleve->GetMatricule() + ";09:30";
        // Absences in period 2 for the other pupils, whose registers may have been released since
        // their late arrival in period 1.
        for (int i = 1; i <= autres; ++i)
            lignes << "50;20241007;" + ecole->GetEleveById(school.studentIds.at(i))->GetMatricule() + ";09:30";
        // Repeats the very first scan at the end: period 1 is already late, so nothing changes but
        // the row still ends as done.
        lignes << "20;20241007;" + eleve->GetMatricule() + ";08:47";
        std::vector<TLigneScan> rows;
        for (const QString &l : lignes) {
            rows.emplace_back();
            ASSERT_TRUE(DecodeLigneScan(ecole.get(), l, rows.back()));
        }
        TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
        ASSERT_TRUE(integration.IntegrateScans(rows));
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r].Etat, kEtatScanFait) << r;
        for (int i = 0; i <= autres; ++i)
            EXPECT_EQ(Jour(school.studentIds.at(i), kLundiScan).toStdString(), "2 1 . . . . . .") << i;
        // No pupil has id -1, so the condition lets the whole table through. Two rows a pupil are
        // expected, 80 when there are 39 others; more would mean a period written twice.
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID <> :iEleve"), -1),
                  2 * (autres + 1));
    }
}

// Entries of a file: each pupil's first entry of today is written once, the
// ones already there stay, whether the pupils are many or few.
TEST_F(Scans, EntriesOfAFileKeepTheFirstEntryOfEachPupil)
{
    // The clock's day and not the scans' 7 October, since an entry is recorded on the day of the
    // integration.
    const TDateTime aujourdhui = TDateTime::EncodeDate(2025, 1, 15);
    const int n = static_cast<int>(school.studentIds.size());
    for (const int eleves : {3, 55}) {
        SCOPED_TRACE(eleves);
        ASSERT_GE(n, eleves);
        TQueryInternal del;
        del.SQL().Add(QStringLiteral("DELETE FROM ENTREE_SORTIE"));
        del.ExecSQL();
        // Pupils 0 and 2 entered at 07:30 before the file.
        for (int i : {0, 2}) {
            TQueryInternal ins;
            ins.SQL().Add(QStringLiteral("INSERT INTO ENTREE_SORTIE (ELEVE_ID, DATE_JOUR, HEURE_ENTREE) VALUES "
                                         "(:iEleve, :dJour, :dHeure)"));
            ins.ParamByName(QStringLiteral("iEleve")).SetAsInteger(school.studentIds.at(i));
            ins.ParamByName(QStringLiteral("dJour")).SetAsDateTime(aujourdhui);
            ins.ParamByName(QStringLiteral("dHeure")).SetAsDateTime(TDateTime::EncodeTime(7, 30, 0));
            ins.ExecSQL();
        }
        QStringList lignes;
        for (int i = 0; i < eleves; ++i)
            lignes << "40;20241007;" + ecole->GetEleveById(school.studentIds.at(i))->GetMatricule() + ";08:05";
        // Pupil 1 scanned twice: the first time stays.
        lignes << "40;20241007;" + autre->GetMatricule() + ";08:40";
        std::vector<TLigneScan> rows;
        for (const QString &l : lignes) {
            rows.emplace_back();
            ASSERT_TRUE(DecodeLigneScan(ecole.get(), l, rows.back()));
        }
        TIntegrationScans integration(ecole.get(), QStringLiteral("SECR"));
        ASSERT_TRUE(integration.IntegrateScans(rows));
        // An entry that is not kept, because an earlier one exists, still ends as done and not
        // refused.
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(rows[r].Etat, kEtatScanFait) << r;
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, HEURE_ENTREE FROM ENTREE_SORTIE WHERE DATE_JOUR = :dJour"));
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(aujourdhui);
        QMap<int, QString> heures;
        for (q.Open(); !q.Eof(); q.Next()) {
            // Checked before inserting, because the map holds one value a pupil and would hide a
            // second row.
            EXPECT_FALSE(heures.contains(q.Fields(0).AsInteger())) << "two rows";
            heures.insert(q.Fields(0).AsInteger(), FormatTimeShort(q.Fields(1).AsDateTime()));
        }
        ASSERT_EQ(heures.size(), eleves);
        for (int i = 0; i < eleves; ++i)
            EXPECT_EQ(heures.value(school.studentIds.at(i)).toStdString(), i == 0 || i == 2 ? "07:30" : "08:05")
                << i;
    }
}

TEST_F(Scans, StudentListForThePhone)
{
    // A pupil with a particular exit permission, a staff member without
    // matricule, a ";" in a first name.
    TQueryInternal q;
    // Makes autre differ from the first pupil in his exit permission, which is compared in fields
    // 10 and 26 near the end.
    q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET TYPE_SORTIE_AUTO = 2 WHERE ELEVE_ID = :iEleve"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(autre->ELEVE_ID);
    q.ExecSQL();
    TQueryInternal p;
    p.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = '' WHERE PERSONNEL_ID = :iId"));
    p.ParamByName(QStringLiteral("iId")).SetAsInteger(school.staffIds.at(0));
    p.ExecSQL();
    TQueryInternal m;
    m.SQL().Add(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'P;0001' WHERE PERSONNEL_ID = :iId"));
    m.ParamByName(QStringLiteral("iId")).SetAsInteger(school.staffIds.at(1));
    m.ExecSQL();
    // The locality keeps its accents on the phone.
    TQueryInternal l;
    l.SQL().Add(QStringLiteral("UPDATE ADRESSE SET LOCALITE = 'Liège' WHERE ELEVE_ID = :iEleve"));
    l.ParamByName(QStringLiteral("iEleve")).SetAsInteger(school.studentIds.at(0));
    l.ExecSQL();
    // The changes above went to the tables, so the year is loaded again to see them, and both
    // pupils are fetched from the new one. The first name is changed on the object, so it has to
    // be set after this or the load would undo it.
    ecole = LoadYear();
    eleve = ecole->GetEleveById(school.studentIds.at(0));
    autre = ecole->GetEleveById(school.studentIds.at(1));
    eleve->PRENOM = QStringLiteral("Jérôme;Luc");

    QStringList presents;
    // Builds the expected order apart from the writer: class by class, pupil by pupil, without
    // those who left.
    for (int c = 0; c < ecole->NbClasses(); ++c)
        for (int s = 0; s < ecole->GetClasse(c)->NbEleves(); ++s)
            if (!ecole->GetClasse(c)->GetEleve(s)->FlgSortie)
                presents << ecole->GetClasse(c)->GetEleve(s)->GetMatricule();
    ASSERT_FALSE(presents.isEmpty());
    QStringList personnel;
    TPersonnels *staff = ecole->GetPersonnels();
    // Staff are expected if they are not archived and have a matricule that is not blank.
    for (int i = 0; i < staff->Count(); ++i)
        if (!staff->GetItem(i)->Archiver && !staff->GetItem(i)->Matricule.trimmed().isEmpty())
            personnel << staff->GetItem(i)->Matricule;
    // Makes sure the staff member with the ";" is really in the list; otherwise the replacement
    // below would prove nothing.
    ASSERT_TRUE(personnel.contains(QStringLiteral("P;0001")));
    EXPECT_LT(personnel.size(), staff->Count()); // the blank and the archived are left out
    // A ";" inside a value would shift the fields after it, so the file is expected to hold a
    // space there: "P;0001" becomes "P 0001".
    personnel.replaceInStrings(QStringLiteral(";"), QStringLiteral(" "));

    const QString fichier = dir.filePath(QStringLiteral("Eleves.txt"));
    QString erreur;
    ASSERT_TRUE(EcritElevesTxt(ecole.get(), fichier, {}, erreur)) << erreur.toStdString();
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Windows-1252, as the phones read it: "é" is one byte.
    const QByteArray octets = f.readAll();
    // The escape ends at the "g", which is not a hexadecimal digit, so this is the byte E8
    // followed by "ge".
    EXPECT_TRUE(octets.contains(";Li\xE8ge;"));
    QString texte;
    // Decodes byte by byte. The cast matters where char is signed: accented bytes would otherwise
    // arrive as negative numbers.
    for (const char b : octets)
        texte += Cp1252Char(static_cast<unsigned char>(b));
    const QStringList lignes = texte.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lignes.size(), presents.size() + personnel.size());
    QStringList matricules;
    for (int i = 0; i < lignes.size(); ++i) {
        SCOPED_TRACE(lignes[i].toStdString());
        EXPECT_TRUE(lignes[i].endsWith(QLatin1Char(';')));
        const QStringList champs = lignes[i].split(QLatin1Char(';'));
        matricules << champs[0];
        // Each line ends with ";", so the split yields one empty piece too many, taken off here.
        // Pupils come first with 27 fields and staff follow with 10.
        EXPECT_EQ(champs.size() - 1, i < presents.size() ? 27 : 10);
    }
    // Class order, the last pupil included, nobody twice, then the staff.
    EXPECT_EQ(matricules, presents + personnel);
    // Finds a pupil's line by his matricule with the ";" after it, so that one matricule beginning
    // like another cannot match. Without a match the list is empty and the size check that follows
    // stops the test.
    const auto ligneDe = [&](TEleve *e) -> QStringList {
        for (const QString &l : lignes)
            if (l.startsWith(e->GetMatricule() + QLatin1Char(';')))
                return l.split(QLatin1Char(';'));
        return {};
    };
    const QStringList premier = ligneDe(eleve);
    ASSERT_EQ(premier.size(), 28);
    // In the first name the accents are dropped and the ";" becomes a space, whereas the locality
    // checked above keeps its accent.
    EXPECT_EQ(premier[2], QStringLiteral("Jerome Luc"));
    EXPECT_EQ(premier[5], FormatTimestampCompact(DateOnly(ecole->GetDateDebutAnnee())));
    EXPECT_EQ(premier[10], QStringLiteral("1"));
    EXPECT_EQ(premier[26], QStringLiteral("2"));
    const QStringList particulier = ligneDe(autre);
    ASSERT_EQ(particulier.size(), 28);
    // The two pupils differ in both fields: "1" and "2" for the ordinary one, this text and "3"
    // for the one with permission type 2.
    EXPECT_EQ(particulier[10], QStringLiteral("Sortie particulière"));
    EXPECT_EQ(particulier[26], QStringLiteral("3"));
    QStringList staffLigne;
    for (const QString &l : lignes)
        if (l.startsWith(QStringLiteral("P 0001;")))
            staffLigne = l.split(QLatin1Char(';'));
    ASSERT_EQ(staffLigne.size(), 11);
    EXPECT_EQ(staffLigne[3], QStringLiteral("Personnel"));
    EXPECT_EQ(staffLigne[5], QStringLiteral("20240101000000"));

    // An unwritable file stops the exchange; the phone keeps its list.
    class TelephoneListe : public TTelephoneScanner
    {
    public:
        QMap<QString, QByteArray> fichiers;
        bool Disponible() override { return true; }
        bool EstConnecte() override { return true; }
        void CopieNouvellesImages(const QString &) override {}
        bool FichierExiste(const QString &c) override { return fichiers.contains(c); }
        void CopieVersPC(const QString &, const QString &) override {}
        void CopieVersTelephone(const QString &local, const QString &dossier) override
        {
            QFile l(local);
            l.open(QIODevice::ReadOnly);
            // The phone path is the target folder and the local file's name, so sending a file
            // again overwrites the earlier content under the same key.
            fichiers[dossier + QLatin1Char('/') + QFileInfo(local).fileName()] = l.readAll();
        }
        void Supprime(const QString &c) override { fichiers.remove(c); }
        void SupprimeDepuisDossier(const QString &, const QString &) override {}
    };
    TelephoneListe tel;
    tel.fichiers[QStringLiteral("FichiersKestraScan/Eleves.txt")] = "ancienne";
    ASSERT_TRUE(SendStudentListCable(ecole.get(), tel, dir.path(), {}));
    // Every line of the list ends with one CR LF, so their number equals the number of lines read
    // above. The old content had none.
    EXPECT_EQ(QString::fromUtf8(tel.fichiers.value(QStringLiteral("FichiersKestraScan/Eleves.txt")))
                  .count(QStringLiteral("\r\n")),
              lignes.size());
    // Puts the old content back so that the failed exchange below has something to leave
    // untouched.
    tel.fichiers[QStringLiteral("FichiersKestraScan/Eleves.txt")] = "ancienne";
    ScriptedMessageResponder script({MessageAnswer::Ok});
    // The folder does not exist, so the list cannot be written on the PC. The exchange must stop
    // there, with one box, before it touches the phone.
    EXPECT_FALSE(SendStudentListCable(ecole.get(), tel, dir.filePath(QStringLiteral("absent/dossier")), {}));
    ASSERT_EQ(script.Shown().size(), 1);
    EXPECT_TRUE(script.Shown()[0].text.startsWith(QStringLiteral("Une erreur s'est produite pendant l'ouverture")));
    EXPECT_EQ(tel.fichiers.value(QStringLiteral("FichiersKestraScan/Eleves.txt")), QByteArray("ancienne"));
}

} // namespace
