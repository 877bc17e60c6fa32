#include "fees/FeesSchema.h"

#include "core/Class_LogTechnique.h"
#include "core/CoreSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QStringList>

namespace {
QString FeesTexte(const char *text)
{
    return QString::fromLatin1(text);
}

// The pupils whose month an older database holds twice, for the technical
// log: the rows stay until someone resolves them, then the index is made.
void SignalePaiementsEnDouble(TDatabase &db, const TableDef &, const QStringList &)
{
    static const char *const kMois[] = {"janvier", "février", "mars",     "avril",   "mai",      "juin",
                                        "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    const bool noms = Schema::FindTable(QStringLiteral("ELEVES")) != nullptr;
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(noms ? QStringLiteral("SELECT p.ELEVE_ID, p.ANNEE_SCOLAIRE, p.MOIS, COUNT(*), MAX(e.NOM), "
                                      "MAX(e.PRENOM) FROM PAIEMENTS p LEFT JOIN ELEVES e ON e.ELEVE_ID = p.ELEVE_ID")
                     : QStringLiteral("SELECT p.ELEVE_ID, p.ANNEE_SCOLAIRE, p.MOIS, COUNT(*), '', '' FROM PAIEMENTS p"));
    q.SQL().Add(QStringLiteral("GROUP BY p.ELEVE_ID, p.ANNEE_SCOLAIRE, p.MOIS HAVING COUNT(*) > 1 "
                               "ORDER BY p.ANNEE_SCOLAIRE, p.ELEVE_ID, p.MOIS"));
    q.Open();
    QStringList lignes;
    for (; !q.Eof(); q.Next()) {
        const int mois = q.Fields(2).AsInteger();
        // MOIS 9 to 12 lie in the year the school year begins.
        const int annee = q.Fields(1).AsInteger() + (mois >= 1 && mois <= 8 ? 1 : 0);
        const QString nom =
            QString(q.Fields(4).AsString().trimmed() + QLatin1Char(' ') + q.Fields(5).AsString().trimmed()).trimmed();
        lignes << QStringLiteral("%1, %2 %3 (%4 lignes)")
                      .arg(nom.isEmpty() ? QStringLiteral("élève %1").arg(q.Fields(0).AsInteger()) : nom,
                           mois >= 1 && mois <= 12 ? QString::fromUtf8(kMois[mois - 1]) : QString::number(mois))
                      .arg(annee)
                      .arg(q.Fields(3).AsInteger());
    }
    if (lignes.isEmpty())
        return;
    QString message = QStringLiteral("Paiements de repas en double, gardés : ");
    int repris = 0;
    for (const QString &l : lignes) {
        const QString suite = (repris ? QStringLiteral(" ; ") : QString()) + l;
        const QString reste = QStringLiteral(" ... et %1 autre(s)").arg(lignes.size() - repris);
        if (message.size() + suite.size() + reste.size() > TLogTechnique::kLongueurMessage) {
            message += reste;
            break;
        }
        message += suite;
        ++repris;
    }
    WriteLogTechniqueOnce(db, kLogPaiementsEnDoubleType, kLogPaiementsEnDoubleAction, message, 1);
}
} // namespace

void RegisterFeesSchema()
{
    // The counters' table first: the seed draws on it.
    RegisterCoreSchema();
    const auto S = FeesTexte;
    SchemaModule m;
    m.name = S("fees");
    m.version = 2; // 2: one payment per pupil, school year and month
    // The school's legacy fee list; TYPE_FRAIS is the scope (school, year of
    // study, class), FLG_RECURENT 1 or 0.
    m.tables.push_back({S("LISTE_FRAIS"),
                        {Int(S("LISTEFRAIS_ID"), true), Text(S("LIBELLE"), 250), Int(S("FLG_RECURENT")),
                         Money(S("COUT")), Int(S("TYPE_FRAIS"))},
                        {S("LISTEFRAIS_ID")},
                        {}});
    m.tables.push_back({S("LISTE_FRAIS_ATTRIBUTION"),
                        {Int(S("LISTEFRAISATTRIBUTION_ID"), true), Int(S("LISTEFRAIS_ID")),
                         Text(S("CODE_CLASSE"), 20), Text(S("SOUS_CLASSE"), 10), Int(S("ANNEE"))},
                        {S("LISTEFRAISATTRIBUTION_ID")},
                        {{S("LISTEFRAIS_ID")}}});
    // A pupil's legacy fee rows of a year: LISTEFRAIS_ID NULL for an amount
    // typed by hand (MONTANT_DU), DATE_VERSEMENT NULL while unpaid.
    m.tables.push_back({S("FRAIS_ELEVE_OLD"),
                        {Int(S("FRAIS_ELEVE_ID"), true), Int(S("LISTEFRAIS_ID")), Text(S("REMARQUE"), 250),
                         Money(S("MONTANT_VERSE")), DateTime(S("DATE_VERSEMENT")), Money(S("MONTANT_DU")),
                         Int(S("ELEVE_ID"), true), Int(S("ANNEE_SCOLAIRE"), true)},
                        {S("FRAIS_ELEVE_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}}});
    // Monthly meal payments: MOIS the calendar month, the amount in
    // MONTANT_VERSE (MONTANT is kept at 0). One row a pupil, year and month:
    // a second one showed a credit the family never paid.
    m.tables.push_back({S("PAIEMENTS"),
                        {Int(S("PAIEMENT_ID"), true), Int(S("ELEVE_ID"), true), Int(S("MOIS"), true),
                         Money(S("MONTANT_VERSE")), Int(S("ANNEE_SCOLAIRE"), true), Money(S("MONTANT"))},
                        {S("PAIEMENT_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID")}},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID"), S("MOIS")}}});
    m.uniqueIndexBlocked = SignalePaiementsEnDouble;
    m.seed = [](TDatabase &db) {
        for (const char *counter : {"LISTEFRAIS", "LISTEFRAISATTRIBUTION", "FRAISELEVE", "PAIEMENTS"})
            EnsureCounterRow(db, QString::fromLatin1(counter));
    };
    Schema::Register(std::move(m));
}
