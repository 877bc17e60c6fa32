// The phone scan app: its codes turned into register entries, its lists
// processed, set aside or kept, the exchange by cable with a folder-backed
// phone and through the drop box of the vsftpd peer.
#include "absences/tests/AbsencesFixture.h"

#include "absences/ClientFtpScans.h"
#include "absences/EchangeScans.h"
#include "absences/TerminalScanner.h"
#include "core/base/DateRoutines.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/devicesync/SynchroScanner.h"
#include "model/student/Class_Eleve.h"
#include "students/PhotosEleves.h"
#include "students/TelephoneScanner.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <unistd.h>

namespace {

// 7 October 2024 is a Monday of the fixture's year.
const TDateTime kLundi = TDateTime::EncodeDate(2024, 10, 7);

// A missing file gives the marker "<absent>" instead of an empty array, so a test can tell a file
// that was not written from one written empty.
QByteArray ScanTelLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Creates the parent folders first, so a test can drop a file into a phone or server folder that
// does not exist yet. The local QFile closes on return, which flushes the bytes before the tested
// code opens the file. A failed ASSERT leaves this helper but not the test that called it.
void ScanTelEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

// Handed by address to the AbsencesDb constructor, so it must stay a plain function without
// arguments.
void ScanTelKiosques()
{
    RegisterKiosksSchema();
}

// Common ground of the cable and drop box tests: a database, a loaded school, its first pupil and
// a temporary folder tree for the lists and photos. The static helpers read the tables by SQL
// rather than through the loaded objects, so they show what was really stored.
class ScannerTelephone : public AbsencesDb
{
protected:
    ScannerTelephone() : AbsencesDb({60, 0, kYear}, &ScanTelKiosques)
    {
        // The expected days below depend on these settings: eight periods, the morning ending with
        // period 5 and the afternoon starting with period 6. They are globals that tests change,
        // SCANALLPER among them, so each construction sets them again.
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.ABS_AM_FIN = 5;
        GlobalParams.ABS_PM_DEB = 6;
        GlobalParams.SCANALLPER = false;
        dossiers.racine = racine.path();
        QString erreur;
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(dossiers.Cree(erreur)) << erreur.toStdString();
        Recharge();
    }
    void Recharge()
    {
        // Assigning ecole destroys the school loaded before, so the pupil has to be looked up
        // again in the new one. Do not keep a TEleve pointer across a call to Recharge.
        ecole = LoadYear();
        ecole->CodeUtilisateur = QStringLiteral("SECR");
        eleve = ecole->GetEleveById(school.studentIds.at(0));
    }
    // Stores one default model, for late arrivals or for dismissals. Its code is what Jour prints
    // after the kind: "2R" for a justified late arrival, "0L" for a dismissal. A test that adds
    // models calls Recharge afterwards, since the constructor has already loaded the school.
    static int DefaultModel(const QString &libelle, bool retard)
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
        // The id is read after Save and while the list that received the model is still in scope.
        return m->Id;
    }
    // The day as the table holds it: a token a period, "." no row, else the
    // kind and the code of its model ("P" the default presence).
    static QString Jour(int eleveId, TDateTime day)
    {
        QStringList tokens(8, QStringLiteral("."));
        TQueryInternal q;
        // The LEFT JOINs keep the rows that have no justification. With inner joins an unjustified
        // absence would vanish from the result and read as a free period.
        q.SQL().Add(
            QStringLiteral("SELECT A.HEURE, A.TYPE_ABSENCE, T.CODE_JUSTIF, T.TYPE_JUSTIF_ID FROM ABSENCES A "
                           "LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
                           "LEFT JOIN TYPE_JUSTIF T ON T.TYPE_JUSTIF_ID = J.TYPE_JUSTIF_ID "
                           "WHERE A.ELEVE_ID = :iEleve AND A.DATE_ABS >= :dJour AND A.DATE_ABS < :dFin"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
        // The upper bound is midnight of the next day and is excluded, so a row stamped with a
        // time of day still counts and the next day's rows do not.
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(day + 1.0);
        for (q.Open(); !q.Eof(); q.Next()) {
            const int p = q.Fields(0).AsInteger();
            QString code = q.Fields(2).AsString();
            if (q.Fields(3).AsInteger() == kModelePresent)
                code = QStringLiteral("P");
            // Period 3 goes to index 2. A period outside 1 to 8 is dropped instead of writing past
            // the list, and a second row for the same period would overwrite the first token, so
            // duplicates show up in a COUNT and not here.
            if (p >= 1 && p <= 8)
                tokens[p - 1] = QString::number(q.Fields(1).AsInteger()) + code;
        }
        return tokens.join(QLatin1Char(' '));
    }
    // Reads the first column of the first row without testing for an empty result, so it is meant
    // for queries such as COUNT(*) that give a row in every case.
    static int Compte(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // Gives "-" when the pupil has no exit row. There is no filter on the date, so the answer is
    // clear only while the pupil has at most one exit, which holds when Vide ran before or the
    // test records a single dismissal.
    static QString HeureSortie(int eleveId)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT HEURE_SORTIE FROM ENTREE_SORTIE WHERE ELEVE_ID = :iEleve"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.Open();
        return q.Eof() ? QStringLiteral("-") : FormatTimeShort(q.Fields(0).AsDateTime());
    }
    static TLignePresenceTelephone Ligne(int code, TDateTime date, const QString &id, int h, int m)
    {
        TLignePresenceTelephone l;
        l.ligne = 1;
        l.code = code;
        l.date = date;
        l.identifiant = id;
        l.heure = TDateTime::EncodeTime(h, m, 0);
        return l;
    }
    // The pupil's first field in a device file.
    QByteArray Cle() const { return QByteArray(eleve->GetMatricule().toLatin1()).append(';'); }
    // The photo stamped before the send starts.
    void PhotoDatee(const QColor &couleur)
    {
        QImage photo(8, 8, QImage::Format_RGB32);
        photo.fill(couleur);
        ASSERT_TRUE(eleve->SavePhoto(photo, true));
        TQueryInternal stamp;
        // The date is forced after SavePhoto, since a save that came later could put its own date
        // back over the chosen one.
        stamp.SQL().Add(
            QStringLiteral("UPDATE PHOTO_ELEVE SET DATE_MODIF = :dtModif WHERE ELEVE_ID = :iEleve"));
        stamp.ParamByName(QStringLiteral("dtModif"))
            .SetAsDateTime(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        stamp.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
        stamp.ExecSQL();
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 5, 0));
        // Back to the empty date, so that no value left in this global by an earlier step takes
        // part in the send.
        GlobalParams.TABL_PHOTO = TDateTime();
    }
    // Justifications are left in place: Jour starts from ABSENCES, so one without an absence row
    // does not appear in any day.
    static void Vide()
    {
        for (const char *table : {"ABSENCES", "ABSENCES_MIDI", "ENTREE_SORTIE"})
            DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }

    // Declared before dossiers because members are built in order and destroyed in reverse. The
    // folder is removed with everything in it when the fixture goes.
    QTemporaryDir racine;
    TDossiersScanner dossiers;
    std::unique_ptr<TEcole> ecole;
    // Points into the school held by ecole and is not deleted here; Recharge renews both together.
    TEleve *eleve = nullptr;
};

// Runs each case through TraiteLigne on an emptied day and compares the returned texts, the state
// and the rows in the tables. A new code needs one more entry in the table, not a new test.
TEST_F(ScannerTelephone, EachCodeLeavesItsEntryOrItsAnomaly)
{
    DefaultModel(QStringLiteral("Retard justifié"), true);
    DefaultModel(QStringLiteral("Licenciement"), false);
    // The school loaded by the constructor predates the two models, hence the reload. The number
    // and id below are taken from the pupil of the new school.
    Recharge();
    const QString mat = eleve->GetMatricule();
    const int id = eleve->ELEVE_ID;
    const QString libre = QStringLiteral(". . . . . . . .");
    struct Cas
    {
        const char *nom;
        std::function<void()> avant;
        TLignePresenceTelephone ligne;
        // heure holds either a time or a period number. An absence scanned at 09:30 gives "2", its
        // period, but one at 07:30 falls in no period and gives the time "07:30". An empty erreur
        // means that no anomaly is expected, and jour is the expected Monday in the notation of
        // Jour.
        QString type, heure, erreur, jour;
        int midi = 0;
        QString sortie = QStringLiteral("-");
    };
    // As the cases show, a small code is the period of a presence, 0 the midday one, 20 and 21 are
    // late arrivals, 50 an absence and 60 a dismissal at the scan's time. 605 is 60 followed by
    // period 5: the exit is 12:50 although the scan was at 09:00. For the other timed codes the
    // hour picks the period: 08:47 falls in period 1, 09:20 in 2, 10:30 in 3.
    const Cas cas[] = {
        {"midday presence", {}, Ligne(0, kLundi, mat, 12, 10), "Présence Midi", "12:10", {}, libre, 1},
        {"presence of period 3", {}, Ligne(3, kLundi, mat, 10, 0), "Présence", "3", {}, ". . 0P . . . . ."},
        {"presence replaces an unjustified absence",
         [&] { AddPeriods(id, kLundi, {3}, kAbsent); },
         Ligne(3, kLundi, mat, 10, 0),
         "Présence",
         "3",
         {},
         ". . 0P . . . . ."},
        {"presence past the day's periods",
         {},
         Ligne(9, kLundi, mat, 10, 0),
         "Présence",
         "9",
         "La période se situe en dehors de la journée",
         libre},
        {"late arrival",
         {},
         Ligne(20, kLundi, mat, 8, 47),
         "Retard injustifié",
         "08:47",
         {},
         "2 . . . . . . ."},
        {"justified late arrival",
         {},
         Ligne(21, kLundi, mat, 9, 20),
         "Retard justifié",
         "09:20",
         {},
         ". 2R . . . . . ."},
        {"late before the first period",
         {},
         Ligne(20, kLundi, mat, 7, 50),
         "Retard injustifié",
         "07:50",
         "L'heure se situe en dehors de la journée",
         libre},
        {"late on a late period: refused, no anomaly",
         [&] { AddPeriods(id, kLundi, {1}, kRetard); },
         Ligne(20, kLundi, mat, 9, 0),
         "Retard injustifié",
         "09:00",
         {},
         "2 . . . . . . ."},
        {"absence of the scan's period",
         {},
         Ligne(50, kLundi, mat, 9, 30),
         "Absences injustifiée",
         "2",
         {},
         ". 1 . . . . . ."},
        {"absence before the first period",
         {},
         Ligne(50, kLundi, mat, 7, 30),
         "Absences injustifiée",
         "07:30",
         "L'heure se situe en dehors de la journée",
         libre},
        {"dismissal at the scan's period",
         {},
         Ligne(60, kLundi, mat, 10, 30),
         "Licenciement",
         "10:30",
         {},
         ". . 0L . . . . .",
         0,
         "10:30"},
        {"dismissal after period 5",
         {},
         Ligne(605, kLundi, mat, 9, 0),
         "Licenciement",
         "12:50",
         {},
         ". . . . 0L . . .",
         0,
         "12:50"},
        {"a Saturday writes nothing",
         {},
         Ligne(20, TDateTime::EncodeDate(2024, 10, 12), mat, 8, 47),
         "Retard injustifié",
         "08:47",
         "Date incorecte",
         libre},
        {"unknown pupil",
         {},
         Ligne(20, kLundi, QStringLiteral("ZZ999"), 8, 47),
         "Retard injustifié",
         "08:47",
         "Eleve inconnu",
         libre},
        {"unknown code, last check wins",
         {},
         Ligne(99, kLundi, QStringLiteral("ZZ999"), 8, 47),
         "99",
         "08:47",
         "Code de présence incorrect",
         libre},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // The order matters: empty the tables, add the rows the case starts from, then release the
        // pupil's absences, because both earlier steps changed the tables without going through
        // this object.
        Vide();
        // An empty std::function converts to false; calling it without this test would throw.
        if (c.avant)
            c.avant();
        eleve->ReleaseAbsences();
        // A new object for each case, so nothing it may remember of one line reaches the next.
        TIntegrationTelephone integration(ecole.get(), QStringLiteral("SECR"));
        const TResultatScanTelephone r = integration.TraiteLigne(c.ligne);
        EXPECT_EQ(r.type.toStdString(), c.type.toStdString());
        EXPECT_EQ(r.heure.toStdString(), c.heure.toStdString());
        EXPECT_EQ(r.erreur.toStdString(), c.erreur.toStdString());
        // The state follows from the message alone. The second late arrival on an already late
        // period writes nothing and still counts as processed, because its message is empty.
        EXPECT_EQ(r.etat, c.erreur.isEmpty() ? kScanTelephoneTraite : kScanTelephoneAnomalie);
        EXPECT_EQ(Jour(id, kLundi).toStdString(), c.jour.toStdString());
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES_MIDI")), c.midi);
        EXPECT_EQ(HeureSortie(id).toStdString(), c.sortie.toStdString());
        // The kind and the hour are filled in even for an unknown pupil, while the name and the
        // class stay empty.
        const bool connu = c.ligne.identifiant == mat;
        EXPECT_EQ(r.nom.isEmpty(), !connu);
        EXPECT_EQ(r.classe.isEmpty(), !connu);
    }
}

// Starts without the default models of the previous test, so the second half can check what codes
// 21 and 605 do when none is defined.
TEST_F(ScannerTelephone, HalfDaysAndMissingDefaultModels)
{
    const QString mat = eleve->GetMatricule();
    const int id = eleve->ELEVE_ID;
    // With this setting an absence covers the half-day of its scan instead of one period: 09:30
    // fills periods 1 to 5, and 14:00 aims at 6 to 8.
    GlobalParams.SCANALLPER = true;
    TIntegrationTelephone integration(ecole.get(), QStringLiteral("SECR"));
    // A day without rows: the whole morning at once; with rows, only its free periods.
    EXPECT_TRUE(integration.TraiteLigne(Ligne(50, kLundi, mat, 9, 30)).erreur.isEmpty());
    EXPECT_EQ(Jour(id, kLundi).toStdString(), "1 1 1 1 1 . . .");
    const TDateTime mardi = kLundi + 1.0;
    // Period 7 is taken beforehand by a justified absence. The scan must fill 6 and 8 around it
    // and leave "1M" as it was; an overwrite would show a plain "1".
    AddPeriods(id, mardi, {7}, kAbsent, AddJustification(medical));
    eleve->ReleaseAbsences();
    EXPECT_TRUE(integration.TraiteLigne(Ligne(50, mardi, mat, 14, 0)).erreur.isEmpty());
    EXPECT_EQ(Jour(id, mardi).toStdString(), ". . . . . 1 1M 1");

    // No late-arrival model: the justified one is an anomaly, the other recorded.
    const TDateTime mercredi = kLundi + 2.0;
    // The refused line and the accepted one have the same day and hour. The final "2" without a
    // model code therefore comes from the second line alone.
    const TResultatScanTelephone justifie = integration.TraiteLigne(Ligne(21, mercredi, mat, 8, 47));
    EXPECT_EQ(justifie.erreur,
              QStringLiteral("Pas de justificatif par défaut défini pour un retard justifié"));
    EXPECT_EQ(justifie.etat, kScanTelephoneAnomalie);
    EXPECT_TRUE(integration.TraiteLigne(Ligne(20, mercredi, mat, 8, 47)).erreur.isEmpty());
    EXPECT_EQ(Jour(id, mercredi).toStdString(), "2 . . . . . . .");
    // No dismissal model: the exit time alone, without a message.
    integration.TraiteLigne(Ligne(605, mercredi + 1.0, mat, 9, 0));
    // No earlier line of this test is a dismissal, so the one exit row found is that of code 605.
    EXPECT_EQ(HeureSortie(id).toStdString(), "12:50");
    EXPECT_EQ(Jour(id, mercredi + 1.0).toStdString(), ". . . . . . . .");
}

// Three lists, one for each fate: all rows accepted, one row refused, one line unreadable. The
// folder is then processed twice, and the same final checks run after both passes.
TEST_F(ScannerTelephone, ListsArchivedSetAsideOrKeptAndNothingRecordedTwice)
{
    const QByteArray m = eleve->GetMatricule().toLatin1();
    const QString absences = dossiers.Absences();
    // A byte order mark at the start and an extra semicolon on the first line must both be
    // accepted. The literal is split after \xBF because a hexadecimal escape takes in every hex
    // digit that follows, and would swallow the "20".
    ScanTelEcrit(absences + QStringLiteral("/ListPresences-a.txt"),
                 "\xEF\xBB\xBF"
                 "20;20241007;" +
                     m + ";08:47;\r\n50;20241007;" + m + ";10:30\r\n0;20241007;" + m + ";12:10\r\n");
    // The first row is good and is recorded at once, although the second keeps the whole list in
    // the folder. That good row is the one that could be recorded twice on the next pass.
    ScanTelEcrit(absences + QStringLiteral("/ListPresences-b.txt"),
                 "20;20241008;" + m + ";08:47\r\n20;20241008;ZZ999;08:47\r\n");
    // The second date is written with dashes, which makes that line unreadable. The first line is
    // correct, so it shows whether anything of a torn list gets recorded.
    ScanTelEcrit(absences + QStringLiteral("/ListPresences-c.txt"),
                 "20;20241009;" + m + ";08:47\r\n20;2024-10-09;" + m + ";08:47\r\n");

    for (int passe = 0; passe < 2; ++passe) {
        SCOPED_TRACE(passe);
        // Built again for each pass, so the protection against duplicates has to come from the
        // stored rows and not from this object's memory.
        TIntegrationTelephone integration(ecole.get(), QStringLiteral("SECR"));
        const QList<TTraitementListeScan> r = integration.TraiteDossier(dossiers);
        if (passe == 0) {
            ASSERT_EQ(r.size(), 3);
            EXPECT_TRUE(r[0].archive);
            EXPECT_EQ(r[0].lignes.size(), 3);
            // A row refused keeps its list for the next synchronisation.
            EXPECT_FALSE(r[1].archive);
            ASSERT_EQ(r[1].lignes.size(), 2);
            EXPECT_EQ(r[1].lignes[1].erreur, QStringLiteral("Eleve inconnu"));
            EXPECT_EQ(r[1].lignes[1].fichier, QStringLiteral("ListPresences-b.txt"));
            // A torn line: its list set aside whole, file and line named.
            EXPECT_TRUE(r[2].quarantaine);
            EXPECT_TRUE(r[2].lignes.isEmpty());
            ASSERT_EQ(r[2].erreurs.size(), 1);
            // Lines are counted from 1: the bad date is on the second.
            EXPECT_EQ(r[2].erreurs[0].ligne, 2);
            EXPECT_TRUE(r[2].erreurs[0].message.contains(QStringLiteral("ListPresences-c.txt")));
        } else {
            // Only the kept list comes again, and adds nothing.
            ASSERT_EQ(r.size(), 1);
            EXPECT_EQ(r[0].fichier, QStringLiteral("ListPresences-b.txt"));
        }
        // Monday holds the late arrival of 08:47 in period 1 and the absence of 10:30 in period 3.
        // Wednesday stays empty, so even the good line of the torn list was not recorded.
        EXPECT_EQ(Jour(eleve->ELEVE_ID, kLundi).toStdString(), "2 . 1 . . . . .");
        EXPECT_EQ(Jour(eleve->ELEVE_ID, kLundi + 1.0).toStdString(), "2 . . . . . . .");
        EXPECT_EQ(Jour(eleve->ELEVE_ID, kLundi + 2.0).toStdString(), ". . . . . . . .");
        // Two rows on Monday and one on Tuesday. A duplicate from the second pass would raise this
        // total even where the day's tokens look the same.
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES")), 3);
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM ABSENCES_MIDI")), 1);
        EXPECT_EQ(QDir(dossiers.Traites()).entryList(QDir::Files),
                  QStringList{QStringLiteral("ListPresences-a.txt")});
        EXPECT_EQ(QDir(absences).entryList(QDir::Files), QStringList{QStringLiteral("ListPresences-b.txt")});
        EXPECT_EQ(QDir(dossiers.Quarantaine()).entryList(QDir::Files).size(), 1);
    }
}

// The phone as a folder: "folder/name" paths under its root.
class ScanTelPhone : public TTelephoneScanner
{
public:
    // In the initialiser the outer name is the member and the inner one the parameter, which hides
    // it.
    explicit ScanTelPhone(const QString &racine) : racine(racine) {}
    QString racine;
    // Switched by the test to play an unplugged phone; Disponible stays true, so the two
    // conditions are told apart.
    bool connecte = true;
    QString Chemin(const QString &chemin) const { return QDir(racine).filePath(chemin); }
    bool Disponible() override { return true; }
    bool EstConnecte() override { return connecte; }
    void CopieNouvellesImages(const QString &dossierLocal) override
    {
        const QDir source(Chemin(QLatin1String(kDossierNouvellesImagesTelephone)));
        for (const QString &nom : source.entryList(QDir::Files)) {
            // QFile::copy refuses to replace an existing file, hence the removal first, here and
            // in the two other copies. Without it an older file would stay in place and the copy
            // would fail silently.
            QFile::remove(QDir(dossierLocal).filePath(nom));
            QFile::copy(source.filePath(nom), QDir(dossierLocal).filePath(nom));
        }
    }
    bool FichierExiste(const QString &chemin) override { return QFileInfo(Chemin(chemin)).isFile(); }
    void CopieVersPC(const QString &chemin, const QString &fichierLocal) override
    {
        QFile::remove(fichierLocal);
        QFile::copy(Chemin(chemin), fichierLocal);
    }
    void CopieVersTelephone(const QString &fichierLocal, const QString &dossier) override
    {
        // The target folder is created on demand, so a test may start from an empty phone. The
        // file keeps its local name.
        QDir().mkpath(Chemin(dossier));
        const QString cible = QDir(Chemin(dossier)).filePath(QFileInfo(fichierLocal).fileName());
        QFile::remove(cible);
        QFile::copy(fichierLocal, cible);
    }
    void Supprime(const QString &chemin) override { QFile::remove(Chemin(chemin)); }
    // Leaves the folder as it is, so within this class a file goes away for good through Supprime
    // alone.
    void SupprimeDepuisDossier(const QString &, const QString &) override {}
};

// Follows one phone through the whole exchange: refused while unplugged, a first send, a second
// send with nothing new, then the scans and the photos fetched. Each step starts from the files
// and dates left by the one before, so their order cannot be changed freely.
TEST_F(ScannerTelephone, CableSendsTheListAndChangedPhotosThenFetchesTheScans)
{
    QTemporaryDir racinePhone;
    ScanTelPhone phone(racinePhone.path());
    PhotoDatee(Qt::blue);
    const QString image = QLatin1String(kDossierImagesTelephone) + QLatin1Char('/') + eleve->GetMatricule() +
                          QStringLiteral(".jpg");

    // No phone: warned, nothing sent.
    phone.connecte = false;
    {
        // Answers the warning in place of a user and records its text. The block ends before the
        // phone is connected, so the later sends run without a scripted answer.
        ScriptedMessageResponder script({MessageAnswer::Ok});
        QString erreur;
        EXPECT_FALSE(EnvoieScannerCable(ecole.get(), phone, dossiers, {}, erreur));
        ASSERT_EQ(script.Shown().size(), 1);
        EXPECT_EQ(
            script.Shown()[0].text,
            QStringLiteral("Veuillez vérifier si votre scanner est allumé et connecté à votre ordinateur."));
        // For the cable, 2 is the result without a connected phone and 0 that of a completed
        // fetch; these are not numbers of files.
        EXPECT_EQ(RecoitScannerCable(phone, TGenreSynchroScanner::Presences, dossiers), 2);
    }
    EXPECT_TRUE(QDir(racinePhone.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    phone.connecte = true;
    QString erreur;
    ASSERT_TRUE(EnvoieScannerCable(ecole.get(), phone, dossiers, {}, erreur)) << erreur.toStdString();
    const QByteArray eleves = ScanTelLit(phone.Chemin(QStringLiteral("FichiersKestraScan/Eleves.txt")));
    // The key must open the file or follow a line break, so a match in the middle of another
    // pupil's line does not count.
    EXPECT_TRUE(eleves.startsWith(Cle()) || eleves.contains(QByteArray("\r\n").append(Cle())));
    EXPECT_TRUE(phone.FichierExiste(image));
    // The phone's date: up to when it holds the photos, never before the photo.
    const TDateTime date = LitDatePhotos(phone.Chemin(QStringLiteral("KestraScan/ParamsScan.ini")));
    EXPECT_FALSE(date.IsZero());
    // Nothing of the send stays on the computer.
    EXPECT_TRUE(QDir(dossiers.Envoi()).entryList({QStringLiteral("*.jpg")}, QDir::Files).isEmpty());

    // A second send: the photo did not change, it is not sent again.
    QFile::remove(phone.Chemin(image));
    ASSERT_TRUE(EnvoieScannerCable(ecole.get(), phone, dossiers, {}, erreur)) << erreur.toStdString();
    EXPECT_FALSE(phone.FichierExiste(image));

    // The scans: copied, then deleted on the phone.
    ScanTelEcrit(phone.Chemin(QStringLiteral("FichiersKestraScan/ListPresences.txt")),
                 "20;20241007;X;08:47\r\n");
    EXPECT_EQ(RecoitScannerCable(phone, TGenreSynchroScanner::Presences, dossiers), 0);
    const QStringList copies = QDir(dossiers.Absences()).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].startsWith(QStringLiteral("ListPresences-")));
    EXPECT_EQ(ScanTelLit(QDir(dossiers.Absences()).filePath(copies[0])),
              QByteArray("20;20241007;X;08:47\r\n"));
    EXPECT_FALSE(phone.FichierExiste(QStringLiteral("FichiersKestraScan/ListPresences.txt")));

    // The photos taken with the phone: fetched, kept on the phone, archived once imported.
    EXPECT_TRUE(DossierPhotosTelephone(dossiers).isEmpty());
    ScanTelEcrit(phone.Chemin(QStringLiteral("NewImagesKestraScan/M1.jpg")), "jpeg");
    EXPECT_EQ(RecoitScannerCable(phone, TGenreSynchroScanner::Photos, dossiers), 0);
    const QString dossierPhotos = DossierPhotosTelephone(dossiers);
    ASSERT_FALSE(dossierPhotos.isEmpty());
    // The name is appended directly, so the folder returned by DossierPhotosTelephone has to end
    // with a separator.
    EXPECT_TRUE(QFile::exists(dossierPhotos + QStringLiteral("M1.jpg")));
    EXPECT_TRUE(phone.FichierExiste(QStringLiteral("NewImagesKestraScan/M1.jpg")));
    // The same moment goes to the archiving and to NomDossierPhotosTraitees, because the name of
    // the archive folder is derived from it.
    const TDateTime quand = TDateTime::EncodeDateTime(2025, 1, 15, 10, 22, 5);
    EXPECT_TRUE(ArchivePhotosTelephone(dossiers, quand));
    EXPECT_TRUE(DossierPhotosTelephone(dossiers).isEmpty());
    EXPECT_TRUE(QFile::exists(
        QDir(dossiers.Traites()).filePath(NomDossierPhotosTraitees(quand) + QStringLiteral("/M1.jpg"))));
}

// Needs neither database nor server, hence a plain TEST without the fixture.
TEST(ScannerTelephoneFtp, MissingSettingsNamedInOrder)
{
    struct Cas
    {
        const char *hote, *utilisateur, *motDePasse;
        QString message;
    };
    // The check runs address, account, password and stops at the first one missing: with all three
    // blank, only the address is named. A single space counts as blank, and an empty message means
    // the settings are complete.
    const Cas cas[] = {
        {"srv", "u", "p", {}},
        {"srv", "u", " ", QStringLiteral("Le mot de passe du serveur FTP n'est pas configuré.")},
        {"srv", "", "", QStringLiteral("Le compte utilisateur du serveur FTP n'est pas configuré.")},
        {" ", "", "", QStringLiteral("L'adresse du serveur FTP n'est pas configurée.")},
    };
    for (const Cas &c : cas) {
        TConfigFtpScans config;
        config.hote = QLatin1String(c.hote);
        config.utilisateur = QLatin1String(c.utilisateur);
        config.motDePasse = QLatin1String(c.motDePasse);
        EXPECT_EQ(ReglageFtpScannerManquant(config), c.message);
    }
}

using mailpeers::FtpsPeer;
using mailpeers::MailPki;

// Adds a real FTPS server to the phone fixture. Starting it is shared by the whole suite, while
// its home folder and the authority setting are put back before each test.
class ScannerWifi : public ScannerTelephone
{
protected:
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        // The process number in the account name keeps two runs on the same machine from using the
        // same account.
        peer = new FtpsPeer(pki->Cert("server"), pki->Key("server"),
                            QStringLiteral("quiotel") + QString::number(::getpid()));
    }
    static void TearDownTestSuite()
    {
        // The server was built from the certificate and key of pki, so it is destroyed first.
        delete peer;
        delete pki;
    }
    void SetUp() override
    {
        // Without a usable server the test is skipped with the peer's own reason. GTEST_SKIP
        // returns from SetUp, and the test body does not run.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // Set before each test because the last part of the wifi test leaves the setting on an
        // authority that does not match the server.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // The server outlives a test, so files left by an earlier one would be fetched or counted
        // by the next. Folders need a recursive removal, plain files a simple one.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath());
    }
    static TConfigFtpScans Config()
    {
        TConfigFtpScans c;
        c.hote = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        c.utilisateur = peer->Account();
        c.motDePasse = QLatin1String(FtpsPeer::kPassword);
        return c;
    }
    static void Depose(const QString &relatif, const QByteArray &octets)
    {
        ScanTelEcrit(QDir(peer->Home()).filePath(relatif), octets);
        // The file was written by the test process. The server works under its own account and
        // must own both file and folder to delete them after a fetch, so the whole home is handed
        // over.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), peer->Account(), peer->Home()});
    }
    static QString Serveur(const QString &relatif) { return QDir(peer->Home()).filePath(relatif); }

    static MailPki *pki;
    static FtpsPeer *peer;
};
// Static data members declared in the class also need this definition outside it; SetUpTestSuite
// fills them in.
MailPki *ScannerWifi::pki = nullptr;
FtpsPeer *ScannerWifi::peer = nullptr;

// Sends to the single folder twice, then by site, then fetches, and ends with two refused
// connections. Each exchange opens its own client in its own block, so no connection is carried
// from one step to the next.
TEST_F(ScannerWifi, SendsPerSiteOrToTheSingleFolderAndFetchesWithDeletes)
{
    PhotoDatee(Qt::red);
    // Stays empty for a pupil without a class; it is used below only when the school has several
    // sites.
    const QString site = eleve->Classe ? eleve->Classe->CodeImplantation : QString();
    const QString jpg = eleve->GetMatricule() + QStringLiteral(".jpg");

    // The single folder: every pupil and every changed photo there.
    GlobalParams.SCAN_0000 = true;
    EXPECT_EQ(DossiersWifiScanner(ecole.get()), QStringList{QStringLiteral("0000")});
    {
        TClientFtpScans ftp(Config());
        QString erreur;
        ASSERT_TRUE(EnvoieScannerWifi(ecole.get(), ftp, dossiers, {}, erreur)) << erreur.toStdString();
    }
    const QByteArray tous = ScanTelLit(Serveur(QStringLiteral("0000/Eleves.txt")));
    EXPECT_TRUE(tous.contains(Cle()));
    EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("0000/Images/") + jpg)));
    // Sent once: the folder's date moved past the photo.
    QFile::remove(Serveur(QStringLiteral("0000/Images/") + jpg));
    {
        TClientFtpScans ftp(Config());
        QString erreur;
        ASSERT_TRUE(EnvoieScannerWifi(ecole.get(), ftp, dossiers, {}, erreur)) << erreur.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Serveur(QStringLiteral("0000/Images/") + jpg)));

    // By site, when the school has several: each site's pupils in its folder.
    GlobalParams.SCAN_0000 = false;
    const QStringList sites = DossiersWifiScanner(ecole.get());
    if (ecole->IsMultiImplantation()) {
        EXPECT_TRUE(sites.contains(site));
        TClientFtpScans ftp(Config());
        QString erreur;
        ASSERT_TRUE(EnvoieScannerWifi(ecole.get(), ftp, dossiers, {}, erreur)) << erreur.toStdString();
        for (const QString &s : sites) {
            const QByteArray lignes = ScanTelLit(Serveur(s + QStringLiteral("/Eleves.txt")));
            // True for exactly one folder, the pupil's own: the check fails both when the pupil is
            // missing there and when the pupil is also listed at another site.
            EXPECT_EQ(lignes.contains(Cle()), s == site) << s.toStdString();
        }
        // A site never sent starts from its own date: the photo goes there.
        EXPECT_TRUE(QFile::exists(Serveur(site + QStringLiteral("/Images/") + jpg)));
    } else {
        EXPECT_EQ(sites, QStringList{QStringLiteral("0000")});
    }

    // Fetching: every name, a digit-led one too, ":" dropped, deleted on the server.
    GlobalParams.SCAN_0000 = true;
    Depose(QStringLiteral("0000/UploadPresencesScanner/scan 08:47.txt"), "20;20241007;X;08:47\r\n");
    Depose(QStringLiteral("0000/UploadPresencesScanner/2024 liste.txt"), "0;20241007;X;12:00\r\n");
    Depose(QStringLiteral("0000/NewImages/M1.jpg"), "jpeg");
    {
        TClientFtpScans ftp(Config());
        QString erreur;
        // Here the result is the number of files fetched, two lists and then one photo, and -1 for
        // a failure. The cable version returns 0 when all went well, so the two results cannot be
        // tested in the same way.
        EXPECT_EQ(RecoitScannerWifi(ecole.get(), ftp, TGenreSynchroScanner::Presences, dossiers, erreur), 2);
        // Sorted by name, so the digit-led file comes first. "scan 08:47.txt" arrives as "scan
        // 0847.txt", since a colon is not allowed in a Windows file name.
        EXPECT_EQ(QDir(dossiers.Absences()).entryList(QDir::Files, QDir::Name),
                  (QStringList{QStringLiteral("2024 liste.txt"), QStringLiteral("scan 0847.txt")}));
        EXPECT_TRUE(
            QDir(Serveur(QStringLiteral("0000/UploadPresencesScanner"))).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(RecoitScannerWifi(ecole.get(), ftp, TGenreSynchroScanner::Photos, dossiers, erreur), 1);
        EXPECT_EQ(ScanTelLit(DossierPhotosTelephone(dossiers) + QStringLiteral("M1.jpg")),
                  QByteArray("jpeg"));
        // Unlike the cable, which leaves the photos on the phone, the drop box loses them once
        // they are fetched.
        EXPECT_FALSE(QFile::exists(Serveur(QStringLiteral("0000/NewImages/M1.jpg"))));
        // The listing is not left behind.
        EXPECT_FALSE(QFile::exists(QDir(dossiers.Envoi()).filePath(QStringLiteral("fichiers.quio"))));
    }

    // A wrong password, an unknown authority: refused with the server's reason, nothing fetched.
    Depose(QStringLiteral("0000/UploadPresencesScanner/autre.txt"), "x");
    TConfigFtpScans faux = Config();
    faux.motDePasse = QStringLiteral("faux");
    // Case 0 has the right authority and a wrong password, case 1 the right password and an
    // authority that did not sign the server's certificate. The order counts, because case 1
    // changes a setting that would also make case 0 fail for the wrong reason.
    for (int cas = 0; cas < 2; ++cas) {
        SCOPED_TRACE(cas);
        if (cas == 1)
            QSettings().setValue(QStringLiteral("Deploiement/FichierCA"),
                                 pki->Path(QStringLiteral("unknownca.pem")));
        TClientFtpScans ftp(cas == 0 ? faux : Config());
        QString erreur;
        EXPECT_EQ(RecoitScannerWifi(ecole.get(), ftp, TGenreSynchroScanner::Presences, dossiers, erreur), -1);
        EXPECT_TRUE(erreur.startsWith(QStringLiteral("Connexion au serveur échouée : ")))
            << erreur.toStdString();
        // The list must still be on the server: a refused connection may not cost any scans.
        EXPECT_TRUE(QFile::exists(Serveur(QStringLiteral("0000/UploadPresencesScanner/autre.txt"))));
        // A separate string, so the reason given for the fetch is not mixed with that of the send,
        // which must fail on the same client too.
        QString envoi;
        EXPECT_FALSE(EnvoieScannerWifi(ecole.get(), ftp, dossiers, {}, envoi));
    }
}

} // namespace
