// The tablets' files damaged at random (bytes cut, changed or slipped in):
// never a crash; a line that cannot be read named with its file and line, or
// the whole file refused with its French message; what is read within its
// range; the file and its folder as they were, nothing written by a reader.

#include "kiosks/tablets/OffLineEcole.h"
#include "kiosks/tablets/SynchroTabletteRepas.h"
#include "kiosks/tablets/TabletteDistante.h"
#include "kiosks/tablets/TabletteRepas.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/TFileTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// A missing file gives a marker instead of an empty array, because a cut at position 0 makes an
// empty file and the two must not compare equal.
QByteArray FthLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Returns void because the ASSERT macros need it; a failed one leaves this helper, not the test
// that called it. The file is closed, and so flushed, before the reader opens it.
void FthEcrit(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(octets), octets.size());
}

// Hidden and system entries are listed too, so that a lock or temporary file left by a reader
// shows up in the comparison.
QStringList FthEntrees(const QString &dossier)
{
    return QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// Bytes the readers give a meaning to, and any other.
char FthOctet(QRandomGenerator &random)
{
    static constexpr char octets[] = "0123456789;;;/:-+ \t\r\n\n\xA0\xC3\xA9\xEF\xBB\xBF\x80\x81\x00";
    // The size less one drops the terminator that the compiler adds but keeps the zero byte
    // written at the end of the literal. Bytes that are repeated in it are drawn more often.
    static const QByteArray sens(octets, sizeof octets - 1);
    // Two draws in three come from the table, the third is one of the 256 byte values.
    return random.bounded(3) ? sens.at(random.bounded(int(sens.size()))) : char(random.bounded(256));
}

// One to four cuts, changes or slipped-in bytes; sometimes behind a UTF-8 mark.
QByteArray FthAbime(QRandomGenerator &random, QByteArray octets, bool marque = true)
{
    if (marque && random.bounded(5) == 0)
        octets.prepend("\xEF\xBB\xBF");
    // One to four rounds of damage. The test for emptiness matters because a cut at 0 leaves
    // nothing to draw a position from.
    for (int m = 1 + random.bounded(4); m > 0 && !octets.isEmpty(); --m) {
        const int at = random.bounded(int(octets.size()));
        switch (random.bounded(4)) {
        case 0:
            octets.truncate(at);
            break;
        // Cuts and insertions take a quarter of the draws each, changes the remaining half. An
        // insertion slips in one to seven bytes at the same place.
        case 1:
            for (int k = random.bounded(1, 8); k > 0; --k)
                octets.insert(at, FthOctet(random));
            break;
        default:
            // Either a new byte, which may happen to equal the old one, or one flipped bit, which
            // differs for certain: flipping the lowest bit of '0' gives '1', a damaged number that
            // still reads as a number.
            octets[at] = random.bounded(2) ? FthOctet(random) : char(octets.at(at) ^ (1 << random.bounded(8)));
        }
    }
    return octets;
}

// The last line is ended as well. An empty list would still give one blank line, so the callers
// draw at least one line.
QByteArray FthCrlf(const QStringList &lignes)
{
    return (lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// Checks each message is "Fichier « nom », ligne n : …" with n rising and
// within the file.
void FthMessagesDeLignes(const QStringList &erreurs, const QString &nom, int lignes)
{
    // The name is escaped because its dots would otherwise match other characters. The pattern
    // wants some text after the colon but leaves its wording free.
    const QRegularExpression forme(QStringLiteral("^Fichier « %1 », ligne (\\d+) : \\S")
                                       .arg(QRegularExpression::escape(nom)));
    // Starting from 0 makes the first number at least 1, and the strict comparison allows one
    // message per line: 2 followed by 2 fails.
    int precedente = 0;
    for (const QString &e : erreurs) {
        const QRegularExpressionMatch m = forme.match(e);
        ASSERT_TRUE(m.hasMatch()) << e.toStdString();
        const int n = m.captured(1).toInt();
        EXPECT_GT(n, precedente) << e.toStdString();
        EXPECT_LE(n, lignes) << e.toStdString();
        precedente = n;
    }
}

// ---- the remote tablet

TEST(FichiersTablettesHasard, LignesDistantesAuHasard)
{
    // The fixed seed gives the same bytes in each run, so the round number shown by SCOPED_TRACE
    // is enough to find a failure again. The tests of this suite each have their own seed.
    QRandomGenerator random(5101);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        QByteArray octets;
        for (int n = random.bounded(80); n > 0; --n)
            octets += FthOctet(random);
        if (random.bounded(4) == 0)
            octets.prepend("\xEF\xBB\xBF");
        const QStringList lignes = LignesTabletteDistante(octets);
        // The expected count is worked out apart from the reader: a line feed ends a line, and so
        // does a carriage return not followed by one. "a\r\nb\rc" has two ends and a remainder,
        // hence three lines.
        int fins = 0;
        for (int i = 0; i < octets.size(); ++i)
            if (octets[i] == '\n' || (octets[i] == '\r' && (i + 1 == octets.size() || octets[i + 1] != '\n')))
                ++fins;
        // Text after the last line end counts as one more line, but a file made of the UTF-8 mark
        // alone has none.
        const bool reste = !octets.isEmpty() && !octets.endsWith('\n') && !octets.endsWith('\r') &&
                           octets != "\xEF\xBB\xBF";
        EXPECT_EQ(lignes.size(), fins + (reste ? 1 : 0));
        for (const QString &l : lignes)
            EXPECT_FALSE(l.contains(QLatin1Char('\r')) || l.contains(QLatin1Char('\n')));
        // What the tablet writes it reads back the same.
        if (!octets.startsWith("\xEF\xBB\xBF"))
            EXPECT_EQ(LignesTabletteDistante(OctetsTabletteDistante(lignes)), lignes);
    }
}

TEST(FichiersTablettesHasard, ElevesDistantsAuHasard)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(kDistanteElevesTxt);
    QRandomGenerator random(5102);
    // Totals over the rounds, checked at the end: without them a reader that refused everything
    // would pass, since the checks on what was read would have nothing to look at.
    int lus = 0, refuses = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QStringList bon;
        for (int i = random.bounded(1, 10); i > 0; --i)
            bon << QStringLiteral("%1;DUPONT;Léa;%2A").arg(1 + random.bounded(9999)).arg(random.bounded(7));
        // The good lines are turned into bytes by the tablet's own writer, so before the damage
        // they are what the reader expects.
        const QByteArray octets = FthAbime(random, OctetsTabletteDistante(bon));
        FthEcrit(chemin, octets);
        const TMiniEcole e = TMiniEcole::LoadFromFile(chemin);
        // Counted with the splitter of the first test, so that damage to line ends changes this
        // bound in the same way.
        const int lignes = int(LignesTabletteDistante(octets).size());
        FthMessagesDeLignes(e.Erreurs(), kDistanteElevesTxt, lignes);
        // An upper bound, not an equality: it leaves room for lines that give neither a pupil nor
        // a message.
        EXPECT_LE(e.Count() + e.Erreurs().size(), lignes);
        for (int i = 0; i < e.Count(); ++i) {
            // A separator or line end inside a name would mean that the line was split wrongly.
            const MiniEcole::TEleve &el = e.GetEleve(i);
            EXPECT_GT(el.ELEVE_ID, 0);
            for (const QString &t : {el.NOM, el.PRENOM})
                EXPECT_FALSE(t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('\r')) ||
                             t.contains(QLatin1Char('\n')));
        }
        QStringList classes;
        // A class is known only through its pupils, so there cannot be more classes than pupils
        // read.
        EXPECT_LE(e.GetClasses(classes), e.Count());
        lus += e.Count();
        refuses += int(e.Erreurs().size());
        // The bytes and the folder are compared after the reading, which would reveal a rewritten
        // file, a backup or a temporary file.
        EXPECT_EQ(FthLit(chemin), octets);
        EXPECT_EQ(FthEntrees(dossier.path()), QStringList{kDistanteElevesTxt});
    }
    EXPECT_GT(lus, 300);
    EXPECT_GT(refuses, 60);
}

// The types and the day's log both damaged: types named and left out, every
// press on a pupil going through the types read then back to none.
TEST(FichiersTablettesHasard, TypesEtJournalDistantsAuHasard)
{
    // The second folder takes the log written by the presses, so the comparison of the first one
    // stays a test of reading alone.
    QTemporaryDir dossier, presses;
    const QString types = dossier.filePath(kDistanteTypeRepasTxt);
    const QString journal = dossier.filePath(kDistanteJournal);
    QRandomGenerator random(5103);
    int lus = 0, refuses = 0;
    const QDate jour(2025, 1, 15);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const QByteArray octetsTypes =
            FthAbime(random, OctetsTabletteDistante({QStringLiteral("1;Repas chaud"), QStringLiteral("2;Tartines")}));
        QStringList log;
        // Up to seven presses on pupils 1 to 50, dated 10 to 19 January, of type 1 or 2, ending
        // with the same 4 that the constructor receives below.
        for (int i = random.bounded(8); i > 0; --i)
            log << QStringLiteral("%1;202501%2;%3;4")
                       .arg(1 + random.bounded(50))
                       .arg(10 + random.bounded(10))
                       .arg(1 + random.bounded(2));
        const QByteArray octetsJournal = FthAbime(random, OctetsTabletteDistante(log));
        FthEcrit(types, octetsTypes);
        FthEcrit(journal, octetsJournal);
        const QStringList avant = FthEntrees(dossier.path());
        {
            // The inner block destroys the object before the files are compared, so something
            // written by its destructor would be noticed too.
            const TRepasTablette t(journal, 4, types);
            const int lignes = int(LignesTabletteDistante(octetsTypes).size());
            FthMessagesDeLignes(t.Erreurs(), kDistanteTypeRepasTxt, lignes);
            EXPECT_LE(t.TypeCount() + t.Erreurs().size(), lignes);
            // As many different ids as types means that none is listed twice; Cycle depends on
            // this to get back to none.
            QSet<int> ids;
            for (int i = 0; i < t.TypeCount(); ++i) {
                EXPECT_FALSE(t.GetTypeRepas(i).LIBELLE.contains(QLatin1Char(';')));
                EXPECT_GT(t.GetTypeRepas(i).REPAS_TYPE_ID, 0);
                ids.insert(t.GetTypeRepas(i).REPAS_TYPE_ID);
            }
            EXPECT_EQ(ids.size(), t.TypeCount()) << "a type listed twice";
            for (const QString &l : t.Lignes())
                EXPECT_FALSE(l.trimmed().isEmpty() || l.contains(QLatin1Char('\r')) || l.contains(QLatin1Char('\n')));
            EXPECT_LE(t.Lignes().size(), LignesTabletteDistante(octetsJournal).size());
            // Pupils 1, 8, 15 and so on up to 50, on days from -5 to +4 around the 15th, which are
            // the ten days the log can hold before its damage. -1 stands for no meal.
            for (int eleve = 1; eleve <= 50; eleve += 7)
                EXPECT_GE(t.GetMealType(eleve, jour.addDays(random.bounded(-5, 5))), -1);
            lus += t.TypeCount();
            refuses += int(t.Erreurs().size());
        }
        EXPECT_EQ(FthLit(types), octetsTypes);
        EXPECT_EQ(FthLit(journal), octetsJournal);
        EXPECT_EQ(FthEntrees(dossier.path()), avant);

        // Presses on a log of its own: each type once, then none.
        const QString autre = QDir(presses.path()).filePath(kDistanteJournal);
        // The log is removed in each round, so that pupil 7 starts with no meal whatever the round
        // before recorded.
        QFile::remove(autre);
        TRepasTablette t(autre, 4, types);
        QList<int> vus;
        int type = 0;
        // The limit on presses ends the loop even if Cycle never answers -1. With two types the
        // answers are 1, 2 and -1, so two are kept; with no type the first answer is already -1
        // and the list stays empty.
        for (int press = 0; press <= t.TypeCount() + 1 && (type = t.Cycle(7, jour)) != -1; ++press)
            vus << type;
        EXPECT_EQ(type, -1) << "never back to none";
        EXPECT_EQ(vus.size(), t.TypeCount());
        // Reads the state apart from the answer of Cycle: the pupil must really be without a meal.
        EXPECT_EQ(t.GetMealType(7, jour), -1);
    }
    EXPECT_GT(lus, 300);
    EXPECT_GT(refuses, 40);
}

// A type of 0 or below, or one listed twice, once kept the presses on a
// pupil going round for ever ("-1;X" first, or "1;A", "2;B", "1;A").
TEST(FichiersTablettesHasard, TypesNulsNegatifsOuEnDoubleNommes)
{
    QTemporaryDir dossier;
    const QString types = dossier.filePath(kDistanteTypeRepasTxt);
    // Five lines, three of them to be refused. The accent is a single Latin-1 byte, and the letter
    // after it is not a hexadecimal digit, which would otherwise be read as part of the escape.
    FthEcrit(types, "-1;Moins\r\n0;Z\xE9ro\r\n1;Chaud\r\n2;Tartines\r\n1;Encore\r\n");
    TRepasTablette t(dossier.filePath(kDistanteJournal), 4, types);
    // Messages come in file order with the line numbers of the file, not of the accepted types.
    // For the id given twice the first line is kept and the fifth is named.
    EXPECT_EQ(t.Erreurs(), (QStringList{
                               "Fichier « TypeRepas.txt », ligne 1 : « -1 » n'est pas un type de repas",
                               "Fichier « TypeRepas.txt », ligne 2 : « 0 » n'est pas un type de repas",
                               "Fichier « TypeRepas.txt », ligne 5 : le type de repas 1 est déjà plus haut "
                               "dans le fichier",
                           }));
    ASSERT_EQ(t.TypeCount(), 2);
    const QDate jour(2025, 1, 15);
    // The log does not exist yet, so the pupil starts from none and goes through the two accepted
    // types in file order.
    EXPECT_EQ(t.Cycle(7, jour), 1);
    EXPECT_EQ(t.Cycle(7, jour), 2);
    EXPECT_EQ(t.Cycle(7, jour), -1);
}

// The returned logs read on the administration side: nothing recorded by the
// reading, every line listed or named, the files left in their folder.
class FichiersTablettesHasardDb : public RepasAnneeDb
{
};

TEST_F(FichiersTablettesHasardDb, JournauxRetournesAuHasard)
{
    auto ecole = LoadYear();
    // A pupil of the fixture, used in two lines out of three so that many lines can be matched;
    // the other ids are drawn up to 99999 and may be unknown to the school.
    const int eleve = school.studentIds.at(0);
    QTemporaryDir dossier;
    // The reader is given the parent folder and has to find the file in this subfolder by itself.
    const QString traitement = QDir(dossier.path()).filePath(kDistanteTraitement);
    ASSERT_TRUE(QDir().mkpath(traitement));
    const QString nom = QStringLiteral("RepasEleves.txt-CENTRE-15.1.2025-12h0m0s.txt");
    const QString chemin = QDir(traitement).filePath(nom);
    // The count is taken once before the 300 rounds and compared after them, so a row added by one
    // of the readings would show.
    const int lignesAvant = CountRows();
    QRandomGenerator random(5104);
    int lus = 0, refuses = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QStringList bon;
        for (int i = random.bounded(1, 8); i > 0; --i)
            bon << QStringLiteral("%1;202501%2;%3;%4")
                       .arg(random.bounded(3) ? eleve : 1 + random.bounded(99999))
                       .arg(10 + random.bounded(20))
                       .arg(1 + random.bounded(3))
                       .arg(random.bounded(10));
        const QByteArray octets = FthAbime(random, FthCrlf(bon));
        FthEcrit(chemin, octets);
        const TListeDistante l = ListeRepasDistants(ecole.get(), dossier.path());
        const int lignes = int(LignesTabletteDistante(octets).size());
        FthMessagesDeLignes(l.erreurs, nom, lignes);
        EXPECT_EQ(l.fichiers, QStringList{chemin});
        // A file with at least one unreadable line is also listed among the unreadable ones, and a
        // file without errors is not.
        EXPECT_EQ(l.illisibles, l.erreurs.isEmpty() ? QStringList() : QStringList{chemin});
        EXPECT_LE(int(l.lignes.size()) + l.erreurs.size(), lignes);
        int precedente = 0;
        for (const TLigneDistante &r : l.lignes) {
            // The listed lines keep the order of the file and one line gives one entry at most;
            // lines named as errors leave gaps in the numbers.
            EXPECT_GT(r.ligne, precedente);
            EXPECT_LE(r.ligne, lignes);
            precedente = r.ligne;
            EXPECT_TRUE(r.date.InRange() && !r.date.IsZero());
            // The date must be a whole number of days: 45672, which is 15 January 2025, passes and
            // 45672.5 would not.
            EXPECT_EQ(r.date.Value(), double(qint64(r.date.Value())));
            // A line can be well formed and still name an unknown pupil or a meal type without a
            // label. It is then listed as rejected with its reason; the others are waiting.
            if (!r.eleve || r.libelle.isEmpty()) {
                EXPECT_EQ(r.etat, kEtatDistantRejete);
                EXPECT_FALSE(r.erreur.isEmpty());
            } else {
                EXPECT_EQ(r.eleve->ELEVE_ID, r.eleveId);
                EXPECT_EQ(r.etat, kEtatDistantAttente);
            }
        }
        lus += int(l.lignes.size());
        refuses += int(l.erreurs.size());
        EXPECT_EQ(FthLit(chemin), octets);
        // The log must still be in its subfolder, with nothing added beside it: listing does not
        // move a file or mark it as handled.
        EXPECT_EQ(FthEntrees(traitement), QStringList{nom});
        EXPECT_EQ(FthEntrees(dossier.path()), QStringList{kDistanteTraitement});
    }
    EXPECT_EQ(CountRows(), lignesAvant);
    EXPECT_GT(lus, 300);
    EXPECT_GT(refuses, 60);
}

// ---- the offline meal tablet

TEST(FichiersTablettesHasard, TypesRepasHorsLigneAuHasard)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(kTabletteTypesRepasFichier);
    // This reader works the other way: one bad line refuses the whole file by an exception. The
    // two counters therefore count files here, not lines.
    const QRegularExpression refus(QStringLiteral(
        "^Le fichier « typerepas\\.qio » n'est pas un fichier de types de repas : la ligne (\\d+) est illisible\\.$"));
    QRandomGenerator random(5105);
    int lus = 0, refuses = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QStringList bon;
        // The first arg fills both places of %1, so the label repeats the id, as in "12;Repas
        // 12;0;1".
        for (int i = random.bounded(1, 6); i > 0; --i)
            bon << QStringLiteral("%1;Repas %1;%2;%3").arg(1 + random.bounded(30)).arg(random.bounded(3)).arg(1 + random.bounded(2));
        // No UTF-8 mark is put in front for this file, nor for the waiting meals in the next test.
        const QByteArray octets = FthAbime(random, FthCrlf(bon), false);
        FthEcrit(chemin, octets);
        // The split also counts the empty piece after the last line feed, so two ended lines give
        // 3: a loose upper bound for the line numbers.
        const int lignes = int(QString::fromLatin1(octets).split(QLatin1Char('\n')).size());
        try {
            const TOffLineTypeRepas t(chemin);
            ++lus;
            EXPECT_LE(t.Count(), lignes);
            for (int i = 0; i < t.Count(); ++i)
                EXPECT_FALSE(t.GetItem(i)->Libelle.contains(QLatin1Char(';')));
            for (const TOffLineTypeRepasItem *s : t.Sandwichs())
                EXPECT_EQ(s->TypeRepas, kTabletteTypeSandwich);
        } catch (const EOffLineFichier &e) {
            ++refuses;
            // A refusal must give its line in the exact wording. An exception of another type is
            // not caught here and fails the test.
            const QRegularExpressionMatch m = refus.match(e.Message());
            ASSERT_TRUE(m.hasMatch()) << e.Message().toStdString();
            EXPECT_LE(m.captured(1).toInt(), lignes);
        }
        // Placed after the try block, so that it covers files read and files refused alike.
        EXPECT_EQ(FthLit(chemin), octets);
        EXPECT_EQ(FthEntrees(dossier.path()), QStringList{kTabletteTypesRepasFichier});
    }
    EXPECT_GT(lus, 60);
    EXPECT_GT(refuses, 60);
}

TEST(FichiersTablettesHasard, RepasEnAttenteAuHasard)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(kTabletteRepasElevesFichier);
    const QRegularExpression forme(
        QStringLiteral("^Fichier repaseleves\\.qio, ligne (\\d+) : .+ ; la ligne est gardée telle quelle\\.$"));
    QRandomGenerator random(5106);
    int lus = 0, refuses = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QStringList bon;
        for (int i = random.bounded(1, 10); i > 0; --i) {
            TRepasEnAttente r;
            r.EleveId = 1 + random.bounded(5000);
            r.DateRepas = TDateTime::EncodeDate(2025, 1, 1) + random.bounded(200);
            r.TypeId = 1 + random.bounded(5);
            // Half a day more than the meal's date, so the meal is recorded at noon of that day.
            r.Enregistre = r.DateRepas + 0.5;
            // The line is made by the tablet's own function, with its second argument drawn too,
            // so both forms it can give are damaged.
            bon << LigneRepasTablette(r, random.bounded(2));
        }
        const QByteArray octets = FthAbime(random, FthCrlf(bon), false);
        FthEcrit(chemin, octets);
        const int lignes = int(QString::fromLatin1(octets).split(QLatin1Char('\n')).size());
        const TOffLineRepasEleves a(chemin);
        // Unlike the types, a bad line here does not refuse the file: the good ones are read and
        // the bad ones are listed beside them.
        EXPECT_LE(a.Count() + a.Erreurs().size(), lignes);
        int precedente = 0;
        for (const TErreurLigneTablette &e : a.Erreurs()) {
            const QRegularExpressionMatch m = forme.match(e.message);
            ASSERT_TRUE(m.hasMatch()) << e.message.toStdString();
            // The line number is given twice, in the text and as a field, and the two must agree.
            EXPECT_EQ(m.captured(1).toInt(), e.ligne);
            EXPECT_GT(e.ligne, precedente);
            EXPECT_LE(e.ligne, lignes);
            precedente = e.ligne;
        }
        // A pupil has one waiting meal per day at most, even when damage makes two lines fall on
        // the same pupil and date.
        QSet<QPair<int, qint64>> vus;
        for (int i = 0; i < a.Count(); ++i) {
            const TRepasEnAttente &r = *a.GetItem(i);
            EXPECT_GT(r.EleveId, 0);
            EXPECT_GT(r.TypeId, 0);
            EXPECT_TRUE(r.DateRepas.InRange() && !r.DateRepas.IsZero()) << r.DateRepas.Value();
            // Checked before the key is built: with whole days the conversion to an integer loses
            // nothing, so two different dates cannot share a key.
            EXPECT_EQ(r.DateRepas.Value(), double(qint64(r.DateRepas.Value())));
            const QPair<int, qint64> cle{r.EleveId, qint64(r.DateRepas.Value())};
            EXPECT_FALSE(vus.contains(cle));
            vus.insert(cle);
        }
        lus += a.Count();
        refuses += int(a.Erreurs().size());
        EXPECT_EQ(FthLit(chemin), octets);
        EXPECT_EQ(FthEntrees(dossier.path()), QStringList{kTabletteRepasElevesFichier});
    }
    EXPECT_GT(lus, 300);
    EXPECT_GT(refuses, 60);
}

// ---- the school file

TEST(FichiersTablettesHasard, EcoleHorsLigneAuHasard)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(kHorsLigneFichier);
    QRandomGenerator random(5107);
    {
        // The table lives in its own block and is gone before the good bytes are read, so no open
        // handle is left on the file during the rounds.
        TFileTable t;
        AjouteChampsHorsLigne(t);
        for (int i = 0; i < 30; ++i) {
            t.Append();
            // Thirty draws among 5000 ids may repeat one, so even the undamaged file can hold the
            // same pupil twice.
            t.SetValue(QStringLiteral("ID"), 1 + random.bounded(5000));
            t.SetValue(QStringLiteral("NOM"), QStringLiteral("DUPONT%1").arg(i));
            t.SetValue(QStringLiteral("PRENOM"), QStringLiteral("Léa"));
            // One draw gives the class its id, label and level, so that they agree from row to
            // row: 4 gives K4, "4A" and level 2.
            const int k = random.bounded(6);
            t.SetValue(QStringLiteral("CLASSEID"), QStringLiteral("K%1").arg(k));
            t.SetValue(QStringLiteral("CLASSELIB"), QStringLiteral("%1A").arg(k));
            t.SetValue(QStringLiteral("ANNEE"), 1 + k % 3);
            t.SetValue(QStringLiteral("RADIE"), random.bounded(2));
            // Six rows out of 30 (0, 5 and so on up to 25) have bytes in the photo field, and
            // these are not a picture; the others leave it unset.
            if (i % 5 == 0)
                t.SetValue(QStringLiteral("PIX"), QByteArray("\xFF\xD8\xFF\xE0 pas une image"));
            t.Post();
        }
        t.SaveToFile(chemin);
    }
    const QByteArray bon = FthLit(chemin);
    int lus = 0, refuses = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from the good file again, so the damage does not add up from round to
        // round.
        QByteArray octets = bon;
        switch (random.bounded(4)) {
        case 0:
            // The new length may be 0, which makes an empty file one of the cases.
            octets.truncate(random.bounded(int(octets.size())));
            break;
        case 1:
            for (int k = random.bounded(1, 64); k > 0; --k)
                octets.append(char(random.bounded(256)));
            break;
        default:
            for (int m = 1 + random.bounded(3); m > 0; --m) {
                int at = random.bounded(int(octets.size()));
                while (octets.at(at) == 0) // the free space's zeros mean nothing
                    at = random.bounded(int(octets.size()));
                // The byte is replaced by a random one, which may be the same, or has one bit
                // flipped, which changes it for certain.
                octets[at] = random.bounded(2) ? char(random.bounded(256))
                                               : char(octets.at(at) ^ (1 << random.bounded(8)));
            }
        }
        FthEcrit(chemin, octets);
        try {
            const TOffLineEcole e(QStringLiteral("école"), chemin);
            ++lus;
            // Damage may lose pupils but must not create more than the 30 rows written.
            EXPECT_LE(e.NbEleves(), 30);
            QSet<QString> ids;
            // The lowest int lets the first class pass whatever its level, since a damaged level
            // may be negative.
            int annee = std::numeric_limits<int>::min();
            for (int c = 0; c < e.NbClasses(); ++c) {
                const TOffLineClasse *k = e.GetClasse(c);
                ASSERT_TRUE(k);
                EXPECT_FALSE(ids.contains(k->CLASSEID));
                ids.insert(k->CLASSEID);
                // Levels may repeat but not go down: several classes can share a level, and the
                // drawn levels go from 1 to 3.
                EXPECT_GE(k->Annee, annee) << "classes by level";
                annee = k->Annee;
                // A class exists through its pupils, so an empty one would mean that a row was
                // dropped after its class had been made.
                EXPECT_GT(k->Count(), 0);
                QSet<int> eleves;
                for (int i = 0; i < k->Count(); ++i) {
                    // A pupil appears once within a class; the set is new for each class, so the
                    // same id in two classes is not refused here.
                    EXPECT_FALSE(eleves.contains(k->GetEleve(i)->ID));
                    eleves.insert(k->GetEleve(i)->ID);
                }
            }
        } catch (const EOffLineFichier &e) {
            // Damage that the reader notices must come out as its own message in French, naming
            // the file.
            ++refuses;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Le fichier « horsligne.qio »")))
                << e.Message().toStdString();
        } catch (const Exception &e) {
            // The first handler that fits is taken, so this one gets what is not an
            // EOffLineFichier, such as a raw database error, and counts it as a failure.
            ADD_FAILURE() << "not the file's message: " << e.Message().toStdString();
        }
        EXPECT_EQ(FthLit(chemin), octets);
        EXPECT_EQ(FthEntrees(dossier.path()), QStringList{kHorsLigneFichier});
    }
    // At least 41 of the 300 damaged files must be read and as many refused, so neither branch can
    // go untested without notice.
    EXPECT_GT(lus, 40);
    EXPECT_GT(refuses, 40);
}

} // namespace
