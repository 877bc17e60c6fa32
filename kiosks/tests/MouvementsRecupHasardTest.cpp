// The kiosk's movement file damaged at random: every line after the header
// either a movement whose every value is within its range or one French
// message naming the file and that line; never both, never a crash.

#include "kiosks/RecupRepasBorne.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace {

// A well-formed file of `n` random movements, header first.
QByteArray MhValide(QRandomGenerator &random, int n)
{
    QByteArray o = "idEleve;TypeRepas;Cout;Date;Heure\r\n";
    for (int i = 0; i < n; ++i)
        o += QStringLiteral("%1;%2;%3,%4;%5/%6/25;%7:%8:%9\r\n")
                 .arg(1 + random.bounded(99999))
                 .arg(1 + random.bounded(40))
                 .arg(random.bounded(10))
                 .arg(random.bounded(100), 2, 10, QLatin1Char('0'))
                 .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'))
                 .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                 .arg(random.bounded(24), 2, 10, QLatin1Char('0'))
                 .arg(random.bounded(60), 2, 10, QLatin1Char('0'))
                 .arg(random.bounded(60), 2, 10, QLatin1Char('0'))
                 .toLatin1();
    return o;
}

// Bytes the reader gives a meaning to, and some it must take as text.
char MhOctet(QRandomGenerator &random)
{
    static constexpr char octets[] = "0123456789;;;:/,.\r\n\n- \t\xA0\xC3\xA9\xEF\xBB\xBF\x80\x81\x00";
    static const QByteArray sens(octets, sizeof octets - 1);
    return random.bounded(3) ? sens.at(random.bounded(int(sens.size()))) : char(random.bounded(256));
}

TEST(MouvementsRecupHasard, LignesAbimeesAuHasard)
{
    QRandomGenerator random(7411);
    const QRegularExpression forme(QStringLiteral("^Fichier « borne\\.csv », ligne (\\d+) : \\S"));
    int lus = 0, refuses = 0;
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        QByteArray octets = MhValide(random, 1 + random.bounded(12));
        if (random.bounded(4) == 0)
            octets.prepend("\xEF\xBB\xBF");
        for (int m = 1 + random.bounded(4); m > 0; --m) {
            const int at = random.bounded(int(octets.size()));
            switch (random.bounded(4)) {
            case 0:
                octets.truncate(at);
                break;
            case 1:
                for (int k = random.bounded(1, 8); k > 0; --k)
                    octets.insert(at, MhOctet(random));
                break;
            default:
                octets[at] = random.bounded(2) ? MhOctet(random) : char(octets.at(at) ^ (1 << random.bounded(8)));
            }
            if (octets.isEmpty())
                break;
        }
        const QByteArray avant = octets;
        // Lines as the kiosk ends them; an upper bound of those read.
        const int lignes = int(QString::fromLatin1(octets)
                                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                   .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                   .split(QLatin1Char('\n'))
                                   .size());
        const TLectureMouvementsRecup l = LitMouvementsRecup(octets, QStringLiteral("borne.csv"));
        EXPECT_EQ(octets, avant);
        EXPECT_LE(l.Mouvements.size() + l.Erreurs.size(), qMax(0, lignes - 1));
        int precedente = 1;
        for (const QString &e : l.Erreurs) {
            const QRegularExpressionMatch m = forme.match(e);
            ASSERT_TRUE(m.hasMatch()) << e.toStdString();
            const int numero = m.captured(1).toInt();
            // One message a line, in file order, never the header.
            EXPECT_GT(numero, precedente) << e.toStdString();
            EXPECT_LE(numero, lignes) << e.toStdString();
            precedente = numero;
        }
        for (const TMouvementRecup &mv : l.Mouvements) {
            EXPECT_EQ(mv.Champs.size(), 5);
            EXPECT_GT(mv.EleveId, 0);
            EXPECT_GT(mv.TypeRepasId, 0);
            EXPECT_TRUE(mv.Date.InRange());
            EXPECT_TRUE(mv.Date.Year() >= 2000 && mv.Date.Year() <= 2099) << mv.Date.Year();
            EXPECT_EQ(mv.Date.Value(), double(qint64(mv.Date.Value())));
            EXPECT_TRUE(mv.Heure.Value() >= 0 && mv.Heure.Value() < 1) << mv.Heure.Value();
            EXPECT_EQ(mv.RepasId, 0);
            EXPECT_FALSE(mv.Ecrit);
        }
        lus += int(l.Mouvements.size());
        refuses += int(l.Erreurs.size());
    }
    // Both sides were met often.
    EXPECT_GT(lus, 500);
    EXPECT_GT(refuses, 300);
}

} // namespace
