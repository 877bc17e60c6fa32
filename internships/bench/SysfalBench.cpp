// The Sysfal import of 5,000 employers, each with a contact, beside plain
// prepared inserts of the same rows.
//
// - ours: ImportSysfal on the file's bytes, over the year's employers loaded
//   beforehand (as the window holds them): decoding, the lines cut and
//   checked, each employer and contact looked up by name, the rows written
//   through the collections with identifiers drawn from the counters, one
//   transaction.
// - plain: the same rows (every column ours writes, empty texts as NULL),
//   each value known beforehand, two prepared QSqlQuery inserts a line and
//   the counters moved past the identifiers, in one transaction: the floor.
//
// The tables are emptied between runs (not timed). Before the figures the
// rows of both sides are compared, identifiers aside; a difference is an
// error. SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server. Target: ratio at most 3.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "internships/Class_Stages.h"
#include "internships/ImportSysfal.h"
#include "internships/InternshipsSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Each line carries one contact, so this is the count of employers and of contacts alike. Ours and
// BM_ImportSysfal check their results against it.
constexpr int kEmployeurs = 5000;

// Built by the first call of BM_ImportSysfal and kept for later ones. The helpers below reach the
// connection through DataModule1, so none of them may run before it exists.
std::unique_ptr<TestDataModule> g_module;

// A failed statement throws, so that an insert that wrote nothing is not timed as a quick one.
void Exec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

QSqlQuery Prepared(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

void Sql(const QString &sql)
{
    QSqlQuery q = Prepared(sql);
    Exec(q);
}

// Gives the last identifier drawn for the table, the next free one being one more, or -1 when
// COUNTERS has no row for it.
qint64 Counter(const QString &table)
{
    QSqlQuery q = Prepared(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = ?"));
    q.addBindValue(table);
    Exec(q);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Written tells NULL from an empty text, so binding "" here would make the two sides differ.
QVariant Text(const QString &s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// One line of the file, as its fields.
struct Line
{
    // The contact's first and last names are separate fields in the file, but PlainInsert joins
    // them into the one NOM column.
    QString nom, rue, numero, cp, localite, tel, compte, commission, prenomContact, nomContact, fonction,
        telContact, gsmContact;
    int salaries = 0;
};

// The values depend on the index alone, so the file and the plain inserts describe the same
// employers in every run.
std::vector<Line> Lines()
{
    std::vector<Line> lines;
    for (int i = 0; i < kEmployeurs; ++i) {
        Line l;
        // Padded to five digits, 42 giving "Entreprise 00042": the names stay distinct, which the
        // lookup by name and the sort in Written both need.
        l.nom = QStringLiteral("Entreprise %1").arg(i, 5, 10, QLatin1Char('0'));
        l.rue = QStringLiteral("Rue de l'Industrie");
        l.numero = QString::number(1 + i % 200);
        l.cp = QString::number(1000 + i % 8000);
        l.localite = QStringLiteral("Localité %1").arg(i % 120);
        l.tel = QStringLiteral("081/%1").arg(i, 6, 10, QLatin1Char('0'));
        l.compte = QStringLiteral("BE%1").arg(i, 14, 10, QLatin1Char('0'));
        l.commission = QString::number(100 + i % 230);
        l.prenomContact = QStringLiteral("Prénom%1").arg(i);
        l.nomContact = QStringLiteral("Nom%1").arg(i);
        l.fonction = QStringLiteral("Gérant");
        l.telContact = QStringLiteral("04/%1").arg(i);
        l.gsmContact = QStringLiteral("0470/%1").arg(i);
        // Runs from 0 to 49, so a zero headcount is among the values compared.
        l.salaries = i % 50;
        lines.push_back(l);
    }
    return lines;
}

QByteArray File(const std::vector<Line> &lines)
{
    QString text = QStringLiteral("EMPLOYRP\r\n");
    for (const Line &l : lines) {
        // 33 empty fields, counted from 0. Those not set below stay empty but keep their
        // separators, so each line has 32 bars and every value its fixed position.
        QStringList f(33);
        f[1] = l.nom;
        f[3] = l.rue;
        f[4] = l.numero;
        f[6] = l.cp;
        f[7] = l.localite;
        f[9] = l.tel;
        f[14] = l.compte;
        f[15] = l.commission;
        f[16] = QString::number(l.salaries);
        f[19] = l.prenomContact;
        f[20] = l.nomContact;
        f[21] = l.fonction;
        f[28] = l.telContact;
        f[30] = l.gsmContact;
        text += f.join(QLatin1Char('|')) + QStringLiteral("\r\n");
    }
    return text.toLatin1(); // the old code page, as Sysfal writes it
}

// For table T and columns A and B this gives "INSERT INTO T (A, B) VALUES (?, ?)". The names go in
// unescaped, so pass only fixed ones.
QString InsertSql(const QString &table, const QStringList &columns)
{
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
           columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
           QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
}

void PlainInsert(const std::vector<Line> &lines)
{
    QSqlDatabase db = DataModule1->DBItm->Connection();
    db.transaction();
    // This order is the contract with the bindings below: the identifier, the texts in the order
    // of ColonnesTexte, then the three numbers.
    QStringList colEmployeur{QStringLiteral("EMPLOYEUR_ID")};
    for (const auto &[colonne, champ] : TEmployeur::ColonnesTexte())
        colEmployeur << QString::fromLatin1(colonne);
    colEmployeur << QStringLiteral("NOMBRE_SALARIE") << QStringLiteral("PARENT_ID")
                 << QStringLiteral("FLG_TEMPORAIRE");
    const QStringList colContact{QStringLiteral("RESP_EMPLOYEUR_ID"),
                                 QStringLiteral("EMPLOYEUR_ID"),
                                 QStringLiteral("NOM"),
                                 QStringLiteral("PRENOM"),
                                 QStringLiteral("FONCTION"),
                                 QStringLiteral("TUTEUR"),
                                 QStringLiteral("TELEPHONE"),
                                 QStringLiteral("FAX"),
                                 QStringLiteral("GSM"),
                                 QStringLiteral("MAIL")};
    // Prepared once and executed for each line, which keeps the parsing of the SQL out of the cost
    // per row.
    QSqlQuery employeur = Prepared(InsertSql(QStringLiteral("EMPLOYEURS"), colEmployeur));
    QSqlQuery contact = Prepared(InsertSql(QStringLiteral("RESP_EMPLOYEURS"), colContact));
    QSqlQuery compteur =
        Prepared(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = ?"));
    // Read before the counters move. With a counter at 5000, the lines take 5001 to 10000 and the
    // counter ends at 10000.
    const qint64 premierEmployeur = Counter(QStringLiteral("EMPLOYEURS")) + 1;
    const qint64 premierContact = Counter(QStringLiteral("RESP_EMPLOYEURS")) + 1;
    // One object serves all the lines. The text members not assigned in the loop keep their
    // initial value, and Text binds the empty ones as NULL.
    TEmployeur valeurs;
    for (int i = 0; i < int(lines.size()); ++i) {
        const Line &l = lines[i];
        valeurs.NOM = l.nom;
        valeurs.RUE = l.rue;
        valeurs.NUMERO = l.numero;
        valeurs.CODE_POSTAL = l.cp;
        valeurs.LOCALITE = l.localite;
        valeurs.TELEPHONE = l.tel;
        valeurs.COMPTE_BANCAIRE = l.compte;
        valeurs.COMMISION_PARIT = l.commission;
        int c = 0;
        employeur.bindValue(c++, premierEmployeur + i);
        // Walks the same list that built the column names, so a text column added to ColonnesTexte
        // gets its placeholder and its value together.
        for (const auto &[colonne, champ] : TEmployeur::ColonnesTexte())
            employeur.bindValue(c++, Text(valeurs.*champ));
        employeur.bindValue(c++, l.salaries);
        employeur.bindValue(c++, 0);
        employeur.bindValue(c++, 0);
        Exec(employeur);
        const QVariantList v{
            premierContact + i, premierEmployeur + i, Text(l.prenomContact + QLatin1Char(' ') + l.nomContact),
            QVariant(),         Text(l.fonction),     QVariant(),
            Text(l.telContact), QVariant(),           Text(l.gsmContact),
            QVariant()};
        for (int k = 0; k < v.size(); ++k)
            contact.bindValue(k, v[k]);
        Exec(contact);
    }
    for (const QString &table : {QStringLiteral("EMPLOYEURS"), QStringLiteral("RESP_EMPLOYEURS")}) {
        compteur.bindValue(0, static_cast<qint64>(lines.size()));
        compteur.bindValue(1, table);
        Exec(compteur);
    }
    if (!db.commit())
        throw Exception(db.lastError().text());
}

// The rows written, their identifiers aside.
QStringList Written()
{
    QStringList out;
    auto read = [&out](const QString &sql) {
        QSqlQuery q = Prepared(sql);
        Exec(q);
        while (q.next()) {
            QStringList values;
            const QSqlRecord rec = q.record();
            // The suffix drops both EMPLOYEUR_ID and RESP_EMPLOYEUR_ID. Empty leaves the counters
            // alone, so the second side draws other identifiers for the same rows.
            for (int i = 0; i < rec.count(); ++i)
                if (!rec.fieldName(i).endsWith(QLatin1String("EMPLOYEUR_ID"), Qt::CaseInsensitive))
                    values << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
    };
    read(QStringLiteral("SELECT * FROM EMPLOYEURS ORDER BY NOM"));
    // With the identifiers dropped, E_NOM is what shows the link: a contact attached to the wrong
    // employer still makes the lists differ.
    read(QStringLiteral("SELECT E.NOM AS E_NOM, R.* FROM RESP_EMPLOYEURS R JOIN EMPLOYEURS E ON "
                        "E.EMPLOYEUR_ID = R.EMPLOYEUR_ID ORDER BY E.NOM, R.NOM"));
    return out;
}

void Empty()
{
    // Contacts go first, since their rows refer to the employers.
    Sql(QStringLiteral("DELETE FROM RESP_EMPLOYEURS"));
    Sql(QStringLiteral("DELETE FROM EMPLOYEURS"));
}

qint64 Ours(const QByteArray &file)
{
    Empty();
    // Made after the tables are emptied and before the clock starts, a new one for each run, so no
    // employer of an earlier run is found by name.
    TEmployeurs employeurs;
    QElapsedTimer t;
    t.start();
    const TImportSysfalResultat r = ImportSysfal(employeurs, file);
    const qint64 ns = t.nsecsElapsed();
    // Checked once the time is taken. An import that skipped lines would look faster than it is,
    // so it stops the run.
    if (r.EmployeursAjoutes != kEmployeurs || r.ContactsAjoutes != kEmployeurs || !r.LignesIgnorees.isEmpty())
        throw Exception(QStringLiteral("L'import n'a pas repris toutes les lignes."));
    return ns;
}

qint64 Plain(const std::vector<Line> &lines)
{
    Empty();
    QElapsedTimer t;
    t.start();
    // The timed part includes preparing the statements, reading and moving the counters, and the
    // commit.
    PlainInsert(lines);
    return t.nsecsElapsed();
}

void BM_ImportSysfal(benchmark::State &state)
{
    if (!g_module) {
        // The schemas are registered before the module is built.
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        g_module = std::make_unique<TestDataModule>();
    }
    const std::vector<Line> lines = Lines();
    const QByteArray file = File(lines);

    Ours(file);
    // Must be read before Plain runs, because Plain begins by emptying the tables.
    const QStringList ours = Written();
    Plain(lines);
    const QStringList plain = Written();
    // 10,000 rows are expected, 5,000 employers and then 5,000 contacts. The count also rejects
    // two sides that agree only because both wrote too little.
    if (ours != plain || ours.size() != 2 * kEmployeurs) {
        // Prints the first differing pair only, within the shorter list; when one side merely has
        // extra rows at the end, nothing is printed but the error stands.
        for (int i = 0; i < std::min(ours.size(), plain.size()); ++i)
            if (ours[i] != plain[i]) {
                std::fprintf(stderr, "ours:  %s\nplain: %s\n", qPrintable(ours[i]), qPrintable(plain[i]));
                break;
            }
        state.SkipWithError("the import and the plain inserts do not write the same rows");
        return;
    }

    qint64 oursNs = 0, plainNs = 0;
    for (auto _ : state) {
        const qint64 o = Ours(file);
        plainNs += Plain(lines);
        oursNs += o;
        // Only the import counts as the benchmark's time, given in seconds; the plain run of the
        // same round shows up in the counters alone.
        state.SetIterationTime(double(o) / 1e9);
    }
    const double n = double(state.iterations());
    // Mean per round: 1.5e9 ns over 3 rounds gives 500 ms.
    state.counters["ours_ms"] = double(oursNs) / n / 1e6;
    state.counters["plain_ms"] = double(plainNs) / n / 1e6;
    // The ratio of the totals, which equals the ratio of the means since both sides run once a
    // round.
    state.counters["ratio"] = plainNs > 0 ? double(oursNs) / double(plainNs) : 0.0;
    state.SetItemsProcessed(state.iterations() * kEmployeurs);
}

// Three fixed rounds, each a full import and a full plain insert; manual time is required for
// SetIterationTime to count.
BENCHMARK(BM_ImportSysfal)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The release of the module is passed as a callback, so that it need not wait for the
    // destruction of globals at exit.
    return RunBenchmarksMain(argc, argv, [] { g_module.reset(); });
}
