// What an upload file costs: 100,000 pupil-like records (an identifier, two
// names, a birth date, a balance, a flag) written and compressed.
//
// BM_FichierPlateforme/records: each round runs the plain side, then ours.
// - plain: one loop formatting the same bytes into a buffer and handing it
//   to gzwrite (level 5) block by block: no intermediate file;
// - ours (the "Time" column): TFichierPlateforme writes the file, then
//   CompresseFichierGzip turns it into the ".gz" and deletes it.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check decompresses both files and wants the same bytes.

#include "platformsync/FichierPlateforme.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <vector>

namespace {

bool g_fichierFaux = false;

struct BenchEleve
{
    int Id;
    QString Nom;
    QString Prenom;
    QDate Naissance;
    qint64 SoldeBrut; // ten-thousandths
    bool Actif;
};

std::vector<BenchEleve> BenchEleves(int n)
{
    static const char16_t *noms[] = {u"Dupont", u"Lefèvre",   u"Müller & fils",
                                     u"Nguyễn", u"Österberg", u"Martin"};
    static const char16_t *prenoms[] = {u"Élise", u"Noé", u"Zoë", u"Jean-François", u"Chloé", u"Ömer"};
    QRandomGenerator g(20240901);
    std::vector<BenchEleve> v;
    v.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        v.push_back({1000 + i, QString::fromUtf16(noms[g.bounded(6)]) + QString::number(g.bounded(500)),
                     QString::fromUtf16(prenoms[g.bounded(6)]), QDate(2005, 1, 1).addDays(g.bounded(5000)),
                     qint64(g.bounded(2000000)) - 500000, g.bounded(2) == 1});
    return v;
}

// The plain side's own formatting of the same values.
QByteArray BenchTexte(const QString &s)
{
    QByteArray out;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'&')
            out += "&amp;";
        else if (u < 0x100)
            out += char(u);
        else
            out += "&#" + QByteArray::number(uint(u)) + ';';
    }
    return out;
}

QByteArray BenchMontant(qint64 brut)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.15g", double(brut) / 10000.0);
    QByteArray s(b);
    s.replace('.', ',');
    return s;
}

void BenchPlain(const std::vector<BenchEleve> &eleves, const QString &chemin)
{
    gzFile gz = gzopen(QFile::encodeName(chemin).constData(), "wb5");
    gzbuffer(gz, 16384);
    QByteArray b;
    b.reserve(1 << 17);
    b += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database name=\"zedazad\">\r\n<table>\r\n"
         "<table_action>fullsync</table_action>\r\n<table_name>eleves</table_name>\r\n"
         "<table_version>V0100</table_version>\r\n</table>\r\n";
    for (const BenchEleve &e : eleves) {
        b += "<data>\r\n<ideleve>" + QByteArray::number(e.Id) + "</ideleve>\r\n<nom>" + BenchTexte(e.Nom) +
             "</nom>\r\n<prenom>" + BenchTexte(e.Prenom) + "</prenom>\r\n<naissance>" +
             e.Naissance.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "</naissance>\r\n<solde>" +
             BenchMontant(e.SoldeBrut) + "</solde>\r\n<actif>" + (e.Actif ? "1" : "0") +
             "</actif>\r\n</data>\r\n";
        if (b.size() >= (1 << 16)) {
            gzwrite(gz, b.constData(), unsigned(b.size()));
            b.clear();
        }
    }
    b += "</database>\r\n";
    gzwrite(gz, b.constData(), unsigned(b.size()));
    gzclose(gz);
}

void BenchOurs(const std::vector<BenchEleve> &eleves, const QString &chemin)
{
    TFichierPlateforme f(chemin, QStringLiteral("eleves"));
    for (const BenchEleve &e : eleves) {
        f.DebutEnregistrement();
        f.Entier("ideleve", e.Id);
        f.Texte("nom", e.Nom);
        f.Texte("prenom", e.Prenom);
        f.Date("naissance", TDateTime::FromDate(e.Naissance));
        f.Montant("solde", Currency::FromRaw(e.SoldeBrut));
        f.Drapeau("actif", e.Actif);
        f.FinEnregistrement();
    }
    f.Termine();
    CompresseFichierGzip(chemin);
}

QByteArray BenchGunzip(const QString &chemin)
{
    gzFile gz = gzopen(QFile::encodeName(chemin).constData(), "rb");
    QByteArray out;
    char bloc[65536];
    int n = 0;
    while (gz && (n = gzread(gz, bloc, sizeof bloc)) > 0)
        out.append(bloc, n);
    if (gz)
        gzclose(gz);
    return out;
}

void BM_FichierPlateforme(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::vector<BenchEleve> eleves = BenchEleves(n);
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.xml.gz"));
    const QString nos = dir.filePath(QStringLiteral("eleves.xml"));
    RunPlainBesideOurs(
        state, n, [&] { BenchPlain(eleves, plain); }, [&] { BenchOurs(eleves, nos); });
    const QByteArray a = BenchGunzip(plain);
    const QByteArray b = BenchGunzip(nos + QStringLiteral(".gz"));
    if (a.isEmpty() || a != b) {
        g_fichierFaux = true;
        state.SkipWithError("the two sides did not write the same bytes");
    }
}

BENCHMARK(BM_FichierPlateforme)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv);
    return g_fichierFaux ? 1 : rc;
}
