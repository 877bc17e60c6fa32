// The meal exchange with the phone scan app: its files, the phone by cable
// (a device of folders), the integrations over the small demo school and the
// kiosk's FTP sending against vsftpd.

#include "kiosks/devicesync/EchangeRepasTelephone.h"

#include "absences/ClientFtpScans.h"
#include "absences/TerminalScanner.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "students/TelephoneScanner.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// The path starts from QUIO_ROOT_DIR, which must be a string literal as it is joined to the next
// one at compile time, so the golden file is found whatever folder the tests run from.
QString EchTelGolden(const char *nom)
{
    return QStringLiteral(QUIO_ROOT_DIR "/kiosks/devicesync/tests") + QStringLiteral("/golden/") +
           QString::fromUtf8(nom);
}

// A file that can't be opened reads as "<absent>", which keeps a missing file apart from an empty
// one: an expectation on its bytes then fails and shows that word.
QByteArray EchTelLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// ASSERT_TRUE needs a function returning void and leaves this helper alone: when the file can't be
// opened the test is marked failed, but the caller carries on. The QFile destructor closes the
// file, so the bytes are on disk before the code under test reads them.
void EchTelEcrit(const QString &chemin, const QByteArray &octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
}

QStringList EchTelLignes(const QString &chemin)
{
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty piece after the last line end. That piece
    // is dropped below, so two written lines count as two, and an empty file gives an empty list.
    // An empty line in the middle is kept.
    QStringList lignes = QString::fromLatin1(EchTelLit(chemin)).split(QStringLiteral("\r\n"));
    if (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

// The phone: its app folder under `racine`; a name is found anywhere in it,
// as the communication library does.
class EchTelFaux : public TTelephoneScanner
{
public:
    // The two flags fail separately: `present` false is an unplugged phone, `disponible` false a
    // communication library that is not there. The tests combine them to tell the two cases apart.
    EchTelFaux(QString racine, bool present, bool disponible = true)
        : m_racine(std::move(racine)), m_present(present), m_disponible(disponible)
    {
    }
    bool Disponible() override { return m_disponible; }
    bool EstConnecte() override { return m_present; }
    void CopieNouvellesImages(const QString &) override {}
    bool FichierExiste(const QString &nom) override { return m_present && !Trouve(nom).isEmpty(); }
    // A file that is not found leaves `local` as it was and reports nothing, so a caller learns of
    // the absence through FichierExiste or by looking at the local file.
    void CopieVersPC(const QString &nom, const QString &local) override
    {
        const QString f = m_present ? Trouve(nom) : QString();
        if (f.isEmpty())
            return;
        // QFile::copy refuses to overwrite, so the old local file has to go first; without this
        // the copy would fail and the caller would read stale content.
        QFile::remove(local);
        QFile::copy(f, local);
    }
    void CopieVersTelephone(const QString &local, const QString &dossier) override
    {
        if (!m_present)
            return;
        // kDossierParamsTelephone stands for the app folder itself, and another name for a folder
        // below it: "ImagesKestraScan" gives <racine>/KestraScan/ImagesKestraScan. The tests look
        // for the sent files at these places.
        const QString cible =
            dossier == QLatin1String(kDossierParamsTelephone) ? App() : App() + QLatin1Char('/') + dossier;
        QDir().mkpath(cible);
        QFile::remove(cible + QLatin1Char('/') + QFileInfo(local).fileName());
        QFile::copy(local, cible + QLatin1Char('/') + QFileInfo(local).fileName());
    }
    void Supprime(const QString &nom) override
    {
        const QString f = m_present ? Trouve(nom) : QString();
        if (!f.isEmpty())
            QFile::remove(f);
    }
    void SupprimeDepuisDossier(const QString &, const QString &) override {}
    QString App() const { return m_racine + QStringLiteral("/KestraScan"); }
    // Returns the full path of the first file with that name, or an empty string. The order of the
    // walk is not defined, so a test should not put the same name in two folders. It ignores
    // m_present, which lets tests look into the folders directly.
    QString Trouve(const QString &nom) const
    {
        QDirIterator it(App(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() == nom)
                return it.filePath();
        }
        return {};
    }

private:
    QString m_racine;
    bool m_present;
    bool m_disponible;
};

// ---------------------------------------------------------------- pure files

TEST(EchangeRepasFichiers, ReceptionLinesMatchTheGoldenFile)
{
    // This first meal fills nearly every field, with an accent and a semicolon in the user code
    // and two supplements. The second leaves most fields at their defaults, so the golden bytes
    // also fix how unset values are written.
    TRepasEleve eleve;
    eleve.Id = 41;
    eleve.REPAS_TYPE_ID = 3;
    eleve.DATE_REPAS = TDateTime::EncodeDate(2025, 1, 15);
    eleve.HEURE_REPAS = TDateTime::EncodeDateTime(2025, 1, 15, 11, 30, 0);
    eleve.COUT = Currency::FromString(QStringLiteral("3.5"));
    eleve.FLG_FACTURER = true;
    eleve.FLG_RESERVATION = true;
    eleve.ANNEE_SCOLAIRE = 2024;
    eleve.BORNE_ID = 7;
    eleve.CODE_RANGEE = QStringLiteral("B");
    eleve.NUMERO = 12;
    eleve.CODE_USER = QStringLiteral("SÉ;CR");
    eleve.DATE_ENREGISTREMENT = TDateTime::EncodeDateTime(2025, 1, 14, 18, 0, 0);
    eleve.TYPE_SUPPLEMENT = {5, 6};
    TRepasEleve personnel;
    personnel.Id = 42;
    personnel.REPAS_TYPE_ID = 4;
    // One midnight value serves as date, time and recording date, so the golden line shows how a
    // time without hours comes out, next to the 11:30 of the first meal.
    personnel.DATE_REPAS = personnel.HEURE_REPAS = personnel.DATE_ENREGISTREMENT = eleve.DATE_REPAS;
    personnel.PERSONNEL_ID = 9;
    personnel.FLG_RESERVATION = true;
    personnel.ANNEE_SCOLAIRE = 2024;
    personnel.ACHAT_BY_ID = 3;
    const QByteArray octets = OctetsAppareil({LigneReceptionRepas(eleve, QStringLiteral("2024/É01")),
                                              LigneReceptionRepas(personnel, QStringLiteral("P100"))});
    EXPECT_EQ(octets, EchTelLit(EchTelGolden("ReceptionRepas.txt")));
}

// A pupil line has 26 fields followed by the exit field. Codes 1 and 2 change places between kiosk
// and window, 3 stays, and 4 has no window value, so its line ends after field 26. The other
// fields must come through untouched.
TEST(EchangeRepasFichiers, WindowPupilLinesRewriteOnlyTheExitField)
{
    QStringList champs;
    for (int i = 1; i <= 26; ++i)
        champs << QStringLiteral("f%1").arg(i);
    const auto ligne = [&champs](const QString &dernier) -> QString {
        return (QStringList(champs) << dernier).join(QLatin1Char(';')) + QLatin1Char(';');
    };
    const struct
    {
        const char *borne;
        const char *fenetre; // nullptr: the field is left out
    } cas[] = {{"1", "2"}, {"2", "1"}, {"3", "3"}, {"4", nullptr}};
    for (const auto &c : cas) {
        const QStringList lignes = LignesElevesFenetreDepuisBorne({ligne(QLatin1String(c.borne))});
        ASSERT_EQ(lignes.size(), 1);
        EXPECT_EQ(lignes[0], c.fenetre ? ligne(QLatin1String(c.fenetre))
                                       : champs.join(QLatin1Char(';')) + QLatin1Char(';'))
            << c.borne;
    }
    // A staff line has ten fields, too few to hold an exit field at position 27, and must come
    // back exactly as it went in.
    const QString personnel = QStringLiteral("P-1;Dupont;Marc;Personnel;Cuisine;20240101000000;;0;4;0;");
    EXPECT_EQ(LignesElevesFenetreDepuisBorne({personnel}), QStringList{personnel});
}

TEST(EchangeRepasFichiers, TakenMealsReaderChecksEachLine)
{
    // The byte-order mark is a literal of its own because a hexadecimal escape takes in every hex
    // digit that follows: written together, \xBF and 41 would be read as one escape too large for
    // a char.
    const QByteArray octets = "\xEF\xBB\xBF"
                              "41;1;20250115;114512;extra\r\n"
                              "42;0;20250115;114600;\r\n"
                              "43;1;20250115;\r\n"
                              "x44;1;20250115;114700;\r\n"
                              "45;1;20251332;114700;\r\n"
                              "46;1;20250115;256000;\r\n"
                              "\r\n"
                              "47;1;20250115;120000;";
    const auto lecture = LitRepasPris(octets, QStringLiteral("RepasPris.txt"));
    ASSERT_EQ(lecture.lignes.size(), 3);
    EXPECT_EQ(lecture.lignes[0].repasEleveId, 41);
    EXPECT_TRUE(lecture.lignes[0].donne);
    EXPECT_EQ(lecture.lignes[0].quand, TDateTime::EncodeDateTime(2025, 1, 15, 11, 45, 12));
    EXPECT_FALSE(lecture.lignes[1].donne);
    EXPECT_EQ(lecture.lignes[2].ligne, 8);
    QList<int> mauvaises;
    for (const TErreurLigneAppareil &e : lecture.erreurs) {
        mauvaises << e.ligne;
        EXPECT_TRUE(e.message.startsWith(QStringLiteral("RepasPris.txt, ligne %1 : ").arg(e.ligne)))
            << e.message.toStdString();
    }
    EXPECT_EQ(mauvaises, (QList<int>{3, 4, 5, 6}));

    // A byte Windows-1252 does not have, and a blank file.
    const auto illisible =
        LitRepasPris("41;1;20250115;114512;\r\n4\x81;1;20250115;114512;\r\n", QStringLiteral("R.txt"));
    // The good first line does not hide the bad second one: there is one error, and it carries the
    // number of the line with the unreadable byte.
    ASSERT_EQ(illisible.erreurs.size(), 1);
    EXPECT_EQ(illisible.erreurs[0].ligne, 2);
    EXPECT_TRUE(LitRepasPris(" \r\n\r\n", QStringLiteral("R.txt")).vide);
}

TEST(EchangeRepasFichiers, DirectPurchaseReaderTable)
{
    // Fields are type, date, buyer, time, nine supplements and the reservation flag; those after
    // the buyer may be missing. In the first case "x" among the supplements is skipped, leaving
    // {5, 6}. Type -1 needs no buyer, which is why "-1;20250115;;" passes while "12;20250115;;" is
    // refused.
    const struct
    {
        const char *ligne;
        bool valide;
        int type;
        const char *acheteur, *heure;
        QList<int> supplements;
        bool reservation;
    } cas[] = {
        {"12;20250115;M-1;114500;5;x;6;;;;;;;1;", true, 12, "M-1", "11:45:00", {5, 6}, true},
        {"12;20250115;CARTE7;;;;;;;;;;;0", true, 12, "CARTE7", "", {}, false},
        {"12;20250115;M-1", true, 12, "M-1", "", {}, false},
        {"-1;20250115;;", true, -1, "", "", {}, false},
        {"0;20250115;M-1;", true, 0, "M-1", "", {}, false},
        {"12;20250115", false, 0, "", "", {}, false},
        {"12;2025011;M-1;", false, 0, "", "", {}, false},
        {"-12x;20250115;M-1;", false, 0, "", "", {}, false},
        {"12;20250115;;", false, 0, "", "", {}, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.ligne);
        const auto lecture = LitListRepas(QByteArray(c.ligne) + "\r\n", QStringLiteral("ListRepas.txt"));
        ASSERT_EQ(lecture.Valide(), c.valide);
        if (!c.valide) {
            // A refused line must not leave a half-filled row behind: it yields an error and
            // nothing in `lignes`.
            EXPECT_TRUE(lecture.lignes.isEmpty());
            EXPECT_TRUE(lecture.erreurs[0].message.startsWith(QStringLiteral("ListRepas.txt, ligne 1 : ")));
            continue;
        }
        ASSERT_EQ(lecture.lignes.size(), 1);
        const TLigneAchatDirect &l = lecture.lignes[0];
        EXPECT_EQ(l.typeRepas, c.type);
        EXPECT_EQ(l.date, TDateTime::EncodeDate(2025, 1, 15));
        EXPECT_EQ(l.acheteur, QLatin1String(c.acheteur));
        EXPECT_EQ(l.heure, QLatin1String(c.heure));
        EXPECT_EQ(l.supplements, c.supplements);
        EXPECT_EQ(l.reservation, c.reservation);
    }
}

namespace {

// Bytes replaced, inserted or deleted among those that break device files,
// the file cut short, or a byte-order mark put in front, whole or half.
QByteArray EchTelMute(QRandomGenerator &r, QByteArray octets)
{
    static const char brut[] = "\0\r\n;; \t\x01-0123456789\x81\x9D\xE9\xC3\xA9\xFF\xEF\xBB\xBF";
    // The length is given explicitly because the table starts with a zero byte: built from the
    // pointer alone, the array would stop there and be empty. The -1 leaves out the terminator the
    // compiler adds.
    static const QByteArray hostiles(brut, sizeof brut - 1);
    // One file in eight stays as written, so clean files are read as well; the others get one to
    // three changes, each applied to the result of the one before.
    const int mutations = r.bounded(8) == 0 ? 0 : 1 + r.bounded(3);
    for (int m = 0; m < mutations; ++m) {
        // An earlier truncation may have emptied the file. Position 0 is then used without
        // drawing, since there is no valid index to draw; inserting, removing or truncating at 0
        // is harmless on an empty array, and the replacement case tests for it.
        const int at = octets.isEmpty() ? 0 : r.bounded(int(octets.size()));
        // One time in three the byte is drawn from 0x80 to 0xFF, which reaches values with and
        // without a Windows-1252 character; otherwise it comes from the table above.
        const char c = r.bounded(3) == 0 ? char(0x80 + r.bounded(128)) : hostiles.at(r.bounded(int(hostiles.size())));
        switch (r.bounded(6)) {
        case 0:
            if (!octets.isEmpty())
                octets[at] = c;
            break;
        case 1:
            octets.insert(at, c);
            break;
        case 2:
            octets.remove(at, 1);
            break;
        case 3:
            octets.truncate(at);
            break;
        case 4:
            octets.prepend("\xEF\xBB\xBF");
            break;
        default:
            // One or two bytes of the mark are not a byte-order mark, so they belong to the first
            // line and the reader has to judge them as content.
            octets.prepend(QByteArray("\xEF\xBB\xBF").left(1 + r.bounded(2)));
        }
    }
    return octets;
}

bool EchTelJourValide(TDateTime d)
{
    // Comparing with DateOnly rejects a value that carries a time of day: a row's date has to be
    // exactly midnight.
    return d.ToDate().isValid() && d == DateOnly(d);
}

// Text as a row gives it: trimmed, one field, no control code but tab.
bool EchTelTexteValide(const QString &t)
{
    if (t != t.trimmed() || t.contains(QLatin1Char(';')))
        return false;
    for (const QChar c : t)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return false;
    return true;
}

// Reads mutated files of valid records: every non-blank line is a row or an
// error naming the file and its line, exactly once, every row passes
// `rangeeValide`, and a line left whole reads back as it was written.
template <typename T, typename Lecteur, typename Generateur, typename Signature, typename Verifie>
void EchTelAuHasard(quint32 graine, const QString &nom, Lecteur lit, Generateur genere, Signature signature,
                    Verifie rangeeValide)
{
    // The seed is fixed per caller, so a failure comes back with the same files on the next run.
    // Adding or removing a draw in a generator or in EchTelMute shifts everything drawn after it.
    QRandomGenerator r(graine);
    int rangees = 0, erreurs = 0, intactes = 0;
    for (int round = 0; round < 3000; ++round) {
        // Maps the exact bytes of a record to the signature expected from its row. After the
        // mutations, a line found here is known to be whole, wherever it has ended up in the file.
        QHash<QByteArray, QString> attendus;
        QList<QByteArray> lignes;
        for (int i = 1 + r.bounded(6); i > 0; --i) {
            const auto [octets, attendu] = genere(r);
            attendus.insert(octets, attendu);
            lignes << octets;
        }
        // One file in four uses a bare line feed, and one in three lacks the final line end; both
        // must read like the usual form.
        const QByteArray fin = r.bounded(4) == 0 ? QByteArray("\n") : QByteArray("\r\n");
        QByteArray propre = lignes.join(fin);
        if (r.bounded(3) != 0)
            propre += fin;
        const QByteArray octets = EchTelMute(r, propre);
        // Percent encoding makes control and high bytes visible in a failure message, so the file
        // that failed can be rebuilt from the log.
        SCOPED_TRACE(octets.toPercentEncoding(" ;-").toStdString());

        const TLectureAppareil<T> lecture = lit(octets, nom);
        QByteArray corps = octets;
        if (corps.startsWith("\xEF\xBB\xBF"))
            corps.remove(0, 3);
        QList<QByteArray> brutes = corps.split('\n');
        bool blanc = true;
        for (QByteArray &b : brutes) {
            if (b.endsWith('\r'))
                b.chop(1);
            blanc = blanc && b.trimmed().isEmpty();
        }
        EXPECT_EQ(lecture.vide, blanc);
        // One counter per line. Rows and errors both add to it, so a line reported twice, or not
        // at all, shows up in the final loop.
        QList<int> vues(brutes.size(), 0);
        // The bounds are checked before indexing, as `ligne` comes from the code under test. A
        // failed ASSERT leaves only this lambda, so the loops below must cope with a bad number
        // themselves, which they do by reading lines through value().
        auto compte = [&](int ligne) {
            ASSERT_GE(ligne, 1);
            ASSERT_LE(ligne, brutes.size());
            ++vues[ligne - 1];
        };
        for (const T &l : lecture.lignes) {
            compte(l.ligne);
            EXPECT_TRUE(rangeeValide(l)) << "line " << l.ligne;
            // A damaged line is usually not in the table, and then only `rangeeValide` judges its
            // row: a mutation may well produce another valid record, for example by changing one
            // digit.
            const auto it = attendus.constFind(brutes.value(l.ligne - 1));
            if (it != attendus.constEnd())
                EXPECT_EQ(signature(l), *it) << "line " << l.ligne;
            ++rangees;
        }
        for (const TErreurLigneAppareil &e : lecture.erreurs) {
            compte(e.ligne);
            EXPECT_EQ(e.fichier, nom);
            EXPECT_TRUE(e.message.startsWith(QStringLiteral("%1, ligne %2 : ").arg(nom).arg(e.ligne)))
                << e.message.toStdString();
            ++erreurs;
        }
        // The empty piece after a final line end is blank, so its expected count is 0 and it needs
        // no special case.
        for (int i = 0; i < brutes.size(); ++i) {
            // Blank lines alone are passed over; a whole record is a row.
            EXPECT_EQ(vues[i], brutes[i].trimmed().isEmpty() ? 0 : 1) << "line " << i + 1;
            if (attendus.contains(brutes[i]))
                ++intactes;
        }
        for (const TErreurLigneAppareil &e : lecture.erreurs)
            EXPECT_FALSE(attendus.contains(brutes.value(e.ligne - 1))) << "whole line " << e.ligne << " refused";
    }
    // Rows, errors and whole lines were all met often.
    EXPECT_GT(rangees, 1000);
    // These minimums guard the test itself: if the mutations became too weak or too harsh, the
    // checks above could pass while hardly being exercised.
    EXPECT_GT(erreurs, 1000);
    EXPECT_GT(intactes, 1000);
}

QString EchTelJour(QRandomGenerator &r)
{
    // Offsets 0 to 899 run from 1 January 2024 to 18 June 2026, so 29 February 2024 is among the
    // days that can be drawn.
    return QDate(2024, 1, 1).addDays(r.bounded(900)).toString(QStringLiteral("yyyyMMdd"));
}

QString EchTelHeure(QRandomGenerator &r)
{
    // 86,400 is the number of seconds in a day and bounded() excludes it, so the result lies
    // between 000000 and 235959.
    return QTime(0, 0).addSecs(r.bounded(86400)).toString(QStringLiteral("HHmmss"));
}

} // namespace

// Each block gives EchTelAuHasard a reader, a generator, a signature and a row check. The
// generator's text and the signature must follow the same layout, fields joined by "|", or whole
// lines would be reported as misread.
TEST(EchangeRepasFichiers, LignesMuteesAuHasard)
{
    {
        SCOPED_TRACE("taken meals");
        EchTelAuHasard<TLigneRepasPris>(
            31, kEchangeRepasPris, &LitRepasPris,
            [](QRandomGenerator &r) -> std::pair<QByteArray, QString> {
                const QStringList c{QString::number(r.bounded(1, 100000)), QString::number(r.bounded(2)),
                                    EchTelJour(r), EchTelHeure(r)};
                // The extra field goes into the bytes but not into the signature: the reader must
                // accept it and leave it out of the row.
                const QByteArray reste = r.bounded(4) == 0 ? QByteArray("extra;") : QByteArray();
                return {c.join(QLatin1Char(';')).toLatin1() + ";" + reste, c.join(QLatin1Char('|'))};
            },
            [](const TLigneRepasPris &l) {
                const QDateTime q = l.quand.ToDateTime();
                return QStringList{QString::number(l.repasEleveId), l.donne ? QStringLiteral("1") : QStringLiteral("0"),
                                   q.toString(QStringLiteral("yyyyMMdd")), q.toString(QStringLiteral("HHmmss"))}
                    .join(QLatin1Char('|'));
            },
            [](const TLigneRepasPris &l) {
                const QDateTime q = l.quand.ToDateTime();
                return l.repasEleveId >= 0 && q.isValid() && q.time().msec() == 0 && !l.quand.IsZero();
            });
    }
    {
        SCOPED_TRACE("direct purchases");
        EchTelAuHasard<TLigneAchatDirect>(
            32, kEchangeListRepas, &LitListRepas,
            [](QRandomGenerator &r) -> std::pair<QByteArray, QString> {
                // The line without a buyer: type -1, a date and nothing else. In its signature the
                // buyer, time and supplements are empty and the reservation is 0, hence the four
                // bars between the date and the 0.
                if (r.bounded(8) == 0) {
                    const QString jour = EchTelJour(r);
                    return {"-1;" + jour.toLatin1() + ";;", QStringLiteral("-1|") + jour + QStringLiteral("||||0")};
                }
                const QString acheteur =
                    r.bounded(3) == 0 ? QStringLiteral("P-%1").arg(r.bounded(99)) : QString::number(r.bounded(100000, 999999));
                QStringList c{QString::number(r.bounded(40)), EchTelJour(r), acheteur};
                // Three fields and no trailing semicolon is the shortest line the reader accepts;
                // the missing ones must read as no time, no supplement and no reservation.
                if (r.bounded(6) == 0)
                    return {c.join(QLatin1Char(';')).toLatin1(), c.join(QLatin1Char('|')) + QStringLiteral("|||0")};
                const QString heure = r.bounded(3) == 0 ? QString() : EchTelHeure(r);
                c << heure;
                QStringList supplements;
                // The nine supplement columns are filled about one time in three. The gaps stay in
                // the line but not in the signature, so "5;;6" is expected back as "5,6", in the
                // same order.
                for (int i = 0; i < 9; ++i) {
                    c << (r.bounded(3) == 0 ? QString::number(r.bounded(60)) : QString());
                    if (!c.last().isEmpty())
                        supplements << c.last();
                }
                c << QString::number(r.bounded(2));
                // The file holds the time as 114500 while the row gives it as 11:45:00; an empty
                // time stays empty.
                const QString hms = heure.isEmpty() ? QString()
                                                    : QTime::fromString(heure, QStringLiteral("HHmmss"))
                                                          .toString(QStringLiteral("HH:mm:ss"));
                // c[13] is the reservation flag: type, date, buyer and time take indexes 0 to 3,
                // and the nine supplements 4 to 12.
                return {c.join(QLatin1Char(';')).toLatin1() + ";",
                        QStringList{c[0], c[1], c[2], hms, supplements.join(QLatin1Char(',')), c[13]}.join(
                            QLatin1Char('|'))};
            },
            [](const TLigneAchatDirect &l) {
                QStringList s;
                for (int x : l.supplements)
                    s << QString::number(x);
                return QStringList{QString::number(l.typeRepas), l.date.ToDate().toString(QStringLiteral("yyyyMMdd")),
                                   l.acheteur, l.heure, s.join(QLatin1Char(',')),
                                   l.reservation ? QStringLiteral("1") : QStringLiteral("0")}
                    .join(QLatin1Char('|'));
            },
            [](const TLigneAchatDirect &l) {
                bool positifs = true;
                for (int s : l.supplements)
                    positifs = positifs && s >= 0;
                // What must hold for a row even from a damaged line: a real day, clean text, a
                // buyer unless the type is -1, a time that is empty or real, and at most nine
                // supplements, none negative.
                return EchTelJourValide(l.date) && EchTelTexteValide(l.acheteur) &&
                       (l.typeRepas == -1 || !l.acheteur.isEmpty()) &&
                       (l.heure.isEmpty() || QTime::fromString(l.heure, QStringLiteral("HH:mm:ss")).isValid()) &&
                       l.supplements.size() <= 9 && positifs;
            });
    }
}

TEST(EchangeRepasFichiers, MissingFtpSettingsSendNothing)
{
    // GlobalParams is shared by the whole process, so the test puts it back at the end. The checks
    // in the loop are EXPECT and not ASSERT, so a failure can't leave before that happens.
    const TQuioGlobalParams sauves = GlobalParams;
    // One setting is missing at a time, and a user made of a space counts as missing. The folder
    // given does not exist either, so getting the setting's message shows that the settings are
    // checked before the file is reported.
    const struct
    {
        const char *a, *u, *p, *message;
    } cas[] = {{"", "u", "p", "Aucun serveur FTP n'est défini"},
               {"h", " ", "p", "Aucun utilisateur FTP n'est défini"},
               {"h", "u", "", "Aucun mot de passe FTP n'est défini"}};
    for (const auto &c : cas) {
        GlobalParams.SCAN_FTP_A = QLatin1String(c.a);
        GlobalParams.SCAN_FTP_U = QLatin1String(c.u);
        GlobalParams.SCAN_FTP_P = QLatin1String(c.p);
        QString erreur;
        EXPECT_FALSE(UploadFileToFtp(QStringLiteral("0000"), QStringLiteral("/dossier/absent"), kEchangeRepasPris,
                                     erreur));
        EXPECT_EQ(erreur, QString::fromUtf8(c.message));
    }
    GlobalParams = sauves;
}

// ---------------------------------------------------------------- over the demo school

struct EchTelKiosquesDabord
{
    // Doing this in a base class listed before RepasAnneeDb makes it run before that class's
    // constructor, since bases are built in the order they are declared. In the body of
    // EchangeRepasEcole's constructor it would come after.
    EchTelKiosquesDabord() { RegisterKiosksSchema(); }
};

class EchangeRepasEcole : private EchTelKiosquesDabord, public RepasAnneeDb
{
protected:
    EchangeRepasEcole()
    {
        // APPDATA is process-wide, so it points to a temporary folder for the length of a test and
        // the destructor restores it. It is set before the year is loaded.
        ancienAppData = qgetenv("APPDATA");
        qputenv("APPDATA", appData.path().toUtf8());
        auto ecole = LoadYear();
        eleve = PupilOfClass(*ecole, 'P')->ELEVE_ID;
        autre = PupilOfClass(*ecole, 'M')->ELEVE_ID;
        matricule = ecole->GetEleveById(eleve)->GetMatricule();
        // The card code and the staff number are the identifiers the test files use: CARTE7 stands
        // for pupil `autre`, P-001 for the first staff member. They are written after this load,
        // so tests that need them call LoadYear again.
        ExecSql(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = 'CARTE7' WHERE ELEVE_ID = %1").arg(autre));
        ExecSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = 'P-001' WHERE PERSONNEL_ID = %1")
                    .arg(school.staffIds.value(0)));
        dossier = travail.path();
    }
    ~EchangeRepasEcole() override { qputenv("APPDATA", ancienAppData); }

    // Stores one reservation through TRepasElevesReduit and returns its identifier, which is read
    // after Save. `personnel` decides both the kind of list opened and which owner field is
    // filled; the other one keeps its default.
    int Reserve(int personId, bool personnel, TDateTime jour, bool prise = false) const
    {
        TRepasElevesReduit liste(kYear, personId, !personnel, false);
        auto *r = new TRepasEleve;
        (personnel ? r->PERSONNEL_ID : r->ELEVE_ID) = personId;
        r->REPAS_TYPE_ID = repas.id;
        r->DATE_REPAS = jour;
        r->HEURE_REPAS = jour;
        r->FLG_RESERVATION = true;
        r->FLG_REPAS_PRIS = prise;
        r->ANNEE_SCOLAIRE = kYear;
        liste.Add(r);
        liste.Save();
        return r->Id;
    }

    static StoredMeal Meal(int id)
    {
        // The identifier alone does not say whose meal it is, so this query finds the owner and
        // the day, and Stored() then gives the full rows to pick from. A non-zero PERSONNEL_ID
        // means a staff meal. When no row matches, a default StoredMeal comes back.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "SELECT ELEVE_ID, PERSONNEL_ID, DATE_REPAS FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.Open();
        const bool staff = q.Fields(1).AsInteger() != 0;
        for (const StoredMeal &m : Stored(staff, staff ? q.Fields(1).AsInteger() : q.Fields(0).AsInteger(),
                                          q.Fields(2).AsDateTime()))
            if (m.id == id)
                return m;
        return {};
    }

    // The exchange works on the server's day, which on PostgreSQL is not the
    // fixed clock's.
    static TDateTime Jour() { return DateOnly(DataModule1->GetServerDateTime()); }

    QString Traitement() const { return dossier + QStringLiteral("/Traitement"); }
    QStringList Traites() const
    {
        return QDir(dossier + QStringLiteral("/FichiersTraités"))
            .entryList({QStringLiteral("*.txt")}, QDir::Files);
    }

    QByteArray ancienAppData;
    // Three separate folders: the application data, the exchange folder on the computer
    // (`dossier`) and the root of the phone. A file seen in one therefore had to be copied there.
    QTemporaryDir appData, travail, phone;
    QString dossier, matricule;
    int eleve = 0, autre = 0;
};

TEST_F(EchangeRepasEcole, SendingWritesTheThreeFilesIntoThePhoneFolders)
{
    auto ecole = LoadYear();
    const int aujourdhui = Reserve(eleve, false, Jour());
    // This meal is already taken and the next is for tomorrow; neither may reach the phone. That
    // leaves today's open reservations, one for the pupil and one for the staff member, hence the
    // two lines expected below.
    Reserve(eleve, false, Jour(), true);
    Reserve(eleve, false, Jour() + 1);
    const int personnel = Reserve(school.staffIds.value(0), true, Jour());
    EchTelFaux telephone(phone.path(), true);
    // An older list already lies on the phone, so the later comparison also proves that it is
    // replaced.
    EchTelEcrit(telephone.App() + QStringLiteral("/FichiersKestraScan/Eleves.txt"), "ancien");

    const TEnvoiEchangeRepas envoi =
        EnvoieVersTelephone(ecole.get(), telephone, TPosteEchangeRepas::Fenetre, dossier, {});
    EXPECT_TRUE(envoi.connecte);
    EXPECT_TRUE(envoi.envoye);
    EXPECT_TRUE(envoi.erreurs.isEmpty()) << envoi.erreurs.join(u'\n').toStdString();
    const QStringList reception = EchTelLignes(telephone.App() + QStringLiteral("/ReceptionRepas.txt"));
    ASSERT_EQ(reception.size(), 2);
    EXPECT_TRUE(reception[0].startsWith(QStringLiteral("%1;%2;").arg(aujourdhui).arg(matricule)));
    EXPECT_TRUE(reception[1].startsWith(QStringLiteral("%1;P-001;").arg(personnel)));
    EXPECT_EQ(EchTelLit(telephone.App() + QStringLiteral("/TypeRepas.txt")),
              OctetsTypeRepasTelephone(ecole.get()));
    // Expected bytes come from the same builder, called with the window's variant; the test is
    // about the file reaching the right phone folder unchanged, not about its content.
    EXPECT_EQ(EchTelLit(telephone.App() + QStringLiteral("/FichiersKestraScan/Eleves.txt")),
              OctetsElevesEchangeRepas(ecole.get(), TPosteEchangeRepas::Fenetre));
    const QStringList log = EchTelLignes(dossier + QStringLiteral("/LogScan.csv"));
    EXPECT_EQ(log.value(0), QStringLiteral("Date; Heure; Action"));
    EXPECT_TRUE(log.last().endsWith(QStringLiteral(";Copie du fichier Eleves sur le scanner terminé")));
}

TEST_F(EchangeRepasEcole, UnpluggedOrMissingPhoneWritesNoFile)
{
    auto ecole = LoadYear();
    EchTelFaux debranche(phone.path(), false);
    const TEnvoiEchangeRepas envoi =
        EnvoieVersTelephone(ecole.get(), debranche, TPosteEchangeRepas::Borne, dossier, {});
    // Being unplugged is reported through `connecte` and a log line, and the files are not even
    // prepared on the computer. Receiving reports it as an error text instead.
    EXPECT_FALSE(envoi.connecte);
    EXPECT_FALSE(QFile::exists(dossier + QStringLiteral("/ReceptionRepas.txt")));
    EXPECT_TRUE(EchTelLignes(dossier + QStringLiteral("/LogScan.csv"))
                    .last()
                    .endsWith(QStringLiteral(";Le scanner n'est pas connecté")));
    const TReceptionEchangeRepas r =
        RecoitDuTelephone(ecole.get(), debranche, TPosteEchangeRepas::Borne, dossier, {});
    EXPECT_EQ(r.erreurs, QStringList{QStringLiteral(
                             "Veuillez vérifier si votre scan est allumé et connecté à votre ordinateur.")});

    // No communication library: its loader spoke, nothing else happens.
    QFile::remove(dossier + QStringLiteral("/LogScan.csv"));
    // The phone is plugged in here and only the library is missing, so the silence checked below,
    // with no error text and no log file, comes from that alone.
    EchTelFaux absent(phone.path(), true, false);
    EXPECT_FALSE(EnvoieVersTelephone(ecole.get(), absent, TPosteEchangeRepas::Borne, dossier, {}).connecte);
    EXPECT_TRUE(
        RecoitDuTelephone(ecole.get(), absent, TPosteEchangeRepas::Borne, dossier, {}).erreurs.isEmpty());
    EXPECT_FALSE(QFile::exists(dossier + QStringLiteral("/LogScan.csv")));
}

TEST_F(EchangeRepasEcole, TakenMealsAreMarkedOnceAndTheFileArchived)
{
    // Three reservations for three outcomes: one for today and given, one ten days old and marked
    // as given, one for today but not given. Only the first may be marked as taken; the file also
    // names 999999, which matches no meal of the test.
    const int donne = Reserve(eleve, false, Jour());
    const int ancien = Reserve(eleve, false, Jour() - 10);
    const int nonDonne = Reserve(autre, false, Jour());
    EchTelFaux telephone(phone.path(), true);
    // Saved with a byte-order mark: the first identifier is still read.
    const QByteArray fichier =
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("%1;1;20250115;114512;\r\n%2;1;20250105;120000;\r\n"
                                                    "%3;0;20250115;120000;\r\n999999;1;20250115;120000;\r\n")
                                         .arg(donne)
                                         .arg(ancien)
                                         .arg(nonDonne)
                                         .toLatin1();
    EchTelEcrit(telephone.App() + QStringLiteral("/RepasPris.txt"), fichier);
    // Its content does not matter: the file is there so that the test can see it removed from the
    // phone along with RepasPris.txt.
    EchTelEcrit(telephone.App() + QStringLiteral("/ReceptionRepas.txt"), "x");

    auto ecole = LoadYear();
    const TReceptionEchangeRepas r =
        RecoitDuTelephone(ecole.get(), telephone, TPosteEchangeRepas::Fenetre, dossier, {});
    EXPECT_TRUE(r.repasPris);
    EXPECT_EQ(r.erreurs, QStringList{}) << r.erreurs.join(u'\n').toStdString();
    const StoredMeal m = Meal(donne);
    EXPECT_TRUE(m.pris);
    EXPECT_EQ(m.typeRepasPris, 2);
    EXPECT_EQ(m.dateRepasPris, TDateTime::EncodeDateTime(2025, 1, 15, 11, 45, 12));
    EXPECT_FALSE(Meal(ancien).pris);
    EXPECT_FALSE(Meal(nonDonne).pris);
    // The old, not given and unknown lines add neither a validation row nor an error, so a single
    // row is left out of four lines.
    ASSERT_EQ(r.validations.size(), 1);
    EXPECT_EQ(r.validations[0].image, 0);
    EXPECT_EQ(r.validations[0].colonnes,
              (QStringList{QStringLiteral("15/01/2025"), QStringLiteral("11:45:12"),
                           ecole->GetEleveById(eleve)->GetNomPrenom(),
                           ecole->GetEleveById(eleve)->Classe->GetLibelle(), QStringLiteral("Repas chaud")}));
    // The archive name carries the date and time of the fixed clock, with dots in place of colons,
    // which Windows does not allow in file names.
    EXPECT_EQ(Traites(), QStringList{QStringLiteral("RepasPris 15-01-2025 10.00.00.txt")});
    EXPECT_TRUE(telephone.Trouve(kEchangeRepasPris).isEmpty());
    EXPECT_TRUE(telephone.Trouve(kEchangeReceptionRepas).isEmpty());

    // The same file again (a delete on the phone failed): nothing changes.
    EchTelEcrit(telephone.App() + QStringLiteral("/RepasPris.txt"),
                EchTelLit(dossier + QStringLiteral("/FichiersTraités/") + Traites()[0]));
    // The clock moves on five minutes so that the second archive gets a name of its own; the name
    // is precise to the second and would otherwise be the same.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 5, 0));
    const TReceptionEchangeRepas deux =
        RecoitDuTelephone(ecole.get(), telephone, TPosteEchangeRepas::Fenetre, dossier, {});
    ASSERT_EQ(deux.validations.size(), 1);
    // The repeated line still shows in the list, with another image than the first time, and the
    // recorded time of the meal does not move.
    EXPECT_EQ(deux.validations[0].image, 2);
    EXPECT_EQ(Meal(donne).dateRepasPris, m.dateRepasPris);
}

// Three lines give two purchases: a sandwich for CARTE7 with two supplements and an unreadable one
// between them, a line of type -1 that buys nothing, and a meal for staff member P-001 the day
// before. The file is then received a second time to show that nothing is added.
TEST_F(EchangeRepasEcole, DirectPurchasesRecordedOnceEvenWithMultiScan)
{
    EchTelFaux telephone(phone.path(), true);
    const QByteArray liste = QStringLiteral("%1;20250115;CARTE7;114500;%2;x;%3;;;;;;;1;\r\n"
                                            "-1;20250115;;\r\n"
                                            "%4;20250114;P-001;;;;;;;;;;;0;\r\n")
                                 .arg(sandwich.id)
                                 .arg(crudites.id)
                                 .arg(sauce.id)
                                 .arg(repas.id)
                                 .toLatin1();
    EchTelEcrit(telephone.App() + QStringLiteral("/ListRepas.txt"), liste);
    // With this setting on, a repeated file might be taken for a wanted second purchase; the
    // second pass below expects the row count to stay the same all the same.
    GlobalParams.MULTI_SCAN = true;
    auto ecole = LoadYear();
    const int avant = CountRows();
    const TReceptionEchangeRepas r =
        RecoitDuTelephone(ecole.get(), telephone, TPosteEchangeRepas::Fenetre, dossier, {});
    EXPECT_TRUE(r.listRepas);
    ASSERT_EQ(r.achats.size(), 2);
    EXPECT_EQ(r.achats[0].colonnes,
              (QStringList{QStringLiteral("15/01/2025"), QString::number(sandwich.id),
                           QStringLiteral("11:45:00"), ecole->GetEleveById(autre)->GetNomPrenom(),
                           ecole->GetEleveById(autre)->Classe->GetLibelle(), QStringLiteral("Oui")}));
    EXPECT_EQ(r.achats[1].colonnes.value(4), QString());
    const QList<StoredMeal> achete = Stored(false, autre, Day(2025, 1, 15));
    ASSERT_EQ(achete.size(), 1);
    EXPECT_EQ(achete[0].typeId, sandwich.id);
    EXPECT_TRUE(achete[0].reservation);
    // The last field decides the state of the meal: 1 records a reservation still to be taken,
    // while the staff line with 0 is stored as taken at once.
    EXPECT_FALSE(achete[0].pris);
    // The unreadable "x" leaves no gap: the second supplement moves up to index 1.
    EXPECT_EQ(achete[0].supplements[0], crudites.id);
    EXPECT_EQ(achete[0].supplements[1], sauce.id);
    const QList<StoredMeal> personnel = Stored(true, school.staffIds.value(0), Day(2025, 1, 14));
    ASSERT_EQ(personnel.size(), 1);
    EXPECT_TRUE(personnel[0].pris);
    EXPECT_EQ(CountRows(), avant + 2);
    EXPECT_TRUE(telephone.Trouve(kEchangeListRepas).isEmpty());

    EchTelEcrit(telephone.App() + QStringLiteral("/ListRepas.txt"), liste);
    const TReceptionEchangeRepas deux =
        RecoitDuTelephone(ecole.get(), telephone, TPosteEchangeRepas::Fenetre, dossier, {});
    EXPECT_EQ(CountRows(), avant + 2);
    ASSERT_EQ(deux.achats.size(), 2);
    EXPECT_EQ(deux.achats[0].image, 2);
}

// A bad file is set aside whole and named; the other file goes on.
TEST_F(EchangeRepasEcole, BadPurchaseFilesAreSetAsideWhole)
{
    // Each second line fails in its own way: a well-formed line whose buyer nobody matches, a line
    // cut after two fields, and a byte that can't be read. The first line is always good, so an
    // unchanged row count shows that it was not recorded either.
    const struct
    {
        const char *nom;
        QByteArray deuxieme;
        const char *erreur;
    } cas[] = {
        {"inconnu", "%1;20250115;INCONNU;;\r\n",
         "ListRepas.txt, ligne 2 : personne ne porte le code « INCONNU »."},
        {"coupee", "%1;2025",
         "ListRepas.txt, ligne 2 : la ligne est incomplète (3 champs au moins attendus)."},
        {"illisible", "%1;20250115;CARTE\x81;\r\n",
         "ListRepas.txt, ligne 2 : la ligne contient des caractères illisibles."},
    };
    auto ecole = LoadYear();
    const int donne = Reserve(eleve, false, Jour());
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EchTelFaux telephone(phone.path(), true);
        const QByteArray bon = QStringLiteral("%1;20250115;CARTE7;\r\n").arg(repas.id).toLatin1();
        // The Latin-1 round trip keeps byte 0x81 as it is while %1 is replaced; decoding the text
        // as UTF-8 would turn it into a replacement character and the case would test something
        // else.
        EchTelEcrit(telephone.App() + QStringLiteral("/ListRepas.txt"),
                    bon + QString::fromLatin1(c.deuxieme).arg(repas.id).toLatin1());
        EchTelEcrit(telephone.App() + QStringLiteral("/RepasPris.txt"),
                    QStringLiteral("%1;1;20250115;120000;\r\n").arg(donne).toLatin1());
        const int avant = CountRows();
        const TReceptionEchangeRepas r =
            RecoitDuTelephone(ecole.get(), telephone, TPosteEchangeRepas::Fenetre, dossier, {});
        EXPECT_EQ(CountRows(), avant);
        EXPECT_FALSE(r.listRepas);
        EXPECT_TRUE(r.erreurs.contains(QString::fromUtf8(c.erreur))) << r.erreurs.join(u'\n').toStdString();
        EXPECT_TRUE(r.repasPris);
        EXPECT_FALSE(QFile::exists(Traitement() + QStringLiteral("/ListRepas.txt")));
        // `&c - cas` is the index of the case. The exchange folder is shared by the three passes,
        // so the quarantine must hold 1, 2, then 3 files: a later bad file must not replace an
        // earlier one.
        EXPECT_EQ(QDir(dossier + QStringLiteral("/Quarantaine")).entryList(QDir::Files).size(),
                  int(&c - cas) + 1);
    }
    EXPECT_TRUE(Meal(donne).pris);
}

// Without a default scan type a type 0 is refused: the row shows it, the
// file waits in "Traitement" and on the phone for the setting.
TEST_F(EchangeRepasEcole, RefusedPurchaseKeepsItsFile)
{
    // The first line has type 0 and the second a normal type. The refusal of the first keeps the
    // second from being recorded too, so the file can be taken again as a whole without a double.
    EchTelFaux telephone(phone.path(), true);
    EchTelEcrit(telephone.App() + QStringLiteral("/ListRepas.txt"),
                QStringLiteral("0;20250115;CARTE7;\r\n%1;20250115;CARTE7;\r\n").arg(repas.id).toLatin1());
    auto ecole = LoadYear();
    const int avant = CountRows();
    const TReceptionEchangeRepas r =
        RecoitDuTelephone(ecole.get(), telephone, TPosteEchangeRepas::Fenetre, dossier, {});
    EXPECT_EQ(CountRows(), avant);
    ASSERT_EQ(r.achats.size(), 1);
    EXPECT_EQ(r.achats[0].image, 1);
    EXPECT_EQ(
        r.achats[0].erreur,
        QStringLiteral("ListRepas.txt, ligne 1 : Aucun type de repas par défaut n'est attribué au scanner."));
    EXPECT_TRUE(QFile::exists(Traitement() + QStringLiteral("/ListRepas.txt")));
    EXPECT_FALSE(telephone.Trouve(kEchangeListRepas).isEmpty());

    // Once the default type is set, the same exchange finds the file that was kept, without it
    // being written again, and records both lines.
    GlobalParams.SCAN_REPA1 = sandwich.id;
    const TReceptionEchangeRepas deux =
        RecoitDuTelephone(ecole.get(), telephone, TPosteEchangeRepas::Fenetre, dossier, {});
    EXPECT_TRUE(deux.listRepas);
    EXPECT_EQ(CountRows(), avant + 2);
}

// One pupil has a photo and the other has none but still has an old picture on the phone. Sending
// must deliver the first and remove the second, then leave the computer's PhotoEleve folder empty.
TEST_F(EchangeRepasEcole, PhotosByCableReplaceTheOldOnes)
{
    auto ecole = LoadYear();
    TEleve *avecPhoto = ecole->GetEleveById(eleve);
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(avecPhoto->SavePhoto(photo, true));
    const QString sansPhoto = ecole->GetEleveById(autre)->GetMatricule() + QStringLiteral(".jpg");
    EchTelFaux telephone(phone.path(), true);
    EchTelEcrit(telephone.App() + QStringLiteral("/ImagesKestraScan/") + sansPhoto, "ancienne");

    EXPECT_TRUE(EnvoiePhotosTelephone(ecole.get(), telephone, dossier, {}));
    QImage recue;
    // Loading the picture proves more than its existence: a cut or empty copy would not decode.
    EXPECT_TRUE(recue.load(telephone.App() + QStringLiteral("/ImagesKestraScan/") + matricule +
                           QStringLiteral(".jpg")));
    EXPECT_FALSE(QFile::exists(telephone.App() + QStringLiteral("/ImagesKestraScan/") + sansPhoto));
    EXPECT_TRUE(QDir(dossier + QStringLiteral("/PhotoEleve")).entryList(QDir::Files).isEmpty());
    EchTelFaux debranche(phone.path(), false);
    EXPECT_FALSE(EnvoiePhotosTelephone(ecole.get(), debranche, dossier, {}));
}

// ---------------------------------------------------------------- by FTP

using mailpeers::FtpsPeer;
using mailpeers::MailPki;

class EchangeRepasFtp : public EchangeRepasEcole
{
protected:
    // The certificates and the FTP server are made once for the suite. The process number in the
    // account name keeps test runs going on at the same time apart.
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        peer = new FtpsPeer(pki->Cert("server"), pki->Key("server"),
                            QStringLiteral("quiorepas") + QString::number(::getpid()));
    }
    static void TearDownTestSuite()
    {
        // The server goes before the certificates it was started with, the reverse of the order in
        // which they were made.
        delete peer;
        delete pki;
    }
    void SetUp() override
    {
        // Without a usable server the tests are skipped, not failed. GTEST_SKIP leaves SetUp at
        // once, so none of the settings below are touched.
        if (!peer->Skipped().isEmpty())
            GTEST_SKIP() << peer->Skipped().toStdString();
        // The client has to trust the authority that signed the test server's certificate; another
        // test replaces this file with that of a different authority to see the connection
        // refused.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), pki->CaFile());
        // The server outlives a single test, so its home folder is emptied each time; otherwise a
        // file sent by an earlier test could satisfy, or break, the checks on what is there.
        for (const QFileInfo &fi : QDir(peer->Home()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively()
                       : QFile::remove(fi.absoluteFilePath());
        GlobalParams.SCAN_FTP_A = QStringLiteral("127.0.0.1:%1").arg(peer->Port());
        GlobalParams.SCAN_FTP_U = peer->Account();
        GlobalParams.SCAN_FTP_P = QLatin1String(FtpsPeer::kPassword);
        GlobalParams.TABL_PHOTO = TDateTime();
    }
    // Removing the group also removes the FichierCA key in it, so later tests do not go on
    // trusting this suite's authority.
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }
    QString Serveur(const QString &relatif) const { return QDir(peer->Home()).filePath(relatif); }

    static MailPki *pki;
    static FtpsPeer *peer;
};
MailPki *EchangeRepasFtp::pki = nullptr;
FtpsPeer *EchangeRepasFtp::peer = nullptr;

TEST_F(EchangeRepasFtp, FilesAndChangedPhotosGoToTheSingleFolder)
{
    Reserve(eleve, false, Day(2025, 1, 15));
    auto ecole = LoadYear();
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(ecole->GetEleveById(eleve)->SavePhoto(photo, true));
    const TDateTime avant = DatePhotosAppareils(TFamilleAppareil::Telephone, QStringLiteral("0000"));

    // A wrong password: nothing sent, the photo date stays.
    GlobalParams.SCAN_FTP_P = QStringLiteral("faux");
    QStringList erreurs = EnvoieParFtp(ecole.get(), dossier, {});
    // One error and not one per file: sending stops at the first file that fails, and
    // TypeRepas.txt is the first to go.
    ASSERT_EQ(erreurs.size(), 1);
    EXPECT_TRUE(erreurs[0].startsWith(
        QStringLiteral("Le fichier TypeRepas.txt n'a pas été envoyé sur le serveur FTP : ")));
    EXPECT_FALSE(QFile::exists(Serveur(QStringLiteral("0000/TypeRepas.txt"))));
    // The photo date may only advance after a successful sending. If it moved here, the photos
    // that never left would be taken as sent and left out next time.
    EXPECT_EQ(DatePhotosAppareils(TFamilleAppareil::Telephone, QStringLiteral("0000")), avant);

    GlobalParams.SCAN_FTP_P = QLatin1String(FtpsPeer::kPassword);
    erreurs = EnvoieParFtp(ecole.get(), dossier, {});
    EXPECT_TRUE(erreurs.isEmpty()) << erreurs.join(u'\n').toStdString();
    for (const QString &nom : {kAppareilsTypeRepasTxt, kAppareilsElevesTxt, kEchangeReceptionRepas})
        EXPECT_EQ(EchTelLit(Serveur(QStringLiteral("0000/") + nom)),
                  EchTelLit(dossier + QLatin1Char('/') + nom))
            << nom.toStdString();
    // Only the pupil whose photo was saved above has a picture in the folder.
    EXPECT_EQ(QDir(Serveur(QStringLiteral("0000/Images"))).entryList(QDir::Files),
              QStringList{matricule + QStringLiteral(".jpg")});
    EXPECT_GT(DatePhotosAppareils(TFamilleAppareil::Telephone, QStringLiteral("0000")), avant);
    // The local copy of the photo is removed once sent, whereas the three text files stay in the
    // exchange folder, where the loop above reads them.
    EXPECT_FALSE(QFile::exists(dossier + QLatin1Char('/') + matricule + QStringLiteral(".jpg")));
}

TEST_F(EchangeRepasFtp, AnUnknownAuthorityIsRefused)
{
    // A second, unrelated authority: the server's certificate is not signed by it. Within this
    // test the name hides the fixture's `autre`, the pupil identifier.
    MailPki autre;
    QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), autre.CaFile());
    QTemporaryDir local;
    // The file exists and the account settings are right, so the refusal below can only come from
    // the certificate check.
    EchTelEcrit(local.filePath(kEchangeReceptionRepas), "1;\r\n");
    QString erreur;
    EXPECT_FALSE(UploadFileToFtp(QStringLiteral("0000"), local.path(), kEchangeReceptionRepas, erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(QFile::exists(Serveur(QStringLiteral("0000/ReceptionRepas.txt"))));
}

} // namespace
