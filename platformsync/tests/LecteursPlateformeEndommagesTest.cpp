// The platform's received files and the recovery's text exports fed damaged,
// random and hostile input: never a crash, a French message naming the file
// (or the line), nothing taken in from a refused file, the file left where
// it was.

#include "platformsync/tests/PresencesFixture.h"

#include "core/base/Exception.h"
#include "model/school/Classe_Professeurs.h"
#include "platformsync/AbsencesPlateforme.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/ReceptionsResultats.h"
#include "platformsync/RecuperationLumeval.h"
#include "platformsync/SynchroCotes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

namespace {

using presencestest::PresencesFixture;

// Replaces whatever the path held, so one name can serve a whole loop of cases. The ASSERT macros
// need a void function and leave this helper alone, not the test that called it. The file closes
// when f goes out of scope, so the bytes are on disk before a reader opens them.
void PlatEcrit(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(octets), octets.size());
}

// Reads a file back to compare it byte for byte with what was written. A missing file, a folder
// and an empty file all give an empty array.
QByteArray PlatLit(const QString &chemin)
{
    // Checked before opening, since opening a named pipe that has no writer would block the test.
    if (!QFileInfo(chemin).isFile())
        return QByteArray();
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A received file of `n` records as the platform writes it.
QByteArray PlatRecu(int n, const QByteArray &compte = QByteArray())
{
    // The test is isNull, not isEmpty: the null default means "announce n", while a given text is
    // written as it stands. PlatRecu(1, "-1") thus holds one record under a count of -1.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<points record_count=\"" +
                   (compte.isNull() ? QByteArray::number(n) : compte) + "\">\n";
    // Record 2 reads eleve="2" cote="12/20". The remark carries an entity and a character
    // reference, so even the good file makes the parser decode both.
    for (int i = 1; i <= n; ++i)
        x += "<point eleve=\"" + QByteArray::number(i) + "\" cote=\"1" + QByteArray::number(i) +
             "/20\" rem=\"Bien &amp; soign&#233;\"/>\n";
    return x + "</points>\n";
}

// Cut, flipped or inserted bytes, one to four of them.
QByteArray PlatAbime(QByteArray x, QRandomGenerator &g)
{
    // bounded(4) gives 0 to 3, hence one to four hits. A cut at position 0 leaves nothing, and the
    // loop then stops, because bounded(0) would leave no valid position to pick.
    const int coups = 1 + int(g.bounded(4));
    for (int c = 0; c < coups && !x.isEmpty(); ++c) {
        // The position is at most size - 1, so a cut removes at least one byte and an insertion
        // lands before an existing byte, never after the last one.
        const qsizetype at = qsizetype(g.bounded(quint32(x.size())));
        switch (g.bounded(3)) {
        case 0:
            x.truncate(at);
            break;
        case 1:
            // The mask runs from 1 to 255 and is never 0, so the XOR is sure to change the byte.
            x[at] = char(x[at] ^ char(1 + g.bounded(255)));
            break;
        default:
            x.insert(at, char(g.bounded(256)));
        }
    }
    // x was taken by value: the caller's good file stays whole and each round starts from it
    // again.
    return x;
}

// Re-encodes text as little-endian UTF-16 behind its byte order mark. An encoding name written
// inside the text is left alone, so a caller wanting a truthful XML declaration must replace
// "UTF-8" in it first.
QByteArray Utf16(const QByteArray &utf8)
{
    const QString t = QString::fromUtf8(utf8);
    QByteArray out("\xFF\xFE", 2);
    // Goes by 16-bit code units, low byte first: "é", U+00E9, becomes E9 00. A character outside
    // the basic plane is two units in a QString and comes out as its surrogate pair.
    for (QChar c : t) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// What a reading leaves: the records handed on, and the message when refused.
struct PlatLecture
{
    bool refuse = false;
    QString message;
    // Filled during the reading itself, so records handed on before a late refusal would still
    // show here.
    QStringList cotes;
    // Stays -1 unless the reader returns, which sets a refusal apart from a reading that found 0
    // records.
    int nombre = -1;
};

// Turns the reader's two outcomes, a return value or an Exception, into one value the tests can
// inspect. Another kind of exception is not caught here and fails the test.
PlatLecture PlatLitRecu(const QString &chemin)
{
    PlatLecture l;
    try {
        l.nombre = LitFichierRecu(chemin, [&](const TEnregistrementRecu &e) { l.cotes << e.Texte("cote"); });
    } catch (const Exception &e) {
        l.refuse = true;
        l.message = e.Message();
    }
    return l;
}

// Each case writes its bytes under the same name, reads them through PlatLitRecu, then checks the
// outcome and that the file still holds the same bytes. A refusal must leave cotes empty even
// where good records come before the fault.
TEST(FichierRecuEndommage, HostileFilesAreRefusedWholeNamingTheFile)
{
    QTemporaryDir dossier;
    const QByteArray bon = PlatRecu(3);
    struct Cas
    {
        const char *nom;
        QByteArray octets;
        int lus; // -1: refused
    };
    // Announces two records. Some accepted cases below hold a single one and expect 1, so a count
    // above the records present is no ground for refusal.
    const QByteArray tete = "<?xml version=\"1.0\"?><points record_count=\"2\">";
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, exactly the number of records in that
    // file. 1114112 is 0x110000, one past the last Unicode code point. A count of 0 over two
    // records hands on none. NUL bytes go in through append, because a string literal taken as a C
    // string would end at them. The cut at 60 bytes falls right after "record_count=".
    const QList<Cas> cas = {
        {"vide", QByteArray(), -1},
        // Cut after two good records: neither is handed on.
        {"coupe", bon.left(bon.indexOf("<point eleve=\"3\"") + 10), -1},
        {"coupe dans la racine", bon.left(60), -1},
        {"nul", QByteArray(tete + "<point cote=\"1").append('\0') + "\"/><point cote=\"2\"/></points>", -1},
        {"nul entre deux", QByteArray(tete + "<point cote=\"1\"/>").append('\0') + "<point cote=\"2\"/></points>", -1},
        {"marque d'ordre", "\xEF\xBB\xBF" + bon, 3},
        // UTF-16 as it says it is; not when it claims to be UTF-8.
        {"UTF-16", Utf16(QByteArray(bon).replace("UTF-8", "UTF-16")), 3},
        {"UTF-16 dit UTF-8", Utf16(bon), -1},
        {"CR seuls", QByteArray(bon).replace('\n', '\r'), 3},
        {"entité inconnue", tete + "<point cote=\"&foo;\"/><point cote=\"2\"/></points>", -1},
        {"référence hors Unicode", tete + "<point cote=\"&#1114112;\"/><point cote=\"2\"/></points>", -1},
        {"référence nulle", tete + "<point cote=\"&#0;\"/><point cote=\"2\"/></points>", -1},
        {"référence énorme", tete + "<point cote=\"&#99999999999999999999;\"/><point/></points>", -1},
        {"entité externe",
         "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY x SYSTEM \"/etc/passwd\">]><points record_count=\"1\">"
         "<point cote=\"&x;\"/></points>",
         -1},
        {"compte absent", "<points><point cote=\"1\"/></points>", -1},
        {"compte négatif", PlatRecu(1, "-1"), -1},
        {"compte au-delà d'un entier", PlatRecu(1, "4294967297"), -1},
        {"compte en lettres", PlatRecu(1, "trois"), -1},
        {"compte nul", PlatRecu(2, "0"), 0},
        {"attribut énorme",
         tete + "<point cote=\"" + QByteArray(4 << 20, 'x') + "\"/><point cote=\"2\"/></points>", 2},
        {"élément énorme", tete + "<point cote=\"1\">" + QByteArray(4 << 20, 'y') + "</point></points>", 1},
        {"imbrication profonde",
         tete + "<point cote=\"1\">" + QByteArray("<a>").repeated(20000) + QByteArray("</a>").repeated(20000) +
             "</point></points>",
         1},
        {"imbrication jamais fermée", tete + "<point cote=\"1\">" + QByteArray("<a>").repeated(20000), -1},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const QString chemin = dossier.filePath(QStringLiteral("points.xml"));
        PlatEcrit(chemin, c.octets);
        const PlatLecture l = PlatLitRecu(chemin);
        if (c.lus < 0) {
            EXPECT_TRUE(l.refuse);
            // The stream prints the grades that slipped through, which tells how far the reader
            // got before refusing.
            EXPECT_TRUE(l.cotes.isEmpty()) << l.cotes.join(u',').toStdString();
            EXPECT_TRUE(l.message.contains(QStringLiteral("« "))) << l.message.toStdString();
            EXPECT_TRUE(l.message.contains(QStringLiteral("points.xml"))) << l.message.toStdString();
        } else {
            EXPECT_FALSE(l.refuse) << l.message.toStdString();
            EXPECT_EQ(l.cotes.size(), c.lus);
        }
        EXPECT_EQ(PlatLit(chemin), c.octets);
    }
}

// Covers a folder, a named pipe and a missing path. A reader that simply opened the pipe would
// wait for a writer that never comes, so the failure to fear here is a test that hangs, not one
// that reports.
TEST(FichierRecuEndommage, WhatIsNoPlainFileIsRefusedWithoutWaiting)
{
    QTemporaryDir dossier;
    const QString repertoire = dossier.filePath(QStringLiteral("points.xml"));
    ASSERT_TRUE(QDir().mkdir(repertoire));
    const QString tube = dossier.filePath(QStringLiteral("tube.xml"));
    // mkfifo is a POSIX call and takes the path as bytes in the file system's encoding, hence
    // encodeName. It returns 0 on success.
    ASSERT_EQ(mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    for (const QString &chemin : {repertoire, tube, dossier.filePath(QStringLiteral("absent.xml"))}) {
        SCOPED_TRACE(chemin.toStdString());
        const PlatLecture l = PlatLitRecu(chemin);
        EXPECT_TRUE(l.refuse);
        // Here the message must carry the full path, where the test of damaged contents looks for
        // the file name.
        EXPECT_TRUE(l.message.startsWith(QStringLiteral("Impossible de lire le fichier « ") + chemin))
            << l.message.toStdString();
    }
    EXPECT_TRUE(QFileInfo(repertoire).isDir());
}

// Four hundred damaged copies of one good file, each either refused with nothing handed on or read
// through. The outcome is not predicted for a given copy; the rules that hold either way are
// checked instead.
TEST(FichierRecuEndommage, RandomDamageNeverHandsOnPartOfARefusedFile)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("points.xml"));
    const QByteArray bon = PlatRecu(6);
    // A fixed seed makes the same damage on each run, so a failing round can be found again by its
    // number. The two totals at the end depend on it: another seed or another PlatAbime changes
    // them.
    QRandomGenerator g(20241018);
    int refuses = 0, lus = 0;
    for (int i = 0; i < 400; ++i) {
        const QByteArray x = PlatAbime(bon, g);
        PlatEcrit(chemin, x);
        const PlatLecture l = PlatLitRecu(chemin);
        SCOPED_TRACE(i);
        if (l.refuse) {
            ++refuses;
            EXPECT_TRUE(l.cotes.isEmpty());
            EXPECT_TRUE(l.message.contains(QStringLiteral("points.xml"))) << l.message.toStdString();
        } else {
            // Damage can go unnoticed by an XML parser, for instance a letter changed inside an
            // attribute value, so acceptance is a legitimate outcome.
            ++lus;
            EXPECT_GE(l.nombre, 0);
            EXPECT_LE(l.cotes.size(), 6 + 1);
        }
        EXPECT_EQ(PlatLit(chemin), x);
    }
    // The loop tried both ways out.
    EXPECT_GT(refuses, 100);
    // Guards the loop itself: if one branch were hardly ever taken, its checks would pass without
    // proving much.
    EXPECT_GT(lus, 10);
}

// ---------------------------------------------------------------- presences

class PresencesEndommagees : public PresencesFixture
{
protected:
    // The date goes in as raw text, so a case can pass an impossible or empty one. Pupils and
    // teacher come from the fixture, so the identifiers are ones it knows.
    QByteArray Enregistrement(int eleve, int periode, const char *date) const
    {
        return "<presence eleve=\"" + QByteArray::number(eleve) + "\" periode=\"" + QByteArray::number(periode) +
               "\" statut=\"3\" date=\"" + date + "\" id_login=\"" + QByteArray::number(Prof(0)) + "\"/>\n";
    }
    // The count is taken from the list and so agrees with the records. Cases that need a false
    // count edit the finished text.
    QByteArray Fichier(const QList<QByteArray> &enregistrements) const
    {
        QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presences record_count=\"" +
                       QByteArray::number(enregistrements.size()) + "\">\n";
        for (const QByteArray &e : enregistrements)
            x += e;
        return x + "</presences>\n";
    }
    // Three pupils at periods 2, 3 and 4 of one day. Some cases cut or replace parts of this text
    // by searching it, so a change to its layout must be checked against them.
    QByteArray Bon() const
    {
        return Fichier({Enregistrement(Eleve(0), 2, "2024-10-08"), Enregistrement(Eleve(1), 3, "2024-10-08"),
                        Enregistrement(Eleve(2), 4, "2024-10-08")});
    }
    // The register as stored, one row a line.
    static QStringList Registre()
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID, PROF_ID FROM ABSENCES "
                                   "ORDER BY ELEVE_ID, DATE_ABS, HEURE"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList l;
            // The bound of 6 matches the six columns of the SELECT; change the two together.
            for (int i = 0; i < 6; ++i)
                l << q.Fields(i).AsString();
            out << l.join(u'|');
        }
        return out;
    }
    QString Chemin() const { return m_moteur->GetDossierSynchro() + QStringLiteral("/presences.xml"); }
    QStringList Archives() const
    {
        // The dash in the pattern keeps presences.xml itself out, so the file waiting to be read
        // is never counted as an archive.
        return QDir(m_moteur->GetDossierSynchro()).entryList({QStringLiteral("presences-*.xml")});
    }
    // Refused: the message, the register and the file as they were.
    void AttendRefus(const QByteArray &octets, const QStringList &avant)
    {
        PlatEcrit(Chemin(), octets);
        QStringList lignes;
        try {
            IntegrePresences(*m_moteur, *m_ecole, Chemin(), lignes);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("presences.xml"))) << e.Message().toStdString();
        }
        // The lines are an output of the import and are looked at after the throw: a refused file
        // may not report records it had begun to treat.
        EXPECT_TRUE(lignes.isEmpty()) << lignes.join(u'\n').toStdString();
        EXPECT_EQ(Registre(), avant);
        EXPECT_EQ(PlatLit(Chemin()), octets);
        EXPECT_TRUE(Archives().isEmpty());
    }
};

TEST_F(PresencesEndommagees, ARefusedFileTouchesNoRegisterAndStays)
{
    // Puts one row in the register, for a pupil the files do not mention. Without it a reading
    // that emptied the register before failing would go unseen.
    AjouteAbsence(Eleve(3), Jour(2024, 10, 8), 1, kAbsent, 0, Moment(2024, 10, 1, 9));
    const QStringList avant = Registre();
    const QByteArray bon = Bon();
    const QByteArray tete = "<?xml version=\"1.0\"?>\n<presences record_count=\"3\">\n";
    struct Cas
    {
        const char *nom;
        QByteArray octets;
    };
    // 4294967299 is 2^32 + 3 and would wrap to 3, the true number of records, so the count alone
    // can cause that refusal. February 2024 has 29 days, which makes the 30th impossible. The cut
    // falls 12 bytes into the third record. In most cases good records come first, so an import
    // writing as it reads would leave a trace in the register.
    const QList<Cas> cas = {
        // Two good records, then the file stops.
        {"coupé", bon.left(bon.lastIndexOf("<presence") + 12)},
        {"entité inconnue en fin", tete + Enregistrement(Eleve(0), 2, "2024-10-08") +
                                       Enregistrement(Eleve(1), 3, "2024-10-08") + "<presence eleve=\"&x;\"/>"},
        {"référence hors Unicode", tete + Enregistrement(Eleve(0), 2, "2024-10-08") +
                                       "<presence date=\"&#xFFFFFFFF;\"/></presences>"},
        {"nul", tete + Enregistrement(Eleve(0), 2, "2024-10-08") + QByteArray(1, '\0') + "</presences>"},
        // A day that is no date after a good record.
        {"jour impossible", Fichier({Enregistrement(Eleve(0), 2, "2024-10-08"),
                                     Enregistrement(Eleve(1), 3, "2024-02-30")})},
        {"date en lettres", Fichier({Enregistrement(Eleve(0), 2, "2024-10-08"),
                                     Enregistrement(Eleve(1), 3, "hier")})},
        {"date vide", Fichier({Enregistrement(Eleve(0), 2, "2024-10-08"), Enregistrement(Eleve(1), 3, "")})},
        {"compte au-delà d'un entier", QByteArray(bon).replace("record_count=\"3\"", "record_count=\"4294967299\"")},
        {"compte négatif", QByteArray(bon).replace("record_count=\"3\"", "record_count=\"-3\"")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        AttendRefus(c.octets, avant);
    }
}

// The first record is good and the second has month 13, so the 2 in the message shows that records
// are numbered from 1. The whole sentence is compared, and it names the file without its folder.
TEST_F(PresencesEndommagees, ABadDayIsNamedByItsRecord)
{
    PlatEcrit(Chemin(), Fichier({Enregistrement(Eleve(0), 2, "2024-10-08"), Enregistrement(Eleve(1), 3, "2024-13-01")}));
    QStringList lignes;
    try {
        IntegrePresences(*m_moteur, *m_ecole, Chemin(), lignes);
        FAIL() << "accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le fichier « presences.xml », enregistrement 2 : « 2024-13-01 » n'est "
                                              "pas une date valide. Aucune présence n'a été intégrée."));
    }
}

// A folder named presences.xml must raise an Exception, and both the folder and the register must
// be as before.
TEST_F(PresencesEndommagees, AFolderInTheFilePlaceIsRefused)
{
    const QStringList avant = Registre();
    ASSERT_TRUE(QDir().mkdir(Chemin()));
    QStringList lignes;
    EXPECT_THROW(IntegrePresences(*m_moteur, *m_ecole, Chemin(), lignes), Exception);
    EXPECT_TRUE(QFileInfo(Chemin()).isDir());
    EXPECT_EQ(Registre(), avant);
}

// The counterpart of the refusals: unusual encodings and line ends that are still valid XML must
// give the same three rows as the plain file.
TEST_F(PresencesEndommagees, HostileButReadableFilesAreTakenInOnceAndArchived)
{
    const QByteArray bon = Bon();
    struct Cas
    {
        const char *nom;
        QByteArray octets;
    };
    const QList<Cas> cas = {
        {"marque d'ordre", "\xEF\xBB\xBF" + bon},
        {"UTF-16", Utf16(QByteArray(bon).replace("UTF-8", "UTF-16"))},
        {"CR seuls", QByteArray(bon).replace('\n', '\r')},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case starts without the rows of the one before. They are deleted by direct SQL, so
        // OuvreEcole is called again before the next import.
        ExecSql(QStringLiteral("DELETE FROM ABSENCES"));
        OuvreEcole();
        // Old archives go too, so that the count of 1 checked below is the work of this case
        // alone.
        for (const QString &a : Archives())
            QFile::remove(m_moteur->GetDossierSynchro() + u'/' + a);
        PlatEcrit(Chemin(), c.octets);
        QStringList lignes;
        IntegrePresences(*m_moteur, *m_ecole, Chemin(), lignes);
        EXPECT_EQ(lignes.size(), 3);
        EXPECT_EQ(Registre().size(), 3);
        // An accepted file leaves its place and turns up once under an archive name; left where it
        // was, it could be imported a second time.
        EXPECT_FALSE(QFile::exists(Chemin()));
        EXPECT_EQ(Archives().size(), 1);
    }
}

TEST_F(PresencesEndommagees, RandomDamageEitherTakesAllInOrNothing)
{
    const QByteArray bon = Bon();
    // Taken before the loop, while an accepted round ends by deleting every absence. Comparing
    // later rounds with this list therefore relies on the fixture starting with an empty register.
    const QStringList vide = Registre();
    QRandomGenerator g(777);
    int refuses = 0;
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE(i);
        const QByteArray x = PlatAbime(bon, g);
        PlatEcrit(Chemin(), x);
        QStringList lignes;
        bool refuse = false;
        try {
            IntegrePresences(*m_moteur, *m_ecole, Chemin(), lignes);
        } catch (const Exception &e) {
            refuse = true;
            EXPECT_TRUE(e.Message().contains(QStringLiteral("presences.xml"))) << e.Message().toStdString();
        }
        if (refuse) {
            ++refuses;
            EXPECT_EQ(Registre(), vide);
            EXPECT_EQ(PlatLit(Chemin()), x);
            EXPECT_TRUE(Archives().isEmpty());
            // A refusal has just been shown to change nothing, so no reset is needed; the next
            // PlatEcrit overwrites the file left in place.
            continue;
        }
        EXPECT_FALSE(QFile::exists(Chemin()));
        // Start again from an empty register for the next file.
        ExecSql(QStringLiteral("DELETE FROM ABSENCES"));
        // Same reset as for the readable files: after the direct DELETE the school is opened
        // again, then the archive is removed so that the next refusal can expect none.
        OuvreEcole();
        for (const QString &a : Archives())
            QFile::remove(m_moteur->GetDossierSynchro() + u'/' + a);
    }
    EXPECT_GT(refuses, 30);
}

// ------------------------------------------------------- certifying tests

class EpreuvesEndommagees : public PresencesFixture
{
protected:
    // Pupil, subject and grade are fixed; the test number and the encoding date vary. Two records
    // with different numbers are thus two tests of one pupil.
    QByteArray Epreuve(int numero, const char *encodage) const
    {
        return "<r eleve=\"" + QByteArray::number(Eleve(0)) + "\" matiere=\"40\" epreuve=\"" +
               QByteArray::number(numero) + "\" cote=\"V\" remarques=\"\" date_encodage=\"" + encodage + "\"/>\n";
    }
    // The count is given apart from the body, which lets a case announce a number its records do
    // not match.
    static QByteArray Fichier(const QByteArray &corps, int n)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<points_epreuve record_count=\"" + QByteArray::number(n) +
               "\">\n" + corps + "</points_epreuve>\n";
    }
    // Sorted by pupil and test number so that two readings can be compared directly, as Registre
    // does for the absences.
    static QStringList Stockees()
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, NUM_EPREUVE, RESULTAT FROM EPREUVE_CERTIFICATIVE ORDER BY "
                                   "ELEVE_ID, NUM_EPREUVE"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString() + u'|' + q.Fields(1).AsString() + u'|' + q.Fields(2).AsString();
        return out;
    }
    QString Chemin() const { return m_moteur->GetDossierSynchro() + QStringLiteral("/points_epreuve.xml"); }
};

// The damage sits in the second record or in the count, after a first record that is good. The
// table must be unchanged after each case, so that first record may not be kept on its own.
TEST_F(EpreuvesEndommagees, ARefusedFileWritesNoTestAndStays)
{
    const QByteArray premier = Epreuve(1, "2024-10-10 10:00:00");
    const QByteArray bon = Fichier(premier + Epreuve(2, "2024-10-10 10:00:00"), 2);
    struct Cas
    {
        const char *nom;
        QByteArray octets;
        const char *message; // its end
    };
    // An empty message means only the start of the text is checked, since any string ends with an
    // empty one. 2147483648 is 2^31, one more than a signed 32-bit integer holds. The cut keeps
    // the first record and 20 bytes of the second.
    const QList<Cas> cas = {
        {"coupé", bon.left(bon.indexOf("<r eleve", 10) + premier.size() + 20), ""},
        {"date impossible", Fichier(premier + Epreuve(2, "2024-10-32 10:00:00"), 2),
         "enregistrement 2 : « 2024-10-32 10:00:00 » n'est pas une date et heure valide. Rien n'a été intégré."},
        {"heure impossible", Fichier(premier + Epreuve(2, "2024-10-10 25:00:00"), 2),
         "enregistrement 2 : « 2024-10-10 25:00:00 » n'est pas une date et heure valide. Rien n'a été intégré."},
        {"date vide", Fichier(premier + Epreuve(2, ""), 2),
         "enregistrement 2 : «  » n'est pas une date et heure valide. Rien n'a été intégré."},
        {"référence hors Unicode", Fichier(premier + "<r eleve=\"&#x110000;\"/>\n", 2), ""},
        {"compte au-delà d'un entier", Fichier(premier, 0).replace("record_count=\"0\"", "record_count=\"2147483648\""),
         ""},
    };
    const QStringList avant = Stockees();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        PlatEcrit(Chemin(), c.octets);
        try {
            IntegreEpreuvesCertificatives(*m_moteur, *m_ecole, Chemin());
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le fichier « points_epreuve.xml »")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().endsWith(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
        // The school is opened again before the table is read, so each case is judged, and the
        // next one started, from a reopened state.
        OuvreEcole();
        EXPECT_EQ(Stockees(), avant);
        EXPECT_EQ(PlatLit(Chemin()), c.octets);
    }
    // The same file made good is taken in whole.
    PlatEcrit(Chemin(), bon);
    // The control for the cases above: the same two records undamaged are accepted, so the
    // refusals come from the damage and not from the setup.
    EXPECT_EQ(IntegreEpreuvesCertificatives(*m_moteur, *m_ecole, Chemin()), 2);
    OuvreEcole();
    EXPECT_EQ(Stockees().size(), avant.size() + 2);
    EXPECT_FALSE(QFile::exists(Chemin()));
}

// ------------------------------------------------------ grade comparison

TEST_F(PresencesEndommagees, TheGradeComparisonRefusesWhatIsNoPlainFileOrNoNumber)
{
    QTemporaryDir dossier;
    const QString repertoire = dossier.filePath(QStringLiteral("points.xml"));
    ASSERT_TRUE(QDir().mkdir(repertoire));
    const QString tube = dossier.filePath(QStringLiteral("tube.xml"));
    ASSERT_EQ(mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    for (const QString &chemin : {repertoire, tube}) {
        try {
            ImportPointsFile(*m_ecole, *DataModule1->DBItm, chemin);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            // The same sentence is wanted for both, with the full path, and the pipe must be
            // refused without waiting for a writer.
            EXPECT_EQ(e.Message(), QStringLiteral("Le fichier %1 ne peut pas être ouvert.").arg(chemin));
        }
    }
    // A second name is needed because points.xml is already a folder in this directory.
    const QString chemin = dossier.filePath(QStringLiteral("points2.xml"));
    struct Cas
    {
        const char *nom;
        QByteArray octets;
        const char *message;
    };
    // 4294967301 is 2^32 + 5 and would wrap to pupil 5, putting a grade on someone else. The
    // messages are prefixes: one that ends in ": " stands for an XML fault, whose wording is not
    // fixed here but which must give a line.
    const QList<Cas> cas = {
        {"vide", "", "Le fichier de points est incorrect : "},
        {"compte au-delà d'un entier", "<points record_count=\"4294967297\"></points>",
         "Le fichier de points est incorrect : l'attribut record_count « 4294967297 » n'est pas un nombre."},
        {"élève au-delà d'un entier",
         "<points record_count=\"1\"><point eleve=\"4294967301\" periode=\"1\" matiere=\"1\" cote=\"1\"/></points>",
         "Le fichier de points est incorrect : l'attribut eleve « 4294967301 » n'est pas un nombre."},
        {"coupé", "<points record_count=\"1\"><point eleve=\"999999\" periode=\"1\" matiere=\"1\" cote=\"1\"/>",
         "Le fichier de points est incorrect : "},
        {"entité inconnue", "<points record_count=\"1\"><point eleve=\"&x;\"/></points>",
         "Le fichier de points est incorrect : "},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        PlatEcrit(chemin, c.octets);
        try {
            ImportPointsFile(*m_ecole, *DataModule1->DBItm, chemin);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.message))) << e.Message().toStdString();
            // The XML faults say where.
            if (QByteArray(c.message).endsWith(": "))
                EXPECT_TRUE(e.Message().contains(QStringLiteral("(ligne "))) << e.Message().toStdString();
        }
        EXPECT_EQ(PlatLit(chemin), c.octets);
    }
}

// ----------------------------------------------------------------- recovery

// Each layout with a good file and what its reader makes of it.
struct Disposition
{
    const char *nom;
    QByteArray bon;
    // Reduces readers with different return types to a row count, so that one loop can run all the
    // layouts.
    std::function<int(const QStringList &)> lit; // rows read
};

// Each good file holds exactly two rows, a number the encoding test expects and the random test's
// upper limit builds on. Meals, fees and pupils' fees open with a heading line that is not
// counted. For absences, effacees is added because LitAbsences reports those apart from its list.
QList<Disposition> Dispositions()
{
    using namespace recuperation;
    return {
        {"élèves", "12;DUPONT;Jean;M1\n13;MARTIN;Léa;M2\n",
         [](const QStringList &l) { return int(LitEleves(l).size()); }},
        {"absences", "12;2024-10-08;2;1;1\n13;2024-10-08;3;0;2\n",
         [](const QStringList &l) {
             int effacees = 0;
             return int(LitAbsences(l, effacees).size()) + effacees;
         }},
        {"points", "12|40|1|15/20|B|Bien\n13|40|1|12/20|TB|Assez bien\n",
         [](const QStringList &l) { return int(LitPoints(l).size()); }},
        {"commentaires", "12|1|Bon travail|Continue\n13|1|Attention|\n",
         [](const QStringList &l) { return int(LitCommentaires(l).size()); }},
        {"repas", "ELEVE;TYPE;DATE;HEURE;COUT;ID;PROF\n12;1;2024-10-08;12:15;3.5;100;0\n13;1;2024-10-08;0;3.5;101;0\n",
         [](const QStringList &l) { return int(LitRepas(l).size()); }},
        {"frais", "ID;LIBELLE;MONTANT;DATE;ECHEANCE\n5;Excursion;12.5;2024-10-01;2024-10-31\n"
                  "6;Piscine;3;2024-10-01;2024-11-30\n",
         [](const QStringList &l) { return int(LitFrais(l).size()); }},
        {"frais des élèves", "ID;FRAIS;ELEVE\n1;5;12\n2;5;13\n",
         [](const QStringList &l) { return int(LitFraisEleves(l).size()); }},
    };
}

struct RecupLecture
{
    bool refuse = false;
    QString message;
    int lignes = 0;
};

// Splitting the file into lines and parsing them happen in the same try, so a refusal from either
// step is caught. lignes stays 0 when the file is refused.
RecupLecture RecupLit(const Disposition &d, const QString &chemin)
{
    RecupLecture r;
    try {
        r.lignes = d.lit(recuperation::LignesFichier(chemin));
    } catch (const Exception &e) {
        r.refuse = true;
        r.message = e.Message();
    }
    return r;
}

TEST(RecuperationEndommagee, EveryLayoutReadsItsGoodFileInEveryEncodingAndLineEnd)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("export.txt"));
    for (const Disposition &d : Dispositions()) {
        // In Latin-1 the "é" of "Léa" is the single byte E9, which is not valid UTF-8 there, so
        // the pupils' file tests the choice of encoding; the other layouts are plain ASCII and
        // come out unchanged. The last form drops the final line break, and the last row must
        // still count.
        const QList<std::pair<const char *, QByteArray>> formes = {
            {"LF", d.bon},
            {"CR LF", QByteArray(d.bon).replace("\n", "\r\n")},
            {"CR seuls", QByteArray(d.bon).replace('\n', '\r')},
            {"marque d'ordre", "\xEF\xBB\xBF" + d.bon},
            {"UTF-16", Utf16(d.bon)},
            {"Latin-1", QString::fromUtf8(d.bon).toLatin1()},
            {"sans fin de ligne", d.bon.chopped(1)},
        };
        for (const auto &[forme, octets] : formes) {
            SCOPED_TRACE(std::string(d.nom) + " " + forme);
            PlatEcrit(chemin, octets);
            const RecupLecture r = RecupLit(d, chemin);
            EXPECT_FALSE(r.refuse) << r.message.toStdString();
            EXPECT_EQ(r.lignes, 2);
        }
    }
    // Names come through whatever the encoding.
    PlatEcrit(chemin, Utf16("13;MARTIN;Léa;M2\r\n"));
    const auto eleves = recuperation::LitEleves(recuperation::LignesFichier(chemin));
    // An ASSERT, because the lines below index the first element and may not run on an empty
    // result.
    ASSERT_EQ(eleves.size(), 1u);
    EXPECT_EQ(eleves[0].Prenom, QStringLiteral("Léa"));
    EXPECT_EQ(eleves[0].Matricule, QStringLiteral("M2"));
}

// The readers get their lines directly, without a file, and the whole message is compared: line
// number, field name, the value as received and the common ending.
TEST(RecuperationEndommagee, ABadFieldRefusesTheFileNamingItsLine)
{
    using namespace recuperation;
    struct Cas
    {
        const char *nom;
        std::function<void(const QStringList &)> lit;
        QStringList lignes;
        QString message;
    };
    const auto eleves = [](const QStringList &l) { LitEleves(l); };
    // LitAbsences needs a counter to write to; its value does not matter here because the call is
    // expected to throw.
    const auto absences = [](const QStringList &l) {
        int n = 0;
        LitAbsences(l, n);
    };
    const auto points = [](const QStringList &l) { LitPoints(l); };
    const auto repas = [](const QStringList &l) { LitRepas(l); };
    const auto frais = [](const QStringList &l) { LitFrais(l); };
    const auto fraisEleves = [](const QStringList &l) { LitFraisEleves(l); };
    const QString fin = QStringLiteral(" incorrect. Le fichier n'a pas été chargé.");
    // The literal is split so that "\0" is not read together with the 2 as the octal escape "\02".
    // The length of 3 is given because a C string would stop at the NUL.
    const QString nulId = QString::fromLatin1(QByteArray("1\0" "2", 3));
    const QList<Cas> cas = {
        {"identifiant au-delà d'un entier", eleves, {"12;A;B;C", "4294967308;X;Y;Z"},
         "Ligne 2 : identifiant d'élève « 4294967308 »" + fin},
        {"identifiant vide", eleves, {";A;B;C"}, "Ligne 1 : identifiant d'élève «  »" + fin},
        {"nul dans l'identifiant", eleves, {nulId + QStringLiteral(";A;B;C")},
         "Ligne 1 : identifiant d'élève « " + nulId + " »" + fin},
        {"date impossible", absences, {"12;2024-02-30;2;1;1"}, "Ligne 1 : date « 2024-02-30 »" + fin},
        {"date en lettres", absences, {"12;hier;2;1;1"}, "Ligne 1 : date « hier »" + fin},
        {"type inconnu", absences, {"12;2024-10-08;2;1;7"}, "Ligne 1 : type d'absence « 7 »" + fin},
        {"période au-delà d'un entier", points, {"12|40|99999999999|15/20||"},
         "Ligne 1 : période « 99999999999 »" + fin},
        {"coût infini", repas, {"h", "12;1;2024-10-08;12:15;inf;100;0"}, "Ligne 2 : coût « inf »" + fin},
        {"coût non nombre", repas, {"h", "12;1;2024-10-08;12:15;nan;100;0"}, "Ligne 2 : coût « nan »" + fin},
        {"coût au-delà des montants", repas, {"h", "12;1;2024-10-08;12:15;1e300;100;0"},
         "Ligne 2 : coût « 1e300 »" + fin},
        {"nul dans le coût", repas, {"h", "12;1;2024-10-08;12:15;3" + nulId.mid(1) + ";100;0"},
         "Ligne 2 : coût « 3" + nulId.mid(1) + " »" + fin},
        {"heure impossible", repas, {"h", "12;1;2024-10-08;25:99;3;100;0"}, "Ligne 2 : heure du repas « 25:99 »" + fin},
        {"montant au-delà des montants", frais, {"h", "5;X;-1e20;2024-10-01;2024-10-31"},
         "Ligne 2 : montant « -1e20 »" + fin},
        {"échéance vide", frais, {"h", "5;X;1;2024-10-01"}, "Ligne 2 : date d'échéance «  »" + fin},
        {"frais négatif en lettres", fraisEleves, {"h", "1;5;douze"}, "Ligne 2 : identifiant d'élève « douze »" + fin},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        try {
            c.lit(c.lignes);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Unlike the readers of received files, LignesFichier does not throw for a folder or a missing
// path: it gives an empty list.
TEST(RecuperationEndommagee, WhatIsNoFileGivesNoLine)
{
    QTemporaryDir dossier;
    const QString repertoire = dossier.filePath(QStringLiteral("export.txt"));
    ASSERT_TRUE(QDir().mkdir(repertoire));
    EXPECT_TRUE(recuperation::LignesFichier(repertoire).isEmpty());
    EXPECT_TRUE(recuperation::LignesFichier(dossier.filePath(QStringLiteral("absent.txt"))).isEmpty());
    EXPECT_TRUE(QFileInfo(repertoire).isDir());
}

TEST(RecuperationEndommagee, RandomDamageIsReadOrRefusedNamingALine)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("export.txt"));
    // One generator runs through all the layouts, so adding a layout or changing a good file
    // alters the damage drawn for those that follow.
    QRandomGenerator g(4242);
    for (const Disposition &d : Dispositions()) {
        int refuses = 0;
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(std::string(d.nom) + " " + std::to_string(i));
            const QByteArray x = PlatAbime(d.bon, g);
            PlatEcrit(chemin, x);
            const RecupLecture r = RecupLit(d, chemin);
            if (r.refuse) {
                ++refuses;
                // Whatever the damage, the refusal must point to a line and say that nothing was
                // loaded, the same ending as in the table of bad fields.
                EXPECT_TRUE(r.message.startsWith(QStringLiteral("Ligne "))) << r.message.toStdString();
                EXPECT_TRUE(r.message.endsWith(QStringLiteral("Le fichier n'a pas été chargé.")));
            } else {
                // Two good rows plus at most four hits, each adding at most one line break, give 2
                // + 4 = 6.
                EXPECT_LE(r.lignes, 6);
            }
            EXPECT_EQ(PlatLit(chemin), x);
        }
        // Checked per layout: sixty damaged files without one refusal would mean that this reader
        // takes in anything.
        EXPECT_GT(refuses, 0) << d.nom;
    }
}

} // namespace
